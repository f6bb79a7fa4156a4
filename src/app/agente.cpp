// The agent on the main thread: starting a turn, taking the worker's messages
// (every tool request is executed and answered in the frame it is taken),
// installing the agent's changes with one undo step per turn, stopping,
// reverting and starting over; and the key check's reply.
#include "app/agente.hpp"

#include <utility>

#include "agente/modelos.hpp"
#include "agente/turno.hpp"
#include "app/app.hpp"
#include "herramientas/herramientas.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {

bool guardar_llave(const std::filesystem::path& datos, std::string_view clave, std::string* error) {
  // The stored key is trimmed, so surrounding spaces in what was typed never reach the file.
  return App::escribir_llave(datos, std::string(texto::recortar(clave)), error);
}

// ---------------------------------------------------------------------------
// Turns

void App::iniciar_turno_agente(std::string texto) {
  std::string recortado(texto::recortar(texto));
  // A blank message, or one sent while a turn is running, is ignored; without a key the key prompt
  // opens and the message is not added to the chat.
  if (recortado.empty() || agente.trabajando) return;
  if (!agente.llave) {
    agente.mostrar_llave = true;
    return;
  }
  agente.chat_agente.emplace_back(EntradaChat::Usuario{recortado});
  agente.mensaje_agente.clear();
  agente.trabajando = true;
  agente.inicio_turno = ahora();
  // The pre-turn program is kept so the turn's first change can record an undo point from it, and
  // the backup is cleared so a revert covers only this turn.
  agente.respaldo_agente.reset();
  agente.programa_inicio = programa.clonar();
  // A fresh flag for each turn, so cancelling an earlier turn never stops this one.
  agente.cancelar_agente = std::make_shared<std::atomic<bool>>(false);
  std::string contexto = contexto_diagrama(programa, funcion_visible, seleccion);

  auto [emisor, receptor] = crear_canal<EventoAgente>();
  // The new receiver replaces the old one, so late events from an abandoned worker are never read.
  agente.eventos_agente = std::move(receptor);
  iniciar_hilo_agente(TurnoAgente{std::move(emisor), *agente.llave, agente.modelo, std::move(recortado),
                                  std::move(contexto), agente.conversacion, agente.cancelar_agente, agente.destino_api});
}

void App::atender_eventos_agente() {
  if (!agente.eventos_agente) return;
  std::vector<EventoAgente> lote;
  EventoAgente evento;
  while (agente.eventos_agente->intentar_recibir(evento) == EstadoRecepcion::Recibido) lote.push_back(std::move(evento));

  for (EventoAgente& e : lote) {
    if (auto* t = e.como<EventoAgente::Texto>()) {
      agente.chat_agente.emplace_back(EntradaChat::Asistente{std::move(t->texto)});
    } else if (auto* a = e.como<EventoAgente::AccionHerramienta>()) {
      agente.chat_agente.emplace_back(EntradaChat::Herramienta{std::move(a->texto), a->es_error});
    } else if (auto* s = e.como<EventoAgente::Estado>()) {
      agente.estado_agente = std::move(s->texto);
    } else if (auto* f = e.como<EventoAgente::Error>()) {
      agente.chat_agente.emplace_back(EntradaChat::Error{std::move(f->texto)});
    } else if (auto* p = e.como<EventoAgente::PedirHerramienta>()) {
      // The tool runs on a clone; the live program is replaced only when the tool reports a
      // change.
      Programa copia = programa.clonar();
      ResultadoHerramienta r = ejecutar_herramienta(p->nombre, p->entrada, copia);
      if (r.cambio) instalar_cambio_agente(std::move(copia));
      // The worker may be gone (the turn was abandoned): the result is dropped.
      p->respuesta.enviar(std::move(r));
    } else if (e.es<EventoAgente::Terminado>()) {
      agente.trabajando = false;
      agente.eventos_agente.reset();
      break;  // whatever came after it in this frame is discarded
    }
  }
}

void App::instalar_cambio_agente(Programa copia) {
  // The turn's first change records one undo step and keeps the pre-turn program as the backup;
  // later changes only stop execution and swap the program, so each turn is undone in one step.
  if (!agente.respaldo_agente) {
    Programa punto = agente.programa_inicio ? agente.programa_inicio->clonar() : programa.clonar();
    guardar_deshacer();
    programa = std::move(copia);
    marcar_cambio();
    agente.respaldo_agente = std::move(punto);
  } else {
    detener_ejecucion();
    programa = std::move(copia);
    marcar_cambio();
  }
  reparar_funcion_visible();
}

void App::revertir_cambios_agente() {
  if (!agente.respaldo_agente) return;
  // The revert is itself an undo step, and clearing the backup makes a second revert do nothing.
  Programa copia = agente.respaldo_agente->clonar();
  guardar_deshacer();
  programa = std::move(copia);
  marcar_cambio();
  reparar_funcion_visible();
  cerrar_dialogos_de_programa(false);
  agente.respaldo_agente.reset();
  agente.chat_agente.emplace_back(EntradaChat::Herramienta{"Cambios del agente revertidos", false});
}

void App::nueva_conversacion() {
  // The old worker sees the flag and leaves history alone; it still holds the previous
  // conversation object, while the app moves to a new empty one.
  agente.cancelar_agente->store(true);
  agente.conversacion = std::make_shared<ConversacionCompartida>();
  agente.chat_agente.clear();
  agente.respaldo_agente.reset();
  agente.trabajando = false;
  agente.eventos_agente.reset();
}

// ---------------------------------------------------------------------------
// Key check

void App::pedir_modelos(std::string clave) {
  auto [emisor, receptor] = crear_canal<RespuestaModelos>();
  // Replacing the receiver means a reply from an earlier check is never read.
  agente.respuesta_modelos = std::move(receptor);
  agente.error_llave.reset();
  iniciar_hilo_modelos(std::move(clave), std::move(emisor), agente.destino_api);
}

void App::atender_respuesta_modelos() {
  if (!agente.respuesta_modelos) return;
  RespuestaModelos respuesta;
  switch (agente.respuesta_modelos->intentar_recibir(respuesta)) {
    case EstadoRecepcion::Vacio:
      return;
    case EstadoRecepcion::Cerrado:
      // The check ended without a reply: nothing to wait for.
      agente.respuesta_modelos.reset();
      return;
    case EstadoRecepcion::Recibido:
      break;
  }
  agente.respuesta_modelos.reset();
  if (auto* err = std::get_if<RespuestaModelos::Err>(&respuesta.v)) {
    agente.error_llave = std::move(err->mensaje);
    return;
  }
  auto& ok = std::get<RespuestaModelos::Ok>(respuesta.v);
  // The key is saved only when it differs from the current one. If saving fails the old key stays,
  // the error is shown and the model list is left unchanged.
  if (!agente.llave || *agente.llave != ok.clave) {
    std::string error;
    if (!guardar_llave(entorno.datos, ok.clave, &error)) {
      agente.error_llave = "No se pudo guardar la llave: " + error;
      return;
    }
    agente.llave = std::move(ok.clave);
    agente.mostrar_llave = false;
    agente.llave_escrita.clear();
  }
  // The choice is made against the new list while the old model name still stands.
  agente.modelo = elegir_modelo(agente.modelo, ok.modelos);
  agente.modelos = std::move(ok.modelos);
}

}  // namespace tesmora
