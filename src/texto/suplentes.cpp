#include "texto/suplentes.hpp"

#include <algorithm>

#include "texto/texto.hpp"

namespace tesmora::texto {
namespace {

// The next piece of `s` from `pos`: a character, or one byte that does not
// start a valid UTF-8 sequence (then `c` is none).
struct Pieza {
  std::string_view bytes;
  std::optional<char32_t> c;
};

Pieza pieza(std::string_view s, std::size_t& pos) {
  const std::size_t inicio = pos;
  const char32_t c = siguiente(s, pos);
  const std::string_view bytes = s.substr(inicio, pos - inicio);
  // A real U+FFFD takes three bytes; an invalid sequence decodes as U+FFFD
  // and advances one byte.
  if (c == 0xFFFD && bytes.size() == 1) return {bytes, std::nullopt};
  return {bytes, c};
}

}  // namespace

TablaSuplentes::TablaSuplentes(std::size_t capacidad)
    : capacidad_(std::min<std::size_t>(capacidad, ULTIMO - PRIMERO + 1)) {}

bool TablaSuplentes::necesita_suplente(char32_t c) {
  return c == 0 || (c >= PRIMERO && c <= ULTIMO) || c == MARCA || c > 0xFFFF;
}

bool TablaSuplentes::necesita_vista(std::string_view texto) {
  for (std::size_t pos = 0; pos < texto.size();) {
    const unsigned char b = static_cast<unsigned char>(texto[pos]);
    if (b != 0 && b < 0x80) {
      ++pos;
      continue;
    }
    const Pieza p = pieza(texto, pos);
    if (!p.c || necesita_suplente(*p.c)) return true;
  }
  return false;
}

std::optional<char32_t> TablaSuplentes::suplente(std::string_view bytes) {
  const std::string clave(bytes);
  if (auto it = por_pieza_.find(clave); it != por_pieza_.end()) return it->second;
  if (piezas_.size() >= capacidad_) return std::nullopt;
  const char32_t s = PRIMERO + static_cast<char32_t>(piezas_.size());
  piezas_.push_back(clave);
  por_pieza_.emplace(clave, s);
  return s;
}

std::optional<std::string> TablaSuplentes::a_vista(std::string_view texto) {
  std::string vista;
  vista.reserve(texto.size());
  for (std::size_t pos = 0; pos < texto.size();) {
    const Pieza p = pieza(texto, pos);
    if (p.c && !necesita_suplente(*p.c)) {
      vista.append(p.bytes);
      continue;
    }
    const std::optional<char32_t> s = suplente(p.bytes);
    if (!s) return std::nullopt;
    agregar(vista, *s);
  }
  return vista;
}

std::string TablaSuplentes::de_vista(std::string_view vista) const {
  std::string texto;
  texto.reserve(vista.size());
  for (std::size_t pos = 0; pos < vista.size();) {
    const Pieza p = pieza(vista, pos);
    if (p.c && *p.c >= PRIMERO && *p.c < PRIMERO + piezas_.size()) {
      texto.append(piezas_[*p.c - PRIMERO]);
    } else {
      texto.append(p.bytes);
    }
  }
  return texto;
}

}  // namespace tesmora::texto
