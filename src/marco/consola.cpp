// The console panel: one run's conversation with the user as chat bubbles,
// always drawn dark, with its minimised row, header buttons and counters.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/paneles.hpp"
#include "marco/paneles_dibujo.hpp"
#include "marco/texto_seleccionable.hpp"
#include "marco/ui.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using paneles::Letra;

constexpr ImU32 FONDO = rgb(0x030604);
constexpr ImU32 VERDE_CLARO = rgb(0x4ade80);
constexpr ImU32 VERDE = rgb(0x16a34a);
constexpr ImU32 ROSA = rgb(0xfecaca);
constexpr ImU32 ROJO_CLARO = rgb(0xfca5a5);
constexpr ImU32 AMBAR = rgb(0xfde68a);
// White with the given alpha (0–255). It is used for the console's faint fills and dimmed texts.
constexpr ImU32 blanco(int alfa) { return IM_COL32(255, 255, 255, alfa); }

constexpr const char* G_MOSTRAR = "\xee\x84\xbc";    // U+E13C
constexpr const char* G_MINIMIZAR = "\xee\x8c\xaa";  // U+E32A
constexpr const char* G_LIMPIAR = "\xee\xb1\x94";    // U+EC54
constexpr const char* G_COPIAR = "\xee\x87\x8a";     // U+E1CA
constexpr const char* G_SISTEMA = "\xee\x86\x82";    // U+E182
constexpr const char* G_ERROR = "\xee\x93\xa2";      // U+E4E2

// Both the tooltip text and the name that ui::registrar records for every linked item.
constexpr const char* VER_BLOQUE = "Ver el bloque en el diagrama";

// The selection behind the letters: light green on the dark bubbles, a
// darker shade on the green ones.
constexpr ImU32 RESALTADO = IM_COL32(0x4a, 0xde, 0x80, 96);
// Used on entry bubbles, whose fill is VERDE, where the light green highlight would not stand out.
constexpr ImU32 RESALTADO_VERDE = IM_COL32(0x03, 0x06, 0x04, 130);

// A glyph button of the console: 28 × 28 at least, white glyph on a faint fill.
bool boton_glifo(const char* glifo, const char* nombre, const char* ayuda, bool activo = true) {
  ImGui::PushID(nombre);
  ImGui::BeginDisabled(!activo);
  ImGui::PushStyleColor(ImGuiCol_Button, blanco(18));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, blanco(40));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, blanco(60));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, blanco(90));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 6));
  empujar_fuente(Familia::Iconos, 15.0f);
  const std::string etiqueta = std::string(glifo) + "##" + nombre;
  const bool pulsado = ImGui::Button(etiqueta.c_str(), ImVec2(28, 28));
  ImGui::PopFont();
  ImGui::PopStyleVar(3);
  // Pops match the pushes: three style vars and five colours, after the font.
  ImGui::PopStyleColor(5);
  ui::de_ultimo(pulsado, nombre);
  ui::ayuda(ayuda);
  // The hand cursor appears only on an active button.
  if (activo && ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::EndDisabled();
  ImGui::PopID();
  return pulsado && activo;
}

std::string palabra_tipo(TipoDato t) { return std::string(nombre_tipo_dato(t)); }

// Paints the dot grid; true when it has at least one square.
bool pintar_rejilla(ImDrawList* dl, ImVec2 a, ImVec2 b) {
  const RejillaPuntos g = calcular_rejilla(a.x, a.y, b.x, b.y);
  if (g.columnas == 0 || g.filas == 0) return false;
  const double tiempo = ImGui::GetTime();
  const std::uint32_t tick = tick_rejilla(tiempo);
  // Rounds to the nearest integer and clamps to 0..255, so the alpha never wraps.
  auto canal = [](float x) { return static_cast<int>(std::clamp(std::floor(x + 0.5f), 0.0f, 255.0f)); };
  for (int r = 0; r < g.filas; ++r) {
    for (int c = 0; c < g.columnas; ++c) {
      const float x = g.gx + 11.0f * static_cast<float>(c), y = g.gy + 11.0f * static_cast<float>(r);
      const float dx = (g.ex - x) / g.gw, dy = (g.ey - y) / g.gh;
      const float v = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      // Cells this far from the centre are skipped entirely rather than drawn almost invisible.
      if (v < 0.05f) continue;
      const std::uint32_t k = hash_casilla(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r));
      ImU32 color;
      if (casilla_encendida(k, v, tick)) {
        const float w = 0.65f * v + 0.35f;
        color = IM_COL32(0x16, 0xa3, 0x4a, canal(255 * w));
      } else {
        color = IM_COL32(255, 255, 255, canal(14 * v + 5));
      }
      dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 7, y + 7), color, 1.0f);
    }
  }
  // floor(t·1.6) changes every 0.625 s, so the small outlined square is shown for 0.625 s, then
  // hidden for 0.625 s.
  if (static_cast<long long>(std::floor(tiempo * 1.6)) % 2 == 0) {
    const ImVec2 p(g.ex - 44, g.ey - 55);
    dl->AddRect(ImVec2(p.x + 0.5f, p.y + 0.5f), ImVec2(p.x + 6.5f, p.y + 6.5f), VERDE_CLARO, 1.0f, 0, 1.0f);
  }
  return true;
}

// Where a click on the pending request leads: its block, or the function whose
// parameters it asks for (a function run alone asks at its start).
void ir_a_solicitud(App& app, const std::string& id) {
  // Only an id that names no block in any function is tried as a request at a function's start.
  if (buscar_bloque_en_funciones(app.programa.functions, id) == nullptr) {
    // The last colon splits the id, so "a:b:c" looks up the function "a:b".
    const std::size_t dos_puntos = id.rfind(':');
    if (dos_puntos != std::string::npos) {
      if (const Funcion* f = funcion_por_id(app.programa.functions, std::string_view(id).substr(0, dos_puntos))) {
        // Shows that function, clears the selection and the followed block, and keeps the whole id
        // in mostrar_bloque.
        app.funcion_visible = f->id;
        app.seleccion.reset();
        app.ultimo_seguido.reset();
        app.mostrar_bloque = id;
        return;
      }
    }
  }
  app.ir_a_bloque(id);
}

// Registers the bubble's rectangle as one item; a linked bubble also takes
// clicks. False when the item is outside the visible part of the list.
bool reservar(ImVec2 a, ImVec2 tam, float ancho_fila, const std::optional<std::string>& enlace, int indice,
              std::optional<std::string>& clic) {
  // Lays out one bubble as a row item. Its height runs from the current cursor to the bubble's
  // bottom, so a bubble shifted right or centred still advances the cursor by its full height.
  // Clipped items return false and get no interaction. A linked bubble sets clic to its link when
  // ButtonBehavior reports a click.
  ImGuiWindow* ventana = ImGui::GetCurrentWindow();
  ImGui::ItemSize(ImVec2(ancho_fila, a.y + tam.y - ImGui::GetCursorScreenPos().y));
  const ImRect r(a, ImVec2(a.x + tam.x, a.y + tam.y));
  // The id comes from the index inside the caller's PushID of the same index, so bubbles of
  // different lines never share an id.
  const ImGuiID id = ventana->GetID(indice);
  if (!ImGui::ItemAdd(r, id)) return false;
  if (enlace) {
    bool encima = false, abajo = false;
    if (ImGui::ButtonBehavior(r, id, &encima, &abajo)) clic = enlace;
    if (encima) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ui::registrar(VER_BLOQUE, r.Min, r.Max);
    ui::ayuda(VER_BLOQUE);
  }
  return true;
}

// A bubble whose text can be selected: its rectangle is one item; a press
// on it starts a selection of its text, and a plain click (no drag) on a
// linked bubble goes to its block. Its menu copies the selection, or the
// whole text when nothing of it is selected.
struct BurbujaSeleccionable {
  ImGuiID id = 0;
  ImRect caja;
  bool visible = false;
};

BurbujaSeleccionable reservar_seleccionable(ImVec2 a, ImVec2 tam, float ancho_fila, int indice) {
  ImGuiWindow* ventana = ImGui::GetCurrentWindow();
  ImGui::ItemSize(ImVec2(ancho_fila, a.y + tam.y - ImGui::GetCursorScreenPos().y));
  BurbujaSeleccionable b;
  b.caja = ImRect(a, ImVec2(a.x + tam.x, a.y + tam.y));
  b.id = ventana->GetID(indice);
  b.visible = ImGui::ItemAdd(b.caja, b.id);
  // Bubbles out of view still report their id, because texto_burbuja is not called for them this
  // frame.
  if (!b.visible) ui::seleccion_fuera_de_vista(b.id);
  return b;
}

// The selectable text of a bubble, after its fill: the selection, the
// link and the copy menu.
void texto_burbuja(App& app, const BurbujaSeleccionable& b, const Letra& letra, ImVec2 pos, ImU32 color,
                   ImU32 resaltado, const std::string& t, float ajuste, const std::optional<std::string>& enlace,
                   std::optional<std::string>& clic) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::RespuestaTexto r =
      ui::texto_seleccionable(b.id, b.caja, dl, letra.fuente(), letra.tam, pos, color, resaltado, t, ajuste);
  if (enlace) {
    if (r.clic) clic = enlace;
    if (r.encima && !r.arrastrando) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ui::registrar(VER_BLOQUE, b.caja.Min, b.caja.Max);
    ui::ayuda(VER_BLOQUE);
  }
  ui::Empuje e;
  e.emergente();
  if (ImGui::BeginPopupContextItem("##menu-burbuja")) {
    // The console floating on the canvas is put in front every frame; its menu goes in front of it.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (ui::de_ultimo(ImGui::MenuItem("Copiar"), "Copiar") && app.entorno.portapapeles) {
      // With nothing selected, the whole text t is copied. Nothing is written when the environment
      // has no clipboard.
      app.entorno.portapapeles->escribir_texto(ui::seleccion_de(b.id).value_or(t));
    }
    ImGui::EndPopup();
  }
}

// The two hint lines shown when there is no run, wrapped at ancho with alphas 150 and 110. Each
// Dummy reserves the measured size, so the lines stack.
void lista_sin_ejecucion(float ancho) {
  ImGui::Dummy(ImVec2(0, 4));
  const Letra l{Familia::Proporcional, 13.0f};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const char* lineas[] = {"Aquí aparece lo que el programa escribe y lo que usted le contesta.",
                          "Pulse Ejecutar (F5) o Paso (F10)."};
  const int alfas[] = {150, 110};
  for (int i = 0; i < 2; ++i) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 m = l.medir(lineas[i], ancho);
    l.pintar(dl, p, blanco(alfas[i]), lineas[i], ancho);
    ImGui::Dummy(m);
  }
}

// The fonts of the line list.
struct LetrasConsola {
  Letra pie{Familia::Proporcional, 11.0f};
  Letra salida{Familia::Proporcional, 14.0f};
  Letra mensaje{Familia::Proporcional, 12.5f, true};
  Letra respuesta{Familia::Negrita, 15.0f};
  Letra vacio{Familia::Negrita, 15.0f, true};
  Letra sistema{Familia::Proporcional, 12.5f};
  Letra error{Familia::Proporcional, 13.5f};
  Letra glifo_error{Familia::Iconos, 16.0f};
  Letra pie_error{Familia::Proporcional, 11.5f};
};

// A line as laid out in a list `w` wide: its bubble's size and the sizes of
// the texts in it (which ones depends on the kind).
struct MedidaLinea {
  ImVec2 tam;
  ImVec2 m1, m2, m3;
  std::string pie;  // error lines: the caption of their block
};

std::string cabecera_salida(const LineaConsola& l) { return "salida · paso " + std::to_string(l.paso); }
std::string cabecera_entrada(const DetalleEntrada& d) {
  return "entrada · " + d.etiqueta + " · " + palabra_tipo(d.tipo);
}
std::string texto_sistema(const LineaConsola& l) { return std::string(G_SISTEMA) + "  " + l.texto; }

bool misma_linea(const LineaConsola& a, const LineaConsola& b) {
  return a.tipo == b.tipo && a.paso == b.paso && a.texto == b.texto && a.bloque == b.bloque && a.entrada == b.entrada;
}

// Bubbles are at most 0.88·w wide and wrap at that width minus 22, which leaves 11 on each side.
// For example, with w = 500 the cap is 440 and the wrap width 418. An output line with a 120-wide
// header and a 300-wide text gets a bubble 322 wide, and its height is 7 + header + 2 + text + 7.
MedidaLinea medir_linea(const App& app, const LineaConsola& l, float w, const LetrasConsola& L) {
  const float max_burbuja = 0.88f * w;
  const float interior = std::max(max_burbuja - 22, 1.0f);
  MedidaLinea m;
  switch (l.tipo) {
    case TipoLinea::Salida:
      m.m1 = L.pie.medir(cabecera_salida(l));
      m.m2 = L.salida.medir(l.texto, interior);
      m.tam = ImVec2(std::min(std::max(m.m1.x, m.m2.x) + 22, max_burbuja), 7 + m.m1.y + 2 + m.m2.y + 7);
      break;
    case TipoLinea::Entrada: {
      const DetalleEntrada d = l.entrada.value_or(DetalleEntrada{});
      m.m1 = L.pie.medir(cabecera_entrada(d));
      m.m2 = d.mensaje.empty() ? ImVec2(0, 0) : L.mensaje.medir(d.mensaje, interior);
      // An empty answer is measured as the "(vacío)" placeholder so the bubble keeps a visible
      // body.
      m.m3 = l.texto.empty() ? L.vacio.medir("(vacío)", interior) : L.respuesta.medir(l.texto, interior);
      m.tam = ImVec2(std::min(std::max({m.m1.x, m.m2.x, m.m3.x}) + 22, max_burbuja),
                     7 + m.m1.y + (d.mensaje.empty() ? 0 : 2 + m.m2.y) + 2 + m.m3.y + 7);
      break;
    }
    case TipoLinea::Sistema:
      // System lines wrap at the full width, without padding, and add 2 to their height.
      m.m1 = L.sistema.medir(texto_sistema(l), w);
      m.tam = ImVec2(m.m1.x, m.m1.y + 2);
      break;
    case TipoLinea::Error: {
      // The text column is w minus 22 of padding, 16 for the glyph and an 8 gap; w = 500 gives
      // 454. Error bubbles always take the full width.
      const float ancho_texto = std::max(w - 22 - 16 - 8, 1.0f);
      m.pie = pie_error(app.programa, l);
      m.m1 = L.error.medir(l.texto, ancho_texto);
      m.m2 = m.pie.empty() ? ImVec2(0, 0) : L.pie_error.medir(m.pie, ancho_texto);
      m.m3 = L.glifo_error.medir(G_ERROR);
      m.tam = ImVec2(w, 8 + std::max(m.m3.y, m.m1.y + (m.pie.empty() ? 0 : 2 + m.m2.y)) + 8);
      break;
    }
  }
  return m;
}

// Lays out every line of the run in order, then the pending request if there is one. Clicks on
// linked lines are only stored in clic for the caller. A click on the request is handled here,
// through ir_a_solicitud.
void lineas_consola(App& app, const SesionEjecucion& run, std::optional<std::string>& clic) {
  const float w = ImGui::GetContentRegionAvail().x;
  const float max_burbuja = 0.88f * w;
  const float interior = std::max(max_burbuja - 22, 1.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const LetrasConsola L;
  const Letra& pie = L.pie;
  // The bubbles' sizes are needed for the scroll extent; they are kept while
  // the lines and the width stay the same, and only the bubbles in view are painted.
  auto& medidas = paneles::cache_de<LineaConsola, MedidaLinea>(ImGui::GetID("##medidas-consola"));
  // The cache is prepared with the width, the font and the line count each frame. An entry is
  // measured again only when misma_linea finds that the stored line at that index differs.
  medidas.preparar(w, L.salida.fuente(), run.consola.size());

  for (std::size_t i = 0; i < run.consola.size(); ++i) {
    const LineaConsola& l = run.consola[i];
    const MedidaLinea& m = medidas.medida(
        i, [&](const LineaConsola& k) { return misma_linea(k, l); }, [&] { return l; },
        [&] { return medir_linea(app, l, w, L); });
    const std::optional<std::string> enlace = enlace_linea(l);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const int id = static_cast<int>(i);
    ImGui::PushID(id);
    switch (l.tipo) {
      case TipoLinea::Salida: {
        const BurbujaSeleccionable b = reservar_seleccionable(p, m.tam, w, id);
        // Even when not visible, reservar_seleccionable has already advanced the cursor, so the
        // scroll extent stays right.
        if (!b.visible) break;
        ui::rect_relleno(dl, p, ImVec2(p.x + m.tam.x, p.y + m.tam.y), blanco(20), ui::Radios{8, 8, 8, 3});
        pie.pintar(dl, ImVec2(p.x + 11, p.y + 7), blanco(120), cabecera_salida(l));
        texto_burbuja(app, b, L.salida, ImVec2(p.x + 11, p.y + 7 + m.m1.y + 2), IM_COL32_WHITE, RESALTADO, l.texto,
                      interior, enlace, clic);
        break;
      }
      case TipoLinea::Entrada: {
        // Entries are right-aligned. With w = 500 and a bubble 200 wide, the bubble starts at p.x
        // + 300.
        const ImVec2 a(p.x + w - m.tam.x, p.y);
        const BurbujaSeleccionable b = reservar_seleccionable(a, m.tam, w, id);
        if (!b.visible) break;
        const DetalleEntrada d = l.entrada.value_or(DetalleEntrada{});
        ui::rect_relleno(dl, a, ImVec2(a.x + m.tam.x, a.y + m.tam.y), VERDE, ui::Radios{8, 8, 3, 8});
        float y = a.y + 7;
        pie.pintar(dl, ImVec2(a.x + 11, y), blanco(215), cabecera_entrada(d));
        y += m.m1.y + 2;
        if (!d.mensaje.empty()) {
          L.mensaje.pintar(dl, ImVec2(a.x + 11, y), blanco(225), d.mensaje, interior);
          y += m.m2.y + 2;
        }
        // The placeholder is painted on its own; the selectable and copyable text is still the
        // empty l.texto.
        if (l.texto.empty()) L.vacio.pintar(dl, ImVec2(a.x + 11, y), IM_COL32_WHITE, "(vacío)", interior);
        texto_burbuja(app, b, L.respuesta, ImVec2(a.x + 11, y), IM_COL32_WHITE, RESALTADO_VERDE, l.texto, interior,
                      enlace, clic);
        break;
      }
      case TipoLinea::Sistema: {
        // Centred. A line wider than w gets an offset clamped to 0 instead of a negative one.
        const ImVec2 a(p.x + std::max(0.0f, (w - m.m1.x) / 2), p.y);
        // System lines go through reservar, so they take clicks but their text cannot be selected.
        if (!reservar(a, m.tam, w, enlace, id, clic)) break;
        L.sistema.pintar(dl, ImVec2(a.x, a.y + 2), VERDE_CLARO, texto_sistema(l), w);
        break;
      }
      case TipoLinea::Error: {
        const float ancho_texto = std::max(w - 22 - 16 - 8, 1.0f);
        const BurbujaSeleccionable b = reservar_seleccionable(p, m.tam, w, id);
        if (!b.visible) break;
        dl->AddRectFilled(p, ImVec2(p.x + w, p.y + m.tam.y), IM_COL32(0xdc, 0x26, 0x26, 46), 8.0f);
        dl->AddRect(p, ImVec2(p.x + w, p.y + m.tam.y), IM_COL32(0xf8, 0x71, 0x71, 120), 8.0f, 0, 1.0f);
        L.glifo_error.pintar(dl, ImVec2(p.x + 11, p.y + 8), ROJO_CLARO, G_ERROR);
        // 11 of padding, plus the 16-wide glyph, plus an 8 gap, matching ancho_texto above.
        const float x = p.x + 11 + 16 + 8;
        if (!m.pie.empty()) L.pie_error.pintar(dl, ImVec2(x, p.y + 8 + m.m1.y + 2), blanco(140), m.pie, ancho_texto);
        texto_burbuja(app, b, L.error, ImVec2(x, p.y + 8), ROSA, RESALTADO, l.texto, ancho_texto, enlace, clic);
        break;
      }
    }
    ImGui::PopID();
  }

  // The request the run waits for, a link to its block like the lines.
  if (run.estado == EstadoSesion::EsperandoEntrada && run.pendiente) {
    const SolicitudEntrada& s = *run.pendiente;
    const std::string cab = "esperando · " + s.etiqueta + " · " + palabra_tipo(s.tipo) +
                            (s.requerido ? " · requerido" : " · opcional");
    const std::string cuerpo = s.mensaje.empty() ? "Valor para " + s.etiqueta : s.mensaje;
    const Letra texto{Familia::Proporcional, 13.5f};
    const ImVec2 mc = pie.medir(cab), mt = texto.medir(cuerpo, interior);
    const float ancho = std::min(std::max(mc.x, mt.x) + 22, max_burbuja);
    const float alto = 7 + mc.y + 2 + mt.y + 7;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 a(p.x + w - ancho, p.y);
    std::optional<std::string> enlace;
    if (!s.bloque.empty()) enlace = s.bloque;
    // A separate result so this click goes through ir_a_solicitud and not the caller's
    // ir_a_bloque.
    std::optional<std::string> clic_pendiente;
    ImGui::PushID("pendiente");
    // Index 0 under the "pendiente" id scope, so it does not clash with the first line's id.
    if (reservar(a, ImVec2(ancho, alto), w, enlace, 0, clic_pendiente)) {
      dl->AddRect(a, ImVec2(a.x + ancho, a.y + alto), IM_COL32(0xfb, 0xbf, 0x24, 200), 8.0f, 0, 1.0f);
      // AMBAR with its alpha replaced by 204.
      pie.pintar(dl, ImVec2(a.x + 11, a.y + 7), (AMBAR & ~IM_COL32_A_MASK) | (204u << IM_COL32_A_SHIFT), cab);
      texto.pintar(dl, ImVec2(a.x + 11, a.y + 7 + mc.y + 2), AMBAR, cuerpo, interior);
    }
    ImGui::PopID();
    if (clic_pendiente) ir_a_solicitud(app, *clic_pendiente);
  }
}

// Draws the 46 px row: the title on the left, the show button at the right edge, and the preview
// text right-aligned between them, coloured by its tone. The preview is shortened to fit the
// space, with the full text as a tooltip when it was cut.
void consola_minimizada(App& app, ImVec2 a, ImVec2 b) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float x0 = a.x + 18, x1 = b.x - 18, cy = (a.y + b.y) / 2;
  const Letra titulo{Familia::Proporcional, 13.0f};
  const ImVec2 mt = titulo.medir("Consola");
  titulo.pintar(dl, ImVec2(x0, cy - mt.y / 2), VERDE_CLARO, "Consola");
  ImGui::SetCursorScreenPos(ImVec2(x1 - 28, cy - 14));
  if (boton_glifo(G_MOSTRAR, "Mostrar consola", "Mostrar la consola")) {
    app.ajustes.consola_min = false;
    app.ajustes.guardar();
  }
  const SesionEjecucion* run = app.ejecucion ? &*app.ejecucion : nullptr;
  const VistaPrevia vp = vista_previa_consola(run);
  ImU32 color = blanco(110);
  switch (vp.tono) {
    case TonoVistaPrevia::Esperando: color = AMBAR; break;
    case TonoVistaPrevia::Error: color = ROSA; break;
    case TonoVistaPrevia::Salida: color = blanco(200); break;
    case TonoVistaPrevia::Vacia: break;
  }
  const float izquierda = x0 + mt.x + 12, derecha = x1 - 28 - 8;
  // With less than 8 px between the title and the button, no preview is drawn.
  if (derecha - izquierda < 8) return;
  bool recortado = false;
  const std::string t = paneles::acortar(titulo, vp.texto, derecha - izquierda, &recortado);
  const ImVec2 m = titulo.medir(t);
  const ImVec2 p(derecha - m.x, cy - m.y / 2);
  titulo.pintar(dl, p, color, t);
  if (recortado) paneles::ayuda_en(p, ImVec2(p.x + m.x, p.y + m.y), vp.texto);
}

// "Salida del programa" at 19 points with the letters drawn 0.5 closer.
void titulo_apretado(ImDrawList* dl, ImVec2 p, std::string_view t) {
  const Letra l{Familia::Negrita, 19.0f};
  ImFont* f = l.fuente();
  // Advances are stored at the font's own size; for example, a font loaded at 38 gives 0.5.
  const float escala = l.tam / f->FontSize;
  float x = p.x;
  const char* s = t.data();
  const char* fin = t.data() + t.size();
  while (s < fin) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, s, fin);
    if (n <= 0) break;
    s += n;
    f->RenderChar(dl, l.tam, ImVec2(x, p.y), IM_COL32_WHITE, static_cast<ImWchar>(c));
    x += f->GetCharAdvance(static_cast<ImWchar>(c)) * escala - 0.5f;
  }
}

// Draws the header, the counters and the scrollable list, from top to bottom. Copying and
// following a clicked link are acted on only after the list has been drawn.
void consola_completa(App& app, ImVec2 a, ImVec2 b) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float x0 = a.x + 18, x1 = b.x - 18, y0 = a.y + 14, y1 = b.y - 14;
  const SesionEjecucion* run = app.ejecucion ? &*app.ejecucion : nullptr;

  // Header: two lines on the left, three glyph buttons on the right.
  const Letra ceja{Familia::Proporcional, 13.0f};
  const Letra grande{Familia::Negrita, 19.0f};
  const float h1 = ceja.medir("Consola").y, h2 = grande.medir("Salida del programa").y;
  ceja.pintar(dl, ImVec2(x0, y0), VERDE_CLARO, "Consola");
  titulo_apretado(dl, ImVec2(x0, y0 + h1), "Salida del programa");
  const float alto_cabecera = h1 + h2;
  // The 28 px buttons are centred on the two header lines. For example, heights 16 + 24 = 40 put
  // them 6 below y0.
  const float yb = y0 + std::max(0.0f, (alto_cabecera - 28) / 2);
  bool copiar = false;
  ImGui::SetCursorScreenPos(ImVec2(x1 - 28, yb));
  if (boton_glifo(G_MINIMIZAR, "Minimizar consola", "Minimizar la consola")) {
    app.ajustes.consola_min = true;
    app.ajustes.guardar();
  }
  // Buttons run right to left, 4 apart: minimise at x1−28, clear at x1−60, copy at x1−92.
  ImGui::SetCursorScreenPos(ImVec2(x1 - 28 - 4 - 28, yb));
  if (boton_glifo(G_LIMPIAR, "Limpiar", "Limpiar (detiene la ejecución)")) {
    app.detener_ejecucion();
    // Cleared so the counters and the list of this same frame show the state with no run.
    run = nullptr;
  }
  ImGui::SetCursorScreenPos(ImVec2(x1 - 3 * 28 - 8, yb));
  // Disabled when there is no run or it has no lines.
  if (boton_glifo(G_COPIAR, "Copiar consola", "Copiar todo el texto de la consola", run && !run->consola.empty())) {
    copiar = true;
  }
  // The list starts 6 below the header, which is counted as at least 28 tall to cover the buttons.
  float y = y0 + std::max(alto_cabecera, 28.0f) + 6;

  // Counters.
  if (run) {
    const CuentaConsola c = contar_lineas(run->consola);
    const Letra l{Familia::Proporcional, 12.0f};
    float x = x0;
    auto contador = [&](std::size_t n, const char* uno, const char* varios, ImU32 color) {
      const std::string t = texto_contador(n, uno, varios);
      l.pintar(dl, ImVec2(x, y), n == 0 ? blanco(90) : color, t);
      x += l.medir(t).x + 12;
    };
    contador(c.salidas, "salida", "salidas", blanco(190));
    contador(c.entradas, "entrada", "entradas", VERDE_CLARO);
    contador(c.errores, "error", "errores", ROJO_CLARO);
    // The counters row is as tall as one measured line of this font.
    y += l.medir("0").y;
  }
  y += 4;

  // The line list.
  std::optional<std::string> clic;
  // The list is skipped when 1 px or less is left under the header.
  if (y1 - y > 1) {
    ImGui::SetCursorScreenPos(ImVec2(x0, y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 6));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 8.0f);
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, blanco(40));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, blanco(70));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, blanco(100));
    paneles::inicio_desplazable("##lineas-consola", ImVec2(x1 - x0, y1 - y), ImGuiWindowFlags_NoBackground);
    if (run) {
      lineas_consola(app, *run, clic);
    } else {
      lista_sin_ejecucion(ImGui::GetContentRegionAvail().x);
    }
    paneles::fin_desplazable();
    // Pops match the four colours and three style vars pushed before inicio_desplazable.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(3);
  }

  // Reads app.ejecucion rather than run, because the clear button may have stopped the run earlier
  // in this frame.
  if (copiar && app.ejecucion) {
    if (app.entorno.portapapeles) app.entorno.portapapeles->escribir_texto(texto_copia_consola(app.ejecucion->consola));
    app.avisar("Consola copiada", false);
  }
  // A click on a linked line, collected while the list was drawn, is acted on here, after the
  // list.
  if (clic) app.ir_a_bloque(*clic);
}

}  // namespace

// The child is 46 tall when minimised, and otherwise alto (at least 1). Its width is at least 1.
// It is filled dark with rounded corners. Only the full view paints the grid, and it asks for a
// repaint 0.3 later whenever the grid had any cell, which keeps the animation moving.
void dibujar_consola(App& app, float alto) {
  const bool minimizada = app.ajustes.consola_min;
  const float h = minimizada ? 46.0f : std::max(alto, 1.0f);
  const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 b(a.x + w, a.y + h);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::BeginChild("##consola", ImVec2(w, h), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, FONDO, 12.0f);
  if (minimizada) {
    consola_minimizada(app, a, b);
  } else {
    if (pintar_rejilla(dl, a, b)) ui::pedir_repintado(0.3);
    consola_completa(app, a, b);
  }
  ImGui::EndChild();
}

}  // namespace tesmora
