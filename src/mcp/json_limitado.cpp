#include "mcp/json_limitado.hpp"

#include <string>

namespace tesmora {

namespace {

// Finds the first bracket that opens a level deeper than the limit, skipping
// string literals. Reports its line and column (both from 1, columns in bytes).
bool excede_profundidad(std::string_view texto, std::size_t& linea, std::size_t& columna) {
  std::size_t profundidad = 0;
  bool en_cadena = false;
  bool escapado = false;
  linea = 1;
  columna = 0;
  for (char c : texto) {
    ++columna;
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
      if (++profundidad > PROFUNDIDAD_JSON_MAXIMA) return true;
    } else if (c == ']' || c == '}') {
      if (profundidad > 0) --profundidad;
    }
  }
  return false;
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
  if (excede_profundidad(texto, linea, columna)) {
    error = "parse error at line " + std::to_string(linea) + ", column " + std::to_string(columna) +
            ": more than " + std::to_string(PROFUNDIDAD_JSON_MAXIMA) + " nested arrays and objects";
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(texto.begin(), texto.end());
  } catch (const nlohmann::json::exception& e) {
    error = sin_etiqueta(e.what());
    return std::nullopt;
  }
}

const nlohmann::json* miembro_json(const nlohmann::json& valor, const char* nombre) {
  if (!valor.is_object()) return nullptr;
  const auto it = valor.find(nombre);
  return it == valor.end() ? nullptr : &*it;
}

const std::string* texto_json(const nlohmann::json& valor, const char* nombre) {
  const nlohmann::json* m = miembro_json(valor, nombre);
  return m != nullptr && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

}  // namespace tesmora
