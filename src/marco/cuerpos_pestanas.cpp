// The bodies the right bar hosts: the variables of the call frames, the
// trace rows, the pseudocode, the agent's page and the console. These are
// their plain forms; the run panels and the agent draw their full ones here.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "estilo/tema.hpp"
#include "marco/barras.hpp"
#include "marco/paneles.hpp"
#include "marco/pestana_agente.hpp"
#include "marco/ui.hpp"

namespace tesmora {

void cuerpo_variables(App& app) {
  // The frame around the cards sets the width up to its right margin.
  dibujar_pila_llamadas(*app.ejecucion, ImGui::CalcItemWidth());
}

std::optional<IdBloque> cuerpo_traza(App& app) {
  std::optional<IdBloque> elegido;
  dibujar_traza(*app.ejecucion, elegido);
  return elegido;
}

void cuerpo_codigo(App& app, const std::string& pseudocodigo) {
  // The frame around it sets the width up to its right margin and keeps 12 points below.
  mostrar_codigo(app, pseudocodigo, ImGui::CalcItemWidth(), ImGui::GetContentRegionAvail().y - 12);
}

void cuerpo_agente(App& app, Ventana&) { dibujar_pestana_agente(app); }

void cuerpo_consola(App& app, float alto) {
  dibujar_consola(app, alto);
}

}  // namespace tesmora
