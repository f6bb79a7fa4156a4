#pragma once
// Parsing of JSON that comes from outside clients. The JSON library's parser
// recurses once per nesting level, so text nested too deeply is refused before
// it is parsed instead of exhausting the stack.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tesmora {

// Deepest nesting of arrays and objects accepted in a client's JSON text.
inline constexpr std::size_t PROFUNDIDAD_JSON_MAXIMA = 128;

// Parses one whole JSON text (surrounding JSON whitespace allowed). On failure
// returns nothing and leaves in `error` the parser's description of the fault,
// with its line and column.
std::optional<nlohmann::json> analizar_json_limitado(std::string_view texto, std::string& error);

}  // namespace tesmora
