// Step gates, trace records, the input dialogue and the execution of the ten block kinds.
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "interprete/interprete.hpp"
#include "interprete/internos.hpp"
#include "texto/texto.hpp"

namespace tesmora {

using namespace interno;

namespace interno {

Ejecutado<Valor> concatenar(const Valor& a, const Valor& b) {
  const std::string* ca = a.como_cadena();
  const std::string* cb = b.como_cadena();
  std::string izq = ca ? std::string() : a.a_texto();
  std::string der = cb ? std::string() : b.a_texto();
  const std::string& x = ca ? *ca : izq;
  const std::string& y = cb ? *cb : der;
  if (x.size() + y.size() > LIMITE_BYTES_TEXTO) return fallo(SIN_MEMORIA);
  std::string r;
  r.reserve(x.size() + y.size());
  r += x;
  r += y;
  return Valor::cadena(std::move(r));
}

}  // namespace interno

namespace {

const std::string PASO_UNO = "1";
// Reports gathered before they are sent while the run goes on without stopping.
constexpr std::size_t LOTE_SIN_PARADA = 256;
// Reports the driver may have left to fold before the interpreter waits for it.
constexpr std::size_t MAXIMO_EN_ESPERA = 65536;
const char* const FLECHA = "  ⇒  ";

std::string_view verdad(bool b) { return b ? "Verdadero" : "Falso"; }
std::string_view repite(bool b) { return b ? "Verdadero (repite)" : "Falso (sale)"; }

// The pieces of a trace text joined with one allocation: most blocks write one per run.
std::string unir(std::initializer_list<std::string_view> partes) {
  std::size_t n = 0;
  for (std::string_view p : partes) n += p.size();
  std::string r;
  r.reserve(n);
  for (std::string_view p : partes) r += p;
  return r;
}

std::string es_arreglo_msj(const std::string& nombre) {
  return "'" + nombre + "' es un arreglo: indica la posición, ej. " + nombre + "[0]";
}

const std::string DESTINO_INVALIDO = "El destino debe ser una variable o una posición de arreglo";

}  // namespace

Falla Interprete::punto_de_paso(const std::string& bloque) {
  bloque_actual = bloque;
  std::string funcion = marcos.empty() ? std::string() : programa.functions[marcos.back().funcion].id;
  if (credito_ > 0) {
    // Allowed to run on: the report goes with the others, sent in batches so
    // the driver folds them while this thread goes on.
    --credito_;
    marcos_visibles_en(marcos_al_pasar_);
    marcos_omitidos_ = true;
    anotar(EventoEjecucion::Paso{bloque, std::move(funcion), {}});
    if (pendientes_.size() >= LOTE_SIN_PARADA && !enviar_lote()) return FalloEjecucion::interrumpida();
    return std::nullopt;
  }
  if (!enviar_parada(EventoEjecucion::Paso{bloque, std::move(funcion), marcos_visibles()})) {
    return FalloEjecucion::interrumpida();
  }
  for (;;) {
    std::optional<Orden> orden = ordenes.recibir();
    if (!orden) return FalloEjecucion::interrumpida();
    if (auto* seguir = std::get_if<Orden::Seguir>(&orden->v)) {
      credito_ = seguir->bloques > 0 ? seguir->bloques - 1 : 0;
      return std::nullopt;
    }
    if (auto* ev = std::get_if<Orden::Evaluar>(&orden->v)) {
      bool valor = false;
      std::string error = responder_evaluacion(ev->texto, valor);
      EventoEjecucion::Evaluacion respuesta;
      if (error.empty()) respuesta.resultado = valor;
      else respuesta.resultado = std::move(error);
      if (!enviar_parada(std::move(respuesta))) return FalloEjecucion::interrumpida();
    }
    // A Responder while paused at a gate is dropped.
  }
}

// Evaluates a breakpoint condition without side effects; gives the error text, or empty and the value.
std::string Interprete::responder_evaluacion(const std::string& texto, bool& valor) {
  Resultado<Expresion> e = analizar_expresion(texto);
  if (!e) return e.error();
  const std::uint64_t guardado = azar;
  evaluando = true;
  std::string error;
  try {
    auto x = evaluar(*e);
    if (!x) {
      error = x.fallo().es_interrumpida() ? "interrumpida" : x.fallo().texto();
    } else if (const bool* b = x->como_logico()) {
      valor = *b;
    } else {
      error = "debe ser Lógica, se obtuvo " + std::string(nombre_tipo_dato(x->tipo()));
    }
  } catch (const std::bad_alloc&) {
    error = SIN_MEMORIA;
  } catch (const std::length_error&) {
    error = SIN_MEMORIA;
  }
  evaluando = false;
  azar = guardado;
  return error;
}

void Interprete::anotar(EventoEjecucion evento) { pendientes_.push_back(std::move(evento)); }

bool Interprete::enviar_lote() {
  // Never more than a bounded backlog: when the driver falls behind, wait for it.
  while (eventos.en_espera() > MAXIMO_EN_ESPERA) {
    if (!eventos.abierto()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return eventos.enviar_todos(pendientes_);
}

bool Interprete::enviar_parada(EventoEjecucion evento) {
  // Every stop ends what was allowed to run without waiting.
  credito_ = 0;
  if (marcos_omitidos_) {
    marcos_omitidos_ = false;
    pendientes_.push_back(EventoEjecucion::MarcosAnteriores{marcos_al_pasar_});
  }
  pendientes_.push_back(std::move(evento));
  return eventos.enviar_todos(pendientes_);
}

void Interprete::registrar_traza(std::string texto, const std::string& bloque, TipoTraza tipo) {
  std::string funcion = marcos.empty() ? std::string() : programa.functions[marcos.back().funcion].name;
  anotar(EventoEjecucion::Traza{std::move(texto), bloque, std::move(funcion), tipo});
}

Falla Interprete::ejecutar_bloques(const ListaBloques& bloques) {
  for (const Bloque& b : bloques) {
    if (Falla f = ejecutar_bloque(b)) return f;
  }
  return std::nullopt;
}

Falla Interprete::ejecutar_bloque(const Bloque& b) {
  try {
    return ejecutar_contenido(b);
  } catch (const std::bad_alloc&) {
    return fallo(SIN_MEMORIA);
  } catch (const std::length_error&) {
    return fallo(SIN_MEMORIA);
  }
}

Falla Interprete::ejecutar_contenido(const Bloque& b) {
  const auto& c = b.contenido;
  switch (c.v.index()) {
    case 0: return ejecutar_declarar(b, std::get<ContenidoBloque::Declarar>(c.v));
    case 1: return ejecutar_asignar(b, std::get<ContenidoBloque::Asignar>(c.v));
    case 2: return ejecutar_entrada(b, std::get<ContenidoBloque::Entrada>(c.v));
    case 3: return ejecutar_salida(b, std::get<ContenidoBloque::Salida>(c.v));
    case 4: return ejecutar_si(b, std::get<ContenidoBloque::Si>(c.v));
    case 5: return ejecutar_mientras(b, std::get<ContenidoBloque::Mientras>(c.v));
    case 6: return ejecutar_hacer_mientras(b, std::get<ContenidoBloque::HacerMientras>(c.v));
    case 7: return ejecutar_para(b, std::get<ContenidoBloque::Para>(c.v));
    case 8: return ejecutar_llamar(b, std::get<ContenidoBloque::Llamar>(c.v));
    default: return std::nullopt;  // comments are invisible to the run
  }
}

Ejecutado<Valor> Interprete::asignar(const Expresion& destino, Valor valor) {
  if (const auto* v = destino.como<Expresion::Variable>()) {
    auto var = buscar_variable(marcos, v->nombre);
    if (!var) return std::move(var).fallo();
    Variable& x = **var;
    if (x.es_arreglo) return fallo(es_arreglo_msj(x.nombre));
    auto convertido = ajustar_a_tipo(std::move(valor), x.tipo, [&] { return "'" + x.nombre + "'"; });
    if (!convertido) return std::move(convertido).fallo();
    x.contenido = Dato::escalar(*convertido);
    return std::move(convertido).valor();
  }
  if (const auto* ix = destino.como<Expresion::Indice>()) {
    if (const auto* base = ix->base->como<Expresion::Variable>()) {
      auto var = buscar_variable(marcos, base->nombre);
      if (!var) return std::move(var).fallo();
      const std::string nombre = (*var)->nombre;
      const TipoDato tipo = (*var)->tipo;
      if (!(*var)->contenido || !arreglo_de(*(*var)->contenido)) return fallo("'" + nombre + "' no es un arreglo");
      Dato ref = (*var)->contenido->clone();
      Arreglo& arr = *arreglo_de(ref);
      auto i = evaluar_indice(*ix->indice, arr.size(), nombre);
      if (!i) return std::move(i).fallo();
      auto convertido =
          ajustar_a_tipo(std::move(valor), tipo, [&] { return "'" + nombre + "[" + std::to_string(*i) + "]'"; });
      if (!convertido) return std::move(convertido).fallo();
      arr[*i] = *convertido;
      return std::move(convertido).valor();
    }
  }
  return fallo(DESTINO_INVALIDO);
}

Falla Interprete::ejecutar_declarar(const Bloque& b, const ContenidoBloque::Declarar& d) {
  if (Falla f = punto_de_paso(b.id)) return f;
  std::int64_t tamano = 0;
  if (d.isArray) {
    auto e = analizada(d.size);
    if (!e) return std::move(e).fallo();
    auto x = evaluar(**e);
    if (!x) return std::move(x).fallo();
    const std::int64_t* n = x->como_entero();
    if (!n || *n <= 0) {
      return fallo("El tamaño del arreglo debe ser un Entero positivo (se obtuvo " + x->texto_depuracion() + ")");
    }
    if (*n > LIMITE_ELEMENTOS) {
      return fallo("No hay memoria suficiente para un arreglo de " + std::to_string(*n) + " elementos (máximo " +
                   std::to_string(LIMITE_ELEMENTOS) + ")");
    }
    tamano = *n;
  }
  std::vector<std::string> nombres;
  for (const std::string& pieza : dividir_por_comas(d.names)) {
    std::string_view n = texto::recortar(pieza);
    if (!n.empty()) nombres.emplace_back(n);
  }
  MarcoLlamada& marco = marcos.back();
  for (const std::string& n : nombres) {
    if (indice_funcion(programa.functions, n).first) return fallo("'" + n + "' es el nombre de una función");
    std::string clave = clave_nombre(n);
    if (marco.variables.count(clave)) return fallo("La variable '" + n + "' ya fue declarada");
    Variable v;
    v.nombre = n;
    v.tipo = d.varType;
    v.es_arreglo = d.isArray;
    if (d.isArray) v.contenido = Dato::arreglo(static_cast<std::size_t>(tamano));
    marco.variables.emplace(clave, std::move(v));
    marco.orden.push_back(std::move(clave));
  }
  std::string texto = "Declarar " + std::string(nombre_tipo_dato(d.varType)) + " ";
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    if (i) texto += ", ";
    texto += nombres[i];
  }
  if (d.isArray) texto += "[" + std::to_string(tamano) + "]";
  registrar_traza(std::move(texto), b.id, TipoTraza::Declarar);
  return std::nullopt;
}

Falla Interprete::ejecutar_asignar(const Bloque& b, const ContenidoBloque::Asignar& a) {
  if (Falla f = punto_de_paso(b.id)) return f;
  auto destino = analizada(a.target);
  if (!destino) return std::move(destino).fallo();
  auto expr = analizada(a.expr);
  if (!expr) return std::move(expr).fallo();
  auto x = evaluar(**expr);
  if (!x) return std::move(x).fallo();
  auto guardado = asignar(**destino, std::move(*x));
  if (!guardado) return std::move(guardado).fallo();
  registrar_traza(unir({a.target, " ← ", a.expr, FLECHA, guardado->texto_depuracion()}), b.id, TipoTraza::Asignar);
  return std::nullopt;
}

Ejecutado<std::string> Interprete::esperar_respuesta() {
  for (;;) {
    std::optional<Orden> orden = ordenes.recibir();
    if (!orden) return FalloEjecucion::interrumpida();
    if (auto* r = std::get_if<Orden::Responder>(&orden->v)) return std::move(r->texto);
    // Seguir and Evaluar are dropped while an answer is awaited.
  }
}

// Sends the request until an acceptable answer arrives; gives its value.
Ejecutado<Valor> Interprete::leer_respuesta(SolicitudEntrada solicitud) {
  for (;;) {
    if (!enviar_parada(EventoEjecucion::PideEntrada{solicitud})) return FalloEjecucion::interrumpida();
    auto respuesta = esperar_respuesta();
    if (!respuesta) return std::move(respuesta).fallo();
    const std::string& r = *respuesta;
    if (!texto::recortar(r).empty() || (solicitud.tipo == TipoDato::Cadena && !r.empty())) {
      auto v = interpretar_entrada(r, solicitud.tipo);
      if (v) return std::move(v).valor();
      solicitud.error = v.error();
      continue;
    }
    if (solicitud.requerido) {
      solicitud.error = "Este dato es requerido";
      continue;
    }
    return valor_vacio(solicitud.tipo);
  }
}

Falla Interprete::ejecutar_entrada(const Bloque& b, const ContenidoBloque::Entrada& e) {
  if (Falla f = punto_de_paso(b.id)) return f;
  auto destino = analizada(e.target);
  if (!destino) return std::move(destino).fallo();
  TipoDato tipo;
  if (const auto* v = (*destino)->como<Expresion::Variable>()) {
    auto var = buscar_variable(marcos, v->nombre);
    if (!var) return std::move(var).fallo();
    if ((*var)->es_arreglo) return fallo(es_arreglo_msj((*var)->nombre));
    tipo = (*var)->tipo;
  } else if (const auto* ix = (*destino)->como<Expresion::Indice>();
             ix && ix->base->como<Expresion::Variable>()) {
    auto var = buscar_variable(marcos, ix->base->como<Expresion::Variable>()->nombre);
    if (!var) return std::move(var).fallo();
    if (!(*var)->contenido || !arreglo_de(*(*var)->contenido)) return fallo("'" + (*var)->nombre + "' no es un arreglo");
    tipo = (*var)->tipo;
  } else {
    return fallo(DESTINO_INVALIDO);
  }
  SolicitudEntrada s;
  s.bloque = b.id;
  s.etiqueta = e.target;
  s.mensaje = e.prompt;
  s.requerido = e.required;
  s.tipo = tipo;
  auto valor = leer_respuesta(std::move(s));
  if (!valor) return std::move(valor).fallo();
  auto guardado = asignar(**destino, std::move(*valor));
  if (!guardado) return std::move(guardado).fallo();
  registrar_traza(unir({"Leer ", e.target, FLECHA, guardado->texto_depuracion()}), b.id, TipoTraza::Leer);
  return std::nullopt;
}

Falla Interprete::ejecutar_salida(const Bloque& b, const ContenidoBloque::Salida& s) {
  if (Falla f = punto_de_paso(b.id)) return f;
  auto expr = analizada(s.expr);
  if (!expr) return std::move(expr).fallo();
  auto x = evaluar(**expr);
  if (!x) return std::move(x).fallo();
  anotar(EventoEjecucion::Salida{x->a_texto(), b.id, s.newline});
  registrar_traza(unir({"Escribir ", s.expr, FLECHA, x->texto_depuracion()}), b.id, TipoTraza::Escribir);
  return std::nullopt;
}

Falla Interprete::ejecutar_si(const Bloque& b, const ContenidoBloque::Si& s) {
  if (Falla f = punto_de_paso(b.id)) return f;
  auto c = evaluar_condicion(s.cond);
  if (!c) return std::move(c).fallo();
  registrar_traza(unir({"¿", s.cond, "?", FLECHA, verdad(*c)}), b.id, TipoTraza::Condicion);
  return ejecutar_bloques(*c ? s.yes : s.no);
}

Falla Interprete::ejecutar_mientras(const Bloque& b, const ContenidoBloque::Mientras& m) {
  for (;;) {
    if (Falla f = punto_de_paso(b.id)) return f;
    auto c = evaluar_condicion(m.cond);
    if (!c) return std::move(c).fallo();
    registrar_traza(unir({"Mientras ", m.cond, FLECHA, repite(*c)}), b.id, TipoTraza::Condicion);
    if (!*c) return std::nullopt;
    if (Falla f = ejecutar_bloques(m.body)) return f;
  }
}

Falla Interprete::ejecutar_hacer_mientras(const Bloque& b, const ContenidoBloque::HacerMientras& h) {
  for (;;) {
    if (Falla f = ejecutar_bloques(h.body)) return f;
    if (Falla f = punto_de_paso(b.id)) return f;
    auto c = evaluar_condicion(h.cond);
    if (!c) return std::move(c).fallo();
    registrar_traza(unir({"Hacer-Mientras ", h.cond, FLECHA, repite(*c)}), b.id, TipoTraza::Condicion);
    if (!*c) return std::nullopt;
  }
}

Falla Interprete::ejecutar_para(const Bloque& b, const ContenidoBloque::Para& p) {
  if (Falla f = punto_de_paso(b.id)) return f;
  const std::string control = "La variable de control '" + p.variable + "' debe ser Entero o Real";
  TipoDato tipo;
  {
    auto var = buscar_variable(marcos, p.variable);
    if (!var) return std::move(var).fallo();
    tipo = (*var)->tipo;
    if ((*var)->es_arreglo || (tipo != TipoDato::Entero && tipo != TipoDato::Real)) return fallo(control);
  }
  auto desde = evaluar_numero(p.from);
  if (!desde) return std::move(desde).fallo();
  auto hasta = evaluar_numero(p.to);
  if (!hasta) return std::move(hasta).fallo();
  auto paso = evaluar_numero(texto::en_blanco(p.step) ? PASO_UNO : p.step);
  if (!paso) return std::move(paso).fallo();
  if (*paso == 0.0) return fallo("El paso del ciclo Para no puede ser 0");

  const bool es_entero = tipo == TipoDato::Entero;
  auto como_tipo = [&](double z) { return es_entero ? Valor::entero(real_a_entero(z)) : Valor::real(z); };
  // Stores z into the control variable (looked up again: the body may not have kept it).
  auto guardar = [&](double z) -> Falla {
    auto var = buscar_variable(marcos, p.variable);
    if (!var) return std::move(var).fallo();
    (*var)->contenido = Dato::escalar(como_tipo(z));
    return std::nullopt;
  };
  auto leer = [&]() -> Ejecutado<double> {
    auto var = buscar_variable(marcos, p.variable);
    if (!var) return std::move(var).fallo();
    if ((*var)->contenido) {
      if (const Valor* x = escalar_de(*(*var)->contenido)) {
        if (const std::int64_t* i = x->como_entero()) return static_cast<double>(*i);
        if (const double* r = x->como_real()) return *r;
      }
    }
    return fallo(control);
  };

  if (Falla f = guardar(*desde)) return f;
  const bool sube = *paso > 0;
  const std::string prefijo = "Para " + p.variable + " = ";
  const std::string limite = " (hasta " + real_a_texto_compacto(*hasta) + ")" + FLECHA;
  for (;;) {
    auto v = leer();
    if (!v) return std::move(v).fallo();
    const bool continua = sube ? *v <= *hasta : *v >= *hasta;
    registrar_traza(prefijo + como_tipo(*v).a_texto() + limite + (continua ? "continúa" : "termina"), b.id,
                    TipoTraza::Condicion);
    if (!continua) return std::nullopt;
    if (Falla f = ejecutar_bloques(p.body)) return f;
    auto actual = leer();
    if (!actual) return std::move(actual).fallo();
    if (Falla f = guardar(*actual + *paso)) return f;
    if (Falla f = punto_de_paso(b.id)) return f;
  }
}

Falla Interprete::ejecutar_llamar(const Bloque& b, const ContenidoBloque::Llamar& l) {
  if (Falla f = punto_de_paso(b.id)) return f;
  const auto [hallada, k] = indice_funcion(programa.functions, l.name);
  if (!hallada) return fallo("La función '" + l.name + "' no existe");
  if (k == 0) return fallo("No se puede llamar a Main");
  auto argumentos = argumentos_analizados(l.args);
  if (!argumentos) return std::move(argumentos).fallo();
  auto datos = asignar_argumentos(k, **argumentos);
  if (!datos) return std::move(datos).fallo();
  registrar_traza("Llamar " + l.name + "(" + l.args + ")", b.id, TipoTraza::Llamada);
  auto r = llamar_funcion(k, std::move(*datos));
  if (!r) return std::move(r).fallo();
  return std::nullopt;
}

}  // namespace tesmora
