#pragma once
// Writing the JSON documents of the command line and the MCP server.
//
// nlohmann::json keeps object members in a std::map, so every object comes out
// with its keys in ascending byte order whatever order the code added them in.
// Texts that are not valid UTF-8 (a file name, an argument) are written with
// U+FFFD in place of each bad sequence instead of making dump() throw.
#include <nlohmann/json.hpp>

#include <string>

namespace tesmora {

// Pretty form: two-space indent, ": " after keys, no line break at the end.
std::string json_bonito(const nlohmann::json& documento);
// Compact form: one line, no whitespace at all, no line break at the end.
std::string json_compacto(const nlohmann::json& documento);

}  // namespace tesmora
