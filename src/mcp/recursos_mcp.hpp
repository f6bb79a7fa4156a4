#pragma once
// The MCP server's resources (the guide for AI assistants and the JSON Schema
// of the program file) and its two prompts. All of them are fixed at build time.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tesmora {

inline constexpr std::string_view URI_GUIA = "tesmora://guia";
inline constexpr std::string_view URI_ESQUEMA = "tesmora://esquema";

// The embedded Markdown guide, whole.
std::string_view guia_ia();
// The embedded JSON Schema of the .tesmora format.
std::string_view esquema_tesmora();

// The guide's section whose heading line contains `busqueda` (compared in lower
// case), written as "## " and the section; the whole guide when `busqueda` is
// blank or matches no heading.
std::string seccion_guia(std::string_view busqueda);

// {"resources": [...]} for resources/list.
nlohmann::json lista_recursos_mcp();
// {"contents": [{uri, mimeType, text}]} for resources/read, or nothing for an unknown address.
std::optional<nlohmann::json> leer_recurso_mcp(std::string_view uri);

// {"prompts": [...]} for prompts/list.
nlohmann::json lista_prompts_mcp();
// {description, messages} for prompts/get of `nombre` filled from `argumentos`,
// or nothing for an unknown prompt.
std::optional<nlohmann::json> obtener_prompt_mcp(std::string_view nombre, const nlohmann::json& argumentos);

}  // namespace tesmora
