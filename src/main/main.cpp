// Process entry: with an option the command line runs and the process exits;
// otherwise the window starts, from its own module (main/modulo_ventana.hpp).
#include "agente/cliente_api.hpp"
#include "cli/linea_comandos.hpp"
#include "plataforma/proceso.hpp"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef TESMORA_SIN_VENTANA
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "main/modulo_ventana.hpp"
#endif

namespace {

// A closed standard stream would let the next opened file take its number.
void reabrir_flujos_cerrados() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      const int nulo = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (nulo >= 0 && nulo != fd) {
        dup2(nulo, fd);
        close(nulo);
      }
    }
  }
}

#ifndef TESMORA_SIN_VENTANA
// Loads the window module from the executable's own folder and hands it the
// arguments. A module that is missing or cannot be loaded is reported on
// standard error, and the process ends with status 1.
int abrir_ventana(const std::vector<std::string>& argumentos) {
  std::string error;
  const std::optional<std::filesystem::path> ejecutable = tesmora::ruta_ejecutable_propia(error);
  if (!ejecutable) {
    std::fprintf(stderr, "Error: no se pudo hallar la carpeta del programa: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path ruta = ejecutable->parent_path() / TESMORA_MODULO_VENTANA;
  std::error_code ec;
  if (!std::filesystem::exists(ruta, ec)) {
    std::fprintf(stderr, "Error: no se encontró el módulo de la ventana %s\n", ruta.c_str());
    return 1;
  }
  void* modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (modulo == nullptr) {
    const char* detalle = dlerror();
    std::fprintf(stderr, "Error: no se pudo cargar el módulo de la ventana %s: %s\n", ruta.c_str(),
                 detalle != nullptr ? detalle : "");
    return 1;
  }
  const auto entrada =
      reinterpret_cast<EntradaModuloVentana>(dlsym(modulo, TESMORA_TEXTO_ENTRADA(TESMORA_ENTRADA_VENTANA)));
  if (entrada == nullptr) {
    std::fprintf(stderr, "Error: el módulo de la ventana %s no es de esta versión de Tesmora\n", ruta.c_str());
    return 1;
  }
  std::vector<const char*> argv;
  argv.reserve(argumentos.size());
  for (const std::string& a : argumentos) argv.push_back(a.c_str());
  // The module stays loaded until the process ends.
  return entrada(static_cast<int>(argv.size()), argv.data());
}
#endif

}  // namespace

int main(int argc, char** argv) {
  reabrir_flujos_cerrados();
  tesmora::conservar_memoria_liberada();
  std::signal(SIGPIPE, SIG_IGN);
  // The HTTP library is set up once, before any thread exists.
  tesmora::iniciar_red();
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
  if (const auto codigo = tesmora::procesar_argumentos(argumentos)) return *codigo;
#ifndef TESMORA_SIN_VENTANA
  return abrir_ventana(argumentos);
#else
  std::fputs("La ventana no está disponible en esta compilación.\n", stderr);
  return 1;
#endif
}
