#pragma once
// The messages of the two channels of a run: commands from the driver to the
// interpreter thread (`Orden`) and reports from the interpreter (`EventoEjecucion`),
// with the snapshots of call frames they carry.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "interprete/valor.hpp"
#include "modelo/programa.hpp"

namespace tesmora {

// Kind of a trace record.
enum class TipoTraza { Declarar, Asignar, Leer, Escribir, Condicion, Llamada };

// The text of a value in a snapshot, or none. A Cadena's text is shared with
// the run's value (and put between quotes once, when first shown) instead of
// being copied at every stop; other values keep their short text.
class TextoVisible {
 public:
  TextoVisible() = default;
  TextoVisible(std::nullopt_t) {}
  TextoVisible(std::string t) : propio_(std::move(t)), hay_(true) {}
  TextoVisible(const char* t) : TextoVisible(std::string(t)) {}
  TextoVisible(std::optional<std::string> t) : hay_(t.has_value()) {
    if (t) propio_ = std::move(*t);
  }
  // Valor::texto_depuracion of `v`, a text shared with it.
  static TextoVisible de(const Valor& v);

  bool has_value() const { return hay_; }
  explicit operator bool() const { return hay_; }
  // Only when there is one.
  const std::string& operator*() const { return compartido_ ? compartido_->citado() : propio_; }
  const std::string* operator->() const { return &**this; }
  std::string value_or(std::string_view otro) const { return hay_ ? **this : std::string(otro); }
  // A copy of the text, for whoever keeps it apart from the run.
  operator std::optional<std::string>() const {
    return hay_ ? std::optional<std::string>(**this) : std::nullopt;
  }
  void reset() { *this = TextoVisible(); }

  friend bool operator==(const TextoVisible& a, const TextoVisible& b) {
    if (a.hay_ != b.hay_) return false;
    if (!a.hay_ || (a.compartido_ && a.compartido_ == b.compartido_)) return true;
    if (a.compartido_ && b.compartido_) return a.compartido_->bytes() == b.compartido_->bytes();
    return *a == *b;
  }
  friend bool operator==(const TextoVisible& a, const std::string& b) { return a.hay_ && *a == b; }
  friend bool operator==(const TextoVisible& a, const char* b) { return a.hay_ && *a == b; }
  friend bool operator==(const TextoVisible& a, std::nullopt_t) { return !a.hay_; }

 private:
  Valor::Texto compartido_;
  std::string propio_;
  bool hay_ = false;
};

// Snapshot of one variable.
struct VariableVisible {
  std::string nombre;                                  // as declared
  // Arrays: the elements, shared with the run (each element's text is made
  // when asked for, none for an element without a value); empty for a scalar.
  ElementosVisibles elementos;
  TextoVisible valor;                                  // "[n]" for an array, the value text, or none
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

// Limits of the trace every driver keeps: at most LIMITE_TRAZA records; a
// record pushed onto a full trace first drops the DESCARTE_TRAZA oldest.
inline constexpr std::size_t LIMITE_TRAZA = 5000;
inline constexpr std::size_t DESCARTE_TRAZA = 1000;

// One trace record.
struct RegistroTraza {
  std::string funcion;
  std::string texto;
  std::string bloque;
  std::uint64_t paso = 0;
  TipoTraza tipo = TipoTraza::Asignar;
};

// No function (no frame yet), where a function index is expected.
inline constexpr std::uint32_t SIN_FUNCION = 0xFFFFFFFFu;

// Every place a run reports, numbered the same way on both sides of the
// channels: function k's start and end pseudo-blocks are 2k and 2k + 1, then
// the blocks of every function follow depth first. Gives the ids by number
// and, when asked, the number of each block of `programa` by its address.
std::vector<std::string> numerar_bloques(const Programa& programa,
                                         std::unordered_map<const Bloque*, std::uint32_t>* numeros = nullptr);

// The alternatives of EventoEjecucion (also reachable as EventoEjecucion::Paso, ...).
namespace evento {
// The stop at a block: the interpreter waits there for the next command.
struct Paso {
  std::string bloque;                        // block id or "{id}:start" / "{id}:end"
  std::string funcion;                       // id of the innermost frame's function, empty without frames
  std::vector<MarcoLlamadaVisible> marcos;   // outermost first
};
struct PideEntrada {
  SolicitudEntrada solicitud;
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
// Sent just before a stop when blocks were passed without waiting since the
// previous stop: the frames at the last block passed, the previous frames of
// the stop.
struct MarcosAnteriores {
  std::vector<MarcoLlamadaVisible> marcos;
};
// One piece of program output.
struct SalidaLote {
  std::string texto;
  std::uint32_t bloque = 0;   // numbered as by numerar_bloques
  bool salto_de_linea = true;
  std::uint64_t paso = 0;     // steps reported before it
};
// The latest result of a block: what its latest trace record that shows a
// result (an assignment, input, output or test) shows after its arrow, and for
// a condition test the branch it took.
struct ResultadoLote {
  std::uint32_t bloque = 0;
  std::uint64_t paso = 0;
  std::string texto;
  std::optional<bool> rama;
};
// What the run did since the previous stop, folded on the interpreter thread
// and sent just before the next stop.
struct Lote {
  std::uint64_t pasos = 0;   // blocks passed without waiting (the stop's own block is not one)
  std::vector<std::pair<std::uint32_t, std::uint32_t>> conteo;   // (block, times reached)
  std::uint32_t ultimo_bloque = 0;          // the last block passed, when pasos > 0
  std::uint32_t ultima_funcion = SIN_FUNCION;
  std::vector<SalidaLote> salidas;          // in order
  std::uint64_t registros = 0;              // trace records made
  std::vector<RegistroTraza> traza;         // the last min(registros, LIMITE_TRAZA) of them, oldest first
  std::vector<ResultadoLote> resultados;
};
}  // namespace evento

// A report from the interpreter.
struct EventoEjecucion {
  using Paso = evento::Paso;
  using PideEntrada = evento::PideEntrada;
  using Terminado = evento::Terminado;
  using Error = evento::Error;
  using Evaluacion = evento::Evaluacion;
  using MarcosAnteriores = evento::MarcosAnteriores;
  using Lote = evento::Lote;
  using Variante = std::variant<Paso, PideEntrada, Terminado, Error, Evaluacion, MarcosAnteriores, Lote>;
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


enum class EstadoSesion { EnPaso, EsperandoEntrada, Terminada, Detenida };

// Texts of the kinds where they are written out ("salida", "entrada", "sistema", "error").
const char* texto_tipo_linea(TipoLinea t);

}  // namespace tesmora
