#pragma once
// The ten tools of the MCP server: their descriptors and their execution.
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp/proyecto.hpp"

namespace tesmora {

// {"type": "object", "properties": propiedades, "required": requeridas}.
nlohmann::json esquema_objeto(nlohmann::json propiedades, nlohmann::json requeridas);

// The descriptors of the ten tools, in the order clients see them.
nlohmann::json definiciones_herramientas_mcp();

// Carries out one tool call inside the project folder `raiz`: a JSON value on
// success (a JSON string is shown to the client as bare text), or an error text.
Resultado<nlohmann::json> ejecutar_herramienta_mcp(const std::filesystem::path& raiz, std::string_view nombre,
                                                      const nlohmann::json& argumentos);

// Writes the text of a tool's result into a stream as it is made.
using EscritorTextoMcp = std::function<void(std::ostream&)>;

// A tool whose result may be long (tesmora_ejecutar, a whole run's result;
// tesmora_probar_casos, every case's output):
// checks its arguments as ejecutar_herramienta_mcp does, and on success gives
// a writer of the same text that its value would be shown as, which makes the
// result as it writes it, so the result is never held whole, let alone twice.
// Nothing for every other tool.
std::optional<Resultado<EscritorTextoMcp>> herramienta_en_flujo_mcp(const std::filesystem::path& raiz,
                                                                 std::string_view nombre,
                                                                 const nlohmann::json& argumentos);

}  // namespace tesmora
