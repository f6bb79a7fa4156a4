#pragma once
// The interpreter thread of a run: named "interprete", 256 MiB of stack, detached.
#include <cstdint>
#include <optional>

#include "ejecucion/canal.hpp"
#include "ejecucion/mensajes.hpp"
#include "modelo/programa.hpp"

namespace tesmora {

inline constexpr std::size_t PILA_INTERPRETE = 256u * 1024u * 1024u;

// Starts the thread that runs `programa` and returns at once: true when it
// started. A thread that cannot be started (no memory left for its stack, too
// many threads) gives false and nothing runs; both channels close.
bool iniciar_hilo_interprete(Emisor<EventoEjecucion> eventos, Receptor<Orden> ordenes, Programa programa,
                             std::uint64_t semilla, std::optional<IdBloque> solo_funcion);

// Number of interpreter threads that have not finished yet.
std::size_t hilos_interprete_activos();

}  // namespace tesmora
