#include "cli/json_salida.hpp"

#include <cassert>
#include <charconv>
#include <ostream>

namespace tesmora {

std::string json_bonito(const nlohmann::json& documento) {
  return documento.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_compacto(const nlohmann::json& documento) {
  return documento.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

constexpr std::string_view REEMPLAZO = "\xef\xbf\xbd";

// True for the bytes that are copied as they are: printable ASCII other than
// the quote and the backslash.
constexpr bool ascii_llano(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Length of the valid UTF-8 sequence that starts at t[p] with a byte above
// ASCII; otherwise 0 and `malos` holds how many bytes make up the invalid
// start (at least one), which is replaced as a whole.
std::size_t secuencia_utf8(std::string_view t, std::size_t p, std::size_t& malos) {
  const auto b = static_cast<unsigned char>(t[p]);
  std::size_t largo = 0;
  unsigned char min = 0x80;
  unsigned char max = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) {
    largo = 2;
  } else if (b >= 0xe0 && b <= 0xef) {
    largo = 3;
    if (b == 0xe0) min = 0xa0;
    if (b == 0xed) max = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    largo = 4;
    if (b == 0xf0) min = 0x90;
    if (b == 0xf4) max = 0x8f;
  } else {
    malos = 1;
    return 0;
  }
  for (std::size_t i = 1; i < largo; ++i) {
    if (p + i >= t.size()) {
      malos = t.size() - p;
      return 0;
    }
    const auto c = static_cast<unsigned char>(t[p + i]);
    const unsigned char lo = i == 1 ? min : 0x80;
    const unsigned char hi = i == 1 ? max : 0xbf;
    if (c < lo || c > hi) {
      // The byte that breaks the sequence is read again on its own.
      malos = i;
      return 0;
    }
  }
  return largo;
}

// The escape of a quote, a backslash or a control byte inside a JSON string.
void escapar_byte(std::string& destino, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (c) {
    case '"': destino += "\\\""; break;
    case '\\': destino += "\\\\"; break;
    case '\b': destino += "\\b"; break;
    case '\t': destino += "\\t"; break;
    case '\n': destino += "\\n"; break;
    case '\f': destino += "\\f"; break;
    case '\r': destino += "\\r"; break;
    default:
      destino += "\\u00";
      destino += hex[c >> 4];
      destino += hex[c & 0xf];
  }
}

}  // namespace

void agregar_texto_json(std::string& destino, std::string_view t) {
  destino += '"';
  std::size_t p = 0;
  while (p < t.size()) {
    std::size_t q = p;
    while (q < t.size() && ascii_llano(static_cast<unsigned char>(t[q]))) ++q;
    destino.append(t.data() + p, q - p);
    p = q;
    if (p == t.size()) break;
    const auto c = static_cast<unsigned char>(t[p]);
    if (c >= 0x80) {
      std::size_t malos = 0;
      const std::size_t largo = secuencia_utf8(t, p, malos);
      if (largo > 0) {
        destino.append(t.data() + p, largo);
        p += largo;
      } else {
        destino += REEMPLAZO;
        p += malos;
      }
      continue;
    }
    escapar_byte(destino, c);
    ++p;
  }
  destino += '"';
}

namespace {
// What is buffered before it is handed to the stream.
constexpr std::size_t TAMANO_BUFER = 1 << 16;
}  // namespace

EscritorFlujoJson::EscritorFlujoJson(std::ostream& salida, bool compacto) : flujo_(salida), compacto_(compacto) {
  s_.reserve(TAMANO_BUFER + 1024);
}

EscritorFlujoJson::~EscritorFlujoJson() { vaciar(); }

void EscritorFlujoJson::vaciar() {
  if (s_.empty()) return;
  // A stream that has failed (a closed pipe) takes nothing more.
  if (flujo_) flujo_.write(s_.data(), static_cast<std::streamsize>(s_.size()));
  s_.clear();
}

void EscritorFlujoJson::quizas_vaciar() {
  if (s_.size() >= TAMANO_BUFER) vaciar();
}

void EscritorFlujoJson::sangria() { s_.append(2 * niveles_.size(), ' '); }

void EscritorFlujoJson::antes_de_valor() {
  if (tras_clave_) {
    tras_clave_ = false;
    return;
  }
  if (niveles_.empty()) return;
  // An array element.
  Nivel& n = niveles_.back();
  assert(!n.con_clave);
  if (!n.vacio) s_ += ',';
  n.vacio = false;
  if (!compacto_) {
    s_ += '\n';
    sangria();
  }
}

void EscritorFlujoJson::abrir(char c) {
  antes_de_valor();
  s_ += c;
  niveles_.emplace_back();
}

void EscritorFlujoJson::cerrar(char c) {
  assert(!niveles_.empty() && !tras_clave_);
  const bool vacio = niveles_.back().vacio;
  niveles_.pop_back();
  if (!vacio && !compacto_) {
    s_ += '\n';
    sangria();
  }
  s_ += c;
  quizas_vaciar();
}

void EscritorFlujoJson::abrir_objeto() {
  abrir('{');
#ifndef NDEBUG
  niveles_.back().con_clave = true;
#endif
}
void EscritorFlujoJson::cerrar_objeto() { cerrar('}'); }
void EscritorFlujoJson::abrir_arreglo() { abrir('['); }
void EscritorFlujoJson::cerrar_arreglo() { cerrar(']'); }

void EscritorFlujoJson::clave(std::string_view k) {
  assert(!niveles_.empty() && niveles_.back().con_clave && !tras_clave_);
  Nivel& n = niveles_.back();
#ifndef NDEBUG
  // The tree form sorts the members; this form relies on the caller.
  assert(n.vacio || n.ultima_clave < k);
  n.ultima_clave = k;
#endif
  if (!n.vacio) s_ += ',';
  n.vacio = false;
  if (!compacto_) {
    s_ += '\n';
    sangria();
  }
  agregar_texto_json(s_, k);
  s_ += compacto_ ? ":" : ": ";
  tras_clave_ = true;
}

void EscritorFlujoJson::texto(std::string_view t) {
  antes_de_valor();
  agregar_texto_json(s_, t);
  quizas_vaciar();
}

void EscritorFlujoJson::entero(std::uint64_t n) {
  antes_de_valor();
  char cifras[24];
  const auto r = std::to_chars(cifras, cifras + sizeof cifras, n);
  s_.append(cifras, r.ptr);
}

void EscritorFlujoJson::booleano(bool b) {
  antes_de_valor();
  s_ += b ? "true" : "false";
}

void EscritorFlujoJson::arbol(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      abrir_objeto();
      for (auto it = v.begin(); it != v.end(); ++it) {
        clave(it.key());
        arbol(it.value());
      }
      cerrar_objeto();
      break;
    case nlohmann::json::value_t::array:
      abrir_arreglo();
      for (const auto& x : v) arbol(x);
      cerrar_arreglo();
      break;
    case nlohmann::json::value_t::string: texto(v.get_ref<const std::string&>()); break;
    default:
      // Numbers, booleans and null: short, written as the tree writes them.
      antes_de_valor();
      s_ += v.dump();
      break;
  }
}

void EscritorFlujoJson::nulo() {
  antes_de_valor();
  s_ += "null";
}

FlujoTextoJson::FlujoTextoJson(std::ostream& destino) : destino_(destino) { s_.reserve(TAMANO_BUFER + 16); }

FlujoTextoJson::~FlujoTextoJson() { vaciar(); }

void FlujoTextoJson::vaciar() {
  // A character cut at the end of what has arrived waits for the rest of its
  // bytes: a text that ends early (its writer failed) never ends inside one.
  std::size_t n = s_.size();
  for (std::size_t atras = 1; atras <= 3 && atras <= s_.size(); ++atras) {
    const auto c = static_cast<unsigned char>(s_[s_.size() - atras]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t largo = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (largo > atras) n = s_.size() - atras;
    break;
  }
  if (n == 0) return;
  if (destino_) destino_.write(s_.data(), static_cast<std::streamsize>(n));
  s_.erase(0, n);
}

int FlujoTextoJson::sync() {
  vaciar();
  return destino_ ? 0 : -1;
}

FlujoTextoJson::int_type FlujoTextoJson::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char x = traits_type::to_char_type(c);
  xsputn(&x, 1);
  return c;
}

std::streamsize FlujoTextoJson::xsputn(const char* t, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      s_ += static_cast<char>(c);
    } else {
      escapar_byte(s_, c);
    }
    if (s_.size() >= TAMANO_BUFER) vaciar();
  }
  return n;
}

}  // namespace tesmora
