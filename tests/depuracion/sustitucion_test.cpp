/*
 * Checks sustituir_valores, which puts each variable's shown value in place of its name in an
 * expression, and textos_vigilancia, which turns watched names into display lines. The shared
 * table holds plain values and one array with an unset element, so the cases show which names are
 * replaced, when an indexed element takes the place of a[i], and where the expression stays as
 * written.
 */
#include "depuracion/sustitucion.hpp"

#include <gtest/gtest.h>

#include "texto/texto.hpp"

using namespace tesmora;

namespace {
// a has elements 5, unset and 7, and its own shown text is ?; v shows ? with no elements.
const TablaValores TABLA{
    {"x", {"3", {}}},
    {"a", {"?", ElementosVisibles({Valor::entero(5), std::nullopt, Valor::entero(7)})}},
    {"s", {"\"hola\"", {}}},
    {"ñu", {"1.5", {}}},
    {"v", {"?", {}}},
};
}  // namespace

TEST(Sustitucion, ValoresEnLugarDeNombres) {
  // Names match without regard to case (X, Ñu). a[i] becomes the element only for an in-range
  // literal index, with spaces and + allowed; -0, an overflowing index or one holding names is
  // kept, though names inside are still replaced, as a[x] becomes a[3]. Names before an opening
  // parenthesis, inside quotes, glued to letters or digits after them, or followed by an unclosed
  // quote stay as written, while 2x becomes 23.
  const std::pair<const char*, const char*> casos[] = {
      {"x + 1", "3 + 1"},
      {"X*2", "3*2"},
      {"y + 1", "y + 1"},
      {"a[0] + a[2]", "5 + 7"},
      {"a[1]", "?"},
      {"a[x]", "a[3]"},
      {"a[x - 3]", "a[3 - 3]"},
      {"a[ +2 ]", "7"},
      {"a [0]", "5"},
      {"a[-0]", "a[-0]"},
      {"a[99999999999999999999]", "a[99999999999999999999]"},
      {"a[a[0] - 5]", "a[5 - 5]"},
      {"a", "?"},
      {"a + 1", "a + 1"},
      {"a(1)", "a(1)"},
      {"x(2)", "x(2)"},
      {"x (2)", "x (2)"},
      {"x[0]", "3[0]"},
      {"'x' & x", "'x' & 3"},
      {"\"x's\" & x", "\"x's\" & 3"},
      {"'x & x", "'x & x"},
      {"2x", "23"},
      {"x2 + xx", "x2 + xx"},
      {"Ñu * 2", "1.5 * 2"},
      {"len(s) > v", "len(\"hola\") > ?"},
      {"a[0", "a[0"},
      {"", ""},
  };
  for (const auto& [e, esperado] : casos) EXPECT_EQ(sustituir_valores(e, TABLA), esperado) << e;
  EXPECT_EQ(sustituir_valores("x + a[0]", {}), "x + a[0]");
}

TEST(Sustitucion, AnidacionPatologicaNoDesbordaLaPila) {
  std::string e;
  // 30000 nested a[ around 0; the test passes only if the call returns with a result.
  for (int i = 0; i < 30000; ++i) e += "a[";
  e += "0";
  for (int i = 0; i < 30000; ++i) e += "]";
  EXPECT_FALSE(sustituir_valores(e, TABLA).empty());
}

TEST(Sustitucion, TextosDeVigilancia) {
  // Names are trimmed and matched without regard to case; blank ones are dropped, unknown ones
  // show aún no, and unset elements show a dash.
  EXPECT_EQ(textos_vigilancia({" x", "a", "b", "", "  ", "V", "S"}, TABLA),
            (std::vector<std::string>{"x=3", "a=[5, —, 7]", "b: aún no", "V=—", "S=\"hola\""}));
  EXPECT_EQ(textos_vigilancia({"x"}, {}), std::vector<std::string>{"x: aún no"});
}

TEST(Sustitucion, TextosDeVigilanciaLargosSeCortanPasadoElLimite) {
  // A long array and a long text: cut past the limit, on whole characters,
  // and what shows within the limit is the same as the whole text's.
  std::vector<std::optional<Valor>> muchos;
  for (int i = 0; i < 200000; ++i) muchos.push_back(Valor::entero(i));
  TablaValores tabla;
  tabla["a"] = ValorVisible{"[200000]", ElementosVisibles(std::move(muchos))};
  std::string largo;
  for (int i = 0; i < 100000; ++i) largo += "ñé";
  tabla["s"] = ValorVisible{"\"" + largo + "\"", {}};
  tabla["x"] = ValorVisible{"3", {}};
  const auto enteros = textos_vigilancia({"a", "s", "x"}, tabla);
  // For each limit the first two lines run past the limit by at least one whole character, stay
  // within four bytes per character for limit + 1 characters, remain valid UTF-8 and are a prefix
  // of the full line; x=3 fits and is kept whole.
  for (const std::size_t limite : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{60}}) {
    const auto cortos = textos_vigilancia({"a", "s", "x"}, tabla, limite);
    ASSERT_EQ(cortos.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_LE(cortos[i].size(), 4 * (limite + 1)) << limite;
      EXPECT_GT(texto::contar(cortos[i]), limite) << limite;
      EXPECT_TRUE(texto::utf8_valido(cortos[i])) << limite;
      EXPECT_EQ(enteros[i].compare(0, cortos[i].size(), cortos[i]), 0) << limite;
    }
    EXPECT_EQ(cortos[2], "x=3");
  }
}
