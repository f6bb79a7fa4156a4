/*
 * Tests block ids and the basic model. id_desde turns a pair of numbers into a fixed 8-character
 * id, and nuevo_id gives different ids on consecutive calls. nuevo_bloque fills each block type
 * with its defaults, and Programa::nuevo builds a one-function starting program. clonar makes a
 * copy whose nested blocks can change without touching the original.
 */
#include "modelo/programa.hpp"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

TEST(NuevoId, MezclaFija) {
  // id_desde depends only on its arguments, so the same pair always gives the same text, and (0,
  // 0) gives eight zeros.
  EXPECT_EQ(id_desde(0, 0), "00000000");
  EXPECT_EQ(id_desde(0, 1), "qfnhd7f2");
}

TEST(NuevoId, LlamadasSeguidasDifieren) {
  const IdBloque a = nuevo_id();
  const IdBloque b = nuevo_id();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 8u);
}

}  // namespace
}  // namespace tesmora

namespace tesmora {
namespace {

using C = ContenidoBloque;

TEST(Modelo, NuevoBloquePorTipo) {
  // Every block type must come out of nuevo_bloque with a matching tipo(), an 8-character id and
  // no breakpoint.
  for (const TipoBloque t : TIPOS_BLOQUE) {
    const Bloque b = nuevo_bloque(t);
    EXPECT_EQ(b.tipo(), t);
    EXPECT_EQ(b.id.size(), 8u);
    EXPECT_FALSE(b.breakpoint);
    EXPECT_TRUE(b.breakpointCondition.empty());
  }
  EXPECT_EQ(nuevo_bloque(TipoBloque::Para).contenido.v, C::Variante(C::Para{"", "1", "10", "1", {}}));
  EXPECT_EQ(nuevo_bloque(TipoBloque::HacerMientras).contenido.etiqueta(), "do");
  EXPECT_EQ(nuevo_bloque(TipoBloque::Para).contenido.etiqueta(), "for");
  EXPECT_EQ(nuevo_bloque(TipoBloque::Entrada).contenido.v, C::Variante(C::Entrada{"", "", true}));
  EXPECT_EQ(nuevo_bloque(TipoBloque::Salida).contenido.v, C::Variante(C::Salida{"", true}));
  EXPECT_EQ(nuevo_bloque(TipoBloque::Declarar).contenido.v, C::Variante(C::Declarar{"", TipoDato::Entero, false, "10"}));
  EXPECT_EQ(etiqueta_tipo_bloque(TipoBloque::HacerMientras), "Hacer-Mientras");
}

TEST(Modelo, ProgramaNuevoYCopiaProfunda) {
  const Programa p = Programa::nuevo();
  EXPECT_EQ(p.title, "Programa sin título");
  ASSERT_EQ(p.functions.size(), 1u);
  EXPECT_EQ(p.functions[0].name, "Main");
  EXPECT_TRUE(p.functions[0].body.empty());
  EXPECT_EQ(p.functions[0].returnType, TipoRetorno::Ninguno);

  Programa a = Programa::nuevo();
  a.functions[0].body.push_back(bloque_si("c", {bloque_con(C::Mientras{"w", {bloque_asignar("x", "1")}})}, {}));
  Programa b = a.clonar();
  EXPECT_EQ(a, b);
  // The change is made three levels down, inside a while inside an if, so the check fails if
  // clonar shared any nested block list with the original.
  b.functions[0].body[0].contenido.como<C::Si>()->yes[0].contenido.como<C::Mientras>()->body[0].contenido.como<C::Asignar>()->expr = "2";
  EXPECT_NE(a, b);
  EXPECT_EQ(a.functions[0].body[0].contenido.como<C::Si>()->yes[0].contenido.como<C::Mientras>()->body[0].contenido.como<C::Asignar>()->expr, "1");
}

}  // namespace
}  // namespace tesmora
