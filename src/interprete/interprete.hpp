#pragma once
// The interpreter of one run: call frames, expression evaluation, block
// execution, calls of the program's functions and the body of the interpreter
// thread. It talks to the run driver only through its two channel ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "ejecucion/canal.hpp"
#include "ejecucion/mensajes.hpp"
#include "expr/expresion.hpp"
#include "interprete/memoria.hpp"
#include "interprete/valor.hpp"
#include "modelo/programa.hpp"

namespace tesmora {

// Most call frames that may exist at once (the first function's own included).
inline constexpr std::size_t LIMITE_MARCOS = 400;

// Why an evaluation or a block failed: an error text that ends the run, or a
// channel to the driver found closed (the run ends silently).
struct FalloEjecucion {
  struct Mensaje {
    std::string texto;
  };
  struct Interrumpida {};
  std::variant<Mensaje, Interrumpida> v;

  static FalloEjecucion mensaje(std::string texto) { return FalloEjecucion{Mensaje{std::move(texto)}}; }
  static FalloEjecucion interrumpida() { return FalloEjecucion{Interrumpida{}}; }
  bool es_interrumpida() const { return std::holds_alternative<Interrumpida>(v); }
  // The message; empty for Interrumpida.
  const std::string& texto() const;
};

// A result or the failure that prevented it.
template <typename T>
class Ejecutado {
 public:
  Ejecutado(T valor) : v_(std::in_place_index<0>, std::move(valor)) {}
  Ejecutado(FalloEjecucion f) : v_(std::in_place_index<1>, std::move(f)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& valor() & { return std::get<0>(v_); }
  const T& valor() const& { return std::get<0>(v_); }
  T&& valor() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return valor(); }
  T* operator->() { return &valor(); }
  FalloEjecucion& fallo() & { return std::get<1>(v_); }
  FalloEjecucion&& fallo() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, FalloEjecucion> v_;
};

// Nothing, or the failure of an operation that returns no value.
using Falla = std::optional<FalloEjecucion>;

struct Variable {
  std::string clave;                // lookup key: the name in lower case (clave_nombre)
  std::string nombre;               // as declared
  std::optional<Dato> contenido;    // none until first stored; arrays hold theirs from the declaration
  bool es_arreglo = false;
  TipoDato tipo = TipoDato::Entero;  // of an array, the element type
};

struct MarcoLlamada {
  // In creation order. A frame holds few variables: they are looked up by a
  // scan that compares names without building their lower-case form.
  std::vector<Variable> variables;
  std::uint64_t id = 0;                                 // serial number of the call
  std::size_t funcion = 0;                              // index in programa.functions

  // The variable of that name (compared as clave_nombre does), or null.
  Variable* buscar(std::string_view nombre);

  std::vector<VariableVisible> variables_visibles() const;
  // The same into `destino`, reusing what it already holds.
  void variables_visibles_en(std::vector<VariableVisible>& destino) const;
};

// The lookup key of a user name: its full Unicode lower-case form.
std::string clave_nombre(std::string_view nombre);

// The variable of that name in the innermost frame, or "La variable '{}' no ha sido declarada".
Ejecutado<Variable*> buscar_variable(std::vector<MarcoLlamada>& marcos, std::string_view nombre);

// No step gate passed yet, where a block number is expected.
inline constexpr std::uint32_t SIN_BLOQUE = 0xFFFFFFFFu;

// How a trace record reads (see texto_registro).
enum class FormaTraza : std::uint8_t {
  Declarar, Asignar, Leer, Escribir, Si, Mientras, HacerMientras, Para, Llamar, Retornar, Texto
};

// A trace record as the interpreter keeps it: what it needs to be written as
// text, which happens only for the records a driver keeps.
struct RegistroDatos {
  FormaTraza forma = FormaTraza::Texto;
  bool si = false;                         // a condition's outcome; the for loop goes on
  std::uint32_t bloque = 0;                // numbered as by numerar_bloques
  std::uint32_t funcion = SIN_FUNCION;     // the innermost frame's function
  std::uint64_t paso = 0;
  const void* fuente = nullptr;            // the Bloque, or the Funcion of a return
  Valor valor;                             // the value shown; a for loop's control value; an array's size;
                                           // the whole text of FormaTraza::Texto
  double hasta = 0;                        // a for loop's bound

  TipoTraza tipo() const;
};

// The old content of what one block changed, kept until the next step gate so
// that a run that stops with an error shows the frames as they were before the
// failing block.
namespace deshacer {
struct Escalar {
  Variable* variable;
  std::optional<Dato> anterior;
};
struct Elemento {
  Dato::Arreglo arreglo;
  std::size_t indice;
  std::optional<Valor> anterior;
};
struct Declaradas {
  std::size_t antes;   // variables of the innermost frame before the block
};
struct Apilado {};
// The frame itself waits in Interprete (one return at most between two gates).
struct Desapilado {};
}  // namespace deshacer
using CambioDeshacer =
    std::variant<deshacer::Escalar, deshacer::Elemento, deshacer::Declaradas, deshacer::Apilado, deshacer::Desapilado>;

class Interprete {
 public:
  Emisor<EventoEjecucion> eventos;
  Receptor<Orden> ordenes;
  Programa programa;
  std::vector<MarcoLlamada> marcos;
  std::uint32_t bloque_actual = SIN_BLOQUE;   // the block of the latest step gate, numbered
  std::uint64_t llamadas = 0;
  std::uint64_t azar = 1;
  bool evaluando = false;
  // What the run's variables, console lines and trace texts hold.
  CuentaMemoria memoria;

  Interprete(Emisor<EventoEjecucion> eventos, Receptor<Orden> ordenes, Programa programa, std::uint64_t semilla);

  // Expressions.
  Ejecutado<Valor> evaluar(const Expresion& e);
  Ejecutado<std::size_t> evaluar_indice(const Expresion& indice, std::size_t tamano, std::string_view nombre);
  // A condition or a number read from a text of block `bloque` (its parse is
  // kept in slot `hueco` of that block).
  Ejecutado<bool> evaluar_condicion(std::uint32_t bloque, unsigned hueco, const std::string& texto);
  Ejecutado<double> evaluar_numero(std::uint32_t bloque, unsigned hueco, const std::string& texto);

  // Blocks.
  Falla punto_de_paso(std::uint32_t bloque);
  void registrar_traza(RegistroDatos registro);
  Falla ejecutar_bloques(const ListaBloques& bloques);
  Falla ejecutar_bloque(const Bloque& bloque);
  Ejecutado<Valor> asignar(const Expresion& destino, Valor valor);

  // Calls.
  Ejecutado<std::vector<Dato>> asignar_argumentos(std::size_t funcion, const std::vector<Expresion>& argumentos);
  // `datos` are already counted against the budget by whoever made them.
  Ejecutado<std::optional<Dato>> llamar_funcion(std::size_t funcion, std::vector<Dato> datos);
  Ejecutado<Valor> pedir_valor(std::uint32_t bloque, const std::string& etiqueta, TipoDato tipo,
                               const std::string& mensaje);

  // Numbers and ids of the places a run reports.
  std::uint32_t numero(const Bloque& b) const { return numeros_.at(&b); }
  static std::uint32_t inicio_de(std::size_t funcion) { return static_cast<std::uint32_t>(2 * funcion); }
  static std::uint32_t fin_de(std::size_t funcion) { return static_cast<std::uint32_t>(2 * funcion + 1); }
  // The id of a numbered block; empty for SIN_BLOQUE.
  const std::string& id_de(std::uint32_t numero) const { return numero == SIN_BLOQUE ? sin_id_ : ids_[numero]; }
  std::uint32_t funcion_actual() const {
    return marcos.empty() ? SIN_FUNCION : static_cast<std::uint32_t>(marcos.back().funcion);
  }

  // Output of the program, folded with the rest of the batch.
  void escribir(std::string texto, std::uint32_t bloque, bool salto_de_linea);
  // Remembers the old content of something a block changes (see CambioDeshacer).
  void guardar_cambio(CambioDeshacer cambio) { deshacer_.push_back(std::move(cambio)); }
  // Pops the innermost frame, kept until the next gate for an error stop.
  void desapilar();
  // (found, index) of the first function of this run's program whose name
  // matches without regard to case; the name is not lower-cased.
  std::pair<bool, std::size_t> funcion_llamada(std::string_view nombre) const;
  // Sends what the run did since the previous stop, then this stop; false when
  // the driver is gone. A final stop (the end or an error) first puts back what
  // the block since the last gate changed, for the previous frames.
  bool enviar_parada(EventoEjecucion evento, bool final = false);

  // Lets go of the frames and the reports not sent yet, so that the last
  // report can still be made when memory ran out.
  void soltar_memoria();
  // At a gate: lets go of what the last block kept to undo it, and of the frame
  // it ended.
  void soltar_lo_deshecho();

  // The frames as the driver sees them, outermost first.
  std::vector<MarcoLlamadaVisible> marcos_visibles() const;
  // The same into `destino`, reusing what it already holds.
  void marcos_visibles_en(std::vector<MarcoLlamadaVisible>& destino) const;

  // The text of a trace record. With a `tope`, a text value longer than that
  // many bytes is written cut there (at a character boundary) and ended with
  // "…" instead of its closing quote.
  std::string texto_registro(const RegistroDatos& r) const;
  void texto_registro_en(const RegistroDatos& r, std::string& destino,
                         std::size_t tope = std::string::npos) const;
  // Appends what a record shows after its arrow: the value, or the outcome of
  // a test (with a `tope` as texto_registro_en cuts a value).
  void agregar_resultado(const RegistroDatos& r, std::string& destino, std::size_t tope = std::string::npos) const;

 private:
  std::vector<std::string> ids_;
  std::string sin_id_;
  std::unordered_map<const Bloque*, std::uint32_t> numeros_;
  std::uint64_t pasos_ = 0;       // step gates reached so far
  // Gates the driver has allowed to pass without waiting (see orden::Seguir).
  std::uint64_t credito_ = 0;
  // What the run did since the previous stop.
  std::uint64_t pasados_ = 0;              // gates passed without waiting
  std::vector<std::uint32_t> conteo_;      // by block number
  std::vector<std::uint32_t> contados_;    // blocks with a count, in first-reached order
  std::uint32_t ultimo_bloque_ = 0;
  std::uint32_t ultima_funcion_ = SIN_FUNCION;
  std::vector<evento::SalidaLote> salidas_;
  std::vector<RegistroDatos> anillo_;      // the latest LIMITE_TRAZA records, record k at k % LIMITE_TRAZA
  std::uint64_t registros_ = 0;
  std::vector<RegistroDatos> ultimos_;     // by block number: its latest record that shows a result
  std::vector<std::uint8_t> con_ultimo_;   // by block number: ultimos_ holds one from this batch
  std::vector<std::uint32_t> con_resultado_;
  std::string borrador_;
  // The frames at the last gate passed without waiting before the gate that stops.
  std::vector<MarcoLlamadaVisible> marcos_al_pasar_;
  std::vector<CambioDeshacer> deshacer_;
  std::optional<MarcoLlamada> desapilado_;
  // The lookup keys of the program's functions, in order.
  std::vector<std::string> claves_funciones_;
  // By block number: a declaration's names, trimmed (made when it first runs).
  std::vector<std::unique_ptr<std::vector<std::string>>> nombres_;

  // The value of each text literal of the parsed expressions, made once.
  std::unordered_map<const Expresion::Texto*, Valor> literales_;
  // Parsed expressions by block number and slot (HUECOS per block): the texts of
  // `programa` never change during the run, so each is parsed once however
  // often its block runs.
  static constexpr unsigned HUECOS = 4;
  std::vector<std::unique_ptr<Resultado<Expresion>>> analizadas_;
  std::vector<std::unique_ptr<Resultado<std::vector<Expresion>>>> argumentos_;

  Ejecutado<const Expresion*> analizada(std::uint32_t bloque, unsigned hueco, const std::string& texto);
  Ejecutado<const std::vector<Expresion>*> argumentos_analizados(std::uint32_t bloque, const std::string& texto);
  evento::Lote cerrar_lote();
  void revertir_cambios();

  Ejecutado<Dato> evaluar_dato(const Expresion& e);
  Ejecutado<Valor> evaluar_binaria(const Expresion::Binaria& b);
  Ejecutado<Valor> evaluar_llamada(const Expresion::Llamada& l);
  Ejecutado<Valor> llamar_integrada(const Expresion::Llamada& l);
  Ejecutado<Valor> evaluar_indexado(const Expresion::Indice& i);
  std::string responder_evaluacion(const std::string& texto, bool& valor);
  Ejecutado<std::string> esperar_respuesta();
  Ejecutado<Valor> leer_respuesta(SolicitudEntrada solicitud);
  Falla ejecutar_contenido(const Bloque& bloque);
  Falla ejecutar_declarar(const Bloque& b, const ContenidoBloque::Declarar& d);
  Falla ejecutar_asignar(const Bloque& b, const ContenidoBloque::Asignar& a);
  Falla ejecutar_entrada(const Bloque& b, const ContenidoBloque::Entrada& e);
  Falla ejecutar_salida(const Bloque& b, const ContenidoBloque::Salida& s);
  Falla ejecutar_si(const Bloque& b, const ContenidoBloque::Si& s);
  Falla ejecutar_mientras(const Bloque& b, const ContenidoBloque::Mientras& m);
  Falla ejecutar_hacer_mientras(const Bloque& b, const ContenidoBloque::HacerMientras& h);
  Falla ejecutar_para(const Bloque& b, const ContenidoBloque::Para& p);
  Falla ejecutar_llamar(const Bloque& b, const ContenidoBloque::Llamar& l);
};

// The body of the interpreter thread: runs the whole program from its first
// function, or one function alone (by id) with its parameters asked first.
void ejecutar_programa(Emisor<EventoEjecucion> eventos, Receptor<Orden> ordenes, Programa programa,
                       std::uint64_t semilla, std::optional<IdBloque> solo_funcion);

}  // namespace tesmora
