/*
 * Tests the expression parser and its helpers. It covers the trees analizar_expresion builds,
 * precedence, error texts, the nesting limit, lexer tokens and positions, comma splitting,
 * argument lists, identifier checks, and the number readers leer_real and leer_entero. arbol
 * prints a tree in prefix form so each case fits on one line. analizar returns that form, or
 * "ERROR " plus the parser's message, so successes and failures share one comparison.
 */
#include "expr/expresion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "expr/numero.hpp"

using namespace tesmora;

namespace {

// Compact prefix form of a tree, e.g. (+ 1 (* 2 x)).
std::string arbol(const Expresion& e) {
  if (auto n = e.como<Expresion::Numero>()) {
    // std::to_string prints six decimals, for example 0.500000. Trimming trailing zeros and then a
    // bare dot turns this into 0.5, and 10.000000 into 10. A non-integer literal gets the r
    // suffix.
    std::string t = std::to_string(n->valor);
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return n->entero ? t : t + "r";
  }
  if (auto t = e.como<Expresion::Texto>()) return "'" + t->texto + "'";
  if (auto l = e.como<Expresion::Logico>()) return l->valor ? "V" : "F";
  if (auto v = e.como<Expresion::Variable>()) return v->nombre;
  if (auto i = e.como<Expresion::Indice>()) return "([] " + arbol(*i->base) + " " + arbol(*i->indice) + ")";
  if (auto ll = e.como<Expresion::Llamada>()) {
    std::string t = "(" + ll->nombre + "()";
    for (const auto& a : ll->argumentos) t += " " + arbol(a);
    return t + ")";
  }
  // The 1 after the symbol sets unary minus apart from binary minus, as in (- 2 (-1 3)).
  if (auto u = e.como<Expresion::Unaria>()) return "(" + std::string(simbolo(u->op)) + "1 " + arbol(*u->operando) + ")";
  // Any node not matched above must be Binaria; otherwise std::get throws.
  const auto& b = std::get<Expresion::Binaria>(e.v);
  return "(" + std::string(simbolo(b.op)) + " " + arbol(*b.izquierda) + " " + arbol(*b.derecha) + ")";
}

std::string analizar(const std::string& texto) {
  auto r = analizar_expresion(texto);
  return r ? arbol(*r) : "ERROR " + r.error();
}

struct Caso {
  const char* texto;
  const char* esperado;
};

}  // namespace

TEST(Expresion, ArbolesYPrecedencia) {
  // ^ is right-associative and binds tighter than unary minus. not binds looser than = but tighter
  // than and. & binds tighter than +, and comparisons chain to the left. Unary + is dropped. Word
  // operators and truth literals ignore letter case, while Verdad stays a plain name. An exponent
  // makes a real, and 1e400 overflows to infinity. U+00A0 and U+3000 count as spaces.
  const Caso casos[] = {
      {"  1 + 2  ", "(+ 1 2)"},
      {"1 + 2 * 3", "(+ 1 (* 2 3))"},
      {"a - b - c", "(- (- a b) c)"},
      {"2^3^2", "(^ 2 (^ 3 2))"},
      {"-2^2", "(-1 (^ 2 2))"},
      {"not a = b", "(not1 (== a b))"},
      {"not a and b", "(and (not1 a) b)"},
      {"!a || b && c", "(or (not1 a) (and b c))"},
      {"a & b + c", "(+ (& a b) c)"},
      {"a < b < c", "(< (< a b) c)"},
      {"a MOD b", "(mod a b)"},
      {"a % b", "(mod a b)"},
      {"a Div b", "(div a b)"},
      {"a <> b", "(!= a b)"},
      {"a != b", "(!= a b)"},
      {"a = b", "(== a b)"},
      {"a == b", "(== a b)"},
      {"a <= b >= c", "(>= (<= a b) c)"},
      {"+x", "x"},
      {"--3", "(-1 (-1 3))"},
      {"2--3", "(- 2 (-1 3))"},
      {"m[i][j]", "([] ([] m i) j)"},
      {"f(x)[0]", "([] (f() x) 0)"},
      {"(a)[0]", "([] a 0)"},
      {"'hola'[1]", "([] 'hola' 1)"},
      {"-a[1]", "(-1 ([] a 1))"},
      {"f()", "(f())"},
      {"Max(1, g(2, 3))", "(Max() 1 (g() 2 3))"},
      {"VERDADERO or Falso", "(or V F)"},
      {"TRUE", "V"},
      {"Verdad", "Verdad"},
      {"10", "10"},
      {"1e5", "100000r"},
      {".5", "0.5r"},
      {"2E-4", "0.0002r"},
      {"1.5e3", "1500r"},
      {"1e400", "infr"},
      {"\"it's\" & 'say \"hi\"'", "(& 'it's' 'say \"hi\"')"},
      {"año + x²", "(+ año x²)"},
      {"a\u00a0+\u3000b", "(+ a b)"},
  };
  for (const auto& c : casos) EXPECT_EQ(analizar(c.texto), c.esperado) << c.texto;
}

TEST(Expresion, Errores) {
  // Positions in "Cadena sin cerrar" are 1-based and count characters: in "ñá = \"abc" the quote
  // is the sixth character. Lexical errors come before syntax errors, so "(1 + ) # " reports '#'.
  // A dot must be followed by a digit, which rejects "3." and "1.e3".
  const Caso casos[] = {
      {"", "Expresión vacía"},
      {" \t\n ", "Expresión vacía"},
      {"x = 'abc", "Cadena sin cerrar (posición 5)"},
      {"  x = 'abc", "Cadena sin cerrar (posición 7)"},
      {"ñá = \"abc", "Cadena sin cerrar (posición 6)"},
      {"a # b", "Carácter inesperado '#'"},
      {"3.", "Carácter inesperado '.'"},
      {"a | b", "Carácter inesperado '|'"},
      {"1.e3", "Carácter inesperado '.'"},
      {"a € b", "Carácter inesperado '€'"},
      {"(1 + ) # ", "Carácter inesperado '#'"},
      {"1e+", "Número inválido '1e+'"},
      {"3x", "Sobra 'x'"},
      {"1 2", "Sobra '2'"},
      {"1 'a'", "Sobra 'a'"},
      {"(1))", "Símbolo inesperado ')'"},
      {"a and", "Expresión incompleta"},
      {"and b", "Operador 'and' fuera de lugar"},
      {"x + MOD", "Operador 'MOD' fuera de lugar"},
      {"* 2", "Símbolo inesperado '*'"},
      {"f(1, 2", "Se esperaba ')'"},
      {"a[1", "Se esperaba ']'"},
      {"(a]", "Se esperaba ')'"},
      {"f(1,)", "Símbolo inesperado ')'"},
      {"a, b", "Símbolo inesperado ','"},
      {"not", "Expresión incompleta"},
  };
  for (const auto& c : casos) EXPECT_EQ(analizar(c.texto), std::string("ERROR ") + c.esperado) << c.texto;
}

TEST(Expresion, LiteralesNumericos) {
  auto r = analizar_expresion("10");
  ASSERT_TRUE(r);
  // Only a literal without dot or exponent is marked entero.
  EXPECT_TRUE(r->como<Expresion::Numero>()->entero);
  r = analizar_expresion("1e5");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->como<Expresion::Numero>()->entero);
  EXPECT_EQ(r->como<Expresion::Numero>()->valor, 100000.0);
  // Beyond 2^53 the literal keeps only the float's precision.
  r = analizar_expresion("9007199254740993");
  ASSERT_TRUE(r);
  // 2^53 + 1 cannot be held in a double and rounds to 2^53.
  EXPECT_EQ(r->como<Expresion::Numero>()->valor, 9007199254740992.0);
}

TEST(Expresion, NivelesDeAnidacionAcotados) {
  const std::string mensaje = "ERROR La expresión tiene demasiados niveles de anidación";
  // 150 nested parentheses pass, while 50000 are refused. Unclosed parentheses, unary chains, ^
  // chains and index chains, which all nest to the right, hit the same limit.
  EXPECT_EQ(analizar(std::string(150, '(') + "1" + std::string(150, ')')), "1");
  EXPECT_EQ(analizar(std::string(50000, '(') + "1" + std::string(50000, ')')), mensaje);
  EXPECT_EQ(analizar(std::string(50000, '(')), mensaje);
  EXPECT_EQ(analizar(std::string(50000, '-') + "1"), mensaje);
  std::string potencias = "2";
  for (int i = 0; i < 5000; ++i) potencias += "^2";
  EXPECT_EQ(analizar(potencias), mensaje);
  std::string indices = "a";
  for (int i = 0; i < 5000; ++i) indices += "[a";
  EXPECT_EQ(analizar(indices), mensaje);
  // A long left-associated chain does not recurse while parsing, but the tree
  // it would build is too deep to walk safely.
  std::string suma = "1";
  for (int i = 0; i < 30000; ++i) suma += "+1";
  // 30000 left-associated additions are refused, yet 300 are accepted, so the limit also bounds
  // the depth of the finished tree.
  EXPECT_EQ(analizar(suma), mensaje);
  std::string corta = "1";
  for (int i = 0; i < 300; ++i) corta += "+1";
  EXPECT_TRUE(analizar_expresion(corta));
}

// Peak resident memory of this process in KiB, the peak first reset to the
// memory in use now; -1 where the system does not tell.
long pico_kib(bool reiniciar) {
  // Writing 5 to /proc/self/clear_refs resets the peak (VmHWM) on Linux. Where that file cannot be
  // written, the flush fails and -1 is returned.
  if (reiniciar) {
    std::ofstream borrar("/proc/self/clear_refs");
    borrar << "5";
    if (!borrar.flush()) return -1;
  }
  std::ifstream estado("/proc/self/status");
  for (std::string linea; std::getline(estado, linea);) {
    // The VmHWM line gives a number of kB after spaces; std::stol skips the spaces and stops at "
    // kB".
    if (linea.rfind("VmHWM:", 0) == 0) return std::stol(linea.substr(6));
  }
  return -1;
}

TEST(Expresion, UnTextoEnormeSeRechazaSinCortarloEntero) {
  // 2 MB of one chain: the tree is refused after a few thousand tokens, and
  // the rest is only scanned for a lexical error, never held as tokens.
  std::string suma = "1";
  // 2 << 20 bytes is 2 MiB of "+1" pairs.
  suma.reserve(2 << 20);
  while (suma.size() + 2 < (2u << 20)) suma += "+1";
  const long antes = pico_kib(true);
  EXPECT_EQ(analizar(suma), "ERROR La expresión tiene demasiados niveles de anidación");
  const long despues = pico_kib(false);
  if (antes >= 0 && despues >= 0) {
    // The check only runs where both readings exist; growth of the peak must stay under 16 MiB.
    EXPECT_LT(despues - antes, 16 * 1024) << "KiB";
  }
  // A lexical error anywhere still comes first, however far along the text.
  suma += " € ";
  EXPECT_EQ(analizar(suma), "ERROR Carácter inesperado '€'");
  std::string corta = "1";
  for (int i = 0; i < 3000; ++i) corta += "+1";
  // The quote follows corta and one space, so its 1-based character position is corta.size() + 2.
  EXPECT_EQ(analizar(corta + " 'sin"), "ERROR Cadena sin cerrar (posición " + std::to_string(corta.size() + 2) + ")");
  // And a valid expression followed by garbage reports the lexical error too.
  EXPECT_EQ(analizar("1 2 #"), "ERROR Carácter inesperado '#'");
  // The quote is the eighth character, and it is reported even though the parse also lacks a
  // closing parenthesis.
  EXPECT_EQ(analizar("f(1, 2 ' "), "ERROR Cadena sin cerrar (posición 8)");
}

TEST(Expresion, OperadorDeToken) {
  // Symbol aliases map to the same operators as the words. Words are matched without regard to
  // case, but only in identifier tokens, so the string "and" and the name "divide" give no
  // operator.
  const std::pair<Token, std::optional<Operador>> casos[] = {
      {{Token::Tipo::Simbolo, "%"}, Operador::Modulo},
      {{Token::Tipo::Simbolo, "<>"}, Operador::Distinto},
      {{Token::Tipo::Simbolo, "&&"}, Operador::Y},
      {{Token::Tipo::Simbolo, "||"}, Operador::O},
      {{Token::Tipo::Simbolo, "!"}, Operador::No},
      {{Token::Tipo::Simbolo, "("}, std::nullopt},
      {{Token::Tipo::Identificador, "AnD"}, Operador::Y},
      {{Token::Tipo::Identificador, "Not"}, Operador::No},
      {{Token::Tipo::Identificador, "divide"}, std::nullopt},
      {{Token::Tipo::Cadena, "and"}, std::nullopt},
      {{Token::Tipo::Numero, "1"}, std::nullopt},
  };
  for (const auto& [t, op] : casos) EXPECT_EQ(t.operador(), op) << t.texto;
  // simbolo gives the names arbol prints, such as == and mod.
  EXPECT_EQ(simbolo(Operador::Igual), "==");
  EXPECT_EQ(simbolo(Operador::Modulo), "mod");
  EXPECT_EQ(simbolo(Operador::O), "or");
}

TEST(Expresion, AnalisisLexicoPosiciones) {
  // Quotes are not part of a string token's text, and the list ends with a Fin token.
  auto r = analizar_lexico("año <= 'x y' 12");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 5u);
  EXPECT_EQ((*r)[0].texto, "año");
  EXPECT_EQ((*r)[1].texto, "<=");
  EXPECT_EQ((*r)[1].posicion, 5u);
  EXPECT_EQ((*r)[2].tipo, Token::Tipo::Cadena);
  EXPECT_EQ((*r)[2].texto, "x y");
  EXPECT_EQ((*r)[3].posicion, 14u);
  EXPECT_EQ((*r)[4].tipo, Token::Tipo::Fin);
}

TEST(Expresion, DividirPorComas) {
  using V = std::vector<std::string>;
  // Spaces are kept in the pieces, and an empty text yields one empty piece. Commas inside quotes,
  // parentheses or brackets do not split. "a),b" stays whole, while "m[1,2],(x]" splits only at
  // its top-level comma.
  const std::pair<const char*, V> casos[] = {
      {"", V{""}},
      {"a,", V{"a", ""}},
      {"a, b", V{"a", " b"}},
      {"f(a,b),c", V{"f(a,b)", "c"}},
      {"'x,y',z", V{"'x,y'", "z"}},
      {"\"a',b\",c", V{"\"a',b\"", "c"}},
      {"a),b", V{"a),b"}},
      {"m[1,2],(x]", V{"m[1,2]", "(x]"}},
      {"1,,2", V{"1", "", "2"}},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(dividir_por_comas(texto), esperado) << texto;
}

TEST(Expresion, AnalizarArgumentos) {
  // A blank list is valid and empty. An empty item between two commas fails with the
  // empty-expression message, and the first item's error is the one returned.
  auto r = analizar_argumentos("   ");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  r = analizar_argumentos("1, f(2, 3), 'a,b'");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ(arbol((*r)[1]), "(f() 2 3)");
  EXPECT_EQ(arbol((*r)[2]), "'a,b'");
  r = analizar_argumentos("1,,2");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Expresión vacía");
  r = analizar_argumentos("1, (2");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Se esperaba ')'");
  // validar_expresion returns the parser's message, or nullopt when the text parses.
  EXPECT_EQ(validar_expresion("a +"), "Expresión incompleta");
  EXPECT_EQ(validar_expresion("a + 1"), std::nullopt);
}

TEST(Expresion, EsIdentificador) {
  // Non-ASCII letters, a superscript digit, an underscore alone and the word "and" all pass. A
  // leading digit, inner spaces, a hyphen or an invalid UTF-8 byte fail.
  for (const char* si : {"año", "_x1", "x²", "and", "Ñandú_2", "_"}) EXPECT_TRUE(es_identificador(si)) << si;
  for (const char* no : {"1x", "a b", "", " a", "a-b", "x\xff"}) EXPECT_FALSE(es_identificador(no)) << no;
}

TEST(Expresion, ArbolesSonValoresCopiables) {
  auto r = analizar_expresion("f(a[1] + 2)");
  ASSERT_TRUE(r);
  // The copy is deep: clearing the original's arguments leaves the copy's tree whole.
  Expresion copia = *r;
  std::get<Expresion::Llamada>(r->v).argumentos.clear();
  EXPECT_EQ(arbol(copia), "(f() (+ ([] a 1) 2))");
  EXPECT_EQ(arbol(*r), "(f())");
}

TEST(Numero, LeerRealYEntero) {
  // A sign, a dot at either end, an exponent, infinity words and NaN are accepted. Spaces,
  // hexadecimal, a comma decimal and a doubled sign are rejected. Underflow gives 0 and keeps the
  // sign, and the smallest subnormal survives.
  const std::pair<const char*, std::optional<double>> reales[] = {
      {"3.14", 3.14}, {"+5.", 5.0},          {"-.5", -0.5},  {"1e3", 1000.0}, {"1E-2", 0.01},
      {"1e400", INFINITY}, {"-1e400", -INFINITY}, {"1e-400", 0.0}, {"0.000e999999999999999", 0.0},
      {"Infinity", INFINITY}, {"-INF", -INFINITY}, {".", std::nullopt}, {"", std::nullopt},
      {"1e", std::nullopt}, {"e5", std::nullopt}, {"1.2.3", std::nullopt}, {"0x10", std::nullopt},
      {" 1", std::nullopt}, {"+-1", std::nullopt}, {"infinit", std::nullopt}, {"1,5", std::nullopt},
  };
  for (const auto& [t, v] : reales) EXPECT_EQ(leer_real(t), v) << t;
  EXPECT_TRUE(std::isnan(*leer_real("NaN")));
  EXPECT_TRUE(std::signbit(*leer_real("-1e-400")));
  EXPECT_EQ(leer_real("4.9e-324"), 4.9e-324);

  // The full int64 range is read, and one past INT64_MAX gives nullopt. A sign alone, a dot, an
  // exponent and non-ASCII digits are rejected.
  const std::pair<const char*, std::optional<std::int64_t>> enteros[] = {
      {"42", 42}, {"+7", 7}, {"-9223372036854775808", INT64_MIN}, {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {"+-5", std::nullopt}, {"--5", std::nullopt}, {"4 2", std::nullopt}, {"4.0", std::nullopt},
      {"1e3", std::nullopt}, {"٣", std::nullopt},
  };
  for (const auto& [t, v] : enteros) EXPECT_EQ(leer_entero(t), v) << t;
}
