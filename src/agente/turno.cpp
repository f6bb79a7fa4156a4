#include "agente/turno.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/json_salida.hpp"
#include "modelo/json.hpp"
#include "herramientas/herramientas.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

bool empieza_con(std::string_view texto, std::string_view prefijo) {
  return texto.size() >= prefijo.size() && texto.compare(0, prefijo.size(), prefijo) == 0;
}

json efimero() {
  json j = json::object();
  j["type"] = "ephemeral";
  return j;
}

void avisar_estado(Emisor<EventoAgente>& eventos, const char* estado) {
  eventos.enviar(EventoAgente::Estado{std::string(estado)});
}

}  // namespace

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

bool modelo_con_respaldo(std::string_view modelo) {
  return empieza_con(modelo, "claude-opus-5") || empieza_con(modelo, "claude-fable-5");
}

bool modelo_con_razonamiento(std::string_view modelo) {
  for (std::string_view prefijo : {"claude-haiku", "claude-3", "claude-opus-4-0", "claude-opus-4-1", "claude-opus-4-5",
                                   "claude-sonnet-4-0", "claude-sonnet-4-5"}) {
    if (empieza_con(modelo, prefijo)) return false;
  }
  return true;
}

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
  if (modelo_con_respaldo(modelo)) c.emplace_back("anthropic-beta", "server-side-fallback-2026-07-01");
  c.emplace_back("content-type", "application/json");
  return c;
}

std::optional<std::string> ejecutar_turno_agente(std::vector<json>& historia, const std::string& llave,
                                                 const std::string& modelo, Emisor<EventoAgente>& eventos,
                                                 const std::atomic<bool>& cancelar, const DestinoApi& destino) {
  auto cliente = crear_cliente_api(destino);
  if (!cliente) return cliente.error();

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

    json cuerpo = json::parse(respuesta->cuerpo, nullptr, false);
    if (cuerpo.is_discarded()) cuerpo = nullptr;
    if (respuesta->estado < 200 || respuesta->estado > 299) {
      const auto estado = static_cast<std::uint16_t>(respuesta->estado);
      return mensaje_error_api(estado, mensaje_de_api(cuerpo));
    }
    if (cancelar.load(std::memory_order_relaxed)) return "Cancelado.";

    const std::string* motivo = texto_json(cuerpo, "stop_reason");
    if (motivo != nullptr && *motivo == "max_tokens") {
      return "La respuesta se cortó por largo. Pida el cambio en partes más pequeñas.";
    }
    if (motivo != nullptr && *motivo == "refusal") return "Claude declinó esta solicitud. Intente reformularla.";

    // The API refuses a history that holds an empty assistant message, so a
    // reply without a content list is left out and ends the turn.
    const json* contenido = miembro_json(cuerpo, "content");
    if (contenido == nullptr || !contenido->is_array()) return std::nullopt;
    json asistente = json::object();
    asistente["content"] = *contenido;
    asistente["role"] = "assistant";
    historia.push_back(std::move(asistente));
    const json& bloques = historia.back()["content"];

    std::string textos;
    bool primero = true;
    for (const json& b : bloques) {
      const std::string* tipo = texto_json(b, "type");
      const std::string* t = texto_json(b, "text");
      if (tipo == nullptr || *tipo != "text" || t == nullptr) continue;
      if (!primero) textos += "\n\n";
      textos += *t;
      primero = false;
    }
    if (!texto::en_blanco(textos)) eventos.enviar(EventoAgente::Texto{std::move(textos)});

    const std::string fin = motivo != nullptr ? *motivo : std::string();
    if (fin == "tool_use") {
      avisar_estado(eventos, "Aplicando cambios…");
      json resultados = json::array();
      for (const json& b : bloques) {
        const std::string* tipo = texto_json(b, "type");
        if (tipo == nullptr || *tipo != "tool_use") continue;
        auto [emisor, receptor] = crear_canal<ResultadoHerramienta>();
        const std::string* nombre = texto_json(b, "name");
        const json* entrada = miembro_json(b, "input");
        EventoAgente::PedirHerramienta pedido{std::move(emisor), nombre ? *nombre : std::string(),
                                              entrada ? *entrada : json()};
        if (!eventos.enviar(std::move(pedido))) return error_ventana_cerrada().mensaje;
        std::optional<ResultadoHerramienta> r = receptor.recibir();
        if (!r) return error_ventana_cerrada().mensaje;
        eventos.enviar(EventoAgente::AccionHerramienta{r->resumen, r->es_error});
        json resultado = json::object();
        resultado["content"] = std::move(r->contenido);
        resultado["is_error"] = r->es_error;
        const json* id = miembro_json(b, "id");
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
    std::lock_guard<std::mutex> l(turno.conversacion->mutex);
    historia = turno.conversacion->conversacion.mensajes;
  }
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
  if (!turno.cancelar->load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> l(turno.conversacion->mutex);
    turno.conversacion->conversacion.mensajes = std::move(historia);
  }
  if (error) turno.eventos.enviar(EventoAgente::Error{*error});
  turno.eventos.enviar(EventoAgente::Estado{std::nullopt});
  turno.eventos.enviar(EventoAgente::Terminado{});
}

void hilo_agente_principal(TurnoAgente turno) { atender_turno_agente(std::move(turno)); }

void iniciar_hilo_agente(TurnoAgente turno) {
  try {
    std::thread(hilo_agente_principal, std::move(turno)).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "hilo del agente: %s\n", e.what());
    std::abort();
  }
}

}  // namespace tesmora
