/*
 * Starts a child process with pipes on its standard input, output and error, feeds it the given
 * input and collects both outputs while it runs, then waits for it and reports its exit status.
 * correr runs the executable named by TESMORA_EJECUTABLE with the test's own environment.
 * correr_programa runs any executable with no input and extra environment entries. The parent
 * polls the three pipes in one loop, so writing input and draining output go on side by side.
 */
#include "proceso.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesmora::prueba {

namespace {

Salida lanzar(const std::string& ejecutable, const std::vector<std::string>& argumentos, const std::string& entrada,
              Destino destino, const std::vector<std::string>& entorno_extra) {
  int in[2], out[2], err[2];
  // Each pipe is close-on-exec, so after execve the child keeps only what dup2 put on 0, 1 and 2;
  // if a pipe cannot be made, no child starts and the empty Salida has codigo -1.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  std::vector<std::string> todos{ejecutable};
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Made before the fork: the child only switches descriptors and executes.
  std::vector<std::string> entorno(entorno_extra);
  for (char** e = environ; *e != nullptr; ++e) entorno.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : entorno) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (destino == Destino::Roto) {
    close(out[0]);  // before the fork, so that no reader is left anywhere
    // With -1 here, poll ignores this slot and the loop treats standard output as already
    // finished.
    out[0] = -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(err[1], 2);
    if (destino == Destino::Cerrado) {
      // The write end of out still closes at exec, so the parent reads end of file on it at once.
      close(1);
    } else {
      dup2(out[1], 1);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; 127 then becomes codigo.
    _exit(127);
  }
  // The parent drops the child's ends so that end of file on out and err comes when the child
  // exits.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  Salida s;
  std::size_t escrito = 0;
  int fd_in = in[1];
  // Empty input closes the pipe at once so the child sees end of file; otherwise non-blocking mode
  // keeps a partial write from stalling the loop.
  if (entrada.empty()) {
    close(fd_in);
    fd_in = -1;
  } else {
    fcntl(fd_in, F_SETFL, O_NONBLOCK);
  }
  int lectores[2] = {out[0], err[0]};
  char bufer[65536];
  // Ends when both outputs are closed; a closed input slot (-1) is skipped by poll and never keeps
  // the loop going.
  while (lectores[0] >= 0 || lectores[1] >= 0) {
    pollfd fds[3] = {{lectores[0], POLLIN, 0}, {lectores[1], POLLIN, 0}, {fd_in, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (lectores[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(lectores[i], bufer, sizeof bufer);
      if (n > 0) {
        (i == 0 ? s.out : s.err).append(bufer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(lectores[i]);
        lectores[i] = -1;
      }
    }
    if (fd_in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(fd_in, entrada.data() + escrito, entrada.size() - escrito);
      if (n > 0) escrito += static_cast<std::size_t>(n);
      // A failed write, or the last byte written, closes the pipe so the child sees end of its
      // input.
      if (n < 0 || escrito == entrada.size()) {
        close(fd_in);
        fd_in = -1;
      }
    }
  }
  if (fd_in >= 0) close(fd_in);
  int estado = 0;
  waitpid(pid, &estado, 0);
  // A signal gives 128 plus its number, so a child killed by SIGPIPE (13) reports 141.
  s.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  return s;
}

}  // namespace

Salida correr(const std::vector<std::string>& argumentos, const std::string& entrada, Destino destino) {
  return lanzar(TESMORA_EJECUTABLE, argumentos, entrada, destino, {});
}

Salida correr_programa(const std::string& ejecutable, const std::vector<std::string>& argumentos,
                       const std::vector<std::string>& entorno) {
  return lanzar(ejecutable, argumentos, "", Destino::Tubo, entorno);
}

}  // namespace tesmora::prueba
