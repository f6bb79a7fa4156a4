#pragma once
// Files and folders: whole-file reads, atomic writes, folder creation, the
// per-user data folder and the display name of a path.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tesmora {

// Looks up an environment variable; none when it is not set.
using BuscarVariable = std::function<std::optional<std::string>(const char* nombre)>;
// The process environment.
std::optional<std::string> variable_entorno(const char* nombre);

// Reads the whole file into `datos`. On failure returns false and, when asked,
// puts the system's description of the error in `error`.
bool leer_archivo(const std::filesystem::path& ruta, std::string& datos, std::string* error = nullptr);

// Writes `datos` to `destino` so that the file is either the old one or the
// whole new one: a temporary file in the same folder is written, flushed to
// disk and renamed over the target. A failure leaves the old file as it was,
// removes the temporary file and returns false with the system's error text.
// `modo` gives the new file's permission bits exactly (0600 for secrets); by
// default an existing file keeps its bits and a new one gets 0666 less the
// process's file-creation mask.
bool escribir_atomico(const std::filesystem::path& destino, std::string_view datos, std::string* error = nullptr,
                      std::optional<mode_t> modo = std::nullopt);

// Creates the folder and its missing parents; new folders get `modo` (reduced
// by the file-creation mask). True when the folder exists afterwards.
bool crear_directorios(const std::filesystem::path& carpeta, mode_t modo = 0777, std::string* error = nullptr);

// The per-user data folder that holds the settings, the backup and the API
// key: "$XDG_DATA_HOME/tesmora" when that variable is an absolute path, else
// "<home>/.local/share/tesmora" (home from HOME, else the user database).
// Without a home folder: "tesmora" under TMPDIR (or /tmp), created with mode
// 0700 and used only when it belongs to this user and is no symbolic link;
// otherwise the empty path, meaning there is no data folder. It never creates
// the folder in the other cases; writers do.
std::filesystem::path directorio_datos();
std::filesystem::path directorio_datos(const BuscarVariable& variable,
                                       const std::function<std::optional<std::string>()>& home_de_usuario);
// The home folder of the current user in the user database, or none.
std::optional<std::string> home_de_usuario();

// The last component of a path as text (invalid UTF-8 replaced by U+FFFD);
// empty when the path is empty, is the root or ends in "..".
std::string nombre_de_archivo(const std::filesystem::path& ruta);

// A path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string texto_de_ruta(const std::filesystem::path& ruta);

}  // namespace tesmora
