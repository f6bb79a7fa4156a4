#include "ejecucion/hilo.hpp"

#include <pthread.h>

#include <atomic>
#include <exception>
#include <memory>

#include "interprete/interprete.hpp"

namespace tesmora {

namespace {

std::atomic<std::size_t> hilos_activos{0};

struct DatosHilo {
  Emisor<EventoEjecucion> eventos;
  Receptor<Orden> ordenes;
  Programa programa;
  std::uint64_t semilla;
  std::optional<IdBloque> solo_funcion;
};

// The body of the interpreter thread: runs the program and ends.
void hilo_interprete(std::unique_ptr<DatosHilo> datos) {
  ejecutar_programa(std::move(datos->eventos), std::move(datos->ordenes), std::move(datos->programa), datos->semilla,
                    std::move(datos->solo_funcion));
}

void* entrada_hilo(void* arg) {
  // Set from inside: the handle of a detached thread may already be stale outside.
  pthread_setname_np(pthread_self(), "interprete");
  try {
    std::unique_ptr<DatosHilo> datos(static_cast<DatosHilo*>(arg));
    hilo_interprete(std::move(datos));
  } catch (const std::exception&) {
    // Out of memory even for the last report: the channels close as the run's
    // state goes, and the driver sees the run interrupted.
  }
  hilos_activos.fetch_sub(1, std::memory_order_acq_rel);
  return nullptr;
}

}  // namespace

std::size_t hilos_interprete_activos() { return hilos_activos.load(std::memory_order_acquire); }

bool iniciar_hilo_interprete(Emisor<EventoEjecucion> eventos, Receptor<Orden> ordenes, Programa programa,
                             std::uint64_t semilla, std::optional<IdBloque> solo_funcion) {
  auto datos = std::make_unique<DatosHilo>(
      DatosHilo{std::move(eventos), std::move(ordenes), std::move(programa), semilla, std::move(solo_funcion)});

  pthread_attr_t atributos;
  if (pthread_attr_init(&atributos) != 0) return false;
  struct Atributos {
    pthread_attr_t& a;
    ~Atributos() { pthread_attr_destroy(&a); }
  } liberar{atributos};
  if (pthread_attr_setstacksize(&atributos, PILA_INTERPRETE) != 0) return false;
  if (pthread_attr_setdetachstate(&atributos, PTHREAD_CREATE_DETACHED) != 0) return false;

  hilos_activos.fetch_add(1, std::memory_order_acq_rel);
  pthread_t hilo;
  DatosHilo* crudo = datos.release();
  if (pthread_create(&hilo, &atributos, entrada_hilo, crudo) != 0) {
    // Its data (and with it both channel ends) go with it.
    delete crudo;
    hilos_activos.fetch_sub(1, std::memory_order_acq_rel);
    return false;
  }
  return true;
}

}  // namespace tesmora
