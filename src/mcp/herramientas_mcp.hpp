#pragma once
// The ten tools of the MCP server: their descriptors and their execution.
#include <filesystem>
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

}  // namespace tesmora
