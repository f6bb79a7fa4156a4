#include "cli/sin_ventana.hpp"

#include <cstdio>

namespace tesmora {

namespace {

nlohmann::json texto_o_nulo(const std::optional<std::string>& t) {
  return t ? nlohmann::json(*t) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json ResultadoEjecucion::a_json() const {
  nlohmann::json j = nlohmann::json::object();
  nlohmann::json lineas = nlohmann::json::array();
  for (const auto& l : consola) lineas.push_back({{"texto", l.texto}, {"tipo", l.tipo}});
  j["consola"] = std::move(lineas);
  j["entradas_usadas"] = entradas_usadas;
  j["error"] = error ? nlohmann::json{{"bloque", error->bloque}, {"mensaje", error->mensaje}} : nlohmann::json(nullptr);
  j["estado"] = estado;
  j["pasos"] = pasos;
  j["pide"] = pide ? nlohmann::json{{"mensaje", pide->mensaje}, {"tipo", pide->tipo}, {"variable", pide->variable}}
                   : nlohmann::json(nullptr);
  j["salida"] = salida;
  j["traza"] = traza;
  nlohmann::json variables = nlohmann::json::array();
  for (const auto& v : variables_finales) {
    nlohmann::json elementos = nlohmann::json::array();
    for (const auto& e : v.elementos) elementos.push_back(texto_o_nulo(e));
    variables.push_back({{"elementos", std::move(elementos)}, {"nombre", v.nombre}, {"valor", texto_o_nulo(v.valor)}});
  }
  j["variables_finales"] = std::move(variables);
  return j;
}

void to_json(nlohmann::json& destino, const ResultadoEjecucion& resultado) { destino = resultado.a_json(); }

std::string linea_traza(std::uint64_t paso, const std::string& funcion, const std::string& texto) {
  char numero[24];
  std::snprintf(numero, sizeof numero, "%03llu", static_cast<unsigned long long>(paso));
  std::string linea = numero;
  linea += ' ';
  linea += funcion;
  linea += " \u00b7 ";
  linea += texto;
  return linea;
}

}  // namespace tesmora
