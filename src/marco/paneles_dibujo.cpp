#include "marco/paneles_dibujo.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "marco/ui.hpp"
#include "texto/texto.hpp"

namespace tesmora::paneles {

ImFont* Letra::fuente() const {
  ImFont* f = fuente_para_escalar(familia, tam);
  return f ? f : ImGui::GetFont();
}

ImVec2 Letra::medir(std::string_view t, float ajuste) const {
  return ui::medir_envuelto(fuente(), tam, t, ajuste);
}

void Letra::pintar(ImDrawList* dl, ImVec2 pos, ImU32 color, std::string_view t, float ajuste) const {
  const int primero = dl->VtxBuffer.Size;
  ui::pintar_envuelto(dl, fuente(), tam, pos, color, t, ajuste);
  if (!cursiva) return;
  // Each glyph is a quad of four vertices; its top leans right of its line's baseline.
  constexpr float INCLINACION = 0.2f;
  for (int i = primero; i + 3 < dl->VtxBuffer.Size; i += 4) {
    ImDrawVert* v = &dl->VtxBuffer[i];
    const float centro = (v[0].pos.y + v[2].pos.y) / 2;
    const float renglon = std::floor((centro - pos.y) / tam);
    const float base = pos.y + (renglon + 0.8f) * tam;
    for (int k = 0; k < 4; ++k) v[k].pos.x += (base - v[k].pos.y) * INCLINACION;
  }
}

std::string acortar(const Letra& letra, std::string_view t, float ancho, bool* recortado) {
  // No row of a panel shows 200 characters; the shortening measures once per character.
  constexpr std::size_t MAXIMO = 200;
  const std::size_t corte = texto::desplazamiento(t.substr(0, std::min(t.size(), 4 * MAXIMO + 4)), MAXIMO);
  const bool largo = corte < t.size();
  const std::string base(t.substr(0, corte));
  std::string r = ui::acortar_final(base, ancho, letra.familia, letra.tam);
  if (largo && r == base) r = texto::subcadena(base, 0, MAXIMO - 1) + "…";
  if (recortado) *recortado = largo || r != base;
  return r;
}

void ayuda_en(ImVec2 a, ImVec2 b, std::string_view t) {
  ImGui::ItemAdd(ImRect(a, b), 0);
  ui::ayuda(t);
}

namespace {
std::vector<bool>& pila_al_final() {
  static std::vector<bool> pila;
  return pila;
}
}  // namespace

void inicio_desplazable(const char* id, ImVec2 tam, ImGuiWindowFlags banderas) {
  ImGui::BeginChild(id, tam, false, banderas);
  // Scrolled to the end on the previous frame (or nothing to scroll yet).
  pila_al_final().push_back(ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 0.5f);
}

void fin_desplazable() {
  const bool al_final = pila_al_final().back();
  pila_al_final().pop_back();
  // A scroll asked for in this frame (a selection dragged past the edge) wins.
  if (al_final && ImGui::GetCurrentWindow()->ScrollTarget.y == FLT_MAX) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

}  // namespace tesmora::paneles
