/*
 * Tests the value layer on its own. It covers how reals print in full and compact form, how reals
 * become Enteros without undefined behaviour, and what the arithmetic operators return, with types
 * and errors. It also covers conversion on assignment, parsing of typed input and how data are
 * cloned. Results are compared through texto as debug text joined to the type name, or as ERROR
 * followed by the message.
 */
#include "interprete/valor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tesmora;

namespace {
constexpr std::int64_t MAXI = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MINI = std::numeric_limits<std::int64_t>::min();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

std::string texto(const Resultado<Valor>& r) { return r ? r->texto_depuracion() + ":" + std::string(nombre_tipo_dato(r->tipo())) : "ERROR " + r.error(); }
}  // namespace

TEST(Valor, RealATexto) {
  // Whole reals below 1e15 keep ".0" (999999999999999.0 prints "999999999999999.0"); from 1e15 up
  // they print as plain digits. Other reals round to ten decimals and drop trailing zeros, so 1/3
  // prints 0.3333333333 and 123.4560000000001 prints 123.456. A value that rounds to zero prints
  // "0", keeping its sign.
  const std::pair<double, const char*> casos[] = {
      {5.0, "5.0"},
      {-3.0, "-3.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {999999999999999.0, "999999999999999.0"},
      {1e15, "1000000000000000"},
      {1e20, "100000000000000000000"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333"},
      {2.0 / 3.0, "0.6666666667"},
      {123.4560000000001, "123.456"},
      {1e-11, "0"},
      {-1e-11, "-0"},
      {0.00000000005, "0.0000000001"},  // just above the tie in binary
      {-2.75, "-2.75"},
      {NAN_, "NaN"},
      {INF, "Infinito"},
      {-INF, "-Infinito"},
  };
  for (const auto& [x, t] : casos) EXPECT_EQ(real_a_texto(x), t) << x;
  // The largest double prints in full, without an exponent, as 309 digits.
  EXPECT_EQ(real_a_texto(1.7976931348623157e308).size(), 309u);

  // The compact form drops ".0" from whole values and shows 1e300 as MAXI.
  EXPECT_EQ(real_a_texto_compacto(10.0), "10");
  EXPECT_EQ(real_a_texto_compacto(-3.0), "-3");
  EXPECT_EQ(real_a_texto_compacto(2.5), "2.5");
  EXPECT_EQ(real_a_texto_compacto(INF), "Infinito");
  EXPECT_EQ(real_a_texto_compacto(NAN_), "NaN");
  EXPECT_EQ(real_a_texto_compacto(1e300), "9223372036854775807");
}

// a_texto gives a string's raw contents, while texto_depuracion wraps it in quotes without
// escaping the quotes inside.
TEST(Valor, TextosDeValores) {
  EXPECT_EQ(Valor::entero(MINI).a_texto(), "-9223372036854775808");
  EXPECT_EQ(Valor::real(5).a_texto(), "5.0");
  EXPECT_EQ(Valor::logico(true).a_texto(), "Verdadero");
  EXPECT_EQ(Valor::logico(false).texto_depuracion(), "Falso");
  EXPECT_EQ(Valor::cadena("di \"hola\"").a_texto(), "di \"hola\"");
  EXPECT_EQ(Valor::cadena("di \"hola\"").texto_depuracion(), "\"di \"hola\"\"");
  EXPECT_EQ(Valor::cadena("").texto_depuracion(), "\"\"");
}

TEST(Valor, ConversionesEnterasSinComportamientoIndefinido) {
  // Reals beyond the range, and infinities, saturate to MAXI or MINI, NaN gives 0, and the rest
  // truncate toward zero. 2^63 saturates, while 9223372036854774784, the largest double below it,
  // converts exactly.
  const std::pair<double, std::int64_t> casos[] = {
      {2.9, 2},       {-2.9, -2},         {1e300, MAXI},           {-1e300, MINI}, {INF, MAXI},
      {-INF, MINI},   {NAN_, 0},          {9223372036854775808.0, MAXI}, {-9223372036854775808.0, MINI},
      {9223372036854774784.0, 9223372036854774784},
  };
  for (const auto& [x, e] : casos) EXPECT_EQ(real_a_entero(x), e) << x;
  // Negating MINI, or taking its abs, gives MINI back instead of overflowing.
  EXPECT_EQ(negar_entero(MINI), MINI);
  EXPECT_EQ(negar_entero(5), -5);
  EXPECT_EQ(abs_entero(MINI), MINI);
  EXPECT_EQ(abs_entero(-7), 7);
}

TEST(Valor, Aritmetica) {
  const auto E = Valor::entero;
  const auto R = Valor::real;
  struct Caso {
    Operador op;
    Valor a, b;
    const char* esperado;
  };
  // Division always gives a Real, even 6/3. div truncates toward zero and returns an Entero even
  // from a Real operand. mod takes the dividend's sign and stays Real when either side is Real. A
  // zero divisor fails, -0.0 included, but a NaN divisor passes through. Entero overflow saturates
  // at MAXI or MINI, including 2^64. 2^-1 becomes a Real, and NaN^0 is 1.0. Type errors name the
  // operator's symbol and both operand types.
  const Caso casos[] = {
      {Operador::Division, E(7), E(2), "3.5:Real"},
      {Operador::Division, E(6), E(3), "2.0:Real"},
      {Operador::DivisionEntera, E(7), E(2), "3:Entero"},
      {Operador::DivisionEntera, E(-7), E(2), "-3:Entero"},
      {Operador::DivisionEntera, R(7.5), E(2), "3:Entero"},
      {Operador::Modulo, E(-7), E(3), "-1:Entero"},
      {Operador::Modulo, R(7.5), E(2), "1.5:Real"},
      {Operador::Modulo, E(5), E(0), "ERROR Módulo entre cero"},
      {Operador::Division, E(5), R(-0.0), "ERROR División entre cero"},
      {Operador::DivisionEntera, E(5), E(0), "ERROR División entre cero"},
      {Operador::Division, E(1), R(NAN_), "NaN:Real"},
      {Operador::Potencia, E(2), E(10), "1024:Entero"},
      {Operador::Potencia, E(2), E(-1), "0.5:Real"},
      {Operador::Potencia, E(2), E(64), "9223372036854775807:Entero"},
      {Operador::Suma, E(MAXI), E(1), "9223372036854775807:Entero"},
      {Operador::Resta, E(MINI), E(1), "-9223372036854775808:Entero"},
      {Operador::Multiplicacion, E(MAXI), E(-2), "-9223372036854775808:Entero"},
      {Operador::Suma, E(9007199254740992), E(1), "9007199254740992:Entero"},
      {Operador::Suma, E(1), R(0.5), "1.5:Real"},
      {Operador::Resta, Valor::cadena("a"), E(1), "ERROR El operador '-' requiere números (se obtuvo Cadena y Entero)"},
      {Operador::Modulo, E(1), Valor::logico(true), "ERROR El operador 'mod' requiere números (se obtuvo Entero y Lógico)"},
      {Operador::Potencia, R(NAN_), E(0), "1.0:Real"},
  };
  // simbolo gives the operator's written form, used only to label a failing case.
  for (const auto& c : casos)
    EXPECT_EQ(texto(operar_aritmetica(c.op, c.a, c.b)), c.esperado) << simbolo(c.op) << " " << c.a.a_texto();
}

// A Real becomes an Entero only when it has no fraction: 4.5 and Infinito are refused with a hint,
// while 1e300 is accepted and saturates. An Entero widens to a Real, but nothing converts into or
// out of Cadena or Lógico. The third argument describes the target and is quoted into the message
// as given.
TEST(Valor, ConvertirATipo) {
  EXPECT_EQ(texto(convertir_a_tipo(Valor::real(4.0), TipoDato::Entero, "'x'")), "4:Entero");
  EXPECT_EQ(texto(convertir_a_tipo(Valor::real(1e300), TipoDato::Entero, "'x'")), "9223372036854775807:Entero");
  EXPECT_EQ(texto(convertir_a_tipo(Valor::entero(3), TipoDato::Real, "'x'")), "3.0:Real");
  EXPECT_EQ(texto(convertir_a_tipo(Valor::cadena("a"), TipoDato::Cadena, "'x'")), "\"a\":Cadena");
  EXPECT_EQ(texto(convertir_a_tipo(Valor::real(4.5), TipoDato::Entero, "'x'")),
            "ERROR No se puede asignar el Real 4.5 a 'x' (Entero). Usa int() o round() para convertir.");
  EXPECT_EQ(texto(convertir_a_tipo(Valor::real(INF), TipoDato::Entero, "'a[2]'")),
            "ERROR No se puede asignar el Real Infinito a 'a[2]' (Entero). Usa int() o round() para convertir.");
  EXPECT_EQ(texto(convertir_a_tipo(Valor::entero(3), TipoDato::Cadena, "'x'")),
            "ERROR Tipo incompatible: no se puede asignar Entero a 'x' (Cadena)");
  EXPECT_EQ(texto(convertir_a_tipo(Valor::cadena("5"), TipoDato::Entero, "'n'")),
            "ERROR Tipo incompatible: no se puede asignar Cadena a 'n' (Entero)");
  EXPECT_EQ(texto(convertir_a_tipo(Valor::logico(true), TipoDato::Real, "el parámetro 'p'")),
            "ERROR Tipo incompatible: no se puede asignar Lógico a el parámetro 'p' (Real)");
}

TEST(Valor, InterpretarEntrada) {
  struct Caso {
    const char* respuesta;
    TipoDato tipo;
    const char* esperado;
  };
  const char* no_entero = "ERROR Se esperaba un número Entero (ej. 42)";
  const char* no_real = "ERROR Se esperaba un número Real (ej. 3.14)";
  const char* no_logico = "ERROR Se esperaba un valor Lógico (Verdadero / Falso)";
  // Entero, Real and Lógico answers are trimmed first, including no-break and ideographic spaces,
  // while Cadena keeps the answer untouched. Entero takes an optional sign but refuses too many
  // digits. Real takes a decimal comma, exponents and inf or nan words, and overflows to Infinito,
  // but refuses a thousands separator and hex. Lógico takes the full words, v, sí, no, 1 and 0 in
  // any case, but not n.
  const Caso casos[] = {
      {"  42 ", TipoDato::Entero, "42:Entero"},
      {"+7", TipoDato::Entero, "7:Entero"},
      {"\u00a0-3\u3000", TipoDato::Entero, "-3:Entero"},
      {"4 2", TipoDato::Entero, no_entero},
      {"4.0", TipoDato::Entero, no_entero},
      {"", TipoDato::Entero, no_entero},
      {"-", TipoDato::Entero, no_entero},
      {"99999999999999999999", TipoDato::Entero, no_entero},
      {"3,14", TipoDato::Real, "3.14:Real"},
      {"1e3", TipoDato::Real, "1000.0:Real"},
      {"inf", TipoDato::Real, "Infinito:Real"},
      {"-Infinity", TipoDato::Real, "-Infinito:Real"},
      {"nan", TipoDato::Real, "NaN:Real"},
      {"1e400", TipoDato::Real, "Infinito:Real"},
      {" 5. ", TipoDato::Real, "5.0:Real"},
      {".5", TipoDato::Real, "0.5:Real"},
      {".", TipoDato::Real, no_real},
      {"1,000.5", TipoDato::Real, no_real},
      {"abc", TipoDato::Real, no_real},
      {"0x1p3", TipoDato::Real, no_real},
      {"  hola  ", TipoDato::Cadena, "\"  hola  \":Cadena"},
      {"", TipoDato::Cadena, "\"\":Cadena"},
      {"SÍ", TipoDato::Logico, "Verdadero:Lógico"},
      {" Verdadero ", TipoDato::Logico, "Verdadero:Lógico"},
      {"v", TipoDato::Logico, "Verdadero:Lógico"},
      {"1", TipoDato::Logico, "Verdadero:Lógico"},
      {"FALSO", TipoDato::Logico, "Falso:Lógico"},
      {"No", TipoDato::Logico, "Falso:Lógico"},
      {"0", TipoDato::Logico, "Falso:Lógico"},
      {"n", TipoDato::Logico, no_logico},
      {"verdad", TipoDato::Logico, no_logico},
  };
  for (const auto& c : casos) EXPECT_EQ(texto(interpretar_entrada(c.respuesta, c.tipo)), c.esperado) << c.respuesta;
}

// Cloning an array shares its elements: a write through the clone is seen through the original,
// and slots never written stay empty. A scalar's clone is separate, so assigning through it leaves
// the original unchanged.
TEST(Valor, DatoCompartido) {
  Dato a = Dato::arreglo(3);
  Dato b = a.clone();
  b.como_arreglo()->poner(1, Valor::entero(9));
  ASSERT_TRUE((*a.como_arreglo())[1].has_value());
  EXPECT_EQ(*(*a.como_arreglo())[1], Valor::entero(9));
  EXPECT_FALSE((*a.como_arreglo())[0].has_value());

  Dato x = Dato::escalar(Valor::cadena("uno"));
  Dato y = x.clone();
  *y.como_escalar() = Valor::cadena("dos");
  EXPECT_EQ(*x.como_escalar(), Valor::cadena("uno"));
}
