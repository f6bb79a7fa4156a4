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
  return fuente()->CalcTextSizeA(tam, FLT_MAX, ajuste, t.data(), t.data() + t.size());
}

void Letra::pintar(ImDrawList* dl, ImVec2 pos, ImU32 color, std::string_view t, float ajuste) const {
  const int primero = dl->VtxBuffer.Size;
  dl->AddText(fuente(), tam, pos, color, t.data(), t.data() + t.size(), ajuste);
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
  const bool largo = texto::contar(t) > MAXIMO;
  const std::string base = largo ? texto::subcadena(t, 0, MAXIMO) : std::string(t);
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
  if (al_final) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

}  // namespace tesmora::paneles
