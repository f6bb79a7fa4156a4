#pragma once
// An unbounded multi-producer, single-consumer channel between threads.
//
// `crear_canal<T>()` gives a sending end (`Emisor`, copyable: every copy is one
// more producer) and a receiving end (`Receptor`, movable only). Values travel
// by move. Closing works from both sides:
//   - when every `Emisor` has been destroyed, the receiver first drains what is
//     queued and then sees the channel closed;
//   - when the `Receptor` has been destroyed, every later send fails and the
//     values still queued are destroyed with it.
//
// The run driver and the interpreter thread hand control back and forth once
// per block, so a receive first spins briefly (only on machines with more than
// one core) before it sleeps on the condition variable; a send wakes the
// receiver only when it is actually asleep. The spin adapts: it grows while
// values keep arriving during it and shrinks while they do not (a paused run,
// or a machine so busy that the other side is not running), so an idle wait
// costs almost nothing.
#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tesmora {

enum class EstadoRecepcion { Recibido, Vacio, Cerrado };

namespace detalle_canal {

inline void pausa_breve() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spinning pays off only when the other side can run at the same time.
inline bool conviene_girar() {
  static const bool si = std::thread::hardware_concurrency() > 1;
  return si;
}

template <typename T>
struct Estado {
  std::mutex mutex;
  std::condition_variable hay_datos;
  // Queued values are cola[inicio..]; inicio goes back to 0 whenever the queue empties.
  std::vector<T> cola;
  std::size_t inicio = 0;
  std::size_t emisores = 1;
  bool receptor_vivo = true;
  bool durmiendo = false;
  // Mirrors of "cola is not empty" and "no sender left", read without the lock while spinning.
  std::atomic<std::size_t> en_cola{0};
  std::atomic<bool> sin_emisores{false};
};

}  // namespace detalle_canal

template <typename T>
class Receptor;

template <typename T>
class Emisor {
 public:
  Emisor() = default;
  Emisor(const Emisor& otro) : estado_(otro.estado_) {
    if (estado_) {
      std::lock_guard<std::mutex> l(estado_->mutex);
      ++estado_->emisores;
    }
  }
  Emisor(Emisor&& otro) noexcept : estado_(std::move(otro.estado_)) {}
  Emisor& operator=(Emisor otro) noexcept {
    std::swap(estado_, otro.estado_);
    return *this;
  }
  ~Emisor() { soltar(); }

  // Queues the value; false when the receiving end is gone (the value is dropped).
  bool enviar(T valor) {
    if (!estado_) return false;
    bool despertar = false;
    {
      std::lock_guard<std::mutex> l(estado_->mutex);
      if (!estado_->receptor_vivo) return false;
      estado_->cola.push_back(std::move(valor));
      estado_->en_cola.fetch_add(1, std::memory_order_release);
      despertar = estado_->durmiendo;
    }
    if (despertar) estado_->hay_datos.notify_one();
    return true;
  }

  // Queues every value of `valores`, in order, at once (one wake-up), and
  // empties it; false when the receiving end is gone (the values are dropped).
  // A vector handed to an empty queue is swapped in whole, and `valores` gets
  // the queue's spare storage back: batches travel without copies.
  template <typename Contenedor>
  bool enviar_todos(Contenedor& valores) {
    if (!estado_) {
      valores.clear();
      return false;
    }
    bool despertar = false;
    bool entregado = false;
    {
      std::lock_guard<std::mutex> l(estado_->mutex);
      if (estado_->receptor_vivo) {
        const std::size_t n = valores.size();
        auto& cola = estado_->cola;
        if constexpr (std::is_same_v<Contenedor, std::vector<T>>) {
          if (cola.empty()) cola.swap(valores);
        }
        for (auto& v : valores) cola.push_back(std::move(v));
        estado_->en_cola.fetch_add(n, std::memory_order_release);
        despertar = estado_->durmiendo;
        entregado = true;
      }
    }
    valores.clear();
    if (despertar) estado_->hay_datos.notify_one();
    return entregado;
  }

  // How many values wait in the queue (a snapshot: the receiver may be taking them).
  std::size_t en_espera() const {
    return estado_ ? estado_->en_cola.load(std::memory_order_acquire) : 0;
  }

  // Whether the receiving end still exists.
  bool abierto() const {
    if (!estado_) return false;
    std::lock_guard<std::mutex> l(estado_->mutex);
    return estado_->receptor_vivo;
  }

  // Gives up this end now (as its destruction would).
  void soltar() {
    if (!estado_) return;
    bool despertar = false;
    {
      std::lock_guard<std::mutex> l(estado_->mutex);
      if (--estado_->emisores == 0) {
        estado_->sin_emisores.store(true, std::memory_order_release);
        despertar = estado_->durmiendo;
      }
    }
    if (despertar) estado_->hay_datos.notify_all();
    estado_.reset();
  }

 private:
  template <typename U>
  friend std::pair<Emisor<U>, Receptor<U>> crear_canal();
  explicit Emisor(std::shared_ptr<detalle_canal::Estado<T>> e) : estado_(std::move(e)) {}
  std::shared_ptr<detalle_canal::Estado<T>> estado_;
};

template <typename T>
class Receptor {
 public:
  Receptor() = default;
  Receptor(const Receptor&) = delete;
  Receptor& operator=(const Receptor&) = delete;
  Receptor(Receptor&& otro) noexcept : estado_(std::move(otro.estado_)) {}
  Receptor& operator=(Receptor&& otro) noexcept {
    if (this != &otro) {
      soltar();
      estado_ = std::move(otro.estado_);
    }
    return *this;
  }
  ~Receptor() { soltar(); }

  // Waits for the next value; none once the channel is closed and drained.
  std::optional<T> recibir() {
    if (!estado_) return std::nullopt;
    std::unique_lock<std::mutex> l = esperar_cola();
    if (vacia()) return std::nullopt;
    return sacar();
  }

  // Waits until at least one value is queued and moves every queued value to
  // the back of `destino`; false once the channel is closed and drained. An
  // empty vector `destino` is swapped with the queue (no copies).
  template <typename Contenedor>
  bool recibir_todos(Contenedor& destino) {
    if (!estado_) return false;
    auto& e = *estado_;
    std::unique_lock<std::mutex> l = esperar_cola();
    if (vacia()) return false;
    bool cambiada = false;
    if constexpr (std::is_same_v<Contenedor, std::vector<T>>) {
      if (destino.empty() && e.inicio == 0) {
        destino.swap(e.cola);
        cambiada = true;
      }
    }
    if (!cambiada) {
      for (std::size_t i = e.inicio; i < e.cola.size(); ++i) destino.push_back(std::move(e.cola[i]));
    }
    e.cola.clear();
    e.inicio = 0;
    e.en_cola.store(0, std::memory_order_relaxed);
    return true;
  }

  // Takes a queued value without waiting.
  EstadoRecepcion intentar_recibir(T& destino) {
    if (!estado_) return EstadoRecepcion::Cerrado;
    std::lock_guard<std::mutex> l(estado_->mutex);
    if (vacia()) return estado_->emisores > 0 ? EstadoRecepcion::Vacio : EstadoRecepcion::Cerrado;
    destino = sacar();
    return EstadoRecepcion::Recibido;
  }

  std::optional<T> intentar_recibir() {
    T valor{};
    if (intentar_recibir(valor) == EstadoRecepcion::Recibido) return valor;
    return std::nullopt;
  }

  // Gives up this end now: later sends fail and queued values are destroyed.
  void soltar() {
    if (!estado_) return;
    std::vector<T> restos;
    {
      std::lock_guard<std::mutex> l(estado_->mutex);
      estado_->receptor_vivo = false;
      restos.swap(estado_->cola);
      estado_->inicio = 0;
      estado_->en_cola.store(0, std::memory_order_relaxed);
    }
    estado_.reset();
  }

  bool valido() const { return static_cast<bool>(estado_); }

 private:
  template <typename U>
  friend std::pair<Emisor<U>, Receptor<U>> crear_canal();
  explicit Receptor(std::shared_ptr<detalle_canal::Estado<T>> e) : estado_(std::move(e)) {}

  // Called with the lock held.
  bool vacia() const { return estado_->inicio == estado_->cola.size(); }

  // Called with the lock held and the queue not empty.
  T sacar() {
    auto& e = *estado_;
    T valor = std::move(e.cola[e.inicio++]);
    if (e.inicio == e.cola.size()) {
      e.cola.clear();
      e.inicio = 0;
    }
    e.en_cola.fetch_sub(1, std::memory_order_relaxed);
    return valor;
  }

  // Waits until a value is queued or no sender is left; gives the held lock.
  std::unique_lock<std::mutex> esperar_cola() {
    auto& e = *estado_;
    esperar_datos();
    std::unique_lock<std::mutex> l(e.mutex);
    while (vacia() && e.emisores > 0) {
      e.durmiendo = true;
      e.hay_datos.wait(l);
      e.durmiendo = false;
    }
    return l;
  }

  // Spins before sleeping when nothing is queued yet (see the top of this file).
  void esperar_datos() {
    if (!detalle_canal::conviene_girar() || estado_->en_cola.load(std::memory_order_acquire) != 0) return;
    if (girar()) giro_ns_ = std::min(giro_ns_ * 2, GIRO_MAXIMO_NS);
    else giro_ns_ = std::max(giro_ns_ / 2, GIRO_MINIMO_NS);
  }

  // Busy-waits up to giro_ns_ for a value or for the close; true when one came.
  bool girar() {
    auto& e = *estado_;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::nanoseconds(giro_ns_);
    for (unsigned i = 1;; ++i) {
      if (e.en_cola.load(std::memory_order_acquire) != 0 || e.sin_emisores.load(std::memory_order_acquire)) return true;
      detalle_canal::pausa_breve();
      if ((i & 15) == 0 && std::chrono::steady_clock::now() >= limite) return false;
    }
  }

  static constexpr std::int64_t GIRO_MINIMO_NS = 500;
  static constexpr std::int64_t GIRO_MAXIMO_NS = 50000;
  std::shared_ptr<detalle_canal::Estado<T>> estado_;
  std::int64_t giro_ns_ = GIRO_MAXIMO_NS;
};

template <typename T>
std::pair<Emisor<T>, Receptor<T>> crear_canal() {
  auto estado = std::make_shared<detalle_canal::Estado<T>>();
  return {Emisor<T>(estado), Receptor<T>(std::move(estado))};
}

}  // namespace tesmora
