#pragma once
// One agent turn, on a worker thread of its own: calls of the Messages API
// with the conversation so far, the model's tool calls handed to the main
// thread in between, and everything reported through EventoAgente messages.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "agente/cliente_api.hpp"
#include "agente/mensajes.hpp"
#include "modelo/archivo.hpp"
#include "modelo/programa.hpp"
#include "modelo/resultado.hpp"

namespace tesmora {

// The system text of every request.
extern const char* const INSTRUCCIONES_AGENTE;

// API calls one turn may make.
inline constexpr int LIMITE_LLAMADAS_TURNO = 25;
inline constexpr int MAX_TOKENS_AGENTE = 16000;

// Deepest nesting of arrays and objects taken from a reply: a program's own
// limit plus the reply's levels around a tool's input (the body, its content
// list and the block). A deeper reply is refused before it is parsed, so the
// history never holds a value too deep to write back in the next request.
inline constexpr std::size_t PROFUNDIDAD_RESPUESTA_AGENTE = LIMITE_ANIDAMIENTO + 3;

// "Respuesta inválida de Anthropic: {}" with what was wrong.
std::string mensaje_respuesta_invalida(std::string_view descripcion);

// The body of a reply as JSON, or a short description of why it is none
// (empty, cut short, a bad escape or byte, a number out of range, too deep,
// not JSON). Never throws, and never recurses on the body's nesting.
Resultado<nlohmann::json> leer_cuerpo_respuesta(std::string_view cuerpo);

// Why a successful reply's body cannot go into the history (no content
// list, an empty one, a block that is no object with a type), or nothing.
std::optional<std::string> falla_de_contenido(const nlohmann::json& cuerpo);

// What a turn's worker receives when the turn starts.
struct TurnoAgente {
  Emisor<EventoAgente> eventos;
  std::string llave;
  std::string modelo;
  std::string texto;     // what the user sent, trimmed
  std::string contexto;  // the <diagrama_actual> text (contexto_diagrama)
  std::shared_ptr<ConversacionCompartida> conversacion;
  std::shared_ptr<std::atomic<bool>> cancelar;
  DestinoApi destino;
};

// The text that precedes the user's message: the visible function's name,
// the selected block's id when there is one, and the program summary.
// `funcion_visible` names the function by id; the first one when none has it.
std::string contexto_diagrama(const Programa& programa, std::string_view funcion_visible,
                              const std::optional<std::string>& seleccion);

// Models whose requests carry "fallbacks" and the beta header.
bool modelo_con_respaldo(std::string_view modelo);
// Models whose requests carry "thinking".
bool modelo_con_razonamiento(std::string_view modelo);

// The compact body of one Messages request with that history.
std::string cuerpo_peticion_agente(const std::vector<nlohmann::json>& historia, std::string_view modelo);
// Its headers (the client adds the User-Agent).
std::vector<std::pair<std::string, std::string>> cabeceras_peticion_agente(std::string_view llave,
                                                                          std::string_view modelo);

// The loop over the API. Appends every assistant and tool-results message to
// `historia`; the failure's text, or none when the turn ended well.
std::optional<std::string> ejecutar_turno_agente(std::vector<nlohmann::json>& historia, const std::string& llave,
                                                 const std::string& modelo, Emisor<EventoAgente>& eventos,
                                                 const std::atomic<bool>& cancelar, const DestinoApi& destino = {});

// The worker's whole body: copies the history, runs the loop, stores the new
// history unless the turn was cancelled (rolled back on failure), then sends
// Error (on failure), Estado none and Terminado.
void atender_turno_agente(TurnoAgente turno);

// The worker thread's start routine: runs atender_turno_agente and ends.
void hilo_agente_principal(TurnoAgente turno);
// Starts hilo_agente_principal on a new detached thread (no name, default
// stack); a failure to start it stops the process.
void iniciar_hilo_agente(TurnoAgente turno);

}  // namespace tesmora
