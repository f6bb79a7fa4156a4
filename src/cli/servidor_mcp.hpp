#pragma once
// The MCP server mode ("tesmora --mcp"): newline-delimited JSON-RPC 2.0 over
// standard input and output, serving the tools, resources and prompts.
#include <cstddef>
#include <iosfwd>

#include "plataforma/archivos.hpp"

namespace tesmora {

// The longest request line the server takes, as long as the largest file it
// reads: a longer line is refused without being held in memory.
inline constexpr std::size_t TAMANO_MAXIMO_LINEA_MCP = TAMANO_MAXIMO_ARCHIVO;

// Serves until the input ends or fails. Writes one banner line to `errores`
// and nothing but replies to `salida`. A line longer than `limite_linea`
// bytes is answered with -32700 and skipped up to its line break; a request
// that cannot be read, parsed or answered for lack of memory is answered with
// -32603, and serving goes on. Always 0.
int servir_mcp(std::istream& entrada, std::ostream& salida, std::ostream& errores,
               std::size_t limite_linea = TAMANO_MAXIMO_LINEA_MCP);

// The same over the process's standard input, output and error.
int servir_mcp();

}  // namespace tesmora
