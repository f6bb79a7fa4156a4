// The window part of the program, built as a module that the executable loads
// only when a window opens: a command-line run never loads the toolkit, GTK
// and OpenGL libraries.
#include <string>
#include <vector>

#include "agente/cliente_api.hpp"
#include "app/iniciar_ventana.hpp"
#include "main/modulo_ventana.hpp"

extern "C" __attribute__((visibility("default"))) int tesmora_iniciar_ventana(int argc, const char* const* argv) {
  // This module carries its own copy of the headless core: its HTTP set-up
  // runs here too, before the window starts any thread.
  tesmora::iniciar_red();
  std::vector<std::string> argumentos;
  argumentos.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) argumentos.emplace_back(argv[i]);
  return tesmora::iniciar_ventana(argumentos);
}
