/*
 * Defines the table of 28 built-in functions, each row holding a canonical name, aliases, a
 * description, an implementation and an arity, and the lookup and call steps that use it. A call
 * is resolved first by name, then by alias, and its argument count is checked before any argument
 * is evaluated. Once the arguments are evaluated, llamar_funcion_integrada advances the shared
 * xorshift state once and passes the resulting r to the implementation, so every call consumes one
 * number whether or not it uses r. The implementations check their arguments in order with numero,
 * entero and cadena, which produce the "'name' requiere …" messages.
 */
#include "interprete/integradas.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "expr/numero.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

using Args = std::span<const Valor>;

// Builds the type message with the function name quoted, e.g. requiere("len", "una Cadena") gives
// "'len' requiere una Cadena".
ErrorTexto requiere(std::string_view funcion, std::string_view que) {
  std::string m = "'";
  m.append(funcion).append("' requiere ").append(que);
  return ErrorTexto{std::move(m)};
}

// For nombre "max" and aridad 2 the message is "'max' espera 2 argumento(s)".
ErrorTexto error_aridad(std::string_view nombre, std::size_t aridad) {
  std::string m = "'";
  m.append(nombre).append("' espera ").append(std::to_string(aridad)).append(" argumento(s)");
  return ErrorTexto{std::move(m)};
}

// Argument checks, made in argument order by each function.
Resultado<double> numero(Args a, std::size_t i, std::string_view funcion) {
  // Accepts an Entero or a Real and widens either to double, so Entero 3 arrives as 3.0.
  if (!a[i].es_numero()) return requiere(funcion, "un número");
  return a[i].a_real();
}
Resultado<std::int64_t> entero(Args a, std::size_t i, std::string_view funcion) {
  // Only an Entero passes; a Real such as 3.0 is refused rather than converted.
  if (const auto* e = a[i].como_entero()) return *e;
  return requiere(funcion, "un Entero");
}
// The argument's text itself, shared with the value: never copied.
Resultado<const std::string*> cadena(Args a, std::size_t i, std::string_view funcion) {
  if (const auto* s = a[i].como_cadena()) return s;
  return requiere(funcion, "una Cadena");
}

// The function and its message name are template arguments, so each instantiation is a plain
// function that fits ImplementacionIntegrada. The name must be a constant array with linkage,
// which is why the N_ arrays below exist; r is ignored.
template <double (*F)(double), const char* Nombre>
Resultado<Valor> real_de(Args a, double) {
  auto x = numero(a, 0, Nombre);
  if (!x) return ErrorTexto{x.error()};
  return Valor::real(F(*x));
}

// Non-overloaded wrappers, so their addresses can be template arguments where the overloaded std
// functions could not.
double seno(double x) { return std::sin(x); }
double coseno(double x) { return std::cos(x); }
double tangente(double x) { return std::tan(x); }
double arcoseno(double x) { return std::asin(x); }
double arcocoseno(double x) { return std::acos(x); }
double arcotangente(double x) { return std::atan(x); }
double logaritmo(double x) { return std::log(x); }
double logaritmo10(double x) { return std::log10(x); }

constexpr char N_SIN[] = "sin", N_COS[] = "cos", N_TAN[] = "tan", N_ARCSIN[] = "arcsin", N_ARCCOS[] = "arccos",
               N_ARCTAN[] = "arctan", N_LN[] = "ln", N_LOG[] = "log";

Resultado<Valor> f_abs(Args a, double) {
  // An Entero stays an Entero through abs_entero; any other value goes through numero, so a
  // non-number gets the usual message.
  if (const auto* e = a[0].como_entero()) return Valor::entero(abs_entero(*e));
  auto x = numero(a, 0, "abs");
  if (!x) return ErrorTexto{x.error()};
  return Valor::real(std::fabs(*x));
}

Resultado<Valor> f_sqrt(Args a, double) {
  auto x = numero(a, 0, "sqrt");
  if (!x) return ErrorTexto{x.error()};
  // Only a strictly negative value is refused; -0.0 compares equal to 0 and passes.
  if (*x < 0) return ErrorTexto{"Raíz cuadrada de un número negativo"};
  return Valor::real(std::sqrt(*x));
}

Resultado<Valor> f_int(Args a, double) {
  auto x = numero(a, 0, "int");
  if (!x) return ErrorTexto{x.error()};
  // trunc cuts toward zero: -2.7 gives -2 and 2.7 gives 2.
  return Valor::entero(real_a_entero(std::trunc(*x)));
}

Resultado<Valor> f_round(Args a, double) {
  auto x = numero(a, 0, "round");
  if (!x) return ErrorTexto{x.error()};
  // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  return Valor::entero(real_a_entero(std::round(*x)));
}

Resultado<Valor> f_random(Args a, double r) {
  auto n = entero(a, 0, "random");
  if (!n) return ErrorTexto{n.error()};
  // Zero and negative bounds are refused before r is used.
  if (*n <= 0) return requiere("random", "un Entero positivo");
  // Scales r from [0, 1) by n and truncates, e.g. r = 0.73 and n = 10 give 7.
  return Valor::entero(real_a_entero(std::trunc(r * static_cast<double>(*n))));
}

Resultado<Valor> f_pi(Args, double) { return Valor::real(std::numbers::pi); }

Resultado<Valor> f_len(Args a, double) {
  auto s = cadena(a, 0, "len");
  if (!s) return ErrorTexto{s.error()};
  // The count comes from letras, not from the byte size of the text.
  return Valor::entero(static_cast<std::int64_t>(a[0].letras()));
}

Resultado<Valor> f_char(Args a, double) {
  auto s = cadena(a, 0, "char");
  if (!s) return ErrorTexto{s.error()};
  auto i = entero(a, 1, "char");
  if (!i) return ErrorTexto{i.error()};
  const std::size_t n = a[0].letras();
  // Negative and past-the-end indices are refused: for "abc", n is 3 and index 3 fails.
  if (*i < 0 || static_cast<std::uint64_t>(*i) >= n)
    return ErrorTexto{"char: índice " + std::to_string(*i) + " fuera de rango"};
  return Valor::cadena(a[0].como_texto()->subcadena(static_cast<std::size_t>(*i), 1));
}

Resultado<Valor> f_substring(Args a, double) {
  auto s = cadena(a, 0, "substring");
  if (!s) return ErrorTexto{s.error()};
  auto inicio = entero(a, 1, "substring");
  if (!inicio) return ErrorTexto{inicio.error()};
  auto longitud = entero(a, 2, "substring");
  if (!longitud) return ErrorTexto{longitud.error()};
  // Negative start and length are clamped to 0, e.g. substring("hola", -2, 2) reads 2 letters from
  // position 0; bounds past the end are left to subcadena.
  const auto desde = static_cast<std::size_t>(std::max<std::int64_t>(*inicio, 0));
  const auto cuantos = static_cast<std::size_t>(std::max<std::int64_t>(*longitud, 0));
  return Valor::cadena(a[0].como_texto()->subcadena(desde, cuantos));
}

Resultado<Valor> f_upper(Args a, double) {
  auto s = cadena(a, 0, "upper");
  if (!s) return ErrorTexto{s.error()};
  return Valor::cadena(texto::mayusculas(**s));
}

Resultado<Valor> f_lower(Args a, double) {
  auto s = cadena(a, 0, "lower");
  if (!s) return ErrorTexto{s.error()};
  return Valor::cadena(texto::minusculas(**s));
}

Resultado<Valor> f_tochar(Args a, double) {
  auto n = entero(a, 0, "tochar");
  if (!n) return ErrorTexto{n.error()};
  // Going through uint64 to uint32 keeps the low 32 bits. Surrogate codes and codes above 0x10FFFF
  // give empty text instead of an error, so -1, whose low 32 bits are 0xFFFFFFFF, gives "".
  const auto c = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*n));
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return Valor::cadena("");
  return Valor::cadena(texto::de_caracter(static_cast<char32_t>(c)));
}

Resultado<Valor> f_tocode(Args a, double) {
  auto s = cadena(a, 0, "tocode");
  if (!s) return ErrorTexto{s.error()};
  // Empty text is refused; otherwise texto::siguiente decodes the character at position 0 and its
  // code is returned.
  if ((*s)->empty()) return requiere("tocode", "una cadena no vacía");
  std::size_t pos = 0;
  return Valor::entero(static_cast<std::int64_t>(texto::siguiente(**s, pos)));
}

// Accepts any value, Lógico included, so it never fails.
Resultado<Valor> f_tostring(Args a, double) { return Valor::cadena(a[0].a_texto()); }

Resultado<Valor> f_toreal(Args a, double) {
  if (const auto* r = a[0].como_real()) return Valor::real(*r);
  if (const auto* e = a[0].como_entero()) return Valor::real(static_cast<double>(*e));
  if (const auto* s = a[0].como_cadena()) {
    // The text is trimmed before parsing, but the error quotes the text as given.
    if (const auto x = leer_real(texto::recortar(*s))) return Valor::real(*x);
    return ErrorTexto{"'" + *s + "' no es un número"};
  }
  return requiere("toreal", "un número");
}

Resultado<Valor> f_tointeger(Args a, double) {
  // A Real is truncated toward zero, matching int.
  if (const auto* r = a[0].como_real()) return Valor::entero(real_a_entero(std::trunc(*r)));
  if (const auto* e = a[0].como_entero()) return Valor::entero(real_a_entero(static_cast<double>(*e)));
  if (const auto* s = a[0].como_cadena()) {
    if (const auto x = leer_entero(texto::recortar(*s))) return Valor::entero(*x);
    return ErrorTexto{"'" + *s + "' no es un Entero"};
  }
  return requiere("tointeger", "un número");
}

Resultado<Valor> f_sgn(Args a, double) {
  auto x = numero(a, 0, "sgn");
  if (!x) return ErrorTexto{x.error()};
  // The sign is always an Entero, whether the argument was Entero or Real.
  return Valor::entero(*x < 0 ? -1 : *x > 0 ? 1 : 0);
}

Resultado<Valor> f_max(Args a, double) {
  auto x = numero(a, 0, "max");
  if (!x) return ErrorTexto{x.error()};
  auto y = numero(a, 1, "max");
  if (!y) return ErrorTexto{y.error()};
  // Returns the original argument, not the double, so its type survives; on a tie the first wins,
  // so max(2, 2.0) is Entero 2.
  return *x >= *y ? a[0] : a[1];
}

Resultado<Valor> f_min(Args a, double) {
  auto x = numero(a, 0, "min");
  if (!x) return ErrorTexto{x.error()};
  auto y = numero(a, 1, "min");
  if (!y) return ErrorTexto{y.error()};
  // On a tie the first argument wins, as in max.
  return *x <= *y ? a[0] : a[1];
}

// Answered by the evaluator from the array variable; never reached normally.
Resultado<Valor> f_size(Args, double) { return Valor::entero(0); }

// Holds one element only so the array is well formed; NINGUNO views zero of it.
constexpr std::string_view SIN_ALIAS[] = {""};
constexpr std::string_view A_SQRT[] = {"raiz", "rc"};
constexpr std::string_view A_SIN[] = {"sen"};
constexpr std::string_view A_LOG[] = {"log10"};
constexpr std::string_view A_INT[] = {"entero", "trunc"};
constexpr std::string_view A_ROUND[] = {"redondear", "redon"};
constexpr std::string_view A_RANDOM[] = {"aleatorio", "azar"};
constexpr std::string_view A_LEN[] = {"longitud"};
constexpr std::string_view A_CHAR[] = {"caracter"};
constexpr std::string_view A_SUBSTRING[] = {"subcadena"};
constexpr std::string_view A_UPPER[] = {"mayusculas"};
constexpr std::string_view A_LOWER[] = {"minusculas"};
constexpr std::string_view A_TOSTRING[] = {"acadena", "convertiracadena"};
constexpr std::string_view A_TOREAL[] = {"areal"};
constexpr std::string_view A_TOINTEGER[] = {"aentero", "convertiranumero"};
// Both spellings are listed; lookup lower-cases the call name first, so either matches whatever
// its case.
constexpr std::string_view A_SIZE[] = {"tamano", "tamaño"};
constexpr std::span<const std::string_view> NINGUNO(SIN_ALIAS, 0);

}  // namespace

// Lookup scans every canonical name before any alias, so a canonical name always wins over another
// row's alias.
const std::array<FuncionIntegrada, 28> FUNCIONES_INTEGRADAS = {{
    {"abs", NINGUNO, "Valor absoluto", f_abs, 1},
    {"sqrt", A_SQRT, "Raíz cuadrada", f_sqrt, 1},
    {"sin", A_SIN, "Seno (radianes)", real_de<seno, N_SIN>, 1},
    {"cos", NINGUNO, "Coseno (radianes)", real_de<coseno, N_COS>, 1},
    {"tan", NINGUNO, "Tangente (radianes)", real_de<tangente, N_TAN>, 1},
    {"arcsin", NINGUNO, "Arco seno", real_de<arcoseno, N_ARCSIN>, 1},
    {"arccos", NINGUNO, "Arco coseno", real_de<arcocoseno, N_ARCCOS>, 1},
    {"arctan", NINGUNO, "Arco tangente", real_de<arcotangente, N_ARCTAN>, 1},
    {"ln", NINGUNO, "Logaritmo natural", real_de<logaritmo, N_LN>, 1},
    {"log", A_LOG, "Logaritmo base 10", real_de<logaritmo10, N_LOG>, 1},
    {"int", A_INT, "Parte entera (trunca)", f_int, 1},
    {"round", A_ROUND, "Redondea al entero más cercano", f_round, 1},
    {"random", A_RANDOM, "Entero aleatorio entre 0 y n-1", f_random, 1},
    {"pi", NINGUNO, "Constante π", f_pi, 0},
    {"len", A_LEN, "Longitud de una cadena", f_len, 1},
    {"char", A_CHAR, "Carácter en la posición i", f_char, 2},
    {"substring", A_SUBSTRING, "Subcadena (cadena, inicio, longitud)", f_substring, 3},
    {"upper", A_UPPER, "A mayúsculas", f_upper, 1},
    {"lower", A_LOWER, "A minúsculas", f_lower, 1},
    {"tochar", NINGUNO, "Código → carácter", f_tochar, 1},
    {"tocode", NINGUNO, "Carácter → código", f_tocode, 1},
    {"tostring", A_TOSTRING, "Convierte a Cadena", f_tostring, 1},
    {"toreal", A_TOREAL, "Convierte a Real", f_toreal, 1},
    {"tointeger", A_TOINTEGER, "Convierte a Entero", f_tointeger, 1},
    {"sgn", NINGUNO, "Signo (-1, 0, 1)", f_sgn, 1},
    {"max", NINGUNO, "Mayor de dos números", f_max, 2},
    {"min", NINGUNO, "Menor de dos números", f_min, 2},
    {"size", A_SIZE, "Tamaño de un arreglo", f_size, 1},
}};

const FuncionIntegrada* buscar_funcion_integrada(std::string_view nombre) {
  // Names and aliases are stored lower case, so the call name is lower-cased once and compared
  // exactly.
  const std::string n = texto::minusculas(nombre);
  for (const auto& f : FUNCIONES_INTEGRADAS)
    if (f.nombre == n) return &f;
  for (const auto& f : FUNCIONES_INTEGRADAS)
    for (const auto a : f.alias)
      if (a == n) return &f;
  return nullptr;
}

Resultado<const FuncionIntegrada*> resolver_funcion_integrada(std::string_view nombre, std::size_t num_argumentos) {
  const FuncionIntegrada* f = buscar_funcion_integrada(nombre);
  // Both messages quote the name as written in the call, not the canonical one.
  if (!f) return ErrorTexto{"La función '" + std::string(nombre) + "' no existe"};
  if (num_argumentos != f->aridad)
    return error_aridad(nombre, f->aridad);
  return f;
}

bool es_funcion_size(const FuncionIntegrada& f) { return f.nombre == "size"; }

// Identifies the rows by their implementation pointers.
bool lee_por_posicion(const FuncionIntegrada& f) { return f.implementacion == f_char || f.implementacion == f_substring; }

double avanzar_azar(std::uint64_t& azar) {
  std::uint64_t s = azar;
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  azar = s;
  // The product's top 53 bits, scaled by 2^-53, give a double in [0, 1) with every value exactly
  // representable.
  return static_cast<double>((s * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
}

Resultado<Valor> llamar_funcion_integrada(const FuncionIntegrada& f, std::span<const Valor> argumentos,
                                          std::uint64_t& azar) {
  if (argumentos.size() != f.aridad)
    return error_aridad(f.nombre, f.aridad);
  // Advanced before the implementation runs, even for functions that ignore r, so the sequence
  // depends on how many built-in calls were made.
  const double r = avanzar_azar(azar);
  return f.implementacion(argumentos, r);
}

}  // namespace tesmora
