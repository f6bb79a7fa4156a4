// The right side bar: the tab card (tab strip and the chosen tab's body)
// above the console.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "estilo/tema.hpp"
#include "marco/barras.hpp"
#include "marco/ui.hpp"

namespace tesmora {
namespace {

constexpr float ALTO_PESTANA = 36.0f;
constexpr float TAM_PESTANA = 13.0f;

// A child region of the given size with no fill, padding or scroll bar of
// its own unless asked.
bool empezar_region(const char* id, ImVec2 tam, ImGuiWindowFlags banderas = 0) {
  // The child has no border and no fill of its own, so the card colour behind it shows through.
  // Its result is passed on, but callers here ignore it and always close with EndChild, as the
  // toolkit requires.
  return ImGui::BeginChild(id, tam, false, ImGuiWindowFlags_NoBackground | banderas);
}

// Scroll area over the rest of the height; `pegada` keeps it at the bottom
// while it was there.
template <typename F>
void area_desplazable(const char* id, bool pegada, F&& dibujar) {
  // A width of 0 takes the full available width. The height is clamped to at least 1 because a
  // size of 0 or less means "fill the rest" to the toolkit, not an explicit height.
  empezar_region(id, ImVec2(0, std::max(1.0f, ImGui::GetContentRegionAvail().y)));
  // The bottom test is made before the new content is drawn, so it reflects where the user left
  // the scroll. Being within 1 point of the maximum counts as being at the bottom.
  const bool abajo = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
  dibujar();
  // Lines added by `dibujar` grow the maximum scroll. Aligning the cursor after the content to the
  // bottom edge keeps the newest lines in view, but only if the view was already at the bottom.
  if (pegada && abajo) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

// A frame with the same margin on every side around `dibujar`.
template <typename F>
void con_margen(float m, F&& dibujar) {
  // The frame takes the full available width, with `m` on all four sides.
  ui::empezar_marco(ui::EstiloMarco{}, ui::Margenes{m, m, m, m}, ImGui::GetContentRegionAvail().x);
  dibujar();
  ui::terminar_marco();
}

// Draws the body for `app.pestana_derecha`. It runs after the tab strip in the same frame, so a
// tab clicked this frame shows its body at once.
void cuerpo_de_pestana(App& app, Ventana& ventana) {
  switch (app.pestana_derecha) {
    case PestanaDerecha::Variables:
      // With no run there are no values to list. A run whose frame list is empty gets a separate
      // message.
      if (!app.ejecucion) {
        dibujar_estado_vacio("Sin ejecución activa",
                             "Presione Paso (F10) o Ejecutar (F5) para ver cómo cambian las variables.");
      } else if (app.ejecucion->marcos.empty()) {
        dibujar_estado_vacio("Sin variables", "El programa terminó o aún no declara variables.");
      } else {
        // Variables are not stuck to the bottom: the list keeps whatever scroll the user chose.
        area_desplazable("##variables", false, [&] { con_margen(12, [&] { cuerpo_variables(app); }); });
      }
      break;
    case PestanaDerecha::Agente:
      cuerpo_agente(app, ventana);
      break;
    case PestanaDerecha::Traza:
      // The trace is stuck to the bottom, so it follows new steps while the user stays at the end.
      if (app.ejecucion && !app.ejecucion->traza.empty()) {
        std::optional<IdBloque> elegido;
        area_desplazable("##traza", true, [&] { elegido = cuerpo_traza(app); });
        // The block picked in the trace is captured inside the region and acted on only after the
        // child window has closed.
        if (elegido) app.ir_a_bloque(*elegido);
      } else {
        dibujar_estado_vacio("Traza vacía", "Cada paso ejecutado se registra aquí con su resultado.");
      }
      break;
    case PestanaDerecha::Codigo: {
      // The code text is held by reference from `app.pseudocodigo()` for the lambda's lifetime. It
      // is given a margin but no scroll area of its own.
      const std::string& texto = app.pseudocodigo();
      con_margen(12, [&] { cuerpo_codigo(app, texto); });
      break;
    }
    case PestanaDerecha::Referencia:
      // The reference gets a scroll area with no margin.
      area_desplazable("##referencia", false, [] { mostrar_referencia(); });
      break;
  }
}

}  // namespace

// A minimized console has a fixed height of 46. Otherwise the height is a share of the space with
// a floor: 26% and at least 150 on the Agent tab, 40% and at least 210 elsewhere. For example, at
// 800 available the Agent tab gives max(208, 150) = 208 and other tabs give 320; at 400 other tabs
// give 210.
float alto_consola(bool consola_min, PestanaDerecha pestana, float alto_disponible) {
  if (consola_min) return 46.0f;
  if (pestana == PestanaDerecha::Agente) return std::max(0.26f * alto_disponible, 150.0f);
  return std::max(0.40f * alto_disponible, 210.0f);
}

void dibujar_barra_derecha(App& app, Ventana& ventana) {
  const ImVec2 tam = ImGui::GetContentRegionAvail();
  const float b = alto_consola(app.ajustes.consola_min, app.pestana_derecha, tam.y);
  // The card gets what the console and the 12-point gap leave, and never less than 1. For example,
  // 800 − 320 − 12 = 468.
  const float alto = std::max(1.0f, tam.y - b - 12);
  // This spacing of 12 stays pushed until the end of the function. That makes the gap between card
  // and console equal the 12 subtracted above.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 12));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, papel());
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::BeginChild("##tarjeta-pestanas", ImVec2(tam.x, alto), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // The three variables (rounding, border size, padding) and the fill colour are read when the
  // child begins, so they can be popped right away. ItemSpacing stays in force for the console.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  dibujar_panel_derecho(app, ventana, alto);
  ImGui::EndChild();
  cuerpo_consola(app, b);
  // Pops the ItemSpacing pushed at the top.
  ImGui::PopStyleVar();
}

void dibujar_panel_derecho(App& app, Ventana& ventana, float alto) {
  const float ancho = ImGui::GetContentRegionAvail().x;
  // The panel itself never scrolls; only the areas inside each tab body do.
  empezar_region("##panel-derecho", ImVec2(ancho, alto), ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // Zero spacing lets the tab strip and its separator touch. It is popped before the tab body, so
  // the body keeps the outer spacing.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  // Tab strip, margins 8, 8, 6, 0.
  ImGui::SetCursorPos(ImVec2(8, 6));
  // The group makes the tabs and the pin one item, so the separator goes below the whole row.
  ImGui::BeginGroup();
  dibujar_pestanas_derecha(app, ventana);
  ImGui::EndGroup();
  ImGui::Separator();
  ImGui::PopStyleVar();
  cuerpo_de_pestana(app, ventana);
  ImGui::EndChild();
}

void dibujar_pestanas_derecha(App& app, Ventana&) {
  ImDrawList* lista = ImGui::GetWindowDrawList();
  const float x_inicio = ImGui::GetCursorPosX();
  // The row ends 8 points short of the right edge, leaving the right margin.
  const float ancho_fila = ImGui::GetContentRegionAvail().x - 8;
  const float y = ImGui::GetCursorPosY();
  for (std::size_t i = 0; i < ETIQUETAS_PESTANA.size(); ++i) {
    // The index is cast to the enum, so label i in ETIQUETAS_PESTANA must belong to enumerator i.
    const auto pestana = static_cast<PestanaDerecha>(i);
    const char* etiqueta = ETIQUETAS_PESTANA[i];
    const bool agente = pestana == PestanaDerecha::Agente;
    const bool elegida = app.pestana_derecha == pestana;
    // The pulsing dot shows only while the agent works and its tab is not the one chosen.
    const bool punto = agente && app.agente.trabajando && !elegida;
    const float extra = (agente ? 20.0f : 0.0f) + (punto ? 12.0f : 0.0f);
    // A tab is its label plus 6 points on each side, plus 20 for the Agent icon and 12 for the
    // dot. For example, a 50-point Agent label with the dot gives 50 + 12 + 32 = 94.
    const float w = ui::medir(Familia::Proporcional, TAM_PESTANA, etiqueta).x + 12 + extra;
    if (i > 0) ImGui::SameLine(0, 2);
    // Pushing the index as the ID lets every tab reuse the same "##pestana" id without clashing.
    ImGui::PushID(static_cast<int>(i));
    const ui::Respuesta r = ui::zona("##pestana", ImVec2(w, ALTO_PESTANA), std::string("Pestaña ") + etiqueta);
    ImGui::PopID();
    const float cy = (r.min.y + r.max.y) / 2;
    // The icon is drawn only when its texture id is nonzero. It fills a 14 × 14 square from x + 6
    // to x + 20, which is why the Agent label starts at 26.
    if (agente && app.textura_claude.id != 0) {
      lista->AddImage(static_cast<ImTextureID>(reinterpret_cast<void*>(static_cast<std::uintptr_t>(app.textura_claude.id))),
                      ImVec2(r.min.x + 6, cy - 7), ImVec2(r.min.x + 20, cy + 7));
    }
    ui::texto_anclado(lista, Familia::Proporcional, TAM_PESTANA, ImVec2(r.min.x + (agente ? 26.0f : 6.0f), cy),
                      ImVec2(0, 0.5f), elegida || r.encima ? tinta() : texto_tenue(), etiqueta);
    if (punto) {
      // p swings between 0 and 1 about every 2.1 seconds. This makes the dot's alpha run from 0.45
      // to 1 and its radius from 3 to 4.
      const float p = 0.5f * std::sin(3.0f * static_cast<float>(ImGui::GetTime())) + 0.5f;
      const ImU32 verde = rgb(0x16a34a, static_cast<std::uint8_t>(std::lround(255 * (0.45f + 0.55f * p))));
      lista->AddCircleFilled(ImVec2(r.max.x - 9, cy), 3 + p, verde, 16);
      // Asks for a repaint so the pulse keeps moving while there is no input.
      ui::pedir_repintado(0.05);
    }
    if (elegida) lista->AddLine(ImVec2(r.min.x, r.max.y - 1), ImVec2(r.max.x, r.max.y - 1), tinta(), 2.0f);
    if (r.clic) app.pestana_derecha = pestana;
  }
  // The right bar's pin at the end of the row, vertically centred.
  ImGui::SameLine(0, 0);
  // The pin sits 24 points before the row's end, but never left of the last tab, so it follows the
  // tabs when they overflow. Vertically it is centred: y + (36 − 24) / 2 = y + 6.
  ImGui::SetCursorPos(ImVec2(std::max(ImGui::GetCursorPosX(), x_inicio + ancho_fila - 24), y + (ALTO_PESTANA - 24) / 2));
  dibujar_botones_fijar(app, LadoBarra::Derecha);
}

void dibujar_estado_vacio(const char* titulo, const char* subtitulo) {
  ui::empezar_marco(ui::EstiloMarco{}, ui::Margenes{20, 20, 22, 22}, ImGui::GetContentRegionAvail().x);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 6));
  ui::texto(Familia::Negrita, 17.0f, tinta(), titulo);
  ui::registrar(titulo, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  // The font, colour and spacing pushes are undone in reverse order before the frame is closed.
  empujar_fuente(Familia::Proporcional, 13.5f);
  ImGui::PushStyleColor(ImGuiCol_Text, texto_tenue());
  ImGui::TextWrapped("%s", subtitulo);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::PopStyleVar();
  ui::terminar_marco();
}

}  // namespace tesmora
