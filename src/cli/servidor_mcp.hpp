#pragma once
// The MCP server mode ("tesmora --mcp"): newline-delimited JSON-RPC 2.0 over
// standard input and output, serving the tools, resources and prompts.
#include <iosfwd>

namespace tesmora {

// Serves until the input ends, fails or holds a line that is not UTF-8. Writes
// one banner line to `errores` and nothing but replies to `salida`. Always 0.
int servir_mcp(std::istream& entrada, std::ostream& salida, std::ostream& errores);

// The same over the process's standard input, output and error.
int servir_mcp();

}  // namespace tesmora
