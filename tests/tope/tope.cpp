// The cap: the replaceable allocation functions over malloc and free (so
// AddressSanitizer still sees every pair), counting the usable size of each
// block. The aligned forms are left to the library: it allocates and frees
// them only among themselves.
#include "tope.hpp"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "interprete/memoria.hpp"

namespace {

std::atomic<std::size_t> vivos{0};
std::atomic<std::size_t> tope{0};  // 0: no cap

void* tomar(std::size_t n) noexcept {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) return nullptr;
  const std::size_t tam = malloc_usable_size(p);
  const std::size_t ahora = vivos.fetch_add(tam, std::memory_order_relaxed) + tam;
  const std::size_t limite = tope.load(std::memory_order_relaxed);
  if (limite != 0 && ahora > limite) {
    vivos.fetch_sub(tam, std::memory_order_relaxed);
    std::free(p);
    return nullptr;
  }
  return p;
}

void* tomar_o_lanzar(std::size_t n) {
  void* p = tomar(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void soltar(void* p) noexcept {
  if (p == nullptr) return;
  vivos.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return tomar_o_lanzar(n); }
void* operator new[](std::size_t n) { return tomar_o_lanzar(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tomar(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tomar(n); }
void operator delete(void* p) noexcept { soltar(p); }
void operator delete[](void* p) noexcept { soltar(p); }
void operator delete(void* p, std::size_t) noexcept { soltar(p); }
void operator delete[](void* p, std::size_t) noexcept { soltar(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { soltar(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { soltar(p); }

namespace tesmora::prueba {

std::size_t bytes_vivos() { return vivos.load(std::memory_order_relaxed); }

void fijar_tope(std::size_t holgura) {
  tope.store(holgura == 0 ? 0 : bytes_vivos() + holgura, std::memory_order_relaxed);
}

namespace {

std::string contenido(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

Desenlace en_hijo(std::size_t holgura, std::size_t presupuesto,
                  const std::function<int(std::ostream& salida, std::ostream& errores)>& cuerpo) {
  // Files rather than strings: a stream into a string grows under the cap,
  // where the process's own standard output would not.
  const auto base = std::filesystem::temp_directory_path() / ("tesmora_tope_" + std::to_string(::getpid()));
  const auto ruta_salida = base.string() + ".salida";
  const auto ruta_errores = base.string() + ".errores";
  Desenlace d;
  const pid_t hijo = fork();
  if (hijo < 0) return d;
  if (hijo == 0) {
    alarm(300);
    std::ofstream salida(ruta_salida, std::ios::binary | std::ios::trunc);
    std::ofstream errores(ruta_errores, std::ios::binary | std::ios::trunc);
    if (presupuesto != 0) fijar_presupuesto_memoria(presupuesto);
    fijar_tope(holgura);
    // An exception that escapes ends the child as it would end the process.
    const int codigo = [&]() noexcept { return cuerpo(salida, errores); }();
    fijar_tope(0);
    salida.flush();
    errores.flush();
    // Neither the test framework's nor anyone's exit handlers run in the child.
    _exit(codigo);
  }
  int estado = 0;
  while (waitpid(hijo, &estado, 0) < 0) {
    if (errno != EINTR) return d;
  }
  d.normal = WIFEXITED(estado);
  d.codigo = d.normal ? WEXITSTATUS(estado) : WIFSIGNALED(estado) ? WTERMSIG(estado) : -1;
  d.salida = contenido(ruta_salida);
  d.errores = contenido(ruta_errores);
  std::filesystem::remove(ruta_salida);
  std::filesystem::remove(ruta_errores);
  return d;
}

}  // namespace tesmora::prueba
