#pragma once
// The driver's side of one run: it starts the interpreter thread, owns both
// channels and folds the interpreter's reports into plain state (console,
// trace, frames, counts) that the window, the agent and headless runs read.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "ejecucion/canal.hpp"
#include "ejecucion/mensajes.hpp"
#include "modelo/programa.hpp"

namespace tesmora {

// Limits shared by every driver.
inline constexpr std::uint64_t LIMITE_PASOS = 1000000;

// Where the run stands: the block reported last and its function's id.
struct LugarEjecucion {
  std::string bloque;
  std::string funcion;

  bool operator==(const LugarEjecucion&) const = default;
};

// The message and block with which a run stopped (block empty when there was none).
struct ErrorFinal {
  std::string mensaje;
  std::string bloque;

  bool operator==(const ErrorFinal&) const = default;
};

// Latest result of a block: the step at which it was recorded and its text.
struct ResultadoBloque {
  std::uint64_t paso = 0;
  std::string texto;
};

class SesionEjecucion {
 public:
  Emisor<Orden> ordenes;
  Receptor<EventoEjecucion> eventos;
  Programa programa;
  std::vector<std::string> entradas;
  std::vector<LineaConsola> consola;
  std::vector<RegistroTraza> traza;
  std::vector<MarcoLlamadaVisible> marcos;
  std::vector<MarcoLlamadaVisible> marcos_previos;
  std::optional<IdBloque> solo_funcion;
  std::optional<LugarEjecucion> lugar;
  std::optional<SolicitudEntrada> pendiente;
  std::optional<ErrorFinal> error_final;
  std::unordered_map<std::string, std::uint32_t> conteo;
  std::unordered_map<std::string, ResultadoBloque> ultimo_resultado;
  std::unordered_map<std::string, bool> rama;
  std::uint64_t semilla = 0;
  std::uint64_t pasos = 0;
  bool linea_abierta = false;
  EstadoSesion estado = EstadoSesion::EnPaso;

  // Starts a run over `programa` (owned by the run) and returns it at its first stop.
  static SesionEjecucion iniciar(Programa programa, std::uint64_t semilla, std::optional<IdBloque> solo_funcion);

  SesionEjecucion(SesionEjecucion&&) noexcept = default;
  SesionEjecucion& operator=(SesionEjecucion&&) noexcept = default;

  // Runs `bloques` more blocks (only while EnPaso) without pausing between
  // them and returns at the stop after the last one, or earlier at an input
  // request, the end or an error (never past the step limit): the same state
  // and reports as that many single steps, without a hand-off between the
  // threads at every block.
  void avanzar(std::uint64_t bloques = 1);
  // Answers the pending input request (only while EsperandoEntrada) and returns at the next stop.
  void responder(std::string texto);
  // Evaluates a breakpoint condition in the state the paused run stands in: the
  // truth value or why there is none; nothing when the interpreter is gone.
  std::optional<std::variant<bool, std::string>> evaluar_condicion(std::string condicion);

  bool en_curso() const { return estado == EstadoSesion::EnPaso || estado == EstadoSesion::EsperandoEntrada; }

 private:
  SesionEjecucion() = default;
  // Reports taken from the channel: those from bandeja_[leidos_] on are not folded yet.
  std::vector<EventoEjecucion> bandeja_;
  std::size_t leidos_ = 0;
  std::optional<EventoEjecucion> siguiente_evento();
  void recibir_eventos();
  void terminar(std::string mensaje, std::string bloque);
  // Ends the run when folding its reports found no memory: lets go of the
  // frames and of both channels (the interpreter stops) and keeps what it can.
  void sin_memoria();
  // Folds one report; true when it is a stop.
  bool procesar(EventoEjecucion&& evento);
  void incorporar(evento::Lote&& lote);
  void agregar_salida(std::string texto, const std::string& bloque, bool salto_de_linea, std::uint64_t paso);
  void agregar_traza(std::uint64_t registros, std::vector<RegistroTraza>&& ultimos);
  // Block ids by the numbers the interpreter reports them with.
  std::vector<std::string> ids_;
};

}  // namespace tesmora
