#include "cli/servidor_mcp.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "mcp/despacho.hpp"
#include "cli/json_salida.hpp"
#include "mcp/json_limitado.hpp"
#include "mcp/proyecto.hpp"
#include "texto/texto.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

json error_de_analisis(const std::string& descripcion) {
  return {{"error", {{"code", -32700}, {"message", "JSON inválido: " + descripcion}}}, {"id", nullptr}, {"jsonrpc", "2.0"}};
}

// The replies to one input line, in order.
std::vector<json> atender_linea(const std::filesystem::path& raiz, std::string_view linea) {
  std::vector<json> respuestas;
  std::string error;
  auto mensaje = analizar_json_limitado(linea, error);
  if (!mensaje) {
    respuestas.push_back(error_de_analisis(error));
    return respuestas;
  }
  if (mensaje->is_array()) {
    for (const auto& elemento : *mensaje) {
      if (auto r = atender_peticion_mcp(raiz, elemento)) respuestas.push_back(std::move(*r));
    }
  } else if (auto r = atender_peticion_mcp(raiz, *mensaje)) {
    respuestas.push_back(std::move(*r));
  }
  return respuestas;
}

}  // namespace

int servir_mcp(std::istream& entrada, std::ostream& salida, std::ostream& errores) {
  const std::filesystem::path raiz = raiz_proyecto_mcp();
  errores << "tesmora-mcp 0.2.0 · proyecto: " << texto::sanear_utf8(raiz.native()) << '\n' << std::flush;
  std::string linea;
  while (std::getline(entrada, linea)) {
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    if (texto::en_blanco(linea)) continue;
    for (const json& respuesta : atender_linea(raiz, linea)) {
      salida << json_compacto(respuesta) << '\n';
      salida.flush();
      if (!salida) return 0;
    }
  }
  return 0;
}

int servir_mcp() {
  std::ios::sync_with_stdio(false);
  return servir_mcp(std::cin, std::cout, std::cerr);
}

}  // namespace tesmora
