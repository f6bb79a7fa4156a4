/*
 * Reads number texts without using the locale. leer_real checks the whole text by hand against a
 * strict decimal grammar and only then passes it to std::from_chars. When from_chars reports the
 * value out of range, leer_real turns it into a signed infinity or zero, using the position of the
 * first non-zero digit plus the exponent. leer_entero checks the sign and digits itself and leaves
 * the 64-bit range check to from_chars. Both return nullopt unless the whole text matches.
 */
#include "expr/numero.hpp"

#include <charconv>
#include <limits>

namespace tesmora {
namespace {

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// Only `a` is lower-cased, so `b` must already be lower-case ASCII: "INF" matches "inf", but "inf"
// never matches "INF".
bool igual_sin_mayusculas_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<double> leer_real(std::string_view texto) {
  bool negativo = false;
  std::string_view s = texto;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negativo = s[0] == '-';
    s.remove_prefix(1);
  }
  // The sign is stripped before parsing and applied at the end, so from_chars only ever sees an
  // unsigned text; a NaN ignores it.
  const double signo = negativo ? -1.0 : 1.0;
  if (igual_sin_mayusculas_ascii(s, "inf") || igual_sin_mayusculas_ascii(s, "infinity"))
    return signo * std::numeric_limits<double>::infinity();
  if (igual_sin_mayusculas_ascii(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

  // Grammar check: digits [. digits] [e [sign] digits].
  std::size_t i = 0;
  std::size_t enteros = 0, fraccion = 0;
  while (i < s.size() && es_digito(s[i])) ++i, ++enteros;
  const std::size_t fin_enteros = i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && es_digito(s[i])) ++i, ++fraccion;
  }
  // Rejects an empty mantissa and a lone ".", but accepts "5." and ".5".
  if (enteros == 0 && fraccion == 0) return std::nullopt;
  const std::size_t fin_mantisa = i;
  std::int64_t exponente = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_negativo = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exp_negativo = s[i] == '-';
      ++i;
    }
    if (i >= s.size() || !es_digito(s[i])) return std::nullopt;
    while (i < s.size() && es_digito(s[i])) {
      // The exponent stops growing once it reaches 1e9, so a very long exponent cannot overflow
      // int64; past that point only its sign matters for the overflow test below.
      if (exponente < 1'000'000'000) exponente = exponente * 10 + (s[i] - '0');
      ++i;
    }
    if (exp_negativo) exponente = -exponente;
  }
  if (i != s.size()) return std::nullopt;

  double valor = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), valor, std::chars_format::general);
  // Example: "0.001e-400" has its first non-zero digit three places after the point, so posicion
  // is -3 and -3 + -400 < 0 gives 0; "1e400" gives 0 + 400 >= 0 and so infinity.
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range: the decimal exponent of the first non-zero digit says
    // whether it overflowed or underflowed.
    std::int64_t posicion = 0;
    bool hallado = false;
    for (std::size_t k = 0; k < fin_mantisa && !hallado; ++k) {
      // Skips the '.' and the leading zeros, so only the first significant digit sets posicion.
      if (!es_digito(s[k]) || s[k] == '0') continue;
      hallado = true;
      posicion = k < fin_enteros ? static_cast<std::int64_t>(fin_enteros - k - 1)
                                 : -static_cast<std::int64_t>(k - fin_enteros);
    }
    // A mantissa made only of zeros gives a zero with the text's sign.
    if (!hallado) return signo * 0.0;
    return posicion + exponente >= 0 ? signo * std::numeric_limits<double>::infinity() : signo * 0.0;
  }
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return signo * valor;
}

std::optional<std::int64_t> leer_entero(std::string_view texto) {
  std::string_view s = texto;
  std::size_t inicio = 0;
  // '+' is stripped but '-' is left in place, because from_chars for integers accepts a leading
  // '-' but not a '+'.
  if (!s.empty() && s[0] == '+')
    s.remove_prefix(1);
  else if (!s.empty() && s[0] == '-')
    inicio = 1;
  // A text that is empty or holds only a sign has no digits to read.
  if (s.size() <= inicio) return std::nullopt;
  for (std::size_t k = inicio; k < s.size(); ++k)
    if (!es_digito(s[k])) return std::nullopt;
  std::int64_t valor = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), valor, 10);
  // A value outside the int64 range makes from_chars report result_out_of_range, which becomes
  // nullopt here.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return valor;
}

}  // namespace tesmora
