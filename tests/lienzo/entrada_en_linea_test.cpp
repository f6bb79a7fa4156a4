// The inline input box's shadow is drawn with the box, so the panels that the
// box overlaps do not hide it; its tooltip shows in front of it.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>

#include "banco_lienzo.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;

TEST(EntradaEnLinea, LaSombraVaConLaCaja) {
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_declarar("x", TipoDato::Entero));
  p.functions[0].body.push_back(bloque_con(C::Entrada{"x", "Un número", true}));
  prueba::BancoLienzo b(std::move(p));
  App& app = *b.app;
  app.seguir = false;
  app.ejecucion.emplace(SesionEjecucion::iniciar(app.programa.clonar(), 1, std::nullopt));
  app.ejecucion->avanzar(10);
  ASSERT_EQ(app.ejecucion->estado, EstadoSesion::EsperandoEntrada);
  b.cuadro();
  b.cuadro();

  const ImGuiWindow* caja = ImGui::FindWindowByName("##entrada-en-linea");
  ASSERT_NE(caja, nullptr);
  ASSERT_TRUE(caja->Active);
  // Nothing of the box goes to the list drawn behind every window.
  EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 0);
  // The box's own list reaches below the box: the shadow, drawn unclipped.
  float abajo = -FLT_MAX;
  for (const ImDrawVert& v : caja->DrawList->VtxBuffer) abajo = std::max(abajo, v.pos.y);
  EXPECT_GT(abajo, caja->Pos.y + caja->Size.y + 4);
  // The box is the frontmost window, so its shadow covers what lies below.
  EXPECT_EQ(GImGui->Windows.back(), caja);

  // Resting on the answer field shows its tooltip in front of the box.
  ImGuiWindow* caja_escritura = ImGui::FindWindowByName("##entrada-en-linea");
  const ImGuiID campo = caja_escritura->GetID("##respuesta");
  ImVec2 sobre(caja->Pos.x + 60, caja->Pos.y);
  while (GImGui->HoveredId != campo && sobre.y < caja->Pos.y + caja->Size.y) {
    sobre.y += 4;
    b.mover(sobre);
  }
  ASSERT_EQ(GImGui->HoveredId, campo);
  for (int i = 0; i < 40; ++i) b.mover(sobre);
  const auto ayuda = std::find_if(GImGui->Windows.begin(), GImGui->Windows.end(), [](const ImGuiWindow* w) {
    return w->Active && (w->Flags & ImGuiWindowFlags_Tooltip);
  });
  ASSERT_NE(ayuda, GImGui->Windows.end());
  const auto pos_caja = std::find(GImGui->Windows.begin(), GImGui->Windows.end(), caja);
  EXPECT_GT(ayuda, pos_caja);
}

}  // namespace
}  // namespace tesmora
