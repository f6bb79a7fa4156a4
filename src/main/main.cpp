// Process entry: with an option the command line runs and the process exits;
// otherwise the window starts.
#include "agente/cliente_api.hpp"
#include "cli/linea_comandos.hpp"
#include "plataforma/proceso.hpp"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef TESMORA_SIN_VENTANA
#include <dlfcn.h>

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
// Loads the window module from the executable's folder and opens the window.
int abrir_ventana(const std::vector<std::string>& argumentos) {
  std::string error;
  const auto ejecutable = tesmora::ruta_ejecutable_propia(error);
  if (ejecutable) {
    const std::string ruta = (ejecutable->parent_path() / TESMORA_MODULO_VENTANA).string();
    if (void* modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      if (auto iniciar = reinterpret_cast<FuncionIniciarVentana>(dlsym(modulo, "tesmora_iniciar_ventana"))) {
        std::vector<const char*> argv;
        argv.reserve(argumentos.size());
        for (const std::string& a : argumentos) argv.push_back(a.c_str());
        // The module stays loaded until the process ends: threads it started may outlive the window.
        return iniciar(static_cast<int>(argv.size()), argv.data());
      }
    }
    const char* porque = dlerror();
    error = porque ? porque : "";
  }
  std::fprintf(stderr, "La ventana no está disponible: %s\n", error.c_str());
  return 1;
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
