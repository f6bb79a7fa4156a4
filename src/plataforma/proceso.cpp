#include "plataforma/proceso.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

extern char** environ;

namespace tesmora {

std::optional<std::filesystem::path> ruta_ejecutable_propia(std::string& error) {
  std::error_code ec;
  std::filesystem::path ruta = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  return ruta;
}

namespace {

// Starts a program with an argument vector, no shell involved, its standard
// streams on the null device, in a process group of its own; a detached
// waiter reaps it whenever it ends. With `buscar` the program is looked up
// in PATH.
std::optional<std::string> lanzar(const std::string& programa, const std::vector<std::string>& argumentos,
                                  bool buscar) {
  std::vector<std::string> textos;
  textos.reserve(argumentos.size() + 1);
  textos.push_back(programa);
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& t : textos) argv.push_back(t.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t atributos;
  posix_spawnattr_init(&atributos);
  // The new process starts its own session-less process group so that a signal
  // sent to the server's group (Ctrl+C in its terminal) does not end it too.
  posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&atributos, 0);

  pid_t pid = 0;
  const int error = buscar ? posix_spawnp(&pid, programa.c_str(), &acciones, &atributos, argv.data(), environ)
                           : posix_spawn(&pid, programa.c_str(), &acciones, &atributos, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&atributos);
  if (error != 0) return std::string(std::strerror(error));

  // A detached waiter collects the exit status whenever the process ends.
  std::thread([pid] {
    int estado = 0;
    while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> lanzar_independiente(const std::filesystem::path& ejecutable,
                                                const std::vector<std::string>& argumentos) {
  return lanzar(ejecutable.native(), argumentos, false);
}

bool es_enlace_web(std::string_view direccion) {
  const bool https = direccion.rfind("https://", 0) == 0;
  const bool http = direccion.rfind("http://", 0) == 0;
  if (!https && !http) return false;
  if (direccion.size() <= (https ? 8u : 7u)) return false;  // a host must follow
  for (unsigned char c : direccion) {
    if (c <= 0x20 || c == 0x7f) return false;  // no spaces or control characters
  }
  return true;
}

std::optional<std::string> abrir_enlace(std::string_view direccion) {
  if (!es_enlace_web(direccion)) return std::string("no es una dirección web: ") + std::string(direccion);
  return lanzar("xdg-open", {std::string(direccion)}, true);
}

void conservar_memoria_liberada() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace tesmora
