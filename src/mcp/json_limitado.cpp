#include "mcp/json_limitado.hpp"

#include <string>

#include "texto/texto.hpp"

namespace tesmora {

namespace {

enum class Falla { Ninguna, Profundidad, Nulo };

// Finds the first bracket that opens a level deeper than the limit, skipping
// string literals, or the first NUL byte (the library's reader would take it
// for the end of the text and ignore the rest). Reports its line and column
// (both from 1, columns in bytes).
Falla revisar(std::string_view texto, std::size_t& linea, std::size_t& columna) {
  std::size_t profundidad = 0;
  bool en_cadena = false;
  bool escapado = false;
  linea = 1;
  columna = 0;
  for (char c : texto) {
    ++columna;
    if (c == '\0') return Falla::Nulo;
    if (c == '\n') {
      ++linea;
      columna = 0;
      continue;
    }
    if (en_cadena) {
      if (escapado) {
        escapado = false;
      } else if (c == '\\') {
        escapado = true;
      } else if (c == '"') {
        en_cadena = false;
      }
      continue;
    }
    if (c == '"') {
      en_cadena = true;
    } else if (c == '[' || c == '{') {
      if (++profundidad > PROFUNDIDAD_JSON_MAXIMA) return Falla::Profundidad;
    } else if (c == ']' || c == '}') {
      if (profundidad > 0) --profundidad;
    }
  }
  return Falla::Ninguna;
}

// The library's messages start with a bracketed exception tag that means
// nothing to a client.
std::string sin_etiqueta(std::string mensaje) {
  if (!mensaje.empty() && mensaje.front() == '[') {
    const auto fin = mensaje.find("] ");
    if (fin != std::string::npos) mensaje.erase(0, fin + 2);
  }
  return mensaje;
}

}  // namespace

std::optional<nlohmann::json> analizar_json_limitado(std::string_view texto, std::string& error) {
  std::size_t linea = 0;
  std::size_t columna = 0;
  const Falla falla = revisar(texto, linea, columna);
  if (falla != Falla::Ninguna) {
    error = "parse error at line " + std::to_string(linea) + ", column " + std::to_string(columna) + ": " +
            (falla == Falla::Nulo ? std::string("invalid character <U+0000>")
                                  : "more than " + std::to_string(PROFUNDIDAD_JSON_MAXIMA) + " nested arrays and objects");
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(texto.begin(), texto.end());
  } catch (const nlohmann::json::exception& e) {
    // The library quotes what it last read, which may be a piece of invalid UTF-8.
    error = texto::sanear_utf8(sin_etiqueta(e.what()));
    return std::nullopt;
  }
}

}  // namespace tesmora
