/*
 * Rewrites expression text for the debugger by putting known variable values in place of names,
 * without evaluating anything. sustituir walks the UTF-8 text one character at a time, copies
 * quoted runs and non-name characters unchanged, and looks each name up in the lower-cased table.
 * An array name followed by a bracket becomes one element when its index, substituted first, reads
 * as an in-range number. textos_vigilancia builds watch lines from the same table, capping each
 * one by bytes so a long array is never copied in full.
 */
#include "depuracion/sustitucion.hpp"

#include <charconv>
#include <cstdint>

#include "texto/texto.hpp"

namespace tesmora {
namespace {

// Deepest run of nested element forms substituted; beyond it the text is
// copied as it is (validated texts never come close).
constexpr int MAX_PROFUNDIDAD = 200;

// A name starts with a letter or '_'; digits may only follow, so in "2x" the "2" is copied as
// plain text and only "x" is looked up.
bool inicia_nombre(char32_t c) { return c == U'_' || texto::es_letra(c); }
bool sigue_nombre(char32_t c) { return c == U'_' || texto::es_letra(c) || texto::es_numerico(c); }

// Keys are lower case, so the name is lowered before the lookup; an empty table returns at once,
// without building the lowered copy.
const ValorVisible* buscar(const TablaValores& tabla, std::string_view nombre) {
  if (tabla.empty()) return nullptr;
  const auto it = tabla.find(texto::minusculas(nombre));
  return it == tabla.end() ? nullptr : &it->second;
}

// An optional "+" then decimal digits only, within 64 bits.
std::optional<std::uint64_t> leer_indice(std::string_view t) {
  // One leading '+' is allowed. A '-' or a space fails the digit check below, so " 3" or "-1"
  // gives no index.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  for (const char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t n = 0;
  // from_chars reports an error past 2^64−1 (twenty-one nines, for example), so an overflowing
  // index gives nothing instead of a wrapped value.
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return n;
}

std::string sustituir(std::string_view s, const TablaValores& tabla, int profundidad) {
  std::string salida;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t sig = i;
    const char32_t c = texto::siguiente(s, sig);
    // A quote copies everything up to and including the next identical quote, or to the end if it
    // never closes, so names inside quotes are never replaced. A one-byte search works because
    // both quote marks are ASCII.
    if (c == U'"' || c == U'\'') {
      const std::size_t cierre = s.find(static_cast<char>(c), sig);
      const std::size_t fin = cierre == std::string_view::npos ? s.size() : cierre + 1;
      salida.append(s.substr(i, fin - i));
      i = fin;
      continue;
    }
    // A character that cannot start a name is copied with all of its bytes.
    if (!inicia_nombre(c)) {
      salida.append(s.substr(i, sig - i));
      i = sig;
      continue;
    }
    // A name.
    std::size_t fin_nombre = sig;
    while (fin_nombre < s.size()) {
      std::size_t p = fin_nombre;
      if (!sigue_nombre(texto::siguiente(s, p))) break;
      fin_nombre = p;
    }
    const std::string_view nombre = s.substr(i, fin_nombre - i);
    std::size_t mira = fin_nombre;
    while (mira < s.size() && s[mira] == ' ') ++mira;
    // Only spaces are skipped in the look-ahead; a tab before '(' or '[' hides it.
    const bool hay_siguiente = mira < s.size();
    const bool sigue_parentesis = hay_siguiente && s[mira] == '(';
    const bool sigue_corchete = hay_siguiente && s[mira] == '[';
    // Set before the lookup so that every `continue` below resumes right after the name, unless a
    // bracket form moves it further.
    i = fin_nombre;

    const ValorVisible* v = buscar(tabla, nombre);
    if (!v) {
      salida.append(nombre);
      continue;
    }
    // An array name followed by anything but '[' (or nested too deep) stays a name. At the very
    // end of the text it skips this branch and shows the whole array's text below.
    if (!v->elementos.empty() && hay_siguiente) {
      if (!sigue_corchete || profundidad >= MAX_PROFUNDIDAD) {
        salida.append(nombre);
        continue;
      }
      // Element form: find the matching "]".
      std::size_t cierre = mira + 1;
      // Depth counts every bracket, even ones inside quotes; in "a[b[1]]" the match is the last
      // ']'.
      int nivel = 1;
      for (; cierre < s.size(); ++cierre) {
        if (s[cierre] == '[') ++nivel;
        if (s[cierre] == ']' && --nivel == 0) break;
      }
      if (cierre >= s.size()) {  // unmatched: leave the name and go on
        salida.append(nombre);
        continue;
      }
      // The inside is substituted first, one level deeper. With i holding "2" and elements {"5",
      // none, "7"}, "a[i]" reads index 2 and gives "7", while "a[ 1 ]" gives "?".
      const std::string interior = sustituir(s.substr(mira + 1, cierre - mira - 1), tabla, profundidad + 1);
      const auto indice = leer_indice(texto::recortar(interior));
      if (indice && *indice < v->elementos.size()) {
        salida += v->elementos[*indice].value_or("?");
      } else {
        salida.append(nombre);
        salida += "[" + interior + "]";
      }
      i = cierre + 1;
      continue;
    }
    // A scalar before '(' is kept as a call name. An array reaching this line has nothing after
    // it, so it shows its whole text.
    if (v->elementos.empty() && sigue_parentesis)
      salida.append(nombre);
    else
      salida += v->texto;
  }
  return salida;
}

}  // namespace

std::string sustituir_valores(std::string_view expresion, const TablaValores& tabla) {
  return sustituir(expresion, tabla, 0);
}

// bytes_max rests on UTF-8 using at most 4 bytes per character, so 4·(letras_max+1) bytes always
// hold more than letras_max characters; letras_max 10 gives 44. A limit at or above a size_t's
// maximum shifted right by 3 (the default included) skips the product, which could overflow, and
// means no cap.
std::vector<std::string> textos_vigilancia(const std::vector<std::string>& nombres, const TablaValores& tabla,
                                           std::size_t letras_max) {
  // Past this many bytes a text holds more than letras_max characters.
  const std::size_t bytes_max = letras_max >= (static_cast<std::size_t>(-1) >> 3) ? static_cast<std::size_t>(-1)
                                                                                     : 4 * (letras_max + 1);
  // Appends x to t while t holds at most bytes_max bytes; true when t is full.
  const auto agregar = [bytes_max](std::string& t, std::string_view x) {
    if (t.size() >= bytes_max) return true;
    if (x.size() <= bytes_max - t.size()) {
      t.append(x);
      return t.size() >= bytes_max;
    }
    // x does not fit: keep only the bytes that remain, then step back over continuation bytes
    // (10xxxxxx) so the cut falls at a character start. x[n] is in bounds because here n <
    // x.size().
    std::size_t n = bytes_max - t.size();
    while (n > 0 && (static_cast<unsigned char>(x[n]) & 0xC0) == 0x80) --n;  // whole characters only
    t.append(x.substr(0, n));
    return true;
  };
  std::vector<std::string> textos;
  for (const std::string& n : nombres) {
    const std::string nombre(texto::recortar(n));
    // Blank names give no text, so the result can be shorter than `nombres`.
    if (nombre.empty()) continue;
    const ValorVisible* v = buscar(tabla, nombre);
    // The text keeps the name as written, trimmed, though the lookup lowers it.
    std::string t = nombre;
    if (!v) {
      t += ": aún no";
    } else if (!v->elementos.empty()) {
      // Each piece checks for fullness; once full, no closing bracket is added and the text ends
      // mid-list. Elements without a value show a dash.
      bool lleno = agregar(t, "=[");
      for (std::size_t k = 0; k < v->elementos.size() && !lleno; ++k) {
        if (k > 0) lleno = agregar(t, ", ");
        if (!lleno) lleno = agregar(t, v->elementos[k].value_or("—"));
      }
      if (!lleno) t += "]";
    } else if (v->texto == "?") {
      t += "=—";
    } else {
      // When "=" alone fills the text, the value is left out.
      if (!agregar(t, "=")) agregar(t, v->texto);
    }
    textos.push_back(std::move(t));
  }
  return textos;
}

}  // namespace tesmora
