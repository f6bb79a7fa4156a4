// The per-frame update: timers and input first, then the panels, the pop-up
// menu and its deferred command, the dialogs, the drag label and the notice.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/app.hpp"
#include "app/atajos.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/campo_texto.hpp"
#include "marco/marco.hpp"
#include "marco/menus.hpp"
#include "marco/ui.hpp"
#include "plataforma/gui_ventana.hpp"

namespace tesmora {
namespace {

using std::chrono::milliseconds;

// Fixed panels never come to the front when clicked, so pop-ups and floating boxes stay above
// them; their layout comes only from this code, never from saved settings.
constexpr ImGuiWindowFlags PANEL = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
// Boxes sized to their content that take no keyboard navigation; caja_flotante adds NoInputs so
// they never catch the mouse.
constexpr ImGuiWindowFlags FLOTANTE = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// Margins of a panel: left, right, top, bottom.
struct Margen {
  // Kept in this order (left, right, top, bottom) by every Margen literal below.
  float izq, der, arr, aba;
};

// A fixed panel filled with the theme's background, no border; `dibujar`
// lays out its content inside the margins.
template <typename F>
void panel(const char* id, ImVec2 pos, ImVec2 tam, Margen m, F&& dibujar) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(tam);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fondo());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin(id, nullptr, PANEL);
  // Popped right after Begin because Begin reads these values for the panel's own window; the
  // child and the content use the normal style. Three pops match the three pushes.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  const ImVec2 min(pos.x + m.izq, pos.y + m.arr);
  const ImVec2 max(pos.x + tam.x - m.der, pos.y + tam.y - m.aba);
  ImGui::SetCursorScreenPos(min);
  // The content area inside the margins, so widths and clipping follow them.
  ImGui::BeginChild("##contenido", ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y)), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                        ImGuiWindowFlags_NoBackground);
  // The rectangle is passed as (left, top, right, bottom), not as a size. The top bar, at (0,0)
  // with size (1200,58) and margins {16,16,12,6}, gets (16,12,1184,52).
  dibujar(ImVec4(min.x, min.y, max.x, max.y));
  ImGui::EndChild();
  ImGui::End();
}

// Each type's label is built on first use and kept in a static string, so the returned pointer
// stays valid for later frames; the slot is the enum's integer value.
const char* nombre_de_tipo(TipoBloque t) {
  static std::string nombres[10];
  std::string& n = nombres[static_cast<int>(t)];
  if (n.empty()) n = std::string(etiqueta_tipo_bloque(t));
  return n.c_str();
}

// A non-interactive floating box in front of everything.
template <typename F>
void caja_flotante(const char* id, ImVec2 pos, ImVec2 pivote, ImU32 relleno, ImVec4 margen, F&& dibujar) {
  // The pivot picks the box's anchor point: (0,0) puts its top-left corner at pos, (0.5,1) centres
  // it with its bottom edge at pos.
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivote);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, relleno);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // Padding takes margen.x for the sides and margen.z for top and bottom.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margen.x, margen.z));
  ImGui::Begin(id, nullptr, FLOTANTE | ImGuiWindowFlags_NoInputs);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  // Raised on every frame so it is drawn over the panels and any pop-up opened in the same frame.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindowRead());
  dibujar();
  ImGui::End();
}

void rotulo_arrastre(App& app, Ventana& ventana) {
  if (!app.arrastre) return;
  const ImGuiIO& io = ImGui::GetIO();
  // Releasing every button ends the drag here, whether or not a drop target took it.
  if (!ImGui::IsAnyMouseDown()) {
    app.arrastre.reset();
    return;
  }
  // With the mouse outside the window the drag is kept but nothing is drawn this frame.
  if (!ImGui::IsMousePosValid()) return;
  std::string texto;
  if (const auto* t = std::get_if<Arrastre::Tipo>(&app.arrastre->v)) {
    texto = nombre_de_tipo(t->tipo);
  } else {
    texto = io.KeyAlt ? "Copiar bloque" : "Mover bloque";
  }
  ventana.poner_cursor(CursorVentana::ManoCerrada);
  // The label sits 12 px right of and below the pointer.
  caja_flotante("##rotulo-arrastre", ImVec2(io.MousePos.x + 12, io.MousePos.y + 12), ImVec2(0, 0),
                OSCURO ? rgb(0x26302a) : rgb(0x000000), ImVec4(12, 12, 7, 7), [&] {
                  empujar_fuente(Familia::Proporcional, 13.0f);
                  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
                  ImGui::TextUnformatted(texto.c_str());
                  ImGui::PopStyleColor();
                  ImGui::PopFont();
                });
}

void aviso_flotante(const App& app) {
  if (!app.aviso) return;
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  const ImU32 relleno = app.aviso->es_error ? (OSCURO ? rgb(0xef4444) : rgb(0xb91c1c))
                                            : (OSCURO ? rgb(0x26302a) : rgb(0x000000));
  // At most 640 wide (and never wider than the window): the text is wrapped
  // to the inner width and the box is sized to it, every frame, so its size
  // never depends on an earlier frame's.
  constexpr float MARGEN_X = 16, MARGEN_Y = 10, TAM = 14;
  // A 1000 px window gives min(952, 640) − 32 = 608 of text width; a 300 px one gives 252 − 32 =
  // 220; a 100 px one gives 20, raised to 40.
  const float interior = std::max(40.0f, std::min(pantalla.x - 2 * MARGEN_X - 16, 640.0f) - 2 * MARGEN_X);
  ImFont* f = fuente(Familia::Proporcional, TAM);
  const std::string& t = app.aviso->texto;
  const float una_linea = ui::medir_envuelto(f, TAM, t, 0.0f).x;
  // A short notice takes its own width instead of the full interior, so its box is not stretched
  // to 608.
  const float ancho_texto = std::min(una_linea, interior);
  const ImVec2 medida = ui::medir_envuelto(f, TAM, t, ancho_texto);
  // The size is set before Begin so the box already has its final size in this frame instead of
  // growing into it later.
  ImGui::SetNextWindowSize(ImVec2(std::ceil(ancho_texto) + 2 * MARGEN_X, std::ceil(medida.y) + 2 * MARGEN_Y));
  // Centred horizontally, with its bottom edge 46 px above the bottom of the window.
  caja_flotante("##aviso", ImVec2(pantalla.x / 2, pantalla.y - 46), ImVec2(0.5f, 1.0f), relleno,
                ImVec4(MARGEN_X, MARGEN_X, MARGEN_Y, MARGEN_Y), [&] {
                  ImGui::PushFont(f);
                  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
                  // The extra half pixel keeps a line measured at exactly this width from wrapping
                  // through rounding.
                  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::ceil(ancho_texto) + 0.5f);
                  ui::texto(t);
                  ImGui::PopTextWrapPos();
                  ImGui::PopStyleColor();
                  ImGui::PopFont();
                });
}

}  // namespace

void App::update(Ventana& ventana) {
  // 1. Theme.
  if (ajustes.oscuro != OSCURO) aplicar_tema(nullptr, ajustes.oscuro);
  // 2-3. The key check's reply and the agent's messages; the window stays
  // awake while they are awaited.
  atender_respuesta_modelos();
  // Frames are requested while a reply is awaited, since nothing else would wake the loop when it
  // arrives.
  if (agente.respuesta_modelos) ventana.repintar_tras(milliseconds(150));
  atender_eventos_agente();
  if (agente.trabajando) ventana.repintar_tras(milliseconds(80));
  // 4-5. Keyboard and dropped files.
  if (!dialogo_abierto(*this)) atender_atajos(*this);
  atender_archivos_soltados(*this, ventana.archivos_soltados());
  // 6. Run pacing.
  if (auto espera = avanzar_ejecucion()) ventana.repintar_tras(*espera);
  // 7. Backup.
  if (auto espera = atender_respaldo()) ventana.repintar_tras(*espera);
  // 8. Title, sent only when it changed.
  std::string nuevo_titulo = titulo();
  if (nuevo_titulo != titulo_ventana) {
    ventana.poner_titulo(nuevo_titulo);
    titulo_ventana = std::move(nuevo_titulo);
  }
  // 9. Notice (a text field's first).
  if (auto aviso = tomar_aviso_texto()) avisar(std::move(*aviso), true);
  if (auto espera = atender_aviso()) ventana.repintar_tras(*espera);

  // 10. Panels.
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  // The middle height is clamped at 0 so a very short window never gives panels a negative size.
  constexpr float ALTO_ARRIBA = 58, ALTO_ABAJO = 30;
  panel("##barra-superior", ImVec2(0, 0), ImVec2(pantalla.x, ALTO_ARRIBA), {16, 16, 12, 6},
        [&](ImVec4) { mostrar_barra_herramientas(*this); });
  panel("##barra-inferior", ImVec2(0, pantalla.y - ALTO_ABAJO), ImVec2(pantalla.x, ALTO_ABAJO), {20, 20, 2, 8},
        [&](ImVec4) { mostrar_barra_estado(*this); });
  const float alto_medio = std::max(0.0f, pantalla.y - ALTO_ARRIBA - ALTO_ABAJO);
  float izq = 0, der = pantalla.x;
  if (!vista_amplia) {
    const float ancho_izq = ajustes.fijo_izq ? 268.0f : 58.0f;
    const float ancho_der = ajustes.fijo_der ? 400.0f : 58.0f;
    // Copied before drawing, so a pin toggled inside a panel this frame does not change the
    // hidden-bar pass or the widths until the next frame.
    const bool fijo_izq = ajustes.fijo_izq, fijo_der = ajustes.fijo_der;
    panel("##panel-izquierdo", ImVec2(0, ALTO_ARRIBA), ImVec2(ancho_izq, alto_medio), {16, 6, 0, 4},
          [&](ImVec4) { mostrar_barra_izquierda(fijo_izq, *this, ventana); });
    // The sliding bars are drawn only for a side that is not pinned.
    if (!fijo_izq) {
      dibujar_barras_ocultables(*this, ventana, LadoBarra::Izquierda,
                                Rectf{{0, ALTO_ARRIBA}, {ancho_izq, ALTO_ARRIBA + alto_medio}});
    }
    panel("##panel-derecho", ImVec2(pantalla.x - ancho_der, ALTO_ARRIBA), ImVec2(ancho_der, alto_medio),
          {6, 16, 0, 4}, [&](ImVec4) { mostrar_barra_derecha(fijo_der, *this, ventana); });
    if (!fijo_der) {
      dibujar_barras_ocultables(*this, ventana, LadoBarra::Derecha,
                                Rectf{{pantalla.x - ancho_der, ALTO_ARRIBA}, {pantalla.x, ALTO_ARRIBA + alto_medio}});
    }
    izq = ancho_izq;
    der = pantalla.x - ancho_der;
  }
  const Margen margen_central = vista_amplia ? Margen{16, 16, 0, 4} : Margen{6, 6, 0, 4};
  panel("##panel-central", ImVec2(izq, ALTO_ARRIBA), ImVec2(std::max(0.0f, der - izq), alto_medio), margen_central,
        [&](ImVec4 area) { mostrar_panel_central(*this, ventana, area); });
  // Raised after the central panel is drawn so the sliding bars stay in front of it.
  if (!vista_amplia) elevar_barras_ocultables();

  // 11. Pop-up menu and the command chosen in it.
  mostrar_area_menu(*this);
  // 12. Dialogs.
  mostrar_dialogos();
  // 13-14. Drag label and notice.
  rotulo_arrastre(*this, ventana);
  aviso_flotante(*this);
  // Deadlines of this frame's widgets (tooltips waiting to show).
  if (auto s = ui::repintado_pedido()) {
    ventana.repintar_tras(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(*s)));
  }
}

}  // namespace tesmora
