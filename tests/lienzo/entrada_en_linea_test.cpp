// The inline input box of a waiting run: its shadow is drawn with the box, so
// the panels that the box overlaps do not hide it; its tooltip shows in front
// of it; and it stays inside the canvas (above a node near the canvas's
// bottom, where below it would run into the status strip).
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>

#include "banco_lienzo.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;

// `Main`: declare x, then read it.
Programa programa_con_entrada() {
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_declarar("x", TipoDato::Entero));
  p.functions[0].body.push_back(bloque_con(C::Entrada{"x", "Un número", true}));
  return p;
}

// Starts a run of the bench's program that stops at its input block.
void esperar_entrada(App& app) {
  app.seguir = false;
  app.ejecucion.emplace(SesionEjecucion::iniciar(app.programa.clonar(), 1, std::nullopt));
  app.ejecucion->avanzar(10);
}

TEST(EntradaEnLinea, LaSombraVaConLaCaja) {
  prueba::BancoLienzo b(programa_con_entrada());
  App& app = *b.app;
  esperar_entrada(app);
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

TEST(EntradaEnLinea, LaCajaNoSaleDelLienzoPorAbajo) {
  Programa p = programa_con_entrada();
  const IdBloque entrada = p.functions[0].body[1].id;
  prueba::BancoLienzo b(std::move(p));
  App& app = *b.app;
  esperar_entrada(app);
  ASSERT_EQ(app.ejecucion->estado, EstadoSesion::EsperandoEntrada);
  b.cuadro();

  // Scroll so the input node's bottom edge is 20 points above the canvas's bottom.
  const auto nodo = std::find_if(app.disposicion.nodos.begin(), app.disposicion.nodos.end(),
                                 [&](const NodoDiagrama& n) { return n.id == entrada; });
  ASSERT_NE(nodo, app.disposicion.nodos.end());
  const float z = app.zoom;
  app.desplazamiento.y = app.rect_lienzo.max.y - 20 - app.rect_lienzo.min.y - nodo->rect.y1 * z;
  b.cuadro();
  b.cuadro();
  const float y0 = app.rect_lienzo.min.y + app.desplazamiento.y + nodo->rect.y0 * z;
  ASSERT_NEAR(app.rect_lienzo.min.y + app.desplazamiento.y + nodo->rect.y1 * z, app.rect_lienzo.max.y - 20, 0.5f);

  const ImGuiWindow* caja = ImGui::FindWindowByName("##entrada-en-linea");
  ASSERT_NE(caja, nullptr);
  ASSERT_TRUE(caja->Active);
  EXPECT_LE(caja->Pos.y + caja->Size.y, app.rect_lienzo.max.y - 10 + 0.5f);
  EXPECT_LE(caja->Pos.y + caja->Size.y, y0 - 14 + 0.5f);  // above the node
  EXPECT_GE(caja->Pos.y, app.rect_lienzo.min.y + 10 - 0.5f);
}

}  // namespace
}  // namespace tesmora
