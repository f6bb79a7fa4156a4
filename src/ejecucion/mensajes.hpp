#pragma once
// The messages of the two channels of a run: commands from the driver to the
// interpreter thread (`Orden`) and reports from the interpreter (`EventoEjecucion`),
// with the snapshots of call frames they carry.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "modelo/programa.hpp"

namespace tesmora {

// Kind of a trace record.
enum class TipoTraza { Declarar, Asignar, Leer, Escribir, Condicion, Llamada };

// Snapshot of one variable.
struct VariableVisible {
  std::string nombre;                                  // as declared
  std::vector<std::optional<std::string>> elementos;   // arrays: one text per element (none when empty)
  std::optional<std::string> valor;                    // "[n]" for an array, the value text, or none
  bool es_arreglo = false;
  TipoDato tipo = TipoDato::Entero;

  bool operator==(const VariableVisible&) const = default;
};

// Snapshot of one call frame.
struct MarcoLlamadaVisible {
  std::string nombre;                       // the function's name
  std::vector<VariableVisible> variables;   // in creation order
  std::uint64_t id = 0;                     // serial number of the call within the run

  bool operator==(const MarcoLlamadaVisible&) const = default;
};

// A value the interpreter asks the user to type.
struct SolicitudEntrada {
  std::string bloque;                  // input block id, or a function's start pseudo-id
  std::string etiqueta;                // what is asked (target text, parameter name, ...)
  std::string mensaje;                 // the prompt, possibly empty
  std::optional<std::string> error;    // why the previous answer was refused
  bool requerido = true;
  TipoDato tipo = TipoDato::Entero;

  bool operator==(const SolicitudEntrada&) const = default;
};

// The alternatives of Orden (also reachable as Orden::Seguir, ...).
namespace orden {
// Run on: the blocks to pass before waiting again (one: stop at the next block).
// The gates between them are passed without waiting, their reports still sent.
struct Seguir {
  std::uint64_t bloques = 1;
};
struct Responder {
  std::string texto;
};
struct Evaluar {
  std::string texto;
};
}  // namespace orden

// A command from the driver.
struct Orden {
  using Seguir = orden::Seguir;
  using Responder = orden::Responder;
  using Evaluar = orden::Evaluar;
  using Variante = std::variant<Seguir, Responder, Evaluar>;
  Variante v;

  Orden() = default;
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Orden>>>
  Orden(T&& alternativa) : v(std::forward<T>(alternativa)) {}
};

// The alternatives of EventoEjecucion (also reachable as EventoEjecucion::Paso, ...).
namespace evento {
struct Paso {
  std::string bloque;                        // block id or "{id}:start" / "{id}:end"
  std::string funcion;                       // id of the innermost frame's function, empty without frames
  std::vector<MarcoLlamadaVisible> marcos;   // outermost first
};
struct PideEntrada {
  SolicitudEntrada solicitud;
};
struct Salida {
  std::string texto;
  std::string bloque;
  bool salto_de_linea = true;
};
struct Traza {
  std::string texto;
  std::string bloque;
  std::string funcion;   // name of the innermost frame's function
  TipoTraza tipo = TipoTraza::Asignar;
};
struct Terminado {};
struct Error {
  std::string mensaje;
  std::string bloque;
};
// Answer to Orden::Evaluar: the truth value, or why there is none.
struct Evaluacion {
  std::variant<bool, std::string> resultado;
};
// Sent just before a stop when the blocks run without pausing reported no
// frames: the frames at the last block passed before this stop.
struct MarcosAnteriores {
  std::vector<MarcoLlamadaVisible> marcos;
};
}  // namespace evento

// A report from the interpreter.
struct EventoEjecucion {
  using Paso = evento::Paso;
  using PideEntrada = evento::PideEntrada;
  using Salida = evento::Salida;
  using Traza = evento::Traza;
  using Terminado = evento::Terminado;
  using Error = evento::Error;
  using Evaluacion = evento::Evaluacion;
  using MarcosAnteriores = evento::MarcosAnteriores;
  using Variante = std::variant<Paso, PideEntrada, Salida, Traza, Terminado, Error, Evaluacion, MarcosAnteriores>;
  Variante v;

  EventoEjecucion() = default;
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, EventoEjecucion>>>
  EventoEjecucion(T&& alternativa) : v(std::forward<T>(alternativa)) {}

  template <typename T> bool es() const { return std::holds_alternative<T>(v); }
  template <typename T> T* como() { return std::get_if<T>(&v); }
  template <typename T> const T* como() const { return std::get_if<T>(&v); }
};

// Kind of a console line.
enum class TipoLinea { Salida, Entrada, Sistema, Error };

// The request an echo line answered.
struct DetalleEntrada {
  std::string etiqueta;
  std::string mensaje;
  TipoDato tipo = TipoDato::Entero;

  bool operator==(const DetalleEntrada&) const = default;
};

// One console line.
struct LineaConsola {
  std::string texto;
  std::optional<std::string> bloque;
  std::optional<DetalleEntrada> entrada;
  std::uint64_t paso = 0;
  TipoLinea tipo = TipoLinea::Salida;
};

// One trace record.
struct RegistroTraza {
  std::string funcion;
  std::string texto;
  std::string bloque;
  std::uint64_t paso = 0;
  TipoTraza tipo = TipoTraza::Asignar;
};

enum class EstadoSesion { EnPaso, EsperandoEntrada, Terminada, Detenida };

// Texts of the kinds where they are written out ("salida", "entrada", "sistema", "error").
const char* texto_tipo_linea(TipoLinea t);

}  // namespace tesmora
