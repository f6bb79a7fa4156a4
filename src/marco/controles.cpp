// Small frame widgets shared by the panels.
#include "marco/controles.hpp"

#include <imgui.h>

#include <string>

#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"

namespace tesmora {
namespace {

// Both the width measure and the drawing push this same size, so the width reported for laying out
// matches what is drawn.
constexpr float TAM_OPCIONES = 12.5f;

// The three checkbox labels; LARGAS and CORTAS name the same three options with longer or shorter
// text.
struct Etiquetas {
  const char* seguir;
  const char* conteo;
  const char* depurar;
};
constexpr Etiquetas LARGAS{"Seguir ejecución", "Conteo por bloque", "Depurar"};
constexpr Etiquetas CORTAS{"Seguir", "Conteo", "Depurar"};

// With en_fila the three boxes sit on one line, otherwise they are stacked. seguir and conteo are
// toggled in place with no save. Checkbox returns true only on the frame it is clicked, so guardar
// runs once per change of depurar.
void casillas(const Etiquetas& e, bool& seguir, bool& conteo, Ajustes& ajustes, bool en_fila) {
  ImGui::Checkbox(e.seguir, &seguir);
  if (en_fila) ImGui::SameLine();
  ImGui::Checkbox(e.conteo, &conteo);
  if (en_fila) ImGui::SameLine();
  if (ImGui::Checkbox(e.depurar, &ajustes.depurar)) ajustes.guardar();
}

// A checkbox's square is one frame high: the font size plus the vertical padding twice. The inner
// gap and the label follow it. Example: font 12.5, padding 3, gap 4, label 40 gives 18.5 + 4 + 40
// = 62.5.
float ancho_casilla(const char* t) {
  const ImGuiStyle& s = ImGui::GetStyle();
  const float alto = ImGui::GetFontSize() + s.FramePadding.y * 2;
  return alto + s.ItemInnerSpacing.x + ImGui::CalcTextSize(t).x;
}

}  // namespace

bool dibujar_boton_icono(std::string_view glifo, std::string_view ayuda) {
  empujar_fuente(Familia::Iconos, 14.0f);
  ImGui::PushStyleColor(ImGuiCol_Button, papel());
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, papel());
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fondo_tenue());
  ImGui::PushStyleColor(ImGuiCol_Border, borde());
  ImGui::PushStyleColor(ImGuiCol_Text, tinta());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  const std::string id = std::string(glifo) + "##" + std::string(ayuda);
  const bool pulsado = ImGui::Button(id.c_str(), ImVec2(26, 26));
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(5);
  ImGui::PopFont();
  if (ImGui::IsItemHovered()) {
    const std::string t(ayuda);
    ImGui::SetTooltip("%s", t.c_str());
  }
  return pulsado;
}

float ancho_opciones_vista(int modo) {
  // The font must be pushed before CalcTextSize so the labels are measured at the size they are
  // drawn at. It is popped before returning.
  empujar_fuente(Familia::Proporcional, TAM_OPCIONES);
  float w = 0;
  if (modo == 2) {
    const ImGuiStyle& s = ImGui::GetStyle();
    w = ImGui::CalcTextSize("Vista").x + s.FramePadding.x * 2;
  } else {
    const Etiquetas& e = modo == 0 ? LARGAS : CORTAS;
    // The three boxes are joined by SameLine, which leaves two ItemSpacing gaps between them.
    w = ancho_casilla(e.seguir) + ancho_casilla(e.conteo) + ancho_casilla(e.depurar) +
        2 * ImGui::GetStyle().ItemSpacing.x;
  }
  ImGui::PopFont();
  return w;
}

void dibujar_opciones_vista(int modo, bool& seguir, bool& conteo, Ajustes& ajustes) {
  empujar_fuente(Familia::Proporcional, TAM_OPCIONES);
  if (modo == 2) {
    if (ImGui::Button("Vista")) ImGui::OpenPopup("##opciones-vista");
    if (ImGui::BeginPopup("##opciones-vista")) {
      casillas(LARGAS, seguir, conteo, ajustes, false);
      ImGui::EndPopup();
    }
  } else {
    // Every mode other than 0 and 2 gets the short labels, in one row.
    casillas(modo == 0 ? LARGAS : CORTAS, seguir, conteo, ajustes, true);
  }
  ImGui::PopFont();
}

}  // namespace tesmora
