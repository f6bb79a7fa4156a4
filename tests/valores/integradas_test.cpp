/*
 * Tests the built-in function table and calls into it the way the evaluator makes them. A name is
 * first resolved together with its argument count, then the call runs against a random state that
 * each call advances. The cases pin names, aliases and arities in table order, the seeded random
 * sequence, and each built-in's results and errors at its edges. A last test checks that reading a
 * shared text by position matches a scan from the start.
 */
#include "interprete/integradas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "texto/texto.hpp"

using namespace tesmora;

namespace {

// The Entero range's limits, used to show how results behave at its edges.
constexpr std::int64_t MAXI = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MINI = std::numeric_limits<std::int64_t>::min();

// Calls the built-in as the evaluator does (name resolution, arity, one draw).
std::string llamar(std::string_view nombre, std::vector<Valor> args, std::uint64_t* azar = nullptr) {
  // Without a caller's state, each call starts from a fresh state seeded with 12345, so results
  // that depend on the draw are repeatable. Passing azar lets a test see how far the state moved.
  std::uint64_t propio = estado_inicial_azar(12345);
  // Resolution fails on an unknown name or a wrong argument count; either failure returns its text
  // after "ERROR " without calling anything.
  auto f = resolver_funcion_integrada(nombre, args.size());
  if (!f) return "ERROR " + f.error();
  auto r = llamar_funcion_integrada(**f, args, azar ? *azar : propio);
  if (!r) return "ERROR " + r.error();
  // A result reads as its debug text, a colon and its type's name, e.g. "5:Entero" or
  // "\"h\":Cadena".
  return r->texto_depuracion() + ":" + std::string(nombre_tipo_dato(r->tipo()));
}

// Short makers for the argument lists; V is the one Lógico value the cases need.
const auto E = Valor::entero;
const auto R = Valor::real;
Valor C(const char* s) { return Valor::cadena(s); }
const Valor V = Valor::logico(true);

}  // namespace

// The table's order is fixed, because the test indexes it by position: index 13 is pi with no
// arguments, and 16 is substring with three.
TEST(Integradas, TablaEnOrdenConAliasYAridad) {
  const char* nombres[] = {"abs",    "sqrt",      "sin",   "cos",   "tan",    "arcsin", "arccos",
                           "arctan", "ln",        "log",   "int",   "round",  "random", "pi",
                           "len",    "char",      "substring", "upper", "lower", "tochar", "tocode",
                           "tostring", "toreal", "tointeger", "sgn", "max",    "min",    "size"};
  // The loop runs over the table's size and indexes nombres with it, so the table may hold no more
  // than the 28 names listed.
  for (std::size_t i = 0; i < FUNCIONES_INTEGRADAS.size(); ++i) EXPECT_EQ(FUNCIONES_INTEGRADAS[i].nombre, nombres[i]);
  EXPECT_EQ(FUNCIONES_INTEGRADAS[13].aridad, 0u);
  EXPECT_EQ(FUNCIONES_INTEGRADAS[16].aridad, 3u);
  EXPECT_EQ(FUNCIONES_INTEGRADAS[16].descripcion, "Subcadena (cadena, inicio, longitud)");
  EXPECT_EQ(FUNCIONES_INTEGRADAS[19].descripcion, "Código → carácter");

  // Aliases reach the canonical entry regardless of case, including Spanish spellings written with
  // and without ñ.
  const std::pair<const char*, const char*> alias[] = {
      {"ABS", "abs"},       {"Raiz", "sqrt"},      {"rc", "sqrt"},         {"SEN", "sin"},
      {"log10", "log"},     {"Trunc", "int"},      {"redon", "round"},     {"AZAR", "random"},
      {"longitud", "len"},  {"caracter", "char"},  {"subcadena", "substring"}, {"MAYUSCULAS", "upper"},
      {"convertiracadena", "tostring"}, {"areal", "toreal"}, {"convertiranumero", "tointeger"},
      {"TAMAÑO", "size"},   {"tamano", "size"},
  };
  for (const auto& [n, canonico] : alias) {
    const auto* f = buscar_funcion_integrada(n);
    ASSERT_NE(f, nullptr) << n;
    EXPECT_EQ(f->nombre, canonico);
  }
  // Lookup here does not trim spaces: a leading space finds nothing.
  EXPECT_EQ(buscar_funcion_integrada(" abs"), nullptr);
  // es_funcion_size recognises the size entry when it is reached through an alias.
  EXPECT_TRUE(es_funcion_size(*buscar_funcion_integrada("Tamaño")));
}

// Arity errors quote the name as the caller wrote it (tamano, Pi), not the canonical one.
TEST(Integradas, ResolucionYAridad) {
  EXPECT_EQ(llamar("noexiste", {}), "ERROR La función 'noexiste' no existe");
  EXPECT_EQ(llamar("abs", {E(1), E(2)}), "ERROR 'abs' espera 1 argumento(s)");
  EXPECT_EQ(llamar("tamano", {E(1), E(2)}), "ERROR 'tamano' espera 1 argumento(s)");
  EXPECT_EQ(llamar("Pi", {E(1)}), "ERROR 'Pi' espera 0 argumento(s)");
}

TEST(Integradas, SecuenciaAleatoriaConSemilla12345) {
  std::uint64_t azar = estado_inicial_azar(12345);
  // The first draw from seed 12345 is compared exactly, so any change to the generator or to its
  // seeding breaks this test.
  EXPECT_EQ(avanzar_azar(azar), 0.5950924872394683);
  azar = estado_inicial_azar(12345);
  // The same first draw gives random(100) = 59, which matches 0.595… × 100 truncated.
  EXPECT_EQ(llamar("random", {E(100)}, &azar), "59:Entero");
  // Every built-in call draws a number, whatever the function.
  std::uint64_t a = estado_inicial_azar(12345), b = a;
  llamar("pi", {}, &a);
  avanzar_azar(b);
  EXPECT_EQ(a, b);
  // An even seed gets its lowest bit set, so it is never the zero state.
  EXPECT_EQ(estado_inicial_azar(0), 1u);
  EXPECT_EQ(estado_inicial_azar(12344), 12345u);
  // The results stay in 0 … n-1 over a long run.
  azar = estado_inicial_azar(7);
  for (int i = 0; i < 10000; ++i) {
    const double r = avanzar_azar(azar);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
  // A bound that is not positive and a bound that is not an Entero get different messages.
  EXPECT_EQ(llamar("random", {E(0)}), "ERROR 'random' requiere un Entero positivo");
  EXPECT_EQ(llamar("random", {E(-5)}), "ERROR 'random' requiere un Entero positivo");
  EXPECT_EQ(llamar("random", {R(2.0)}), "ERROR 'random' requiere un Entero");
}

// Each case goes through llamar with a fresh seed, so the expected text covers resolution, arity
// and the result together.
TEST(Integradas, Resultados) {
  struct Caso {
    const char* nombre;
    std::vector<Valor> args;
    const char* esperado;
  };
  // abs(MINI) stays MINI. int truncates toward zero, saturates 1e300 to MAXI and turns NaN into 0.
  // round sends halves away from zero but leaves 0.49999999999999994 at 0. char indexes characters
  // from zero. substring clamps a negative start to 0 and a long length to the text's end.
  // tointeger turns 9007199254740993 into 9007199254740992. Type errors name the canonical
  // function (rc reports sqrt), unlike the arity errors above.
  const Caso casos[] = {
      {"abs", {E(-5)}, "5:Entero"},
      {"abs", {E(MINI)}, "-9223372036854775808:Entero"},
      {"abs", {R(-2.5)}, "2.5:Real"},
      {"abs", {C("x")}, "ERROR 'abs' requiere un número"},
      {"RAIZ", {E(9)}, "3.0:Real"},
      {"raiz", {E(-4)}, "ERROR Raíz cuadrada de un número negativo"},
      {"rc", {C("4")}, "ERROR 'sqrt' requiere un número"},
      {"sqrt", {R(-0.0)}, "-0.0:Real"},
      {"sen", {E(0)}, "0.0:Real"},
      {"cos", {E(0)}, "1.0:Real"},
      {"ln", {E(0)}, "-Infinito:Real"},
      {"ln", {E(-1)}, "NaN:Real"},
      {"arcsin", {E(2)}, "NaN:Real"},
      {"log", {E(1000)}, "3.0:Real"},
      {"arctan", {V}, "ERROR 'arctan' requiere un número"},
      {"int", {R(-2.7)}, "-2:Entero"},
      {"int", {R(1e300)}, "9223372036854775807:Entero"},
      {"int", {R(std::nan(""))}, "0:Entero"},
      {"round", {R(2.5)}, "3:Entero"},
      {"round", {R(-2.5)}, "-3:Entero"},
      {"round", {R(0.49999999999999994)}, "0:Entero"},
      {"pi", {}, "3.1415926536:Real"},
      {"len", {C("añoñú")}, "5:Entero"},
      {"len", {E(5)}, "ERROR 'len' requiere una Cadena"},
      {"char", {C("hola"), E(0)}, "\"h\":Cadena"},
      {"char", {C("año"), E(1)}, "\"ñ\":Cadena"},
      {"char", {C("hola"), E(4)}, "ERROR char: índice 4 fuera de rango"},
      {"char", {C("hola"), E(-1)}, "ERROR char: índice -1 fuera de rango"},
      {"char", {E(1), R(1.5)}, "ERROR 'char' requiere una Cadena"},
      {"char", {C("x"), R(1.5)}, "ERROR 'char' requiere un Entero"},
      {"substring", {C("hola"), E(1), E(2)}, "\"ol\":Cadena"},
      {"substring", {C("hola"), E(-3), E(2)}, "\"ho\":Cadena"},
      {"substring", {C("hola"), E(3), E(10)}, "\"a\":Cadena"},
      {"substring", {C("hola"), E(9), E(2)}, "\"\":Cadena"},
      {"substring", {C("hola"), E(1), E(0)}, "\"\":Cadena"},
      {"substring", {C("hola"), E(1), E(MINI)}, "\"\":Cadena"},
      {"subcadena", {C("hola"), E(1), R(2)}, "ERROR 'substring' requiere un Entero"},
      {"upper", {C("straße")}, "\"STRASSE\":Cadena"},
      {"lower", {C("ÁRBOL")}, "\"árbol\":Cadena"},
      {"tochar", {E(65)}, "\"A\":Cadena"},
      {"tochar", {E(241)}, "\"ñ\":Cadena"},
      {"tochar", {E(55296)}, "\"\":Cadena"},
      {"tochar", {E(-1)}, "\"\":Cadena"},
      {"tochar", {E(0x100000041)}, "\"A\":Cadena"},
      {"tocode", {C("ñu")}, "241:Entero"},
      {"tocode", {C("")}, "ERROR 'tocode' requiere una cadena no vacía"},
      {"tostring", {R(5.0)}, "\"5.0\":Cadena"},
      {"tostring", {V}, "\"Verdadero\":Cadena"},
      {"toreal", {C(" 2.5 ")}, "2.5:Real"},
      {"toreal", {C("2,5")}, "ERROR '2,5' no es un número"},
      {"toreal", {C(" x ")}, "ERROR ' x ' no es un número"},
      {"toreal", {E(3)}, "3.0:Real"},
      {"toreal", {V}, "ERROR 'toreal' requiere un número"},
      {"tointeger", {C("12")}, "12:Entero"},
      {"tointeger", {C("1.5")}, "ERROR '1.5' no es un Entero"},
      {"tointeger", {R(2.9)}, "2:Entero"},
      {"tointeger", {E(9007199254740993)}, "9007199254740992:Entero"},
      {"tointeger", {E(MAXI)}, "9223372036854775807:Entero"},
      {"aentero", {V}, "ERROR 'tointeger' requiere un número"},
      {"sgn", {R(-0.0)}, "0:Entero"},
      {"sgn", {E(-7)}, "-1:Entero"},
      {"sgn", {R(std::nan(""))}, "0:Entero"},
      {"max", {E(3), R(2.5)}, "3:Entero"},
      {"max", {E(2), R(2.0)}, "2:Entero"},
      {"max", {R(std::nan("")), E(1)}, "1:Entero"},
      {"min", {E(2), R(2.0)}, "2:Entero"},
      {"min", {E(3), R(2.5)}, "2.5:Real"},
      {"min", {E(3), C("a")}, "ERROR 'min' requiere un número"},
  };
  // The name is streamed on failure; cases with the same name are told apart only by their order.
  for (const auto& c : casos) EXPECT_EQ(llamar(c.nombre, c.args), c.esperado) << c.nombre;
}

namespace tesmora {
namespace {

// Reading by position gives what a scan from the start gives, at every place
// of a text: one byte per character, and mixed widths and invalid bytes
// around the index's steps.
TEST(Valor, LeerPorPosicionComoDesdeElPrincipio) {
  // Seventy characters, mostly 'a', with a two-byte character at multiples of 7, a four-byte one
  // at other multiples of 11 and an invalid byte at remaining multiples of 13, so widths change at
  // uneven steps.
  std::string mixto;
  for (int i = 0; i < 70; ++i) mixto += i % 7 == 0 ? "ñ" : i % 11 == 0 ? "😀" : i % 13 == 0 ? "\xff" : "a";
  // The texts are empty, 200 one-byte characters, the mixed text twice, and the mixed text after
  // two stray leading bytes.
  for (const std::string& s : {std::string(), std::string(200, 'x'), mixto + mixto, std::string("\xe2\x82") + mixto}) {
    const TextoCompartido t(s);
    const std::size_t n = t.letras();
    // desde runs one past the end to cover starts beyond the text. cuantos includes 0, n and the
    // largest size_t, so clamped lengths are compared against texto::subcadena too.
    for (std::size_t desde = 0; desde <= n + 1; ++desde) {
      for (std::size_t cuantos : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{65}, n, std::size_t(-1)}) {
        ASSERT_EQ(t.subcadena(desde, cuantos), texto::subcadena(s, desde, cuantos)) << desde << " " << cuantos;
      }
    }
  }
}

}  // namespace
}  // namespace tesmora
