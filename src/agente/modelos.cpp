/*
 * Checks an API key by listing the models the account may use, and picks a model from that list.
 * revisar builds a client and sends a GET with the key and version headers under the short
 * PLAZO_MODELOS limit. Transport failures, non-200 statuses and an empty list each become a
 * user-worded Err. consultar_modelos sends that one result on the reply channel,
 * iniciar_hilo_modelos runs it on a detached thread, and elegir_modelo chooses an id from the
 * returned list.
 */
#include "agente/modelos.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "texto/texto.hpp"

using nlohmann::json;

namespace tesmora {

// An element without a string "id" is dropped. A missing display_name falls back to the id, e.g.
// {"id":"m1"} gives id and name "m1".
std::optional<ModeloInfo> leer_lista_modelos(const json& elemento) {
  if (!elemento.is_object()) return std::nullopt;
  const auto id = elemento.find("id");
  if (id == elemento.end() || !id->is_string()) return std::nullopt;
  ModeloInfo m;
  m.id = id->get<std::string>();
  const auto nombre = elemento.find("display_name");
  m.display_name = nombre != elemento.end() && nombre->is_string() ? nombre->get<std::string>() : m.id;
  return m;
}

namespace {

RespuestaModelos revisar(const std::string& clave, const DestinoApi& destino) {
  auto cliente = crear_cliente_api(destino);
  if (!cliente) return RespuestaModelos::Err{cliente.error()};
  PeticionHttp peticion;
  // Only this single page is read; no further page is requested.
  peticion.ruta = "/v1/models?limit=100";
  peticion.cabeceras = {{"x-api-key", clave}, {"anthropic-version", std::string(VERSION_API)}};
  peticion.plazo = PLAZO_MODELOS;
  auto respuesta = cliente->enviar(peticion);
  // The library's transport detail is dropped in favour of the fixed connection message.
  if (!respuesta) return RespuestaModelos::Err{error_conexion_modelos().mensaje};
  json cuerpo = json::parse(respuesta->cuerpo, nullptr, false);
  // An unparsable body becomes null, so mensaje_de_api gives empty text; with status 200 the code
  // then reaches the empty-list error.
  if (cuerpo.is_discarded()) cuerpo = nullptr;
  if (respuesta->estado != 200) {
    return RespuestaModelos::Err{mensaje_error_api(static_cast<std::uint16_t>(respuesta->estado), mensaje_de_api(cuerpo))};
  }
  std::vector<ModeloInfo> modelos;
  if (cuerpo.is_object()) {
    const auto datos = cuerpo.find("data");
    if (datos != cuerpo.end() && datos->is_array()) {
      for (const json& e : *datos) {
        if (auto m = leer_lista_modelos(e)) modelos.push_back(std::move(*m));
      }
    }
  }
  if (modelos.empty()) {
    return RespuestaModelos::Err{"La API key funciona, pero Anthropic no ofrece ningún modelo a su cuenta."};
  }
  // The key is returned exactly as received, untrimmed.
  return RespuestaModelos::Ok{clave, std::move(modelos)};
}

}  // namespace

// Every path of revisar returns a value, so the channel always receives exactly one reply.
void consultar_modelos(std::string clave, Emisor<RespuestaModelos> respuesta, DestinoApi destino) {
  respuesta.enviar(revisar(clave, destino));
}

void hilo_modelos_principal(std::string clave, Emisor<RespuestaModelos> respuesta, DestinoApi destino) {
  consultar_modelos(std::move(clave), std::move(respuesta), std::move(destino));
}

void iniciar_hilo_modelos(std::string clave, Emisor<RespuestaModelos> respuesta, DestinoApi destino) {
  try {
    std::thread(hilo_modelos_principal, std::move(clave), std::move(respuesta), std::move(destino)).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "hilo de modelos: %s\n", e.what());
    std::abort();
  }
}

// Looks for the trimmed current id first, then the fixed default id, then takes the first listed
// id. E.g. " m2 " with [m1, m2] gives "m2". An empty list gives the fixed default.
std::string elegir_modelo(std::string_view actual, const std::vector<ModeloInfo>& modelos) {
  const std::string_view buscado = texto::recortar(actual);
  for (const ModeloInfo& m : modelos) {
    if (m.id == buscado) return m.id;
  }
  for (const ModeloInfo& m : modelos) {
    if (m.id == "claude-opus-5") return m.id;
  }
  return modelos.empty() ? std::string("claude-opus-5") : modelos.front().id;
}

}  // namespace tesmora
