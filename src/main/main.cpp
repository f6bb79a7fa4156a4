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
#include "app/iniciar_ventana.hpp"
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
  return tesmora::iniciar_ventana(argumentos);
#else
  std::fputs("La ventana no está disponible en esta compilación.\n", stderr);
  return 1;
#endif
}
