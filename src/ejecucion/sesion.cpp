/*
 * Drives one run from the calling thread. iniciar opens two channels, starts the interpreter and
 * waits for the first stop. avanzar, responder and evaluar_condicion each send one command and
 * then read reports until the next stop. procesar folds stops into the session state and
 * incorporar folds the batched Lote. Every exit path ends with the state set: the end, an error,
 * the step limit, a closed channel or lack of memory. After that, only the fields remain to be
 * read.
 */
#include "ejecucion/sesion.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include "ejecucion/hilo.hpp"
#include "interprete/memoria.hpp"
#include "texto/texto.hpp"

namespace tesmora {

namespace {
const std::string INTERRUMPIDA = "La ejecución se interrumpió";
}  // namespace

SesionEjecucion SesionEjecucion::iniciar(Programa programa, std::uint64_t semilla,
                                         std::optional<IdBloque> solo_funcion) {
  auto [envia_ordenes, recibe_ordenes] = crear_canal<Orden>();
  auto [envia_eventos, recibe_eventos] = crear_canal<EventoEjecucion>();
  // `programa` is an lvalue here, so the thread gets its own copy. The session keeps the original,
  // so ids_ and programa.functions match the interpreter's numbering.
  const bool iniciado =
      iniciar_hilo_interprete(std::move(envia_eventos), std::move(recibe_ordenes), programa, semilla, solo_funcion);

  SesionEjecucion s;
  s.ordenes = std::move(envia_ordenes);
  s.eventos = std::move(recibe_eventos);
  s.programa = std::move(programa);
  s.solo_funcion = std::move(solo_funcion);
  s.semilla = semilla;
  s.ids_ = numerar_bloques(s.programa);
  // Both channel ends are dropped here, so no later command can reach a thread that never ran.
  if (!iniciado) {
    // No thread could be had for the run (its stack is large): the machine
    // is out of memory for it.
    s.ordenes = Emisor<Orden>();
    s.eventos = Receptor<EventoEjecucion>();
    s.terminar(MENSAJE_SIN_MEMORIA, "");
    return s;
  }
  s.recibir_eventos();
  return s;
}

void SesionEjecucion::avanzar(std::uint64_t bloques) {
  if (estado != EstadoSesion::EnPaso || bloques == 0) return;
  // While EnPaso the count is below the limit: the step that reaches it ends the run.
  bloques = std::min(bloques, LIMITE_PASOS - pasos);
  // Without a Paso these stay the shown frames: a MarcosAnteriores report overwrites
  // marcos_previos, and an input request copies it back into marcos.
  marcos_previos = std::move(marcos);
  marcos.clear();
  if (!ordenes.enviar(Orden::Seguir{bloques})) {
    terminar(INTERRUMPIDA, "");
    return;
  }
  recibir_eventos();
}

void SesionEjecucion::responder(std::string texto) {
  if (estado != EstadoSesion::EsperandoEntrada) return;
  SolicitudEntrada solicitud = std::move(*pendiente);
  pendiente.reset();
  // The echo line goes in before sending, so its step is the one at which the input was asked for.
  // Clearing linea_abierta makes the next output start a new line.
  entradas.push_back(texto);
  LineaConsola eco;
  eco.texto = texto;
  eco.bloque = solicitud.bloque;
  eco.entrada = DetalleEntrada{solicitud.etiqueta, solicitud.mensaje, solicitud.tipo};
  eco.paso = pasos;
  eco.tipo = TipoLinea::Entrada;
  consola.push_back(std::move(eco));
  linea_abierta = false;
  ordenes.enviar(Orden::Responder{std::move(texto)});
  recibir_eventos();
}

std::optional<std::variant<bool, std::string>> SesionEjecucion::evaluar_condicion(std::string condicion) {
  if (!ordenes.enviar(Orden::Evaluar{std::move(condicion)})) return std::nullopt;
  // Reports read before the answer are taken from the channel but never folded.
  while (auto e = siguiente_evento()) {
    if (auto* r = e->como<EventoEjecucion::Evaluacion>()) return std::move(r->resultado);
  }
  return std::nullopt;
}

std::optional<EventoEjecucion> SesionEjecucion::siguiente_evento() {
  // The local batch is refilled only once every report in it has been handed out. When
  // recibir_todos gives false, nothing is returned and callers treat the run as interrupted.
  if (leidos_ == bandeja_.size()) {
    bandeja_.clear();
    leidos_ = 0;
    if (!eventos.recibir_todos(bandeja_)) return std::nullopt;
  }
  return std::move(bandeja_[leidos_++]);
}

void SesionEjecucion::recibir_eventos() {
  try {
    // Loops until procesar sees a stop. MarcosAnteriores, Lote and Evaluacion reports keep it
    // reading.
    for (;;) {
      std::optional<EventoEjecucion> e = siguiente_evento();
      if (!e) {
        terminar(INTERRUMPIDA, "");
        return;
      }
      if (procesar(std::move(*e))) return;
    }
  } catch (const std::bad_alloc&) {
    sin_memoria();
  } catch (const std::length_error&) {
    sin_memoria();
  }
}

void SesionEjecucion::sin_memoria() {
  // Swapping with empty vectors gives their memory back before terminar needs some for its console
  // line. The state is set first, so a throw inside terminar still leaves the run Detenida.
  ordenes = Emisor<Orden>();
  eventos = Receptor<EventoEjecucion>();
  std::vector<EventoEjecucion>().swap(bandeja_);
  leidos_ = 0;
  std::vector<MarcoLlamadaVisible>().swap(marcos);
  std::vector<MarcoLlamadaVisible>().swap(marcos_previos);
  pendiente.reset();
  estado = EstadoSesion::Detenida;
  std::string bloque = lugar ? lugar->bloque : std::string();
  try {
    terminar(MENSAJE_SIN_MEMORIA, std::move(bloque));
  } catch (const std::exception&) {
    // Not even the message fits: the state alone tells that the run ended.
  }
}

bool SesionEjecucion::procesar(EventoEjecucion&& e) {
  // The case numbers follow the order of EventoEjecucion::Variante: Paso 0, PideEntrada 1,
  // Terminado 2, Error 3, Evaluacion 4, MarcosAnteriores 5, Lote 6.
  switch (e.v.index()) {
    case 0: {  // Paso
      auto& p = std::get<EventoEjecucion::Paso>(e.v);
      ++pasos;
      ++conteo[p.bloque];
      marcos = std::move(p.marcos);
      estado = EstadoSesion::EnPaso;
      // The stop that brings pasos to LIMITE_PASOS ends the run. lugar copies the block because it
      // is moved into terminar next.
      if (pasos > LIMITE_PASOS - 1) {
        lugar = LugarEjecucion{p.bloque, std::move(p.funcion)};
        terminar("Se alcanzó el límite de " + std::to_string(LIMITE_PASOS) + " pasos (¿ciclo infinito?)",
                 std::move(p.bloque));
      } else {
        lugar = LugarEjecucion{std::move(p.bloque), std::move(p.funcion)};
      }
      return true;
    }
    case 1: {  // PideEntrada
      auto& s = std::get<EventoEjecucion::PideEntrada>(e.v).solicitud;
      // The refusal is shown only right after an input echo, the answer that was refused.
      if (s.error && !consola.empty() && consola.back().tipo == TipoLinea::Entrada) {
        consola.push_back(LineaConsola{*s.error, s.bloque, std::nullopt, pasos, TipoLinea::Error});
      }
      pendiente = std::move(s);
      estado = EstadoSesion::EsperandoEntrada;
      if (marcos.empty()) marcos = marcos_previos;
      return true;
    }
    case 2:  // Terminado
      estado = EstadoSesion::Terminada;
      lugar.reset();
      consola.push_back(LineaConsola{"Programa finalizado · " + std::to_string(pasos) + " pasos", std::nullopt,
                                     std::nullopt, pasos, TipoLinea::Sistema});
      return true;
    case 3: {  // Error
      auto& err = std::get<EventoEjecucion::Error>(e.v);
      terminar(std::move(err.mensaje), std::move(err.bloque));
      return true;
    }
    case 5:  // MarcosAnteriores: the frames at the last block passed without waiting
      marcos_previos = std::move(std::get<EventoEjecucion::MarcosAnteriores>(e.v).marcos);
      return false;
    case 6:
      incorporar(std::move(std::get<EventoEjecucion::Lote>(e.v)));
      return false;
    default:  // Evaluacion: answers are taken by evaluar_condicion itself
      return false;
  }
}

void SesionEjecucion::incorporar(evento::Lote&& lote) {
  // Block numbers come from the interpreter's numbering and are turned into ids through ids_.
  for (auto& s : lote.salidas) agregar_salida(std::move(s.texto), ids_[s.bloque], s.salto_de_linea, s.paso);
  for (const auto& [b, n] : lote.conteo) conteo[ids_[b]] += n;
  for (auto& r : lote.resultados) {
    const std::string& id = ids_[r.bloque];
    if (r.rama) rama[id] = *r.rama;
    auto& u = ultimo_resultado[id];
    u.paso = r.paso;
    u.texto = std::move(r.texto);
  }
  agregar_traza(lote.registros, std::move(lote.traza));
  // The stop's place moves only when blocks were passed, to the last of them. SIN_FUNCION gives an
  // empty function id.
  if (lote.pasos > 0) {
    pasos += lote.pasos;
    std::string funcion =
        lote.ultima_funcion == SIN_FUNCION ? std::string() : programa.functions[lote.ultima_funcion].id;
    lugar = LugarEjecucion{ids_[lote.ultimo_bloque], std::move(funcion)};
  }
}

void SesionEjecucion::agregar_salida(std::string texto, const std::string& bloque, bool salto_de_linea,
                                     std::uint64_t paso) {
  // Output after a write without a newline continues the same console line.
  if (!consola.empty() && linea_abierta && consola.back().tipo == TipoLinea::Salida) {
    consola.back().texto += texto;
  } else {
    consola.push_back(LineaConsola{std::move(texto), bloque, std::nullopt, paso, TipoLinea::Salida});
  }
  linea_abierta = !salto_de_linea;
}

void SesionEjecucion::agregar_traza(std::uint64_t registros, std::vector<RegistroTraza>&& ultimos) {
  // Pushing the records one by one onto a trace of n records drops the oldest
  // 1000 whenever it is full: find how many remain in the end.
  const std::size_t antes = traza.size();
  // Simulates the trace limit without pushing each record. With antes = 4500 and registros = 700,
  // n goes to 5000 and then 4000 + 200 = 4200, so 1000 are dropped. For a long batch each full
  // cycle drops 1000 and adds 1000.
  std::size_t n = antes;
  for (std::uint64_t quedan = registros; quedan > 0;) {
    if (n >= LIMITE_TRAZA) n -= DESCARTE_TRAZA;
    const std::uint64_t k = std::min<std::uint64_t>(quedan, LIMITE_TRAZA - n);
    n += static_cast<std::size_t>(k);
    quedan -= k;
  }
  const std::uint64_t descartados = antes + registros - n;
  if (descartados >= antes) {
    // Every earlier record went; of the new ones, `ultimos` are the last.
    traza.clear();
    // `ultimos` holds only the last records of the batch, so `primero` of them were never sent.
    // With antes = 100 and registros = 12000, n ends at 4100 and descartados = 8000. `ultimos`
    // holds 5000 records, so primero = 7000 and desde = 900, which keeps 4100.
    const std::uint64_t primero = registros - ultimos.size();
    const auto desde = static_cast<std::ptrdiff_t>(descartados - antes - primero);
    if (desde == 0) {
      traza = std::move(ultimos);
    } else {
      traza.insert(traza.end(), std::make_move_iterator(ultimos.begin() + desde),
                   std::make_move_iterator(ultimos.end()));
    }
  } else {
    traza.erase(traza.begin(), traza.begin() + static_cast<std::ptrdiff_t>(descartados));
    traza.insert(traza.end(), std::make_move_iterator(ultimos.begin()), std::make_move_iterator(ultimos.end()));
  }
}

void SesionEjecucion::terminar(std::string mensaje, std::string bloque) {
  estado = EstadoSesion::Detenida;
  consola.push_back(LineaConsola{mensaje, bloque, std::nullopt, pasos, TipoLinea::Error});
  // An empty block leaves lugar as it was. Otherwise the place moves to that block and keeps the
  // function already known.
  if (!bloque.empty()) {
    std::string funcion = lugar ? lugar->funcion : std::string();
    lugar = LugarEjecucion{bloque, std::move(funcion)};
  }
  error_final = ErrorFinal{std::move(mensaje), std::move(bloque)};
}

}  // namespace tesmora
