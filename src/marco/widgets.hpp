#pragma once
// The frame widgets every panel, the toolbar, the dialogs and the agent tab
// share, so that icons, icon buttons, text fields and headings look the same
// everywhere. Stateless: each reads the applied theme (OSCURO) when it draws
// and gives back the toolkit's response; what a click means is the caller's.
#include <imgui.h>

#include <string>
#include <string_view>

#include "app/ajustes.hpp"
#include "marco/ui.hpp"
#include "modelo/programa.hpp"

namespace tesmora {

// Colour group (0-6) of a block kind; it also indexes color_tipo_bloque.
// Declarar, Asignar 1; Entrada, Salida 0; Si 2; Mientras, Para,
// Hacer-Mientras 3; Llamar 4; Comentario 6 (5 is no kind's).
int grupo_color(TipoBloque tipo);
// Outline colour of a colour group (group 5 follows the theme).
ImU32 color_contorno_grupo(int grupo);

// The block-kind icon: exactly 30 × 20 points at the cursor, hover only.
void dibujar_icono_bloque(TipoBloque tipo);
// Paints the icon into a 30 × 20 box at `esquina` without taking layout room.
void pintar_icono_bloque(ImDrawList* lista, ImVec2 esquina, TipoBloque tipo);

// The toolbar's 34 × 34 icon button: glyph 17 pt in "iconos" (or
// "iconos-relleno" with `relleno`); `activo` inverts it. The tooltip shows
// after a rest; the accessible name is `nombre`, else the tooltip's first line.
ui::Respuesta dibujar_boton_barra(std::string_view glifo, std::string_view ayuda, bool activo, bool relleno,
                                  std::string_view nombre = {});

// The small 26 × 26 icon button (glyph 14 pt in "iconos"), with a tooltip;
// named like dibujar_boton_barra.
ui::Respuesta dibujar_boton_icono(std::string_view glifo, std::string_view ayuda, std::string_view nombre = {});

// The single-line text field: all the available width, regular family at
// `tamano` (16 in dialogs, 14 for parameter names), margins 12 × 8, the hint
// in the hint colour while empty, a border while hovered (1 pt) or focused
// (1.5 pt, accent). `id` is the toolkit id ("##nombre"); the accessible name
// is `nombre`, else the tooltip. Typing changes `texto` in the same frame.
ui::Respuesta dibujar_campo_texto(std::string_view id, std::string& texto, std::string_view ayuda,
                                  std::string_view pista, float tamano, std::string_view nombre = {});
// Gives the keyboard back to the text field `campo` (its toolkit id, hashed in
// the current id scope of the same window) when it is next drawn, the text
// cursor at the end of its text: for buttons that change a field's text.
void devolver_teclado(ImGuiID campo);
// The styled editor itself (the field's inner step).
ui::Respuesta editor_campo_texto(std::string_view id, std::string& texto, std::string_view pista, float tamano);

// A section heading: the text at 13 pt in the accent green.
void dibujar_titulo_seccion(std::string_view texto);

// The filled action button (run, pause): `ancho` × 34, the label on the left,
// the glyph in a green square on the right; named after its label.
ui::Respuesta dibujar_boton_accion(std::string_view etiqueta, std::string_view glifo, float ancho);

// The canvas header's view options: mode 0 three checkboxes with long labels
// ("Seguir ejecución", "Conteo por bloque", "Depurar"), mode 1 with short ones
// ("Seguir", "Conteo", "Depurar"), mode 2 one "Vista" combo holding them. A
// change of "Depurar" saves the settings. Drawn from the cursor, left to right,
// at most `alto` high (the row's height), items centred in it.
void dibujar_opciones_vista(int modo, bool& seguir, bool& conteo, Ajustes& ajustes, float alto = 26);
// Width of the view options in a mode, for laying them out right to left.
float ancho_opciones_vista(int modo);

// A checkbox whose label is drawn as given (no "##" parsing), `alto` high with
// the box and label centred; true when it flipped the value.
ui::Respuesta casilla(std::string_view id, std::string_view etiqueta, bool& valor, float tamano, ImU32 color,
                      float alto);
float ancho_casilla(std::string_view etiqueta, float tamano);

}  // namespace tesmora
