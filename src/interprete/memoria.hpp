#pragma once
// The memory budget of one run: the bytes its variables, console lines (echoes
// of answers included) and trace records hold together, with the block ids and
// names each of them holds. A text value is counted once, however many
// variables, elements, arguments and snapshots share it. A run that would pass it ends at that block with
// "No hay memoria suficiente para continuar la ejecución" instead of taking the
// machine's memory (and the process with it).
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "interprete/valor.hpp"

namespace tesmora {

// The budget of a run: ample for a classroom program, and the machine stays usable.
inline constexpr std::size_t PRESUPUESTO_MEMORIA = std::size_t{1} << 30;  // 1 GiB
inline constexpr const char* MENSAJE_SIN_MEMORIA = "No hay memoria suficiente para continuar la ejecución";

// The budget of the runs started from now on, for tests that need a small one;
// 0 restores PRESUPUESTO_MEMORIA.
void fijar_presupuesto_memoria(std::size_t bytes);
std::size_t presupuesto_memoria();

// Bytes of a value's text written out in full: its characters.
std::size_t bytes_de(const Valor& v);
// Bytes a variable holds of its own: an array's element slots (the texts it
// holds are counted by themselves, with CuentaMemoria::contar).
std::size_t bytes_de(const Dato& d);

// What one run holds, counted on the interpreter thread. Taking more than the
// budget throws std::bad_alloc, which ends the block at hand like a real lack
// of memory; nothing is counted then.
class CuentaMemoria {
 public:
  CuentaMemoria() : limite_(presupuesto_memoria()) {}

  void tomar(std::size_t bytes);
  void devolver(std::size_t bytes);
  // A trace record of `bytes`. The driver keeps only the latest records
  // (LIMITE_TRAZA, dropping DESCARTE_TRAZA at once when full): the bytes of
  // the records it drops are given back as it drops them.
  void tomar_traza(std::size_t bytes);

  // A value's text is about to be kept (in a variable, an element, an
  // argument): counted the first time, and given back when the text's last
  // holder, on any thread, lets go of it. Nothing is counted for a text
  // already counted.
  void contar(const Valor& v);
  // A text is about to be read by position: the index that reading makes is
  // counted with the text, until its last holder lets go of it.
  void indexar(const Valor& v);

  // What a stop's snapshot may keep alive after the run let go of it (the
  // slots of an array's piece or list that a change had to copy, or of an
  // array whose function ended): counted for as long as anyone else holds
  // `quien`, which any thread may let go of. `retener` counts `bytes` now and
  // never throws (the next `tomar` or `comprobar` finds a passed budget);
  // `retener_tomados` takes over bytes already taken with `tomar`.
  void retener(std::weak_ptr<const void> quien, std::size_t bytes);
  void retener_tomados(std::weak_ptr<const void> quien, std::size_t bytes);
  // Throws std::bad_alloc when what is held passes the budget.
  void comprobar();

  std::size_t usados() const { return usados_; }
  std::size_t limite() const { return limite_; }

 private:
  std::size_t limite_;
  std::size_t usados_ = 0;
  // What the texts this run counted gave back as they went.
  std::shared_ptr<std::atomic<std::size_t>> devueltos_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::deque<std::size_t> traza_;
  struct Retenido {
    std::weak_ptr<const void> quien;
    std::size_t bytes = 0;
  };
  std::vector<Retenido> retenidos_;
  std::size_t barrer_en_ = 64;
  // Gives back what only the run's snapshots held and they have let go of;
  // true when something came back.
  bool barrer();
  // Adds `bytes` to what the text gives back to this run when it goes.
  void anotar(const TextoCompartido& t, std::size_t bytes);
};

}  // namespace tesmora
