#pragma once
// A memory cap of this test program's own, for runs under AddressSanitizer
// (which cannot run under RLIMIT_AS, and whose operator new dies instead of
// throwing): the program's operator new and delete count the bytes alive, and
// while a cap is set an allocation that would pass it fails as under a real
// lack of memory. Each case runs in a child process so that whatever the code
// under test does when it fails (an abort, a signal, a hang) cannot take the
// test program with it.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

namespace tesmora::prueba {

// Bytes alive from the program's operator new.
std::size_t bytes_vivos();
// From now on at most `holgura` bytes more than are alive now may be
// allocated; 0 removes the cap.
void fijar_tope(std::size_t holgura);

struct Desenlace {
  bool normal = false;  // the child ended through exit, not through a signal
  int codigo = -1;      // its exit code, or the number of the signal that ended it
  std::string salida;   // what it wrote to the two streams it was given
  std::string errores;
};

// Runs `cuerpo` in a child process with its two output streams going to
// files, under a cap of `holgura` bytes (none when 0) set just before the
// call (and the runs' memory budget set to `presupuesto` bytes when that is
// not 0). The child ends with the code `cuerpo` returns; one that takes
// longer than five minutes is ended by SIGALRM.
Desenlace en_hijo(std::size_t holgura, std::size_t presupuesto,
                  const std::function<int(std::ostream& salida, std::ostream& errores)>& cuerpo);

}  // namespace tesmora::prueba
