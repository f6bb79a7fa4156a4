/*
 * Keeps the byte count of one run against a budget that CuentaMemoria reads once, when it is
 * built, from a process-wide atomic. Bytes come in through tomar, which first takes in what
 * counted texts gave back on any thread through the shared devueltos_ atomic. If the bytes still
 * do not fit, it sweeps expired retained holders and throws std::bad_alloc only after that. Trace
 * records are queued so that dropped ones give their bytes back oldest first.
 */
#include "interprete/memoria.hpp"

#include <algorithm>
#include <atomic>
#include <new>

#include "ejecucion/mensajes.hpp"

namespace tesmora {

namespace {
std::atomic<std::size_t> presupuesto{0};
}  // namespace

void fijar_presupuesto_memoria(std::size_t bytes) { presupuesto.store(bytes, std::memory_order_relaxed); }

std::size_t presupuesto_memoria() {
  const std::size_t p = presupuesto.load(std::memory_order_relaxed);
  return p == 0 ? PRESUPUESTO_MEMORIA : p;
}

std::size_t bytes_de(const Valor& v) {
  const std::string* t = v.como_cadena();
  return t != nullptr ? t->size() : 0;
}

std::size_t bytes_de(const Dato& d) {
  const Elementos* elementos = d.como_arreglo();
  return elementos ? elementos->size() * sizeof(std::optional<Valor>) : 0;
}

void CuentaMemoria::tomar(std::size_t bytes) {
  if (devueltos_->load(std::memory_order_relaxed) != 0) devolver(devueltos_->exchange(0, std::memory_order_relaxed));
  // Written as a subtraction so that usados_ + bytes can never overflow; usados_ may already pass
  // limite_ after retener, hence the first test.
  const auto cabe = [&] { return usados_ <= limite_ && bytes <= limite_ - usados_; };
  // A sweep runs only when the first check fails. With a limit of 100, 90 used and 20 asked, the
  // sweep frees 15, leaving 75 used, and the 20 then fit.
  if (!cabe() && !(barrer() && cabe())) throw std::bad_alloc();
  usados_ += bytes;
}

void CuentaMemoria::comprobar() { tomar(0); }

void CuentaMemoria::retener(std::weak_ptr<const void> quien, std::size_t bytes) {
  if (quien.expired() || bytes == 0) return;
  usados_ += bytes;
  retenidos_.push_back({std::move(quien), bytes});
  if (retenidos_.size() >= barrer_en_) {
    barrer();
    // Keeps the number of sweeps down: the next one waits until the list doubles from what
    // survived, and never happens before 64 entries.
    barrer_en_ = std::max<std::size_t>(64, 2 * retenidos_.size());
  }
}

void CuentaMemoria::retener_tomados(std::weak_ptr<const void> quien, std::size_t bytes) {
  devolver(bytes);
  retener(std::move(quien), bytes);
}

bool CuentaMemoria::barrer() {
  const std::size_t antes = usados_;
  std::erase_if(retenidos_, [&](const Retenido& r) {
    if (!r.quien.expired()) return false;
    devolver(r.bytes);
    return true;
  });
  return usados_ < antes;
}

// Clamped at zero, so giving back more than is counted leaves 0 instead of wrapping around.
void CuentaMemoria::devolver(std::size_t bytes) { usados_ -= bytes < usados_ ? bytes : usados_; }

void CuentaMemoria::anotar(const TextoCompartido& t, std::size_t bytes) {
  if (!t.devolver_a_) t.devolver_a_ = devueltos_;
  t.contados_ += bytes;
}

void CuentaMemoria::contar(const Valor& v) {
  const TextoCompartido* t = v.como_texto();
  // A text that already has devolver_a_ was counted by some run, and an empty text costs nothing.
  if (t == nullptr || t->devolver_a_ || t->bytes().empty()) return;
  tomar(t->bytes().size());
  anotar(*t, t->bytes().size());
}

void CuentaMemoria::indexar(const Valor& v) {
  const TextoCompartido* t = v.como_texto();
  const std::size_t bytes = t ? t->bytes_indice() : 0;
  if (bytes == 0) return;
  tomar(bytes);
  try {
    t->hacer_indice();
  } catch (...) {
    devolver(bytes);
    throw;
  }
  anotar(*t, bytes);
}

void CuentaMemoria::tomar_traza(std::size_t bytes) {
  if (traza_.size() >= LIMITE_TRAZA) {
    for (std::size_t i = 0; i < DESCARTE_TRAZA; ++i) {
      devolver(traza_.front());
      traza_.pop_front();
    }
  }
  tomar(bytes);
  traza_.push_back(bytes);
}

}  // namespace tesmora
