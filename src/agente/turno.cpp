/*
 * Runs one agent turn against the Messages API on a worker thread. atender_turno_agente copies the
 * shared history, adds the user's message after the diagram context, and hands it to
 * ejecutar_turno_agente. That loop builds each request with cuerpo_peticion_agente and
 * cabeceras_peticion_agente, sends it, checks the reply with leer_cuerpo_respuesta and
 * falla_de_contenido, and appends the assistant message. Tool calls go to the main thread as
 * PedirHerramienta events, each with its own reply channel, and the worker waits for every answer.
 * The cancel flag is read before each request and after each reply, and the history is written
 * back under the conversation's mutex only when the turn was not cancelled.
 */
#include "agente/turno.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/json_salida.hpp"
#include "herramientas/herramientas.hpp"
#include "mcp/json_limitado.hpp"
#include "modelo/json.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

// Checking the size first makes a shorter text false at once; an empty prefix matches any text.
bool empieza_con(std::string_view texto, std::string_view prefijo) {
  return texto.size() >= prefijo.size() && texto.compare(0, prefijo.size(), prefijo) == 0;
}

// The cache_control value used both at the top of the body and on the system block.
json efimero() {
  json j = json::object();
  j["type"] = "ephemeral";
  return j;
}

// The result of enviar is not checked, so a closed receiver does not end the turn at this point.
void avisar_estado(Emisor<EventoAgente>& eventos, const char* estado) {
  eventos.enviar(EventoAgente::Estado{std::string(estado)});
}

}  // namespace

std::string mensaje_respuesta_invalida(std::string_view descripcion) {
  return "Respuesta inválida de Anthropic: " + std::string(descripcion);
}

Resultado<json> leer_cuerpo_respuesta(std::string_view cuerpo) {
  // A whitespace-only body, "" included, is reported as empty rather than as a parse error.
  if (cuerpo.find_first_not_of(" \t\r\n") == std::string_view::npos) return ErrorTexto{"llegó vacía"};
  std::size_t linea = 0;
  std::size_t columna = 0;
  // Only Ninguna goes on to the parser; too deep a nesting and a null byte are refused before any
  // value is built.
  switch (revisar_json_previo(cuerpo, PROFUNDIDAD_RESPUESTA_AGENTE, linea, columna)) {
    case FallaPrevia::Profundidad:
      return ErrorTexto{"anida más de " + std::to_string(PROFUNDIDAD_RESPUESTA_AGENTE) +
                        " niveles de listas y objetos"};
    case FallaPrevia::Nulo:
      return ErrorTexto{"tiene un byte nulo"};
    case FallaPrevia::Ninguna:
      break;
  }
  // The library's parser keeps its own stack of levels; the check above
  // bounds how deep the value it builds (and later copies and writes) is.
  try {
    return json::parse(cuerpo.begin(), cuerpo.end());
  } catch (const json::parse_error& e) {
    // An offset past the body's size can only come from reading beyond its last byte, so the body
    // is described as having ended early rather than as invalid.
    if (e.byte > cuerpo.size()) return ErrorTexto{"se cortó antes de terminar"};
    const std::string donde = " (byte " + std::to_string(e.byte) + ")";
    // The library's message is searched for "invalid string" to tell a bad escape or control byte
    // inside a string from other syntax errors; both messages keep the byte offset.
    if (std::string_view(e.what()).find("invalid string") != std::string_view::npos) {
      return ErrorTexto{"tiene un escape o un byte no válido en un texto" + donde};
    }
    return ErrorTexto{"no es JSON válido" + donde};
  } catch (const json::out_of_range&) {
    return ErrorTexto{"tiene un número fuera de rango"};
  } catch (const json::exception&) {
    return ErrorTexto{"no es JSON válido"};
  }
}

// The checks run in order and the first failure is returned. Block numbers are 1-based, so a bad
// third block gives "el bloque 3".
std::optional<std::string> falla_de_contenido(const json& cuerpo) {
  if (!cuerpo.is_object()) return "no es un objeto JSON";
  const json* contenido = miembro_json(cuerpo, "content");
  if (contenido == nullptr) return "no trae la lista content";
  if (!contenido->is_array()) return "content no es una lista";
  if (contenido->empty()) return "la lista content está vacía";
  for (std::size_t i = 0; i < contenido->size(); ++i) {
    if (texto_json((*contenido)[i], "type") == nullptr) {
      return "el bloque " + std::to_string(i + 1) + " de content no es un objeto con type";
    }
  }
  return std::nullopt;
}

// Example: visible function "main" and selection "b7" give <diagrama_actual funcion_visible="main"
// bloque_seleccionado="b7">, a newline, the summary, a newline and the closing tag. With no
// functions the name is left empty.
std::string contexto_diagrama(const Programa& programa, std::string_view funcion_visible,
                              const std::optional<std::string>& seleccion) {
  const Funcion* visible = funcion_por_id(programa.functions, funcion_visible);
  if (visible == nullptr && !programa.functions.empty()) visible = &programa.functions.front();
  std::string t = "<diagrama_actual funcion_visible=\"";
  if (visible != nullptr) t += visible->name;
  t += '"';
  if (seleccion) t += " bloque_seleccionado=\"" + *seleccion + "\"";
  t += ">\n";
  t += resumir_programa(programa);
  t += "\n</diagrama_actual>";
  return t;
}

// A prefix match, so suffixed variants of either name count too.
bool modelo_con_respaldo(std::string_view modelo) {
  return empieza_con(modelo, "claude-opus-5") || empieza_con(modelo, "claude-fable-5");
}

// A deny list: any name matching none of these prefixes, unknown ones included, gets "thinking".
// "claude-opus-4-5-x" gives false, "claude-opus-4-6" gives true.
bool modelo_con_razonamiento(std::string_view modelo) {
  for (std::string_view prefijo : {"claude-haiku", "claude-3", "claude-opus-4-0", "claude-opus-4-1", "claude-opus-4-5",
                                   "claude-sonnet-4-0", "claude-sonnet-4-5"}) {
    if (empieza_con(modelo, prefijo)) return false;
  }
  return true;
}

// The whole history is sent on every call of the loop. The system text goes as a single text block
// with its own cache_control, and the tools come from definir_herramientas.
std::string cuerpo_peticion_agente(const std::vector<json>& historia, std::string_view modelo) {
  json cuerpo = json::object();
  cuerpo["cache_control"] = efimero();
  if (modelo_con_respaldo(modelo)) cuerpo["fallbacks"] = "default";
  cuerpo["max_tokens"] = MAX_TOKENS_AGENTE;
  cuerpo["messages"] = json(historia);
  cuerpo["model"] = std::string(modelo);
  json sistema = json::object();
  sistema["cache_control"] = efimero();
  sistema["text"] = INSTRUCCIONES_AGENTE;
  sistema["type"] = "text";
  cuerpo["system"] = json::array({std::move(sistema)});
  if (modelo_con_razonamiento(modelo)) {
    json razonamiento = json::object();
    razonamiento["type"] = "adaptive";
    cuerpo["thinking"] = std::move(razonamiento);
  }
  cuerpo["tools"] = definir_herramientas();
  return json_compacto(cuerpo);
}

std::vector<std::pair<std::string, std::string>> cabeceras_peticion_agente(std::string_view llave,
                                                                          std::string_view modelo) {
  std::vector<std::pair<std::string, std::string>> c;
  c.emplace_back("x-api-key", std::string(llave));
  c.emplace_back("anthropic-version", std::string(VERSION_API));
  // The beta header and the body's "fallbacks" field both test modelo_con_respaldo, so they are
  // always sent together.
  if (modelo_con_respaldo(modelo)) c.emplace_back("anthropic-beta", "server-side-fallback-2026-07-01");
  c.emplace_back("content-type", "application/json");
  return c;
}

std::optional<std::string> ejecutar_turno_agente(std::vector<json>& historia, const std::string& llave,
                                                 const std::string& modelo, Emisor<EventoAgente>& eventos,
                                                 const std::atomic<bool>& cancelar, const DestinoApi& destino) {
  // A client that cannot be built ends the turn before any status is shown.
  auto cliente = crear_cliente_api(destino);
  if (!cliente) return cliente.error();

  // Ends only by a return: failure, cancellation, a final reply, or the call limit. The limit is
  // checked last, so a final reply on the 25th call still ends well, while a tool_use on it first
  // appends its results and then fails.
  for (int llamada = 1;; ++llamada) {
    if (cancelar.load(std::memory_order_relaxed)) return "Cancelado.";
    avisar_estado(eventos, llamada == 1 ? "Pensando…" : "Trabajando…");

    PeticionHttp peticion;
    peticion.post = true;
    peticion.ruta = "/v1/messages";
    peticion.cabeceras = cabeceras_peticion_agente(llave, modelo);
    peticion.cuerpo = cuerpo_peticion_agente(historia, modelo);
    peticion.plazo = PLAZO_TURNO;
    auto respuesta = cliente->enviar(peticion);
    if (!respuesta) return error_conexion_turno(respuesta.error()).mensaje;

    // A body that is no usable JSON counts as null for the status checks.
    Resultado<json> leido = leer_cuerpo_respuesta(respuesta->cuerpo);
    const json cuerpo = leido ? std::move(leido).valor() : json();
    // The status is checked before the parse result, so a non-2xx reply whose body is not JSON
    // still yields the API error message, built from a null body.
    if (respuesta->estado < 200 || respuesta->estado > 299) {
      const auto estado = static_cast<std::uint16_t>(respuesta->estado);
      return mensaje_error_api(estado, mensaje_de_api(cuerpo));
    }
    // A reply that arrives after cancellation is dropped before it reaches the history.
    if (cancelar.load(std::memory_order_relaxed)) return "Cancelado.";
    if (!leido) return mensaje_respuesta_invalida(leido.error());

    const std::string* motivo = texto_json(cuerpo, "stop_reason");
    if (motivo != nullptr && *motivo == "max_tokens") {
      return "La respuesta se cortó por largo. Pida el cambio en partes más pequeñas.";
    }
    if (motivo != nullptr && *motivo == "refusal") return "Claude declinó esta solicitud. Intente reformularla.";

    // The API refuses a history that holds an empty or malformed assistant
    // message, so such a reply fails the turn: the whole turn, the user's
    // message included, is left out of the history.
    if (std::optional<std::string> falla = falla_de_contenido(cuerpo)) return mensaje_respuesta_invalida(*falla);
    // Never null here, since falla_de_contenido has just required a content list.
    const json* contenido = miembro_json(cuerpo, "content");
    json asistente = json::object();
    asistente["content"] = *contenido;
    asistente["role"] = "assistant";
    historia.push_back(std::move(asistente));
    // Refers into the history's last element; it stays valid because the next push_back comes only
    // after both loops over it.
    const json& bloques = historia.back()["content"];

    std::string textos;
    bool primero = true;
    for (const json& b : bloques) {
      const std::string* tipo = texto_json(b, "type");
      const std::string* t = texto_json(b, "text");
      // Only text blocks with a text string are joined, with a blank line between them; an
      // all-blank result sends nothing.
      if (tipo == nullptr || *tipo != "text" || t == nullptr) continue;
      if (!primero) textos += "\n\n";
      textos += *t;
      primero = false;
    }
    if (!texto::en_blanco(textos)) eventos.enviar(EventoAgente::Texto{std::move(textos)});

    // A missing stop_reason becomes "", which ends the turn without error.
    const std::string fin = motivo != nullptr ? *motivo : std::string();
    if (fin == "tool_use") {
      avisar_estado(eventos, "Aplicando cambios…");
      json resultados = json::array();
      // Tool blocks are served one at a time, in their order, and all their results go back in a
      // single user message.
      for (const json& b : bloques) {
        const std::string* tipo = texto_json(b, "type");
        if (tipo == nullptr || *tipo != "tool_use") continue;
        auto [emisor, receptor] = crear_canal<ResultadoHerramienta>();
        const std::string* nombre = texto_json(b, "name");
        const json* entrada = miembro_json(b, "input");
        // A missing name is sent as "" and a missing input as null; the tool run on the main
        // thread decides what they mean.
        EventoAgente::PedirHerramienta pedido{std::move(emisor), nombre ? *nombre : std::string(),
                                              entrada ? *entrada : json()};
        if (!eventos.enviar(std::move(pedido))) return error_ventana_cerrada().mensaje;
        // Blocks the worker until the main thread answers; no answer means the channel closed.
        std::optional<ResultadoHerramienta> r = receptor.recibir();
        if (!r) return error_ventana_cerrada().mensaje;
        eventos.enviar(EventoAgente::AccionHerramienta{r->resumen, r->es_error});
        json resultado = json::object();
        resultado["content"] = std::move(r->contenido);
        resultado["is_error"] = r->es_error;
        const json* id = miembro_json(b, "id");
        // Each result carries its block's id back, or null when the block has none.
        resultado["tool_use_id"] = id ? *id : json();
        resultado["type"] = "tool_result";
        resultados.push_back(std::move(resultado));
      }
      json mensaje = json::object();
      mensaje["content"] = std::move(resultados);
      mensaje["role"] = "user";
      historia.push_back(std::move(mensaje));
    } else if (fin != "pause_turn") {
      return std::nullopt;
    }
    if (llamada >= LIMITE_LLAMADAS_TURNO) return "Se alcanzó el límite de pasos del agente.";
  }
}

void atender_turno_agente(TurnoAgente turno) {
  std::vector<json> historia;
  {
    // Copied under the lock and released at once, so no API call is made while the mutex is held.
    std::lock_guard<std::mutex> l(turno.conversacion->mutex);
    historia = turno.conversacion->conversacion.mensajes;
  }
  // The length before the user's message: on failure the resize drops that message and all that
  // followed it.
  const std::size_t largo = historia.size();
  json texto = json::object();
  texto["text"] = turno.contexto + "\n\n" + turno.texto;
  texto["type"] = "text";
  json usuario = json::object();
  usuario["content"] = json::array({std::move(texto)});
  usuario["role"] = "user";
  historia.push_back(std::move(usuario));

  const std::optional<std::string> error =
      ejecutar_turno_agente(historia, turno.llave, turno.modelo, turno.eventos, *turno.cancelar, turno.destino);
  if (error) historia.resize(largo);
  // A cancelled turn leaves the shared conversation as it was, neither updated nor rolled back.
  if (!turno.cancelar->load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> l(turno.conversacion->mutex);
    turno.conversacion->conversacion.mensajes = std::move(historia);
  }
  if (error) turno.eventos.enviar(EventoAgente::Error{*error});
  turno.eventos.enviar(EventoAgente::Estado{std::nullopt});
  // Sent last, because the main thread stops reading this channel once it takes Terminado.
  turno.eventos.enviar(EventoAgente::Terminado{});
}

void hilo_agente_principal(TurnoAgente turno) { atender_turno_agente(std::move(turno)); }

// The TurnoAgente is moved into the thread, which owns all it needs, so detaching leaves nothing
// tied to the caller; a failure to start is printed before abort.
void iniciar_hilo_agente(TurnoAgente turno) {
  try {
    std::thread(hilo_agente_principal, std::move(turno)).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "hilo del agente: %s\n", e.what());
    std::abort();
  }
}

}  // namespace tesmora
