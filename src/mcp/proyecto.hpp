#pragma once
// The project folder of the MCP server and the readers of tool arguments.
// Every path a client gives is confined to the project folder: nothing outside
// it may be read, written, listed or opened through the tools.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "modelo/programa.hpp"
#include "modelo/resultado.hpp"
#include "plataforma/archivos.hpp"

namespace tesmora {


// The project folder: TESMORA_RAIZ when it is set and not empty, else the
// current folder, else "."; made canonical when possible.
std::filesystem::path raiz_proyecto_mcp();

// The absolute path, all links resolved, that a client's path text names inside
// the project folder `raiz` (which must be canonical), or the refusal
// "La ruta '{}' está fuera del proyecto ({})." quoting the text as given.
// The longest existing prefix of the path is resolved through its real path; a
// dangling link is not followed, and one in the middle of the path is refused.
Resultado<std::filesystem::path> resolver_ruta_proyecto(const std::filesystem::path& raiz,
                                                          std::string_view texto);

// `ruta` (already resolved) with its extension replaced by `extension` (or
// added), checked again against the project folder so that the new name cannot
// leave it (the project folder itself plus ".tesmora" lies beside it).
// `texto` is the client's path text, quoted in the refusal.
Resultado<std::filesystem::path> con_extension_en_proyecto(const std::filesystem::path& raiz,
                                                             const std::filesystem::path& ruta,
                                                             std::string_view extension,
                                                             std::string_view texto);

// `ruta` relative to the project folder as text with "/" between names (the
// folder itself gives the empty text); invalid UTF-8 is replaced.
std::string ruta_relativa_proyecto(const std::filesystem::path& raiz, const std::filesystem::path& ruta);

// The arguments that start the window on `ruta` (resolved inside the project)
// confined to the project folder: "--proyecto", the folder and the path of
// plain names inside it ("." for the folder itself). The window opens the file
// below the folder, so a folder swapped for a link to the outside after the
// path was checked cannot lead it there.
std::vector<std::string> argumentos_ventana_en_proyecto(const std::filesystem::path& raiz,
                                                        const std::filesystem::path& ruta);

// Whether `ruta` is `raiz` or lies below it, compared component by component.
bool dentro_de(const std::filesystem::path& raiz, const std::filesystem::path& ruta);

// Appends the program files below `carpeta` to `lista`, sorted by path. Hidden
// folders, "target" and "node_modules" are skipped, links to folders are not
// descended into, and nothing deeper than six levels below the start is read.
void listar_programas(const std::filesystem::path& carpeta, std::vector<std::filesystem::path>& lista,
                      int profundidad = 0);
// The same for a folder already resolved inside the project: it is opened
// below the project folder and walked through descriptors, so that a folder
// swapped for a link meanwhile cannot lead the walk outside.
void listar_programas(const std::filesystem::path& raiz, const std::filesystem::path& carpeta,
                      std::vector<std::filesystem::path>& lista);

// Files of the project are opened through a descriptor of the project folder,
// never again by their whole path: a folder or file swapped for a link to the
// outside after `resolver_ruta_proyecto` checked the path cannot lead there.

// The folder that holds the resolved path `ruta` opened below the project
// folder, creating the missing folders with `crear`; else the system's
// description of the failure.
Descriptor carpeta_en_proyecto(const std::filesystem::path& raiz, const std::filesystem::path& carpeta, bool crear,
                               std::string& error);

// The program a tool works on: from the argument `programa` (an object, or a
// string holding its JSON text; missing "format" and "version" are filled in)
// or else from the project file named by `ruta`. Errors are the Spanish texts
// of the tools; a file that is not a program is refused without quoting any of
// its content.
Resultado<Programa> programa_de_argumentos(const std::filesystem::path& raiz, const nlohmann::json& argumentos);

// The program in a file already resolved inside the project `raiz`: "No se
// pudo leer {}: {}" when it cannot be read, else the reader's verdict, whose
// detail is reduced to where reading stopped so that no piece of the file is
// quoted.
Resultado<Programa> programa_de_archivo(const std::filesystem::path& raiz, const std::filesystem::path& ruta);

// The function a run is limited to: nothing for the whole program (no
// `funcion`, a blank one, or "main" in any case), else the stored name of the
// function found, or "No existe la función '{}'".
Resultado<std::optional<std::string>> argumento_funcion(const std::vector<Funcion>& funciones,
                                                        const nlohmann::json& argumentos);

// One text per element of a JSON array: strings as they are, other values as
// compact JSON. Anything but an array gives no texts.
std::vector<std::string> lista_de_entradas(const nlohmann::json& valor);

}  // namespace tesmora
