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

std::optional<std::string> lanzar_independiente(const std::filesystem::path& ejecutable,
                                                const std::vector<std::string>& argumentos) {
  std::vector<std::string> textos;
  textos.reserve(argumentos.size() + 1);
  textos.push_back(ejecutable.native());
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
  const int error = posix_spawn(&pid, ejecutable.c_str(), &acciones, &atributos, argv.data(), environ);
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

void conservar_memoria_liberada() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace tesmora
