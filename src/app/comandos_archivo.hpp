#pragma once
// The file commands of the window: new program, open, examples, save, save
// as, import of functions, exports, and the unsaved-changes question. The
// methods live in App (app.hpp); these are the helpers and the deferred
// commands the "Archivo" and "Ejemplos" menus store.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "plataforma/archivos.hpp"  // extension_tesmora

namespace tesmora {

// The proposed file name (without extension) for a program title: letters,
// digits, spaces, "-" and "_" kept, trimmed; "programa" when nothing is left.
std::string nombre_archivo_sugerido(std::string_view titulo);

// The menu's deferred commands.
AccionPendiente accion_nuevo();
AccionPendiente accion_abrir();
AccionPendiente accion_guardar();
AccionPendiente accion_guardar_como();
AccionPendiente accion_importar_funciones();
AccionPendiente accion_exportar_svg();
AccionPendiente accion_exportar_pseudocodigo();
AccionPendiente accion_cambiar_tema();
AccionPendiente accion_abrir_reciente(std::string ruta);
AccionPendiente accion_abrir_ejemplo(std::size_t indice);

}  // namespace tesmora
