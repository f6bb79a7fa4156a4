#pragma once
// The window program (the application, the toolkit's back ends, GTK and
// OpenGL) is a module of its own beside the executable. The executable loads it
// only when a window is to open, so that the command line and the MCP server
// start without loading any of the window's libraries.
//
// The module carries its own copy of everything it uses; the two sides share
// only this entry, whose name carries the version of the interface.
#define TESMORA_ENTRADA_VENTANA tesmora_ventana_iniciar_1

#define TESMORA_TEXTO_ENTRADA_(nombre) #nombre
#define TESMORA_TEXTO_ENTRADA(nombre) TESMORA_TEXTO_ENTRADA_(nombre)

// Opens the window with the arguments that follow the program name (the
// command line has already declined them) and returns the process's exit
// status, as iniciar_ventana does.
using EntradaModuloVentana = int (*)(int argc, const char* const* argv);
