#pragma once
// JSON-RPC 2.0 dispatch of the MCP server: one message in, one reply (or none) out.
#include <filesystem>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "mcp/herramientas_mcp.hpp"

namespace tesmora {

// Answers one message. Messages without an "id" member are notifications and
// get no reply; every request gets a success or an error reply, never an exception.
std::optional<nlohmann::json> atender_peticion_mcp(const std::filesystem::path& raiz, const nlohmann::json& peticion);

// A tools/call request of a tool that writes its result as it is made
// (herramienta_en_flujo_mcp): the writer of the text of the reply's one content
// item, or, when the tool failed, the reply's `result` (as atender_peticion_mcp
// would give it: the work is never done twice). Nothing for every other
// request, which atender_peticion_mcp answers.
using RespuestaEnFlujoMcp = std::variant<EscritorTextoMcp, nlohmann::json>;
std::optional<RespuestaEnFlujoMcp> respuesta_en_flujo_mcp(const std::filesystem::path& raiz,
                                                          const nlohmann::json& peticion);

// The tools/call result: one text item (a JSON string as it is, any other value
// pretty-printed) and the isError flag.
nlohmann::json resultado_herramienta(nlohmann::json valor, bool es_error);

// The protocol version answered to initialize for the one the client asked for.
std::string version_protocolo_mcp(const nlohmann::json& pedida);

}  // namespace tesmora
