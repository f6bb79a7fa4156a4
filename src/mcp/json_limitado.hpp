#pragma once
// Parsing of JSON that comes from outside clients. The JSON library's parser
// recurses once per nesting level, so text nested too deeply is refused before
// it is parsed instead of exhausting the stack.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "modelo/archivo.hpp"

namespace tesmora {

// Deepest nesting of arrays and objects accepted in a client's JSON text.
inline constexpr std::size_t PROFUNDIDAD_JSON_MAXIMA = 128;

// A program given inside a JSON-RPC line lies below the line's own levels: a
// batch, the request, its params and the tool's arguments. The line may nest
// that much deeper than a program file, so that a program that reads from a
// file also reads when it is sent.
inline constexpr std::size_t PROFUNDIDAD_SOBRE_MCP = 4;
inline constexpr std::size_t PROFUNDIDAD_LINEA_MCP = LIMITE_ANIDAMIENTO + PROFUNDIDAD_SOBRE_MCP;

// What a byte scan of a JSON text finds before it is parsed: a bracket that
// opens a level deeper than the limit (string literals skipped), or a NUL
// byte (the library's reader takes it for the end of the text and would
// ignore the rest). Nothing is built and nothing recurses, whatever the depth.
enum class FallaPrevia { Ninguna, Profundidad, Nulo };
// The first such fault and its line and column (both from 1, columns in bytes).
FallaPrevia revisar_json_previo(std::string_view texto, std::size_t limite, std::size_t& linea, std::size_t& columna);

// Parses one whole JSON text (surrounding JSON whitespace allowed), nested at
// most `profundidad` levels deep. On failure returns nothing and leaves in
// `error` the parser's description of the fault, with its line and column.
std::optional<nlohmann::json> analizar_json_limitado(std::string_view texto, std::string& error,
                                                     std::size_t profundidad = PROFUNDIDAD_JSON_MAXIMA);

// Takes apart a value, innermost members first, without allocating: the
// library's own destructor needs memory to take apart a value with members,
// which may be lacking right after an allocation failed. Recurses once per
// level, so it is meant for values parsed here (their depth is limited).
void desarmar_json(nlohmann::json& valor) noexcept;

// The "id" members of the messages in a line that parsed as JSON, as the
// client wrote them (a number keeps every digit, a string its escapes): for an
// array, one entry per element; for any other value, one entry. An entry is
// empty for an element that is no object or has no "id"; of repeated "id"
// members the last counts, as in the parsed value.
std::vector<std::optional<std::string_view>> textos_de_id(std::string_view linea);

// The entries of textos_de_id one by one, allocating nothing: for a line
// that memory could not hold parsed. Safe on any text; on one that is not
// valid JSON an entry may be anything (see id_escribible).
class IdsDeLinea {
 public:
  explicit IdsDeLinea(std::string_view linea) : linea_(linea) {}
  // Puts the next message's entry in `id`; false when there are no more.
  bool siguiente(std::optional<std::string_view>& id);

 private:
  enum class Estado { Inicio, EnLote, Fin };
  std::string_view linea_;
  std::size_t pos_ = 0;
  Estado estado_ = Estado::Inicio;
};

// Whether `id` is one whole JSON string, number or null: a value a reply can
// carry as it stands.
bool id_escribible(std::string_view id);

}  // namespace tesmora
