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
  std::string nombre;               // as declared
  std::optional<Dato> contenido;    // none until first stored; arrays hold theirs from the declaration
  bool es_arreglo = false;
  TipoDato tipo = TipoDato::Entero;  // of an array, the element type
};

struct MarcoLlamada {
  std::vector<std::string> orden;                       // lower-cased names in creation order
  std::unordered_map<std::string, Variable> variables;  // by lower-cased name
  std::uint64_t id = 0;                                 // serial number of the call
  std::size_t funcion = 0;                              // index in programa.functions

  std::vector<VariableVisible> variables_visibles() const;
  // The same into `destino`, reusing what it already holds.
  void variables_visibles_en(std::vector<VariableVisible>& destino) const;
};

// The lookup key of a user name: its full Unicode lower-case form.
std::string clave_nombre(std::string_view nombre);

// The variable of that name in the innermost frame, or "La variable '{}' no ha sido declarada".
Ejecutado<Variable*> buscar_variable(std::vector<MarcoLlamada>& marcos, std::string_view nombre);
// (found, index) of the first function whose name matches without regard to case.
std::pair<bool, std::size_t> indice_funcion(const std::vector<Funcion>& funciones, std::string_view nombre);

class Interprete {
 public:
  Emisor<EventoEjecucion> eventos;
  Receptor<Orden> ordenes;
  Programa programa;
  std::vector<MarcoLlamada> marcos;
  std::string bloque_actual;
  std::uint64_t llamadas = 0;
  std::uint64_t azar = 1;
  bool evaluando = false;

  Interprete(Emisor<EventoEjecucion> eventos, Receptor<Orden> ordenes, Programa programa, std::uint64_t semilla);

  // Expressions.
  Ejecutado<Valor> evaluar(const Expresion& e);
  Ejecutado<std::size_t> evaluar_indice(const Expresion& indice, std::size_t tamano, std::string_view nombre);
  Ejecutado<bool> evaluar_condicion(const std::string& texto);
  Ejecutado<double> evaluar_numero(const std::string& texto);

  // Blocks.
  Falla punto_de_paso(const std::string& bloque);
  void registrar_traza(std::string texto, const std::string& bloque, TipoTraza tipo);
  Falla ejecutar_bloques(const ListaBloques& bloques);
  Falla ejecutar_bloque(const Bloque& bloque);
  Ejecutado<Valor> asignar(const Expresion& destino, Valor valor);

  // Calls.
  Ejecutado<std::vector<Dato>> asignar_argumentos(std::size_t funcion, const std::vector<Expresion>& argumentos);
  Ejecutado<std::optional<Dato>> llamar_funcion(std::size_t funcion, std::vector<Dato> datos);
  Ejecutado<Valor> pedir_valor(const std::string& bloque, const std::string& etiqueta, TipoDato tipo,
                               const std::string& mensaje);

  // Reports that need no answer (trace records, output) wait in a local list
  // and travel with the next report after which the interpreter waits, in
  // one hand-off: the driver folds them only when it reaches that stop anyway.
  void anotar(EventoEjecucion evento);
  // Sends the waiting reports followed by this one; false when the driver is gone.
  bool enviar_parada(EventoEjecucion evento);
  // Sends the waiting reports while the run goes on without stopping, once the
  // driver has few enough left to fold; false when the driver is gone.
  bool enviar_lote();

  // The frames as the driver sees them, outermost first.
  std::vector<MarcoLlamadaVisible> marcos_visibles() const;
  // The same into `destino`, reusing what it already holds.
  void marcos_visibles_en(std::vector<MarcoLlamadaVisible>& destino) const;

 private:
  // Parsed expressions by the address of their text in `programa`, which never
  // changes during the run: a text is parsed once however often its block runs.
  std::vector<EventoEjecucion> pendientes_;
  // Gates the driver has allowed to pass without waiting (see orden::Seguir).
  std::uint64_t credito_ = 0;
  // Such a gate reports no frames: they are kept here, and the next stop first
  // sends the frames of the last gate passed, the only ones the driver keeps.
  std::vector<MarcoLlamadaVisible> marcos_al_pasar_;
  bool marcos_omitidos_ = false;
  std::unordered_map<const std::string*, std::unique_ptr<Resultado<Expresion>>> analizadas_;
  std::unordered_map<const std::string*, std::unique_ptr<Resultado<std::vector<Expresion>>>> argumentos_;

  Ejecutado<const Expresion*> analizada(const std::string& texto);
  Ejecutado<const std::vector<Expresion>*> argumentos_analizados(const std::string& texto);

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
