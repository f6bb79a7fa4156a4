#pragma once
// What the agent's threads and the application state share: the worker's
// messages to the main thread, the chat items, the model list reply, a tool
// call's result and the conversation history.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ejecucion/canal.hpp"

namespace tesmora {

// The result of one tool call, sent back to the worker on the call's reply channel.
struct ResultadoHerramienta {
  std::string contenido;  // text returned to the model
  std::string resumen;    // short text for the chat
  bool es_error = false;
  bool cambio = false;    // the tool changed the program copy it was given
};

// The alternatives of EventoAgente (also reachable as EventoAgente::Texto, ...).
namespace evento_agente {
struct Texto {
  std::string texto;
};
struct AccionHerramienta {
  std::string texto;
  bool es_error = false;
};
struct Estado {
  std::optional<std::string> texto;
};
struct Error {
  std::string texto;
};
struct PedirHerramienta {
  Emisor<ResultadoHerramienta> respuesta;  // one-shot reply channel; the worker waits on it
  std::string nombre;
  nlohmann::json entrada;
};
struct Terminado {};
}  // namespace evento_agente

// One message of a turn's worker to the main thread; Terminado is always the last.
struct EventoAgente {
  using Texto = evento_agente::Texto;
  using AccionHerramienta = evento_agente::AccionHerramienta;
  using Estado = evento_agente::Estado;
  using Error = evento_agente::Error;
  using PedirHerramienta = evento_agente::PedirHerramienta;
  using Terminado = evento_agente::Terminado;
  using Variante = std::variant<Texto, AccionHerramienta, Estado, Error, PedirHerramienta, Terminado>;
  Variante v;

  EventoAgente() = default;
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, EventoAgente>>>
  EventoAgente(T&& alternativa) : v(std::forward<T>(alternativa)) {}

  template <typename T> bool es() const { return std::holds_alternative<T>(v); }
  template <typename T> T* como() { return std::get_if<T>(&v); }
  template <typename T> const T* como() const { return std::get_if<T>(&v); }
};

// The alternatives of EntradaChat.
namespace entrada_chat {
struct Usuario {
  std::string texto;
};
struct Aviso {
  std::string texto;
};
struct Asistente {
  std::string texto;
};
struct Herramienta {
  std::string texto;
  bool es_error = false;
};
struct Error {
  std::string texto;
};
}  // namespace entrada_chat

// One item of the agent's chat.
struct EntradaChat {
  using Usuario = entrada_chat::Usuario;
  using Aviso = entrada_chat::Aviso;
  using Asistente = entrada_chat::Asistente;
  using Herramienta = entrada_chat::Herramienta;
  using Error = entrada_chat::Error;
  using Variante = std::variant<Usuario, Aviso, Asistente, Herramienta, Error>;
  Variante v;

  EntradaChat() = default;
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, EntradaChat>>>
  EntradaChat(T&& alternativa) : v(std::forward<T>(alternativa)) {}

  template <typename T> bool es() const { return std::holds_alternative<T>(v); }
  template <typename T> const T* como() const { return std::get_if<T>(&v); }
};

// One model offered to the account.
struct ModeloInfo {
  std::string id;
  std::string display_name;  // the id when the service gives none
};

// The one reply of a key check.
namespace respuesta_modelos {
struct Ok {
  std::string clave;               // the key that was tested, as the check received it
  std::vector<ModeloInfo> modelos;  // in the service's order
};
struct Err {
  std::string mensaje;  // already worded for the user
};
}  // namespace respuesta_modelos
struct RespuestaModelos {
  using Ok = respuesta_modelos::Ok;
  using Err = respuesta_modelos::Err;
  std::variant<Ok, Err> v;

  RespuestaModelos() = default;
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, RespuestaModelos>>>
  RespuestaModelos(T&& alternativa) : v(std::forward<T>(alternativa)) {}
};

// The request history of the current conversation: JSON messages {role, content}.
struct Conversacion {
  std::vector<nlohmann::json> mensajes;
};
// Shared with a turn's worker; the mutex guards the history.
struct ConversacionCompartida {
  std::mutex mutex;
  Conversacion conversacion;
};

}  // namespace tesmora
