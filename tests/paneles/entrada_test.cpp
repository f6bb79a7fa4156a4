// The inline input box of a waiting run stays inside the canvas: below a
// node near the canvas's bottom it would run into the status strip, so it
// goes above the node.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "../lienzo/banco_lienzo.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;

TEST(EntradaEnLinea, LaCajaNoSaleDelLienzoPorAbajo) {
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_declarar("x", TipoDato::Entero));
  p.functions[0].body.push_back(bloque_con(C::Entrada{"x", "Un número", true}));
  const IdBloque entrada = p.functions[0].body[1].id;
  prueba::BancoLienzo b(std::move(p));
  App& app = *b.app;
  app.seguir = false;
  app.ejecucion.emplace(SesionEjecucion::iniciar(app.programa.clonar(), 1, std::nullopt));
  app.ejecucion->avanzar(10);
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
