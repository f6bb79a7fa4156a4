#pragma once
// The window module beside the executable: its file name and the entry the
// executable calls once it has loaded it.

// File name of the module, in the executable's own folder.
#define TESMORA_MODULO_VENTANA "tesmora_ventana.so"

// Opens the window with the program's arguments (without the program name)
// and gives the process's exit status.
extern "C" int tesmora_iniciar_ventana(int argc, const char* const* argv);
using FuncionIniciarVentana = int (*)(int, const char* const*);
