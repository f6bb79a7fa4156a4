#pragma once
// The key check: the models list of the API, asked for with the key on a
// thread of its own, answered with one RespuestaModelos.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agente/cliente_api.hpp"
#include "agente/mensajes.hpp"

namespace tesmora {

// One element of the answer's "data": an object with a string "id"; the
// display name falls back to the id. Anything else is skipped (none).
std::optional<ModeloInfo> leer_lista_modelos(const nlohmann::json& elemento);

// The check itself (the key-check thread's body): GET /v1/models?limit=100
// with the key, within 15 s, and one reply on `respuesta` (a failed send is
// ignored).
void consultar_modelos(std::string clave, Emisor<RespuestaModelos> respuesta, DestinoApi destino = {});

// The key-check thread's start routine: runs consultar_modelos and ends.
void hilo_modelos_principal(std::string clave, Emisor<RespuestaModelos> respuesta, DestinoApi destino);
// Starts hilo_modelos_principal on a new detached thread (no name, default
// stack); a failure to start it stops the process.
void iniciar_hilo_modelos(std::string clave, Emisor<RespuestaModelos> respuesta, DestinoApi destino = {});

// The model to use with a new list: the current one (trimmed) when listed,
// else "claude-opus-5" when listed, else the first listed.
std::string elegir_modelo(std::string_view actual, const std::vector<ModeloInfo>& modelos);

}  // namespace tesmora
