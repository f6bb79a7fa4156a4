// The bodies the right bar hosts: the variables of the call frames, the
// trace rows, the pseudocode, the agent's page and the console. These are
// their plain forms; the run panels and the agent draw their full ones here.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "estilo/tema.hpp"
#include "marco/barras.hpp"
#include "marco/ui.hpp"

namespace tesmora {

void cuerpo_variables(App& app) {
  for (const MarcoLlamadaVisible& m : app.ejecucion->marcos) {
    ui::texto(Familia::Negrita, 14.0f, tinta(), m.nombre);
    for (const VariableVisible& v : m.variables) {
      ui::texto(Familia::Proporcional, 13.0f, tinta(), v.nombre + " = " + v.valor.value_or("—"));
    }
  }
}

std::optional<IdBloque> cuerpo_traza(App& app) {
  std::optional<IdBloque> elegido;
  const float ancho = ImGui::GetContentRegionAvail().x;
  const auto& traza = app.ejecucion->traza;
  for (std::size_t i = 0; i < traza.size(); ++i) {
    const RegistroTraza& r = traza[i];
    ImGui::PushID(static_cast<int>(i));
    const std::string linea = std::to_string(r.paso) + "  " + r.funcion + "  " + r.texto;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ui::Respuesta z = ui::zona("##fila", ImVec2(ancho, 22));
    if (z.clic && !r.bloque.empty()) elegido = r.bloque;
    ui::texto_en(ImGui::GetWindowDrawList(), Familia::Proporcional, 12.5f, ImVec2(p.x + 12, p.y + 4), tinta(), linea);
    ImGui::PopID();
  }
  return elegido;
}

void cuerpo_codigo(App&, const std::string& pseudocodigo) {
  empujar_fuente(Familia::Proporcional, 13.0f);
  ImGui::BeginChild("##codigo", ImVec2(0, std::max(1.0f, ImGui::GetContentRegionAvail().y - 12)), false,
                    ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoBackground);
  ui::texto(pseudocodigo);
  ImGui::EndChild();
  ImGui::PopFont();
}

void cuerpo_agente(App&, Ventana&) {
  dibujar_estado_vacio("Pida cambios en lenguaje natural",
                       "El agente ve el diagrama actual, lo modifica por usted y prueba el resultado. Todo cambio "
                       "se puede deshacer (⌘Z).");
}

void cuerpo_consola(App& app, float alto) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, papel());
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 10));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
  ImGui::BeginChild("##consola", ImVec2(ImGui::GetContentRegionAvail().x, alto), false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  ui::texto(Familia::Negrita, 14.0f, tinta(), "Consola");
  if (app.ejecucion && !app.ajustes.consola_min) {
    for (const LineaConsola& l : app.ejecucion->consola) {
      ImGui::PushTextWrapPos(0.0f);
      ui::texto(l.texto);
      ImGui::PopTextWrapPos();
    }
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

}  // namespace tesmora
