#pragma once
// The executable's command line: validate a file, run it without a window and
// print the outcome as JSON, print its pseudocode, or serve MCP over stdio.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {

// The usage text of --ayuda / --help (six lines, each ending in a line break).
extern const char* const TEXTO_USO;

// The window's start-up form "--proyecto CARPETA RUTA": RUTA, a path inside
// the folder CARPETA, is opened below that folder and never outside it, as the
// MCP tools open files (the MCP server starts the window so). It is no mode of
// the command line: the window starts.
inline constexpr std::string_view OPCION_PROYECTO = "--proyecto";

// Takes the arguments after the program name. When the first one is an option
// of the command line, performs it and returns the process exit code (0, 1 or
// 2); otherwise returns nothing and the window is to start. Never opens a
// window. Standard error carries only the missing-file line.
std::optional<int> procesar_argumentos(const std::vector<std::string>& argumentos);
// The same with the two output streams given (stdout and stderr above).
std::optional<int> procesar_argumentos(const std::vector<std::string>& argumentos, std::ostream& salida,
                                       std::ostream& errores);

// Options of --ejecutar, read from the third argument on.
struct OpcionesEjecucion {
  std::vector<std::string> entradas;
  std::optional<std::string> funcion;
  std::uint64_t max_pasos = 20000;
};
OpcionesEjecucion leer_opciones_ejecucion(const std::vector<std::string>& argumentos);

// The value of --entradas as a list: cut at commas outside quotes, parentheses
// and brackets; each piece trimmed and stripped of one pair of matching quotes.
std::vector<std::string> separar_entradas(const std::string& texto);

}  // namespace tesmora
