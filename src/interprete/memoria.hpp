#pragma once
// The memory budget of one run: the bytes its variables, console lines (echoes
// of answers included) and trace records hold together, with the block ids and
// names each of them holds. A run that would pass it ends at that block with
// "No hay memoria suficiente para continuar la ejecución" instead of taking the
// machine's memory (and the process with it).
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

// Bytes a value adds to the place that holds it: a text's characters.
std::size_t bytes_de(const Valor& v);
std::size_t bytes_de(const std::optional<Valor>& v);
// Bytes of what a variable holds: a scalar's text, or an array's element slots and their texts.
std::size_t bytes_de(const Dato& d);

// What one run holds, counted on the interpreter thread. Taking more than the
// budget throws std::bad_alloc, which ends the block at hand like a real lack
// of memory; nothing is counted then.
class CuentaMemoria {
 public:
  CuentaMemoria() : limite_(presupuesto_memoria()) {}

  void tomar(std::size_t bytes);
  void devolver(std::size_t bytes);
  // A place that held `antes` bytes now holds `despues`.
  void cambiar(std::size_t antes, std::size_t despues);
  // A trace record of `bytes`. The driver keeps only the latest records
  // (LIMITE_TRAZA, dropping DESCARTE_TRAZA at once when full): the bytes of
  // the records it drops are given back as it drops them.
  void tomar_traza(std::size_t bytes);

  // What a stop's snapshot may keep alive after the run let go of it (an
  // array's piece or list that a change had to copy, an array whose function
  // ended): counted for as long as anyone else holds `quien`, which any thread
  // may let go of. `retener` counts `bytes` now and never throws (the next
  // `tomar` or `comprobar` finds a passed budget); `retener_tomados` takes over
  // bytes already taken with `tomar`.
  void retener(std::weak_ptr<const void> quien, std::size_t bytes);
  void retener_tomados(std::weak_ptr<const void> quien, std::size_t bytes);
  // Throws std::bad_alloc when what is held passes the budget.
  void comprobar();

  std::size_t usados() const { return usados_; }
  std::size_t limite() const { return limite_; }

 private:
  std::size_t limite_;
  std::size_t usados_ = 0;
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
};

}  // namespace tesmora
