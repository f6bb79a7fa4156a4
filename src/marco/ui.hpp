#pragma once
// The shared drawing and interaction layer of the window frame, the panels
// and the dialogs, on top of the GUI toolkit.
//
// Usage, in a panel's content (main thread, inside a toolkit frame):
//
//   ui::Respuesta r = ui::zona("fila-nuevo", ImVec2(250, 32), "Menú Nuevo");
//   if (r.clic) ...          // released over the item after a press on it
//   if (r.presion) ...       // the down edge (e.g. to start a drag)
//   ui::ayuda("Deshacer (Ctrl+Z)"); // tooltip of the last item after 0.35 s of rest
//
//   ui::EstiloMarco m{papel(), borde(), 1.0f, ui::Radios::todos(6), ui::Sombra{}};
//   ui::marco(ImGui::GetWindowDrawList(), min, max, m);  // fill, stroke, radii, shadow
//   ui::empezar_marco(m, {12, 12, 10, 10}); ...content... ui::terminar_marco();
//
//   ui::texto(funcion.name);           // user text: never a format, never "##"-parsed
//   ui::texto_en(lista, Familia::Proporcional, 14, punto, color, nombre);
//   ui::acortar_medio(nombre, 420, Familia::Proporcional, 14);  // by characters, with "…"
//
//   ui::registrar("Estado: Listo", min, max);   // a named rectangle without interaction
//   ui::de_ultimo(pulsado, "Qué ejecutar");      // names a toolkit widget just drawn
//
// Every interactive control registers its accessible name with the rectangle
// it covers in this frame; tests look them up with ui::control("Menú Nuevo")
// (see tests/ventana/controles.hpp) to find and click them.
//
// Widgets of the toolkit that take a label parse "##" in it and some take a
// format string: give them a fixed id ("##fila", ImGui::PushID(texto)) and
// draw the user's text with ui::texto or ui::texto_en.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estilo/fuentes.hpp"

namespace tesmora::ui {

// Corner radii, one per corner.
struct Radios {
  float sup_izq = 0, sup_der = 0, inf_der = 0, inf_izq = 0;
  static constexpr Radios todos(float r) { return {r, r, r, r}; }
  static constexpr Radios izquierda(float r) { return {r, 0, 0, r}; }
  static constexpr Radios derecha(float r) { return {0, r, r, 0}; }
  static constexpr Radios arriba(float r) { return {r, r, 0, 0}; }
  static constexpr Radios abajo(float r) { return {0, 0, r, r}; }
  bool operator==(const Radios&) const = default;
};

// A drop shadow: the rectangle moved by `desplazamiento` and blurred by
// `desenfoque` points, in black at `alfa` (0-255).
struct Sombra {
  ImVec2 desplazamiento{0, 4};
  float desenfoque = 16;
  std::uint8_t alfa = 36;
};

// A rectangle on screen.
struct Rect {
  ImVec2 min{0, 0}, max{0, 0};
};

// Inner margins of a frame.
struct Margenes {
  float izq = 0, der = 0, arr = 0, aba = 0;
};

// The look of a frame; a colour of 0 draws nothing of that part.
struct EstiloMarco {
  ImU32 relleno = 0;
  ImU32 trazo = 0;
  float grosor = 0;
  Radios radios;
  std::optional<Sombra> sombra;
};

// --- drawing ---

// The outline of a rectangle with its corner radii, as the list's path.
void camino_redondeado(ImDrawList* lista, ImVec2 min, ImVec2 max, const Radios& radios);
void rect_relleno(ImDrawList* lista, ImVec2 min, ImVec2 max, ImU32 color, const Radios& radios);
void rect_trazo(ImDrawList* lista, ImVec2 min, ImVec2 max, ImU32 color, const Radios& radios, float grosor);
// Stacked translucent rounded rectangles, widening and fading outward.
void sombra(ImDrawList* lista, ImVec2 min, ImVec2 max, const Radios& radios, const Sombra& s);
// Shadow, fill and stroke, in that order.
void marco(ImDrawList* lista, ImVec2 min, ImVec2 max, const EstiloMarco& estilo);
// A dashed polyline: `trazo` points drawn, `hueco` points left, along the
// whole path (the pattern runs on across corners).
void linea_discontinua(ImDrawList* lista, const ImVec2* puntos, int n, bool cerrada, ImU32 color, float grosor,
                       float trazo, float hueco);
void rect_discontinuo(ImDrawList* lista, ImVec2 min, ImVec2 max, ImU32 color, float grosor, float trazo,
                      float hueco);

// A frame around content laid out between the two calls: the content is
// drawn first and the frame goes behind it, sized to the content plus the
// margins (or `ancho` wide when given). Pairs nest.
void empezar_marco(const EstiloMarco& estilo, Margenes margenes, float ancho = 0);
// The frame's rectangle (screen points); the layout goes on below it.
Rect terminar_marco();

// --- pushed style ---

// Fonts, colours and style values pushed for one scope and popped together
// when it ends (or at soltar()), in the window they were pushed in. A list,
// pop-up, menu, tooltip or child window opened inside the scope is closed
// before the scope ends, so its contents use the pushed style as well:
//
//   {
//     ui::Empuje e;
//     e.fuente(Familia::Proporcional, 14).color(ImGuiCol_FrameBg, papel());
//     if (ImGui::BeginCombo("##lista", "")) { ...rows...; ImGui::EndCombo(); }
//   }  // popped here, back in the window of the combo box
//
// A font popped in another window would take the texture off that window's
// draw list, and the next text drawn there would assert.
class Empuje {
 public:
  Empuje() = default;
  ~Empuje() { soltar(); }
  Empuje(const Empuje&) = delete;
  Empuje& operator=(const Empuje&) = delete;

  Empuje& fuente(Familia familia, float tamano);
  Empuje& color(ImGuiCol cual, ImU32 valor);
  Empuje& var(ImGuiStyleVar cual, float valor);
  Empuje& var(ImGuiStyleVar cual, ImVec2 valor);
  // For a tooltip, menu or list that opens inside this scope: the padding,
  // rounding and border the theme gives such windows, whatever the window it
  // opens from pushed for its own layout (a panel without padding, say).
  Empuje& emergente();
  // Pops everything pushed so far; the window must be the one pushed in.
  void soltar();

 private:
  void anotar();
  const void* ventana_ = nullptr;
  int fuentes_ = 0, colores_ = 0, vars_ = 0;
};

// --- text ---

// Size of a text on one line in that family and size.
ImVec2 medir(Familia familia, float tamano, std::string_view texto);
// A label of the current layout with the text as it is (no format, no "##").
void texto(std::string_view t);
// A label in that family, size and colour (0: the style's text colour).
void texto(Familia familia, float tamano, ImU32 color, std::string_view t);
// Draw-list text with its top-left corner at `pos`.
void texto_en(ImDrawList* lista, Familia familia, float tamano, ImVec2 pos, ImU32 color, std::string_view t);
// Draw-list text anchored at `punto`: `pivote` (0..1, 0..1) is the point of
// the text's box that lands there ((0, 0.5) left-centre, (1, 0.5) right-centre).
void texto_anclado(ImDrawList* lista, Familia familia, float tamano, ImVec2 punto, ImVec2 pivote, ImU32 color,
                   std::string_view t);

// --- user text of any length ---
//
// A program's output, a value or an agent's reply may hold a million
// characters. Such a text is laid out in lines once per text, font, size and
// wrap width and kept from frame to frame while it is drawn; only the lines
// inside the clip rectangle are painted, each in pieces far below the 65536
// vertices one draw can index. Texts up to TEXTO_CORTO bytes take the
// toolkit's own path, so the look of ordinary texts does not change.
inline constexpr std::size_t TEXTO_CORTO = 2048;

// The lines of a text: byte ranges [desde, hasta) in order.
struct Renglones {
  struct Linea {
    std::uint32_t desde = 0, hasta = 0;
  };
  std::vector<Linea> lineas;
  ImVec2 tamano{0, 0};    // widest line × (lines × line height)
  float alto_linea = 0;
};

// A cheap fingerprint of a text: its length and its first and last 64
// bytes, whatever its length. Two texts that differ only in between share it;
// what is kept under it is a layout, so the worst is a text wrapped as the
// other of the same length would be.
std::uint64_t huella(std::string_view t);

// The character at byte `i` of UTF-8 text, as the toolkit decodes it, and
// `i` moved past it (a stray byte counts as one character).
unsigned int caracter(std::string_view t, std::size_t& i);

// The text laid out in `f` at `tamano`, wrapped at `ajuste` points (0: at
// line breaks only), as the toolkit wraps; kept while it is drawn.
const Renglones& renglones(ImFont* f, float tamano, std::string_view t, float ajuste);
// Size of the text as laid out: the toolkit's measure for a short text.
ImVec2 medir_envuelto(ImFont* f, float tamano, std::string_view t, float ajuste);
// Paints the text with its top-left corner at `pos`, wrapped at `ajuste`:
// only what lies inside the list's clip rectangle is drawn.
void pintar_envuelto(ImDrawList* lista, ImFont* f, float tamano, ImVec2 pos, ImU32 color, std::string_view t,
                     float ajuste);

// Shortens a text wider than `maximo` by characters in its middle: while the
// remaining characters with "…" measure more than `maximo`, the character at
// the middle index goes, down to 4 characters; "…" is put at the middle. A
// text that fits is given back unchanged.
std::string acortar_medio(std::string_view t, float maximo, Familia familia, float tamano);
// Shortens a text wider than `maximo` by characters at its end, followed by "…".
std::string acortar_final(std::string_view t, float maximo, Familia familia, float tamano);

// --- interaction ---

// What the pointer and keyboard did to a control in this frame.
struct Respuesta {
  ImGuiID id = 0;
  ImVec2 min{0, 0}, max{0, 0};
  bool clic = false;          // released over the item after a press on it
  bool presion = false;       // the left button went down on it in this frame
  bool clic_derecho = false;  // the right button went down on it in this frame
  bool encima = false;        // under the pointer
  bool sostenido = false;     // pressed and held
  bool habilitado = true;
  bool cambio = false;        // a field's text or a choice changed
  bool foco_ganado = false;   // a field took the keyboard
  bool foco_perdido = false;  // a field gave it back
  bool con_foco = false;      // a field has the keyboard
  explicit operator bool() const { return clic; }
};

// A click area of that size at the cursor, under the id (hashed in the
// current id scope), registered under `nombre` when it is not empty.
// Disabled (ImGui::BeginDisabled) it senses nothing.
Respuesta zona(std::string_view id, ImVec2 tamano, std::string_view nombre = {});
// The response of the toolkit widget just drawn (`clic` as it reported it),
// registered under `nombre` when it is not empty.
Respuesta de_ultimo(bool clic, std::string_view nombre = {});
// True inside ImGui::BeginDisabled.
bool deshabilitado();

// The tooltip of the last item, once the pointer has rested on it for
// 0.35 s; until then a repaint is requested at the deadline. Shown on
// disabled items too.
void ayuda(std::string_view texto);
inline constexpr double RETARDO_AYUDA = 0.35;

// Asks for another frame within that many seconds (the earliest wins); the
// per-frame update hands the request to the window at the end of the frame.
void pedir_repintado(double segundos);
// The earliest request of the current frame.
std::optional<double> repintado_pedido();

// --- accessible names ---

struct ControlAccesible {
  std::string nombre;
  ImVec2 min, max;
  bool habilitado = true;
  ImVec2 centro() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// Records a named rectangle of the current frame; only its part inside the
// current clip rectangle counts, and a control clipped away is not recorded.
void registrar(std::string_view nombre, ImVec2 min, ImVec2 max, bool habilitado = true);
// The controls recorded in the current (or just rendered) frame, in drawing order.
const std::vector<ControlAccesible>& controles();
// The last control drawn under that name in this frame; null when none.
const ControlAccesible* control(std::string_view nombre);

}  // namespace tesmora::ui
