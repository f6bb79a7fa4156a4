#pragma once
// The window program's start: the start-up file, the window options and the
// native runner that drives App::update until the window closes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

namespace tesmora {

// Opens the window (the command line has already declined the arguments) and
// returns the process's exit status: 0 when the window was closed, 1 when it
// could not be created ("Error: ..." on standard error).
int iniciar_ventana(const std::vector<std::string>& argumentos);

// The first argument whose file name has the extension "tesmora" exactly.
std::optional<std::filesystem::path> archivo_de_inicio(const std::vector<std::string>& argumentos);

// The file the window opens at start.
struct ArchivoInicio {
  std::filesystem::path ruta;                    // as given, or inside `carpeta`
  std::optional<std::filesystem::path> carpeta;  // the folder it is opened below
};
// With "--proyecto CARPETA RUTA" first, RUTA below CARPETA when its extension
// is "tesmora" (nothing otherwise: that form never opens a file by its plain
// path); else the plain path of `archivo_de_inicio`.
std::optional<ArchivoInicio> inicio_de_ventana(const std::vector<std::string>& argumentos);

// The system's surroundings with the window's hooks: fonts, theme, the two
// embedded images as textures, the native file dialogs, the clipboard.
EntornoApp entorno_de_ventana();

// Decodes an embedded image and registers it with the renderer (none when
// headless: the id is then 0). An image that cannot be decoded stops the
// process with "png".
Textura cargar_textura(std::string_view nombre, std::string_view bytes);

}  // namespace tesmora
