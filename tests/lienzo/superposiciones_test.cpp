// What a run shows on the canvas: freshness of result pills, the current
// expression with values, and where the inline input box stands.
#include "lienzo/superposiciones.hpp"

#include <gtest/gtest.h>

#include "lienzo/entrada_en_linea.hpp"
#include "lienzo/lienzo.hpp"
#include "modelo/programa.hpp"

using namespace tesmora;

namespace {

TEST(Superposiciones, FrescuraDeUnResultado) {
  EXPECT_FLOAT_EQ(frescura(10, 10), 1.0f);
  EXPECT_FLOAT_EQ(frescura(11, 10), 1.0f);
  EXPECT_FLOAT_EQ(frescura(12, 10), 0.95f);
  EXPECT_FLOAT_EQ(frescura(40, 10), 0.35f);  // 30 steps old
  EXPECT_FLOAT_EQ(frescura(500, 10), 0.35f);
  EXPECT_FLOAT_EQ(frescura(3, 10), 1.0f);  // recorded "after" the count: age 0
}

TEST(Superposiciones, ExpresionActualConValores) {
  TablaValores t;
  t["a"] = ValorVisible{"2", {}};
  t["b"] = ValorVisible{"3", {}};
  t["i"] = ValorVisible{"1", {}};
  t["n"] = ValorVisible{"10", {}};
  using C = ContenidoBloque;
  struct Caso {
    Bloque bloque;
    std::optional<std::string> esperado;
  };
  const Caso casos[] = {
      {bloque_con(C::Asignar{"x", "a + b"}), "a + b   →   2 + 3"},
      {bloque_con(C::Asignar{"x", "5"}), "5"},
      {bloque_con(C::Para{"i", "1", "n", "1", {}}), "i <= n   →   1 <= 10"},
      {bloque_con(C::Llamar{"f", "a, 7"}), "a, 7   →   2, 7"},
      {bloque_con(C::Entrada{"x", "?", true}), std::nullopt},
      {bloque_con(C::Declarar{"v", TipoDato::Entero, false, "n"}), std::nullopt},
      {bloque_con(C::Declarar{"v", TipoDato::Entero, true, "n"}), "n   →   10"},
  };
  for (const Caso& c : casos) EXPECT_EQ(texto_expresion_actual(c.bloque, t), c.esperado);
}

TEST(Superposiciones, LaExpresionSubeSobreLasPastillasQueTaparia) {
  const Rectf caja{{100, 80}, {200, 100}};
  struct Caso {
    std::vector<Rectf> ocupados;
    float subida;
  };
  const Caso casos[] = {
      {{}, 0},
      {{Rectf{{210, 80}, {300, 100}}}, 0},              // beside it
      {{Rectf{{150, 120}, {260, 140}}}, 0},             // more than the gap below
      {{Rectf{{150, 90}, {260, 110}}}, 100 - (90 - 4)},  // its bottom goes 4 above the pill
      {{Rectf{{150, 90}, {260, 110}}, Rectf{{90, 60}, {120, 80}}}, 100 - (60 - 4)},  // and above the next one
  };
  for (const Caso& c : casos) EXPECT_FLOAT_EQ(subir_sin_tapar(caja, c.ocupados, 4), c.subida);
}

TEST(EntradaEnLinea, PosicionJuntoAlNodo) {
  // Room on the right: 44 right of the node, 34 above its centre.
  EXPECT_EQ(posicion_entrada_en_linea(100, 100, 200, 140, 0, 1000), (Vec2f{244, 86}));
  // Room only on the left.
  EXPECT_EQ(posicion_entrada_en_linea(600, 100, 700, 140, 0, 800), (Vec2f{216, 86}));
  // Neither: below, centred and kept inside.
  EXPECT_EQ(posicion_entrada_en_linea(300, 100, 400, 140, 0, 700), (Vec2f{180, 154}));
  EXPECT_EQ(posicion_entrada_en_linea(10, 100, 60, 140, 0, 400), (Vec2f{10, 154}));
  // A canvas narrower than 360.
  EXPECT_EQ(posicion_entrada_en_linea(10, 100, 60, 140, 50, 300), (Vec2f{60, 154}));
}

TEST(EntradaEnLinea, QuedaDentroDelLienzo) {
  // Canvas rows 0..600, node rows 500..540, box 130 high.
  // Below the node it would run into the strip under the canvas: above it.
  EXPECT_FLOAT_EQ(ajustar_entrada_vertical(554, 500, 540, 0, 600, 130), 356);
  // Room below: unchanged.
  EXPECT_FLOAT_EQ(ajustar_entrada_vertical(154, 100, 140, 0, 600, 130), 154);
  // Beside a node near the bottom: lifted to stay 10 inside.
  EXPECT_FLOAT_EQ(ajustar_entrada_vertical(546, 560, 600, 0, 600, 130), 460);
  // Beside a node near the top: pushed down.
  EXPECT_FLOAT_EQ(ajustar_entrada_vertical(-20, 0, 30, 0, 600, 130), 10);
  // A canvas lower than the box: the top edge wins.
  EXPECT_FLOAT_EQ(ajustar_entrada_vertical(54, 0, 40, 0, 100, 130), 10);
}

TEST(EntradaEnLinea, Pistas) {
  EXPECT_EQ(pista_entrada(TipoDato::Entero, true), "ej. 42");
  EXPECT_EQ(pista_entrada(TipoDato::Entero, false), "ej. 42 · vacío = por omisión");
  EXPECT_EQ(pista_entrada(TipoDato::Real, true), "ej. 3.14");
  EXPECT_EQ(pista_entrada(TipoDato::Cadena, true), "texto");
}

}  // namespace
