// Step gates, trace records, the input dialogue and the execution of the ten block kinds.
#include <cmath>
#include <new>
#include <stdexcept>
#include <string_view>

#include "interprete/interprete.hpp"
#include "interprete/internos.hpp"
#include "texto/texto.hpp"

namespace tesmora {

using namespace interno;

namespace interno {

// Joins two values as text without copying an operand that is already a string: only a non-string
// operand is turned into text in izq or der, and x and y refer to whichever exists. The size check
// runs before any allocation, so a join whose result would pass LIMITE_BYTES_TEXTO fails with
// SIN_MEMORIA instead of building the text.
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

// Step text used when a Para block leaves its step blank; it is evaluated like any other step
// expression.
const std::string PASO_UNO = "1";
// Bytes of a text value kept in a block's latest result.
constexpr std::size_t LARGO_RESULTADO = 1024;
// Separator put between a record's block text and its result in the trace text.
const char* const FLECHA = "  ⇒  ";

// Words shown for a condition's outcome: plain for Si, with repeat or exit for the two loop kinds.
std::string_view verdad(bool b) { return b ? "Verdadero" : "Falso"; }
std::string_view repite(bool b) { return b ? "Verdadero (repite)" : "Falso (sale)"; }

// A record of the block's kind for the innermost frame's function; the caller fills in the rest.
RegistroDatos registro(const Interprete& it, FormaTraza forma, std::uint32_t bloque, const void* fuente) {
  RegistroDatos r;
  r.forma = forma;
  r.bloque = bloque;
  r.funcion = it.funcion_actual();
  r.fuente = fuente;
  return r;
}

// About the length of a record's text, without writing it: the value's text
// and the block's own texts, plus the fixed words.
std::size_t largo_registro(const RegistroDatos& r) {
  // The 64 bytes stand for the fixed words of the record's text; the rest is the value's bytes
  // plus the block texts that texto_registro_en will copy.
  std::size_t n = 64 + bytes_de(r.valor);
  // For every form except Retornar, fuente points at a Bloque; Retornar's fuente is a Funcion, as
  // its own case reads it.
  const auto* b = static_cast<const Bloque*>(r.fuente);
  switch (r.forma) {
    case FormaTraza::Asignar: {
      const auto& a = std::get<ContenidoBloque::Asignar>(b->contenido.v);
      return n + a.target.size() + a.expr.size();
    }
    case FormaTraza::Leer: return n + std::get<ContenidoBloque::Entrada>(b->contenido.v).target.size();
    case FormaTraza::Escribir: return n + std::get<ContenidoBloque::Salida>(b->contenido.v).expr.size();
    case FormaTraza::Si: return n + std::get<ContenidoBloque::Si>(b->contenido.v).cond.size();
    case FormaTraza::Mientras: return n + std::get<ContenidoBloque::Mientras>(b->contenido.v).cond.size();
    case FormaTraza::HacerMientras: return n + std::get<ContenidoBloque::HacerMientras>(b->contenido.v).cond.size();
    case FormaTraza::Para: return n + std::get<ContenidoBloque::Para>(b->contenido.v).variable.size();
    case FormaTraza::Declarar: return n + std::get<ContenidoBloque::Declarar>(b->contenido.v).names.size();
    case FormaTraza::Llamar: {
      const auto& l = std::get<ContenidoBloque::Llamar>(b->contenido.v);
      return n + l.name.size() + l.args.size();
    }
    case FormaTraza::Retornar: return n + static_cast<const Funcion*>(r.fuente)->returnVar.size();
    default: return n;
  }
}

// Message for an array variable used whole, where a single element is needed.
std::string es_arreglo_msj(const std::string& nombre) {
  return "'" + nombre + "' es un arreglo: indica la posición, ej. " + nombre + "[0]";
}

const std::string DESTINO_INVALIDO = "El destino debe ser una variable o una posición de arreglo";

}  // namespace

// Each executed block passes this gate once per step, and every pass counts in pasos_. While
// credito_ lasts the gate only tallies the step for the next batch; with no credit it sends a Paso
// stop and waits for orders. Example: Seguir with bloques 5 gives credit 4, so this gate and the
// next four run on, and the gate after them stops again.
Falla Interprete::punto_de_paso(std::uint32_t bloque) {
  bloque_actual = bloque;
  ++pasos_;
  // The undo log only has to cover the changes made since the latest gate, so it is dropped at
  // every gate.
  soltar_lo_deshecho();
  const std::uint32_t funcion = funcion_actual();
  if (credito_ > 0) {
    // Allowed to run on: the step is only counted; the frames are looked at
    // only at the last such gate, whose frames the stop after it reports.
    --credito_;
    ++pasados_;
    // The post-increment is zero only on a block's first pass in this batch, so contados_ lists
    // each block once; cerrar_lote resets both.
    if (conteo_[bloque]++ == 0) contados_.push_back(bloque);
    ultimo_bloque_ = bloque;
    ultima_funcion_ = funcion;
    // This is the last gate that passes without stopping, so the frames are copied now: the next
    // stop reports them as the frames before it.
    if (credito_ == 0) marcos_visibles_en(marcos_al_pasar_);
    return std::nullopt;
  }
  // Blocks outside any function report an empty function id.
  const std::string& id_funcion = funcion == SIN_FUNCION ? std::string() : programa.functions[funcion].id;
  // A false return means the event channel is closed; the run ends as interrupted.
  if (!enviar_parada(EventoEjecucion::Paso{ids_[bloque], id_funcion, marcos_visibles()})) {
    return FalloEjecucion::interrumpida();
  }
  // While paused, Evaluar orders are answered one by one until a Seguir arrives; a closed order
  // channel ends the run as interrupted.
  for (;;) {
    std::optional<Orden> orden = ordenes.recibir();
    if (!orden) return FalloEjecucion::interrumpida();
    if (auto* seguir = std::get_if<Orden::Seguir>(&orden->v)) {
      // The gate being left counts as the first of the allowed blocks, so the credit is one less;
      // 0 and 1 both mean stop at the next gate.
      credito_ = seguir->bloques > 0 ? seguir->bloques - 1 : 0;
      return std::nullopt;
    }
    if (auto* ev = std::get_if<Orden::Evaluar>(&orden->v)) {
      bool valor = false;
      std::string error = responder_evaluacion(ev->texto, valor);
      EventoEjecucion::Evaluacion respuesta;
      if (error.empty()) respuesta.resultado = valor;
      else respuesta.resultado = std::move(error);
      if (!eventos.enviar(std::move(respuesta))) return FalloEjecucion::interrumpida();
    }
    // A Responder while paused at a gate is dropped.
  }
}

// Evaluates a breakpoint condition without side effects; gives the error text, or empty and the value.
std::string Interprete::responder_evaluacion(const std::string& texto, bool& valor) {
  // A text that does not parse returns the parser's error without evaluating anything.
  Resultado<Expresion> e = analizar_expresion(texto);
  if (!e) return e.error();
  // The random state is saved and restored around the evaluation, so testing a condition does not
  // change the numbers the run draws later.
  const std::uint64_t guardado = azar;
  evaluando = true;
  std::string error;
  try {
    auto x = evaluar(*e);
    if (!x) {
      // An interrupted evaluation gives the word "interrumpida" instead of a failure text.
      error = x.fallo().es_interrumpida() ? "interrumpida" : x.fallo().texto();
    } else if (const bool* b = x->como_logico()) {
      valor = *b;
    } else {
      error = "debe ser Lógica, se obtuvo " + std::string(nombre_tipo_dato(x->tipo()));
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory while evaluating is reported as the condition's error text; it does
    // not end the run.
    error = SIN_MEMORIA;
  } catch (const std::length_error&) {
    error = SIN_MEMORIA;
  }
  evaluando = false;
  azar = guardado;
  return error;
}

// Output is not sent at once: it is queued in salidas_ with the current step count and leaves with
// the next batch.
void Interprete::escribir(std::string texto, std::uint32_t bloque, bool salto_de_linea) {
  // The driver makes a console line of it, which holds the block's id too.
  memoria.tomar(texto.size() + ids_[bloque].size() + sizeof(LineaConsola));
  salidas_.push_back(evento::SalidaLote{std::move(texto), bloque, salto_de_linea, pasos_});
}

// The trace is a ring of at most LIMITE_TRAZA records; registros_ counts all records since the
// last batch and picks the slot. Example with a limit of 3: records 0, 1 and 2 fill the ring,
// record 3 overwrites slot 0 and record 4 slot 1, and cerrar_lote then reads slots 2, 0 and 1,
// oldest first.
void Interprete::registrar_traza(RegistroDatos r) {
  r.paso = pasos_;
  // The kinds that show a result (the value stored, written or tested) keep
  // their record as the block's latest; the others (declare, call, return)
  // have none, whatever their texts hold.
  bool resultado = false;
  switch (r.forma) {
    case FormaTraza::Asignar:
    case FormaTraza::Leer:
    case FormaTraza::Escribir:
    case FormaTraza::Si:
    case FormaTraza::Mientras:
    case FormaTraza::HacerMientras:
    case FormaTraza::Para: resultado = true; break;
    default: break;
  }
  // The driver keeps the latest records: their text, the function's name and the block's id.
  const std::size_t nombre = r.funcion == SIN_FUNCION ? 0 : programa.functions[r.funcion].name.size();
  memoria.tomar_traza(largo_registro(r) + nombre + ids_[r.bloque].size() + sizeof(RegistroTraza));
  if (resultado) {
    // con_ultimo_ marks a block as already listed, so con_resultado_ names each block once per
    // batch while ultimos_ keeps only its newest record.
    if (!con_ultimo_[r.bloque]) {
      con_ultimo_[r.bloque] = 1;
      con_resultado_.push_back(r.bloque);
    }
    ultimos_[r.bloque] = r;
  }
  if (anillo_.size() < LIMITE_TRAZA) anillo_.push_back(std::move(r));
  else anillo_[registros_ % LIMITE_TRAZA] = std::move(r);
  ++registros_;
}

// The four loop and branch forms share the Condicion kind; every other form falls to Llamada.
TipoTraza RegistroDatos::tipo() const {
  switch (forma) {
    case FormaTraza::Declarar: return TipoTraza::Declarar;
    case FormaTraza::Asignar: return TipoTraza::Asignar;
    case FormaTraza::Leer: return TipoTraza::Leer;
    case FormaTraza::Escribir: return TipoTraza::Escribir;
    case FormaTraza::Si:
    case FormaTraza::Mientras:
    case FormaTraza::HacerMientras:
    case FormaTraza::Para: return TipoTraza::Condicion;
    default: return TipoTraza::Llamada;
  }
}

// Builds the text into a new string, with the default cut that texto_registro_en declares.
std::string Interprete::texto_registro(const RegistroDatos& r) const {
  std::string t;
  texto_registro_en(r, t);
  return t;
}

// Appends only the record's outcome. Condition forms give words; a string value longer than tope
// is cut, opened with a quote and closed with an ellipsis instead of a quote; other strings are
// quoted whole; other values use their own text.
void Interprete::agregar_resultado(const RegistroDatos& r, std::string& t, std::size_t tope) const {
  switch (r.forma) {
    case FormaTraza::Si: t += verdad(r.si); return;
    case FormaTraza::Mientras:
    case FormaTraza::HacerMientras: t += repite(r.si); return;
    case FormaTraza::Para: t += r.si ? "continúa" : "termina"; return;
    default: break;
  }
  if (const std::string* c = r.valor.como_cadena(); c && c->size() > tope) {
    std::size_t corte = tope;
    while (corte > 0 && (static_cast<unsigned char>((*c)[corte]) & 0xC0) == 0x80) --corte;
    t += '"';
    t.append(*c, 0, corte);
    t += "…";
  } else if (const std::string* c = r.valor.como_cadena()) {
    t.reserve(t.size() + c->size() + 2);
    t += '"';
    t += *c;
    t += '"';
  } else {
    t += r.valor.a_texto();
  }
}

void Interprete::texto_registro_en(const RegistroDatos& r, std::string& t, std::size_t tope) const {
  // The output string is cleared first, so cerrar_lote can reuse one scratch buffer.
  t.clear();
  const auto* b = static_cast<const Bloque*>(r.fuente);
  auto valor = [&] { agregar_resultado(r, t, tope); };
  switch (r.forma) {
    case FormaTraza::Declarar: {
      const auto& d = std::get<ContenidoBloque::Declarar>(b->contenido.v);
      t += "Declarar ";
      t += nombre_tipo_dato(d.varType);
      t += ' ';
      // The names as the block trimmed them when it ran.
      const auto& nombres = *nombres_[r.bloque];
      for (std::size_t i = 0; i < nombres.size(); ++i) {
        if (i) t += ", ";
        t += nombres[i];
      }
      // For an array declaration the record's value holds the size that was evaluated; a scalar
      // declaration stores 0 and shows nothing.
      if (d.isArray) {
        t += '[';
        t += r.valor.a_texto();
        t += ']';
      }
      return;
    }
    case FormaTraza::Asignar: {
      const auto& a = std::get<ContenidoBloque::Asignar>(b->contenido.v);
      t += a.target;
      t += " ← ";
      t += a.expr;
      t += FLECHA;
      valor();
      return;
    }
    case FormaTraza::Leer:
      t += "Leer ";
      t += std::get<ContenidoBloque::Entrada>(b->contenido.v).target;
      t += FLECHA;
      valor();
      return;
    case FormaTraza::Escribir:
      t += "Escribir ";
      t += std::get<ContenidoBloque::Salida>(b->contenido.v).expr;
      t += FLECHA;
      valor();
      return;
    case FormaTraza::Si:
      t += "¿";
      t += std::get<ContenidoBloque::Si>(b->contenido.v).cond;
      t += "?";
      t += FLECHA;
      t += verdad(r.si);
      return;
    case FormaTraza::Mientras:
      t += "Mientras ";
      t += std::get<ContenidoBloque::Mientras>(b->contenido.v).cond;
      t += FLECHA;
      t += repite(r.si);
      return;
    case FormaTraza::HacerMientras:
      t += "Hacer-Mientras ";
      t += std::get<ContenidoBloque::HacerMientras>(b->contenido.v).cond;
      t += FLECHA;
      t += repite(r.si);
      return;
    case FormaTraza::Para:
      t += "Para ";
      t += std::get<ContenidoBloque::Para>(b->contenido.v).variable;
      t += " = ";
      t += r.valor.a_texto();
      t += " (hasta ";
      t += real_a_texto_compacto(r.hasta);
      t += ")";
      t += FLECHA;
      t += r.si ? "continúa" : "termina";
      return;
    case FormaTraza::Llamar: {
      const auto& l = std::get<ContenidoBloque::Llamar>(b->contenido.v);
      t += "Llamar ";
      t += l.name;
      t += '(';
      t += l.args;
      t += ')';
      return;
    }
    case FormaTraza::Retornar:
      t += "Retornar ";
      t += static_cast<const Funcion*>(r.fuente)->returnVar;
      t += " = ";
      valor();
      return;
    // A Texto record carries its whole text in its value, which must be a string.
    case FormaTraza::Texto: t += *r.valor.como_cadena(); return;
  }
}

// Gathers everything since the previous batch: the steps that passed without stopping, the last
// block and function passed, a count per block, the queued output, the trace texts oldest first
// and the newest result of each block. Each of these is reset here, so the next batch starts
// empty.
evento::Lote Interprete::cerrar_lote() {
  evento::Lote lote;
  lote.pasos = pasados_;
  lote.ultimo_bloque = ultimo_bloque_;
  lote.ultima_funcion = ultima_funcion_;
  lote.conteo.reserve(contados_.size());
  for (std::uint32_t b : contados_) {
    lote.conteo.emplace_back(b, conteo_[b]);
    conteo_[b] = 0;
  }
  contados_.clear();
  lote.salidas = std::move(salidas_);
  salidas_.clear();
  lote.registros = registros_;
  const std::uint64_t n = std::min<std::uint64_t>(registros_, LIMITE_TRAZA);
  lote.traza.reserve(n);
  // Only the newest min(registros_, LIMITE_TRAZA) records are still in the ring; k runs through
  // them oldest first.
  for (std::uint64_t k = registros_ - n; k < registros_; ++k) {
    RegistroDatos& r = anillo_[k % LIMITE_TRAZA];
    const std::string& funcion = r.funcion == SIN_FUNCION ? std::string() : programa.functions[r.funcion].name;
    lote.traza.push_back(RegistroTraza{funcion, texto_registro(r), ids_[r.bloque], r.paso, r.tipo()});
    // Written: a long text it held is freed as its copy is made, not all at the end.
    r.valor = Valor{};
  }
  anillo_.clear();
  registros_ = 0;
  lote.resultados.reserve(con_resultado_.size());
  for (std::uint32_t b : con_resultado_) {
    con_ultimo_[b] = 0;
    RegistroDatos& r = ultimos_[b];
    // Only the start of a long result is kept: the canvas shows it cut much
    // shorter, and a block's result is not counted against the budget. The
    // result and the branch come from the record's data, never from its text
    // (which may hold the arrow in a condition or a value).
    evento::ResultadoLote resultado;
    resultado.bloque = b;
    resultado.paso = r.paso;
    borrador_.clear();
    // The result is cut to LARGO_RESULTADO bytes by agregar_resultado, at a character boundary.
    agregar_resultado(r, borrador_, LARGO_RESULTADO);
    resultado.texto = borrador_;
    if (r.tipo() == TipoTraza::Condicion) resultado.rama = r.si;
    // The value is not needed any more: a long text is not kept alive.
    r.valor = Valor{};
    lote.resultados.push_back(std::move(resultado));
  }
  con_resultado_.clear();
  // The scratch buffer is released when one long result made it grow past 4096 bytes, so a single
  // large value does not stay allocated.
  if (borrador_.capacity() > 4096) std::string().swap(borrador_);
  pasados_ = 0;
  return lote;
}

// Undoes the changes logged since the latest gate, newest first, so a declaration inside a pushed
// frame is removed before that frame is popped. By variant index: 0 restores a scalar's old
// content, 1 puts back an element's old value, 2 cuts the top frame's variables back to the
// earlier count, 3 pops a pushed frame, and the remaining kind pushes back the frame kept in
// desapilado_.
void Interprete::revertir_cambios() {
  for (auto it = deshacer_.rbegin(); it != deshacer_.rend(); ++it) {
    switch (it->index()) {
      case 0: {
        auto& c = std::get<deshacer::Escalar>(*it);
        c.variable->contenido = std::move(c.anterior);
        break;
      }
      case 1: {
        auto& c = std::get<deshacer::Elemento>(*it);
        c.arreglo->poner(c.indice, std::move(c.anterior));
        break;
      }
      case 2: {
        MarcoLlamada& m = marcos.back();
        m.variables.resize(std::get<deshacer::Declaradas>(*it).antes);
        break;
      }
      case 3: marcos.pop_back(); break;
      default: marcos.push_back(std::move(*desapilado_)); break;
    }
  }
  deshacer_.clear();
}

// Every stop sends a batch first. When steps ran without stopping, the frames seen at the last of
// them go too: for a Paso stop the copy taken at that gate; for other stops the current frames,
// after undoing the changes since that gate when the stop is final. All events go in one
// enviar_todos call, whose result is returned.
bool Interprete::enviar_parada(EventoEjecucion evento, bool final) {
  // Every stop ends what was allowed to run without waiting.
  credito_ = 0;
  std::vector<EventoEjecucion> envio;
  // Read before cerrar_lote, which resets pasados_ to zero.
  const bool pasados = pasados_ > 0;
  envio.push_back(cerrar_lote());
  if (pasados) {
    if (evento.es<EventoEjecucion::Paso>()) {
      envio.push_back(EventoEjecucion::MarcosAnteriores{std::move(marcos_al_pasar_)});
      marcos_al_pasar_.clear();
    } else {
      if (final) revertir_cambios();
      envio.push_back(EventoEjecucion::MarcosAnteriores{marcos_visibles()});
    }
  }
  envio.push_back(std::move(evento));
  return eventos.enviar_todos(envio);
}

void Interprete::soltar_lo_deshecho() {
  deshacer_.clear();
  desapilado_.reset();
}

// Swapping with empty containers releases their capacity, which clear alone would keep.
void Interprete::soltar_memoria() {
  deshacer_.clear();
  desapilado_.reset();
  marcos.clear();
  std::vector<evento::SalidaLote>().swap(salidas_);
  std::vector<RegistroDatos>().swap(anillo_);
  registros_ = 0;
  for (RegistroDatos& r : ultimos_) r.valor = Valor{};
  std::vector<MarcoLlamadaVisible>().swap(marcos_al_pasar_);
  std::string().swap(borrador_);
}

// Stops at the first failure; later blocks in the list do not run.
Falla Interprete::ejecutar_bloques(const ListaBloques& bloques) {
  for (const Bloque& b : bloques) {
    if (Falla f = ejecutar_bloque(b)) return f;
  }
  return std::nullopt;
}

// Nested blocks also run through here, so an allocation failure is caught at the innermost block
// and becomes an ordinary SIN_MEMORIA run failure.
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
  // The indexes follow the order of ContenidoBloque's alternatives; a block past index 8 passes no
  // gate and counts no step.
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

// Stores a value into a variable or an array element and returns the value as converted to the
// target's declared type, which the callers record in the trace. Each store logs the old content
// for the undo log. Any other target shape gives DESTINO_INVALIDO.
Ejecutado<Valor> Interprete::asignar(const Expresion& destino, Valor valor) {
  if (const auto* v = destino.como<Expresion::Variable>()) {
    auto var = buscar_variable(marcos, v->nombre);
    if (!var) return std::move(var).fallo();
    Variable& x = **var;
    // An array variable can only be written one element at a time.
    if (x.es_arreglo) return fallo(es_arreglo_msj(x.nombre));
    auto convertido = ajustar_a_tipo(std::move(valor), x.tipo, [&] { return "'" + x.nombre + "'"; });
    if (!convertido) return std::move(convertido).fallo();
    memoria.contar(*convertido);
    guardar_cambio(deshacer::Escalar{&x, std::move(x.contenido)});
    x.contenido = Dato::escalar(*convertido);
    return std::move(convertido).valor();
  }
  if (const auto* ix = destino.como<Expresion::Indice>()) {
    if (const auto* base = ix->base->como<Expresion::Variable>()) {
      auto var = buscar_variable(marcos, base->nombre);
      if (!var) return std::move(var).fallo();
      // The name and type are copied out before the index is evaluated; the pointer from the
      // lookup is not used after that point.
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
      memoria.contar(*convertido);
      // poner returns the element's previous value, possibly empty, which the undo entry keeps
      // together with the array taken from ref and the index.
      std::optional<Valor> anterior = arr.poner(*i, *convertido, &memoria);
      guardar_cambio(deshacer::Elemento{std::get<Dato::Arreglo>(std::move(ref.v)), *i, std::move(anterior)});
      return std::move(convertido).valor();
    }
  }
  return fallo(DESTINO_INVALIDO);
}

// The gate comes first, then the size of an array declaration, which must be a positive Entero no
// larger than LIMITE_ELEMENTOS. The names are split on commas and trimmed once per block and kept
// in nombres_. Each name is refused if it names a function or is already in the current frame, so
// "a, a" fails on the second a, because the first was just added.
Falla Interprete::ejecutar_declarar(const Bloque& b, const ContenidoBloque::Declarar& d) {
  const std::uint32_t num = numero(b);
  if (Falla f = punto_de_paso(num)) return f;
  std::int64_t tamano = 0;
  if (d.isArray) {
    auto e = analizada(num, 0, d.size);
    if (!e) return std::move(e).fallo();
    auto x = evaluar(**e);
    if (!x) return std::move(x).fallo();
    const std::int64_t* n = x->como_entero();
    // A Real size such as 2.5 fails like 0 or a negative, because only an Entero passes
    // como_entero.
    if (!n || *n <= 0) {
      return fallo("El tamaño del arreglo debe ser un Entero positivo (se obtuvo " + x->texto_depuracion() + ")");
    }
    if (*n > LIMITE_ELEMENTOS) {
      return fallo("No hay memoria suficiente para un arreglo de " + std::to_string(*n) + " elementos (máximo " +
                   std::to_string(LIMITE_ELEMENTOS) + ")");
    }
    tamano = *n;
  }
  auto& nombres = nombres_[num];
  if (!nombres) {
    nombres = std::make_unique<std::vector<std::string>>();
    for (const std::string& pieza : dividir_por_comas(d.names)) {
      std::string_view n = texto::recortar(pieza);
      // Empty pieces are dropped: "a, ,b " gives the names a and b.
      if (!n.empty()) nombres->emplace_back(n);
    }
  }
  MarcoLlamada& marco = marcos.back();
  // The undo entry keeps the variable count from before this block, so undoing removes every name
  // it added.
  guardar_cambio(deshacer::Declaradas{marco.variables.size()});
  for (const std::string& n : *nombres) {
    if (funcion_llamada(n).first) return fallo("'" + n + "' es el nombre de una función");
    if (marco.buscar(n)) return fallo("La variable '" + n + "' ya fue declarada");
    Variable v;
    v.clave = clave_nombre(n);
    v.nombre = n;
    v.tipo = d.varType;
    v.es_arreglo = d.isArray;
    if (d.isArray) {
      // Each element slot is charged to the memory budget before the array is made.
      memoria.tomar(static_cast<std::size_t>(tamano) * sizeof(std::optional<Valor>));
      v.contenido = Dato::arreglo(static_cast<std::size_t>(tamano));
    }
    marco.variables.push_back(std::move(v));
  }
  RegistroDatos r = registro(*this, FormaTraza::Declarar, num, &b);
  r.valor = Valor::entero(tamano);
  registrar_traza(std::move(r));
  return std::nullopt;
}

Falla Interprete::ejecutar_asignar(const Bloque& b, const ContenidoBloque::Asignar& a) {
  const std::uint32_t num = numero(b);
  if (Falla f = punto_de_paso(num)) return f;
  // The target is parsed before the expression is evaluated, and the store happens only after a
  // successful evaluation.
  auto destino = analizada(num, 0, a.target);
  if (!destino) return std::move(destino).fallo();
  auto expr = analizada(num, 1, a.expr);
  if (!expr) return std::move(expr).fallo();
  auto x = evaluar(**expr);
  if (!x) return std::move(x).fallo();
  auto guardado = asignar(**destino, std::move(*x));
  if (!guardado) return std::move(guardado).fallo();
  RegistroDatos r = registro(*this, FormaTraza::Asignar, num, &b);
  r.valor = std::move(*guardado);
  registrar_traza(std::move(r));
  return std::nullopt;
}

// Only a Responder ends the wait; a closed order channel ends the run as interrupted.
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
    // No variable may hold a longer text: refused as a literal that long is.
    if (r.size() > LIMITE_BYTES_TEXTO) return fallo(SIN_MEMORIA);
    // The driver keeps the answer among the inputs given and echoes it in a
    // console line with what was asked.
    memoria.tomar(2 * r.size() + solicitud.etiqueta.size() + solicitud.mensaje.size() + solicitud.bloque.size() +
                  sizeof(LineaConsola) + sizeof(std::string));
    // A refused answer also gets a console line with the reason and the block.
    const auto rechazar = [&](std::string motivo) {
      memoria.tomar(motivo.size() + solicitud.bloque.size() + sizeof(LineaConsola));
      solicitud.error = std::move(motivo);
    };
    if (!texto::recortar(r).empty() || (solicitud.tipo == TipoDato::Cadena && !r.empty())) {
      auto v = interpretar_entrada(r, solicitud.tipo);
      if (v) return std::move(v).valor();
      rechazar(v.error());
      continue;
    }
    if (solicitud.requerido) {
      rechazar("Este dato es requerido");
      continue;
    }
    return valor_vacio(solicitud.tipo);
  }
}

// The target's declared type is found before asking, so the answer is read as that type. An array
// element target only has its base checked here; the index is evaluated by asignar after the
// answer arrives, so a bad index fails only then.
Falla Interprete::ejecutar_entrada(const Bloque& b, const ContenidoBloque::Entrada& e) {
  const std::uint32_t num = numero(b);
  if (Falla f = punto_de_paso(num)) return f;
  auto destino = analizada(num, 0, e.target);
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
  RegistroDatos r = registro(*this, FormaTraza::Leer, num, &b);
  r.valor = std::move(*guardado);
  registrar_traza(std::move(r));
  return std::nullopt;
}

// The value's text goes to the output queue, while the trace record keeps the value itself.
Falla Interprete::ejecutar_salida(const Bloque& b, const ContenidoBloque::Salida& s) {
  const std::uint32_t num = numero(b);
  if (Falla f = punto_de_paso(num)) return f;
  auto expr = analizada(num, 0, s.expr);
  if (!expr) return std::move(expr).fallo();
  auto x = evaluar(**expr);
  if (!x) return std::move(x).fallo();
  escribir(x->a_texto(), num, s.newline);
  RegistroDatos r = registro(*this, FormaTraza::Escribir, num, &b);
  r.valor = std::move(*x);
  registrar_traza(std::move(r));
  return std::nullopt;
}

// The condition is recorded before the chosen branch runs, so the branch's own records follow it.
Falla Interprete::ejecutar_si(const Bloque& b, const ContenidoBloque::Si& s) {
  const std::uint32_t num = numero(b);
  if (Falla f = punto_de_paso(num)) return f;
  auto c = evaluar_condicion(num, 0, s.cond);
  if (!c) return std::move(c).fallo();
  RegistroDatos r = registro(*this, FormaTraza::Si, num, &b);
  r.si = *c;
  registrar_traza(std::move(r));
  return ejecutar_bloques(*c ? s.yes : s.no);
}

// One gate and one record per test, the final false one included: a body that runs twice passes
// this gate three times.
Falla Interprete::ejecutar_mientras(const Bloque& b, const ContenidoBloque::Mientras& m) {
  const std::uint32_t num = numero(b);
  for (;;) {
    if (Falla f = punto_de_paso(num)) return f;
    auto c = evaluar_condicion(num, 0, m.cond);
    if (!c) return std::move(c).fallo();
    RegistroDatos r = registro(*this, FormaTraza::Mientras, num, &b);
    r.si = *c;
    registrar_traza(std::move(r));
    if (!*c) return std::nullopt;
    if (Falla f = ejecutar_bloques(m.body)) return f;
  }
}

// The body runs before the first test, and the gate comes only before each test: two runs of the
// body give two gates.
Falla Interprete::ejecutar_hacer_mientras(const Bloque& b, const ContenidoBloque::HacerMientras& h) {
  const std::uint32_t num = numero(b);
  for (;;) {
    if (Falla f = ejecutar_bloques(h.body)) return f;
    if (Falla f = punto_de_paso(num)) return f;
    auto c = evaluar_condicion(num, 0, h.cond);
    if (!c) return std::move(c).fallo();
    RegistroDatos r = registro(*this, FormaTraza::HacerMientras, num, &b);
    r.si = *c;
    registrar_traza(std::move(r));
    if (!*c) return std::nullopt;
  }
}

// The control variable must be a scalar Entero or Real. The start, end and step are evaluated
// once; a blank step means 1, and a zero step is refused because the variable would never move.
// The variable is read back on every test, so the body's own changes to it count. Example: from 1
// to 3 step 1 tests 1, 2 and 3 as continuing and 4 as ending, leaving the variable at 4.
Falla Interprete::ejecutar_para(const Bloque& b, const ContenidoBloque::Para& p) {
  const std::uint32_t num = numero(b);
  if (Falla f = punto_de_paso(num)) return f;
  const std::string control = "La variable de control '" + p.variable + "' debe ser Entero o Real";
  TipoDato tipo;
  {
    auto var = buscar_variable(marcos, p.variable);
    if (!var) return std::move(var).fallo();
    tipo = (*var)->tipo;
    if ((*var)->es_arreglo || (tipo != TipoDato::Entero && tipo != TipoDato::Real)) return fallo(control);
  }
  auto desde = evaluar_numero(num, 0, p.from);
  if (!desde) return std::move(desde).fallo();
  auto hasta = evaluar_numero(num, 1, p.to);
  if (!hasta) return std::move(hasta).fallo();
  auto paso = evaluar_numero(num, 2, texto::en_blanco(p.step) ? PASO_UNO : p.step);
  if (!paso) return std::move(paso).fallo();
  if (*paso == 0.0) return fallo("El paso del ciclo Para no puede ser 0");

  const bool es_entero = tipo == TipoDato::Entero;
  // An Entero control variable gets each value through real_a_entero; a Real one gets it
  // unchanged.
  auto como_tipo = [&](double z) { return es_entero ? Valor::entero(real_a_entero(z)) : Valor::real(z); };
  // Stores z into the control variable (looked up again: the body may not have kept it).
  auto guardar = [&](double z) -> Falla {
    auto var = buscar_variable(marcos, p.variable);
    if (!var) return std::move(var).fallo();
    Variable& x = **var;
    guardar_cambio(deshacer::Escalar{&x, std::move(x.contenido)});
    x.contenido = Dato::escalar(como_tipo(z));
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
  // The sign of the step picks the direction, and the comparison with the end includes the end
  // itself.
  const bool sube = *paso > 0;
  for (;;) {
    auto v = leer();
    if (!v) return std::move(v).fallo();
    const bool continua = sube ? *v <= *hasta : *v >= *hasta;
    RegistroDatos r = registro(*this, FormaTraza::Para, num, &b);
    r.valor = como_tipo(*v);
    r.hasta = *hasta;
    r.si = continua;
    registrar_traza(std::move(r));
    if (!continua) return std::nullopt;
    if (Falla f = ejecutar_bloques(p.body)) return f;
    auto actual = leer();
    if (!actual) return std::move(actual).fallo();
    if (Falla f = guardar(*actual + *paso)) return f;
    // The gate after each increment makes every test after the first its own step, like the gate
    // before entry.
    if (Falla f = punto_de_paso(num)) return f;
  }
}

// Main, index 0, cannot be called. The arguments are parsed and bound before the Llamar record is
// written, so a bad argument fails with no record, and the callee's records follow the call's. The
// call's return value is dropped; only its failure is passed on.
Falla Interprete::ejecutar_llamar(const Bloque& b, const ContenidoBloque::Llamar& l) {
  const std::uint32_t num = numero(b);
  if (Falla f = punto_de_paso(num)) return f;
  const auto [hallada, k] = funcion_llamada(l.name);
  if (!hallada) return fallo("La función '" + l.name + "' no existe");
  if (k == 0) return fallo("No se puede llamar a Main");
  auto argumentos = argumentos_analizados(num, l.args);
  if (!argumentos) return std::move(argumentos).fallo();
  auto datos = asignar_argumentos(k, **argumentos);
  if (!datos) return std::move(datos).fallo();
  registrar_traza(registro(*this, FormaTraza::Llamar, num, &b));
  auto r = llamar_funcion(k, std::move(*datos));
  if (!r) return std::move(r).fallo();
  return std::nullopt;
}

}  // namespace tesmora
