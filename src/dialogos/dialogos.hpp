#pragma once
// The dialog windows: the modal frame every dialog shares, the small input
// pieces the bodies are built from, and the five bodies. Bodies edit the
// working copy they are given and report only through flags; App applies the
// result (dialogos/aplicar.cpp).
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

namespace tesmora {

// Window ids. The open windows are drawn in the order they opened, the last
// one on top (App::orden_dialogos).
inline constexpr const char* ID_DIALOGO_BLOQUE = "dialogo-bloque";
inline constexpr const char* ID_DIALOGO_FUNCION = "dialogo-funcion";
inline constexpr const char* ID_DIALOGO_CONFIRMAR = "dialogo-confirmar";
inline constexpr const char* ID_DIALOGO_PUNTO = "dialogo-punto";
inline constexpr const char* ID_AYUDA = "ayuda";

// Width caps of the five windows.
inline constexpr float TOPE_BLOQUE = 520, TOPE_FUNCION = 640, TOPE_CONFIRMAR = 420, TOPE_PUNTO = 500,
                       TOPE_AYUDA = 540;

// The keys of this frame as a dialog sees them: only the top-most dialog
// gets Enter and Esc.
struct TeclasDialogo {
  bool enter = false;  // Enter (or the keypad's) pressed this frame
  bool mayus = false;  // Shift held
};

// Content width W = min(window width - 96, cap).
float ancho_contenido(float ancho_ventana, float tope);

// One modal window: a backdrop that takes every click outside it, the window
// centred in front, its header (eyebrow and close button), the title and a
// scroll area holding the body, which is called with the content width.
// True when the window asks to close: its close button, or (from its fourth
// frame on) a click on the backdrop or Esc while it is the top-most one.
bool marco_dialogo(const char* id, float tope, std::string_view ceja, std::string_view titulo, bool superior,
                   const std::function<void(float ancho)>& cuerpo);
// The header row: the eyebrow in green, the close button at the right end.
void encabezado_dialogo(float ancho, std::string_view ceja, bool& cerrar);
// The close glyph with the hover text "Cerrar"; true when clicked.
bool boton_cerrar_dialogo();

// --- input pieces ---
// The label at the left, the hint ending at the row's right edge.
void dibujar_etiqueta_campo(std::string_view etiqueta, std::string_view pista);
// A single-line field for an expression, then buttons for the first 14
// names that append the name to the text and give the field the keyboard back.
void dibujar_campo_expresion(std::string_view etiqueta, std::string& texto, const std::vector<std::string>& nombres,
                             bool pedir_foco);
// A wrapping row with a button per name that replaces the target text and
// gives the keyboard back to its field (`campo`, the field's toolkit id).
void dibujar_nombres_elegibles(const std::vector<std::string>& nombres, std::string& destino, ImGuiID campo,
                               bool juntos = true);
// "Entero", "Real", "Cadena", "Lógico"; the current one highlighted.
void dibujar_selector_tipo(TipoDato& tipo);
// "Ninguno", "Entero", "Real", "Cadena", "Lógico".
void dibujar_selector_retorno(TipoRetorno& tipo);
// A 34 x 20 switch, then the title over the explanation.
void dibujar_interruptor(bool& valor, std::string_view titulo, std::string_view explicacion);

// --- bodies ---
// The block dialog body; "Cancelar" raises `cancelar`.
void cuerpo_dialogo_bloque(float ancho, TipoBloque tipo_bloque, Bloque& copia_bloque, bool primera,
                           const std::vector<std::string>& nombres, const std::vector<std::string>& funciones_llamables,
                           const std::optional<std::string>& mensaje_validacion, TeclasDialogo teclas, bool& aceptar,
                           bool& cancelar);
void cuerpo_dialogo_funcion(float ancho, bool es_main, Funcion& copia, const std::vector<std::string>& nombres,
                            const std::optional<std::string>& mensaje_validacion, bool es_nueva, bool& aceptar,
                            bool& cancelar);
void cuerpo_dialogo_confirmar(float ancho, const Confirmacion& c, TeclasDialogo teclas, bool& confirmar,
                              bool& cancelar);
void cuerpo_dialogo_punto(float ancho, DialogoPunto& punto, const std::vector<std::string>& nombres, bool primera,
                          const std::optional<std::string>& mensaje, bool tiene_punto, TeclasDialogo teclas,
                          bool& aceptar, bool& cancelar, bool& quitar);
void cuerpo_ayuda(float ancho, const Textura& logo);

// The description line of each block kind.
std::string_view descripcion_bloque(TipoBloque tipo);

// The eight sections of the help window (heading, body).
struct SeccionAyuda {
  std::string_view titulo;
  std::string_view cuerpo;
};
extern const SeccionAyuda SECCIONES_AYUDA[8];

}  // namespace tesmora
