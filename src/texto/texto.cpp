#include "texto/texto.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace tesmora::texto {

char32_t siguiente(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int largo = 0;
  char32_t c = 0;
  char32_t minimo = 0;
  if ((b0 & 0xE0) == 0xC0) {
    largo = 2;
    c = b0 & 0x1F;
    minimo = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    largo = 3;
    c = b0 & 0x0F;
    minimo = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    largo = 4;
    c = b0 & 0x07;
    minimo = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + largo > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < largo; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += largo;
  return c;
}

void agregar(std::string& d, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    d.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    d.push_back(static_cast<char>(0xC0 | (c >> 6)));
    d.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    d.push_back(static_cast<char>(0xE0 | (c >> 12)));
    d.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    d.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    d.push_back(static_cast<char>(0xF0 | (c >> 18)));
    d.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    d.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    d.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string de_caracter(char32_t c) {
  std::string r;
  agregar(r, c);
  return r;
}

std::u32string a_u32(std::string_view s) {
  std::u32string r;
  r.reserve(s.size());
  for (std::size_t p = 0; p < s.size();) r.push_back(siguiente(s, p));
  return r;
}

std::string a_utf8(std::u32string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char32_t c : s) agregar(r, c);
  return r;
}

std::size_t contar(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t p = 0; p < s.size(); ++n) siguiente(s, p);
  return n;
}

std::size_t desplazamiento(std::string_view s, std::size_t indice) {
  std::size_t p = 0;
  for (std::size_t i = 0; i < indice && p < s.size(); ++i) siguiente(s, p);
  return p;
}

std::string subcadena(std::string_view s, std::size_t desde, std::size_t cuantos) {
  const std::size_t ini = desplazamiento(s, desde);
  std::size_t fin = ini;
  for (std::size_t i = 0; i < cuantos && fin < s.size(); ++i) siguiente(s, fin);
  return std::string(s.substr(ini, fin - ini));
}

bool utf8_valido(std::string_view s) {
  for (std::size_t p = 0; p < s.size();) {
    const std::size_t antes = p;
    const char32_t c = siguiente(s, p);
    if (c == 0xFFFD && !(p - antes == 3 && s.substr(antes, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

std::string sanear_utf8(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t p = 0; p < s.size();) agregar(r, siguiente(s, p));
  return r;
}

// ASCII answers without a call into ICU (the lexer asks for every character).
bool es_espacio(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool es_letra(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool es_numerico(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  const auto cat = u_charType(static_cast<UChar32>(c));
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}
bool es_control(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }

std::string_view recortar_inicio(std::string_view s) {
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t q = p;
    if (!es_espacio(siguiente(s, q))) break;
    p = q;
  }
  return s.substr(p);
}

std::string_view recortar_fin(std::string_view s) {
  // Walk forward remembering where the last run of blanks began.
  std::size_t fin = 0;
  for (std::size_t p = 0; p < s.size();) {
    const char32_t c = siguiente(s, p);
    if (!es_espacio(c)) fin = p;
  }
  return s.substr(0, fin);
}

std::string_view recortar(std::string_view s) { return recortar_fin(recortar_inicio(s)); }

bool en_blanco(std::string_view s) { return recortar(s).empty(); }

namespace {

enum class Caso { Minusculas, Mayusculas };

std::string mapear(std::string_view s, Caso caso) {
  // Fast path for ASCII.
  bool ascii = true;
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string r(s);
    for (char& ch : r) {
      if (caso == Caso::Minusculas && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      if (caso == Caso::Mayusculas && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return r;
  }
  const std::string limpio = sanear_utf8(s);
  UErrorCode err = U_ZERO_ERROR;
  int32_t largo16 = 0;
  u_strFromUTF8(nullptr, 0, &largo16, limpio.data(), static_cast<int32_t>(limpio.size()), &err);
  err = U_ZERO_ERROR;
  std::vector<UChar> u16(static_cast<std::size_t>(largo16) + 1);
  u_strFromUTF8(u16.data(), largo16 + 1, &largo16, limpio.data(), static_cast<int32_t>(limpio.size()), &err);
  if (U_FAILURE(err)) return limpio;
  std::vector<UChar> mapeado(static_cast<std::size_t>(largo16) * 3 + 8);
  err = U_ZERO_ERROR;
  int32_t largo_m = caso == Caso::Minusculas
                        ? u_strToLower(mapeado.data(), static_cast<int32_t>(mapeado.size()), u16.data(), largo16, "", &err)
                        : u_strToUpper(mapeado.data(), static_cast<int32_t>(mapeado.size()), u16.data(), largo16, "", &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    mapeado.resize(static_cast<std::size_t>(largo_m) + 1);
    err = U_ZERO_ERROR;
    largo_m = caso == Caso::Minusculas
                  ? u_strToLower(mapeado.data(), static_cast<int32_t>(mapeado.size()), u16.data(), largo16, "", &err)
                  : u_strToUpper(mapeado.data(), static_cast<int32_t>(mapeado.size()), u16.data(), largo16, "", &err);
  }
  if (U_FAILURE(err)) return limpio;
  int32_t largo8 = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &largo8, mapeado.data(), largo_m, &err);
  std::string r(static_cast<std::size_t>(largo8), '\0');
  err = U_ZERO_ERROR;
  u_strToUTF8(r.data(), largo8, &largo8, mapeado.data(), largo_m, &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return limpio;
  return r;
}

}  // namespace

std::string minusculas(std::string_view s) { return mapear(s, Caso::Minusculas); }
std::string mayusculas(std::string_view s) { return mapear(s, Caso::Mayusculas); }

bool iguales_sin_mayusculas(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return minusculas(a) == minusculas(b);
}

}  // namespace tesmora::texto
