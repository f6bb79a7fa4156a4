// Interpreter state, call frames and expression evaluation.
#include "interprete/interprete.hpp"

#include <cmath>
#include <limits>

#include "interprete/integradas.hpp"
#include "interprete/internos.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {

using namespace interno;

// Variants other than Mensaje give a static empty text, so the returned reference always stays
// valid.
const std::string& FalloEjecucion::texto() const {
  static const std::string vacio;
  if (auto* m = std::get_if<Mensaje>(&v)) return m->texto;
  return vacio;
}

// ASCII letters are lower-cased in place; at the first byte of 0x80 or above the whole name goes
// through texto::minusculas instead, since multibyte lower-casing may change the length.
std::string clave_nombre(std::string_view nombre) {
  std::string r(nombre);
  for (char& c : r) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return texto::minusculas(nombre);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

namespace {

// Whether `nombre` has the lookup key `clave`; ASCII names are compared in
// place, others through their lower-case form.
bool tiene_clave(std::string_view clave, std::string_view nombre) {
  // ASCII lower-casing keeps the length, so a size mismatch rules out a match unless the name
  // holds a non-ASCII byte.
  if (clave.size() != nombre.size()) {
    for (char c : nombre)
      if (static_cast<unsigned char>(c) >= 0x80) return clave == clave_nombre(nombre);
    return false;
  }
  for (std::size_t i = 0; i < nombre.size(); ++i) {
    char c = nombre[i];
    if (static_cast<unsigned char>(c) >= 0x80) return clave == clave_nombre(nombre);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // On the first mismatch the rest is still scanned for non-ASCII bytes, since only the full
    // lower-casing can decide then.
    if (c != clave[i]) {
      for (std::size_t j = i + 1; j < nombre.size(); ++j)
        if (static_cast<unsigned char>(nombre[j]) >= 0x80) return clave == clave_nombre(nombre);
      return false;
    }
  }
  return true;
}

// The run reads the names held by blocks and functions as validation reads
// them, without the blanks around them, so that a program that validates also
// runs. Only the run's own copy changes: the stored program keeps what was typed.
void recortar_nombres(Programa& programa) {
  const auto recortar = [](std::string& nombre) {
    const std::string_view r = texto::recortar(nombre);
    // A name is only reassigned when trimming removed something.
    if (r.size() != nombre.size()) nombre = std::string(r);
  };
  // Covers every function, Main included: parameter names, the return variable, and the names held
  // by Llamar and Para blocks.
  for (Funcion& f : programa.functions) {
    for (Param& p : f.params) recortar(p.name);
    recortar(f.returnVar);
    visitar_bloques_mut(f.body, [&](Bloque& b) {
      if (auto* l = b.contenido.como<ContenidoBloque::Llamar>()) recortar(l->name);
      if (auto* p = b.contenido.como<ContenidoBloque::Para>()) recortar(p->variable);
    });
  }
}

}  // namespace

// The first variable in declaration order whose key matches is returned.
Variable* MarcoLlamada::buscar(std::string_view nombre) {
  for (Variable& v : variables) {
    if (tiene_clave(v.clave, nombre)) return &v;
  }
  return nullptr;
}

// Gives whether a program function has the name and its index; when none does, the index is the
// function count.
std::pair<bool, std::size_t> Interprete::funcion_llamada(std::string_view nombre) const {
  for (std::size_t i = 0; i < claves_funciones_.size(); ++i) {
    if (tiene_clave(claves_funciones_[i], nombre)) return {true, i};
  }
  return {false, claves_funciones_.size()};
}

void Interprete::desapilar() {
  // Two calls can end within one block (a call in another call's arguments):
  // the frame ended first goes as a gate lets go of one.
  desapilado_ = std::move(marcos.back());
  // The frame is kept in desapilado_ before it is popped, and the pop is then recorded as an
  // undoable change.
  marcos.pop_back();
  guardar_cambio(deshacer::Desapilado{});
}

// Only the innermost frame is searched, so a function cannot see its caller's variables.
Ejecutado<Variable*> buscar_variable(std::vector<MarcoLlamada>& marcos, std::string_view nombre) {
  if (!marcos.empty()) {
    if (Variable* v = marcos.back().buscar(nombre)) return v;
  }
  return fallo("La variable '" + std::string(nombre) + "' no ha sido declarada");
}

std::vector<VariableVisible> MarcoLlamada::variables_visibles() const {
  std::vector<VariableVisible> r;
  variables_visibles_en(r);
  return r;
}

void MarcoLlamada::variables_visibles_en(std::vector<VariableVisible>& r) const {
  std::size_t n = 0;
  for (const Variable& v : variables) {
    // Entries left in r from an earlier call are reused and overwritten; new ones are only added
    // when r runs short.
    if (n == r.size()) r.emplace_back();
    VariableVisible& vis = r[n++];
    vis.nombre = v.nombre;
    vis.tipo = v.tipo;
    vis.es_arreglo = v.es_arreglo;
    if (!v.contenido) {
      vis.elementos = ElementosVisibles();
      vis.valor.reset();
    } else if (v.contenido->es_arreglo()) {
      // The snapshot shares the array's pieces: the interpreter copies a piece
      // before it changes one that a snapshot holds.
      Arreglo& a = *std::get<Dato::Arreglo>(v.contenido->v);
      vis.es_arreglo = true;
      vis.valor = TextoVisible("[" + std::to_string(a.size()) + "]");
      vis.elementos = a.instantanea();
    } else {
      vis.es_arreglo = false;
      vis.elementos = ElementosVisibles();
      // A text is shared with the variable, not copied; it stays counted
      // while a snapshot still holds it.
      vis.valor = TextoVisible::de(*escalar_de(*v.contenido));
    }
  }
  // Drops entries left over from a frame that had more variables.
  r.resize(n);
}

Interprete::Interprete(Emisor<EventoEjecucion> ev, Receptor<Orden> ord, Programa prog, std::uint64_t semilla)
    : eventos(std::move(ev)), ordenes(std::move(ord)), programa(std::move(prog)), azar(estado_inicial_azar(semilla)) {
  recortar_nombres(programa);
  // Frames never move while a block holds a pointer into one.
  marcos.reserve(LIMITE_MARCOS + 1);
  // Every per-block table below is indexed by the block number from numerar_bloques and sized to
  // the block count.
  ids_ = numerar_bloques(programa, &numeros_);
  conteo_.assign(ids_.size(), 0);
  nombres_.resize(ids_.size());
  // claves_funciones_ runs parallel to programa.functions, so a match's index is the function's
  // index.
  for (const Funcion& f : programa.functions) claves_funciones_.push_back(clave_nombre(f.name));
  // HUECOS parse slots per block, one for each expression text a block can hold.
  analizadas_.resize(ids_.size() * HUECOS);
  argumentos_.resize(ids_.size());
  ultimos_.resize(ids_.size());
  con_ultimo_.assign(ids_.size(), 0);
}

std::vector<MarcoLlamadaVisible> Interprete::marcos_visibles() const {
  std::vector<MarcoLlamadaVisible> r;
  marcos_visibles_en(r);
  return r;
}

void Interprete::marcos_visibles_en(std::vector<MarcoLlamadaVisible>& r) const {
  r.resize(marcos.size());
  for (std::size_t i = 0; i < marcos.size(); ++i) {
    r[i].nombre = programa.functions[marcos[i].funcion].name;
    marcos[i].variables_visibles_en(r[i].variables);
    r[i].id = marcos[i].id;
  }
}

Ejecutado<const Expresion*> Interprete::analizada(std::uint32_t bloque, unsigned n, const std::string& texto) {
  // Slot bloque * HUECOS + n holds the parse of that block's n-th expression.
  auto& hueco = analizadas_[bloque * HUECOS + n];
  if (!hueco) hueco = std::make_unique<Resultado<Expresion>>(analizar_expresion(texto));
  // A parse error is cached as well, so the text is parsed once and the same error is reported
  // each time.
  if (!*hueco) return fallo(hueco->error());
  return &hueco->valor();
}

Ejecutado<const std::vector<Expresion>*> Interprete::argumentos_analizados(std::uint32_t bloque,
                                                                          const std::string& texto) {
  auto& hueco = argumentos_[bloque];
  if (!hueco) hueco = std::make_unique<Resultado<std::vector<Expresion>>>(analizar_argumentos(texto));
  if (!*hueco) return fallo(hueco->error());
  return &hueco->valor();
}

// ---------------------------------------------------------------------------
// Evaluation

Ejecutado<Valor> Interprete::evaluar(const Expresion& e) {
  switch (e.v.index()) {
    case 0: {  // Numero
      const auto& n = std::get<Expresion::Numero>(e.v);
      // A literal marked entero becomes an Entero through real_a_entero; others stay Real.
      if (n.entero) return Valor::entero(real_a_entero(n.valor));
      return Valor::real(n.valor);
    }
    case 1: {
      // A literal is held to the same length as any text the run makes.
      const auto& literal = std::get<Expresion::Texto>(e.v);
      if (literal.texto.size() > LIMITE_BYTES_TEXTO) return fallo(SIN_MEMORIA);
      // Its text is made once and shared by every value it gives: the parsed
      // expressions of the run's blocks live as long as the run. A breakpoint
      // condition's do not, and are evaluated apart.
      if (evaluando) return Valor::cadena(literal.texto);
      // Cached by the literal's address, valid only because those expressions outlive the run; the
      // check above keeps breakpoint conditions out of the cache.
      if (auto it = literales_.find(&literal); it != literales_.end()) return it->second;
      Valor v = Valor::cadena(literal.texto);
      literales_.emplace(&literal, v);
      return v;
    }
    case 2: return Valor::logico(std::get<Expresion::Logico>(e.v).valor);
    case 3: {  // Variable
      auto var = buscar_variable(marcos, std::get<Expresion::Variable>(e.v).nombre);
      if (!var) return std::move(var).fallo();
      const Variable& v = **var;
      // A declared variable without a value fails with its declared name, not the spelling used in
      // the expression.
      if (!v.contenido) return fallo("La variable '" + v.nombre + "' no tiene valor asignado");
      if (const Valor* x = escalar_de(*v.contenido)) return *x;
      // A whole array can only be passed by name to a call, never used as a value.
      return fallo("Se esperaba un valor, no un arreglo completo");
    }
    case 4: return evaluar_indexado(std::get<Expresion::Indice>(e.v));
    case 5: return evaluar_llamada(std::get<Expresion::Llamada>(e.v));
    case 6: {  // Unaria
      const auto& u = std::get<Expresion::Unaria>(e.v);
      auto x = evaluar(*u.operando);
      if (!x) return x;
      if (u.op == Operador::No) {
        if (const bool* b = x->como_logico()) return Valor::logico(!*b);
        return fallo("'not' requiere un valor Lógico");
      }
      if (const std::int64_t* i = x->como_entero()) {
        // Entero negation goes through negar_entero; Real negation is plain.
        return Valor::entero(negar_entero(*i));
      }
      if (const double* r = x->como_real()) return Valor::real(-*r);
      return fallo("'-' requiere un número");
    }
    default: return evaluar_binaria(std::get<Expresion::Binaria>(e.v));
  }
}

Ejecutado<std::size_t> Interprete::evaluar_indice(const Expresion& indice, std::size_t tamano, std::string_view nombre) {
  auto x = evaluar(indice);
  if (!x) return std::move(x).fallo();
  const std::int64_t* i = x->como_entero();
  if (!i) return fallo("El índice de '" + std::string(nombre) + "' debe ser Entero");
  // The cast sends negative indices far above any size, so one comparison refuses both ends: -1
  // becomes 2^64 − 1.
  if (static_cast<std::uint64_t>(*i) < tamano) return static_cast<std::size_t>(*i);
  // For size 5 the valid range reads "0..4"; for an empty array it reads "0..-1".
  return fallo("Índice fuera de rango: " + std::string(nombre) + "[" + std::to_string(*i) + "] (tamaño " +
               std::to_string(tamano) + ", válidos 0.." + std::to_string(static_cast<std::int64_t>(tamano) - 1) +
               ")");
}

Ejecutado<Valor> Interprete::evaluar_indexado(const Expresion::Indice& ix) {
  const auto* base = ix.base->como<Expresion::Variable>();
  if (!base) return fallo("Sólo se pueden indexar variables");
  auto var = buscar_variable(marcos, base->nombre);
  if (!var) return std::move(var).fallo();
  const std::string nombre = (*var)->nombre;
  if ((*var)->contenido) {
    if (Arreglo* a = arreglo_de(*(*var)->contenido)) {
      // Keep the array alive even if evaluating the index runs code.
      Dato ref = (*var)->contenido->clone();
      auto i = evaluar_indice(*ix.indice, a->size(), nombre);
      if (!i) return std::move(i).fallo();
      const Arreglo& arr = *arreglo_de(ref);
      // An element that was never assigned is empty and fails with the index in the message.
      if (!arr[*i]) return fallo(nombre + "[" + std::to_string(*i) + "] no tiene valor asignado");
      return *arr[*i];
    }
    // A text can be indexed like an array, giving a one-letter text; the bound is the letter count
    // from letras.
    if (escalar_de(*(*var)->contenido)->como_cadena()) {
      // Shared, not copied: the text stays alive even if evaluating the index runs code.
      const Valor texto = *escalar_de(*(*var)->contenido);
      auto i = evaluar_indice(*ix.indice, texto.letras(), nombre);
      if (!i) return std::move(i).fallo();
      // Hands the text to memoria.indexar before the letter is taken, as llamar_integrada does for
      // char and substring.
      memoria.indexar(texto);
      return Valor::cadena(texto.como_texto()->subcadena(*i, 1));
    }
  }
  return fallo("'" + nombre + "' no es un arreglo");
}

Ejecutado<Valor> Interprete::evaluar_llamada(const Expresion::Llamada& l) {
  // Program functions are looked up before built-ins, so a program function with a built-in's name
  // shadows it.
  const auto [hallada, k] = funcion_llamada(l.nombre);
  if (!hallada) return llamar_integrada(l);
  if (evaluando) return fallo("En una condición de paro no se pueden llamar funciones propias");
  // Index 0 is Main, which cannot be called from an expression.
  if (k == 0) return fallo("No se puede llamar a Main");
  const Funcion& f = programa.functions[k];
  if (f.returnType == TipoRetorno::Ninguno) return fallo("'" + f.name + "' no retorna valor; usa un bloque Llamar");
  // Arguments are bound to the parameters before the call; any failure there stops the call before
  // it runs.
  auto datos = asignar_argumentos(k, l.argumentos);
  if (!datos) return std::move(datos).fallo();
  auto r = llamar_funcion(k, std::move(*datos));
  if (!r) return std::move(r).fallo();
  // A call with no result, or whose result is an array, fails the same way as an array used as a
  // value.
  if (*r) {
    if (const Valor* x = escalar_de(**r)) return *x;
  }
  return fallo("Se esperaba un valor, no un arreglo completo");
}

Ejecutado<Valor> Interprete::llamar_integrada(const Expresion::Llamada& l) {
  auto f = resolver_funcion_integrada(l.nombre, l.argumentos.size());
  if (!f) return fallo(f.error());
  // size never evaluates its argument: it must be a plain variable name holding an array, answered
  // from that array's length, and no random number is drawn.
  if (es_funcion_size(**f)) {
    const auto* v = l.argumentos[0].como<Expresion::Variable>();
    if (!v) return fallo("'size' requiere un arreglo");
    auto var = buscar_variable(marcos, v->nombre);
    if (!var) return std::move(var).fallo();
    if ((*var)->contenido) {
      if (const Arreglo* a = arreglo_de(*(*var)->contenido)) return Valor::entero(static_cast<std::int64_t>(a->size()));
    }
    return fallo("'" + v->nombre + "' no es un arreglo");
  }
  std::vector<Valor> valores;
  valores.reserve(l.argumentos.size());
  // Arguments are evaluated left to right, and the first failure stops the rest.
  for (const auto& a : l.argumentos) {
    auto x = evaluar(a);
    if (!x) return x;
    valores.push_back(std::move(*x));
  }
  // For char and substring the text argument is handed to memoria.indexar before the call, as
  // evaluar_indexado does.
  if (lee_por_posicion(**f)) memoria.indexar(valores[0]);
  auto resultado = llamar_funcion_integrada(**f, valores, azar);
  if (!resultado) return fallo(resultado.error());
  return std::move(resultado).valor();
}

namespace {


std::string nombre_tipo(const Valor& v) { return std::string(nombre_tipo_dato(v.tipo())); }

}  // namespace

Ejecutado<Valor> Interprete::evaluar_binaria(const Expresion::Binaria& b) {
  // and and or short-circuit: the right side is not evaluated when the left decides, so an error
  // on the right goes unseen then.
  if (b.op == Operador::Y || b.op == Operador::O) {
    std::string msj = "'";
    msj += simbolo(b.op);
    msj += "' requiere valores Lógicos";
    auto l = evaluar(*b.izquierda);
    if (!l) return l;
    const bool* bl = l->como_logico();
    if (!bl) return fallo(msj);
    if (b.op == Operador::Y && !*bl) return Valor::logico(false);
    if (b.op == Operador::O && *bl) return Valor::logico(true);
    auto r = evaluar(*b.derecha);
    if (!r) return r;
    // The right side must still be Lógico, so true or 5 fails with the operator's message.
    if (const bool* br = r->como_logico()) return Valor::logico(*br);
    return fallo(msj);
  }

  // Both sides are evaluated, left first, before the operator is looked at.
  auto l = evaluar(*b.izquierda);
  if (!l) return l;
  auto r = evaluar(*b.derecha);
  if (!r) return r;
  const Valor& a = *l;
  const Valor& c = *r;

  switch (b.op) {
    case Operador::Concatenacion: return concatenar(a, c);
    case Operador::Suma:
      // + concatenates when either side is text, so "a" + 1 is text and 1 + 2 is arithmetic.
      if (a.como_cadena() || c.como_cadena()) return concatenar(a, c);
      [[fallthrough]];
    case Operador::Resta:
    case Operador::Multiplicacion:
    case Operador::Division:
    case Operador::DivisionEntera:
    case Operador::Modulo:
    case Operador::Potencia: {
      auto x = operar_aritmetica(b.op, a, c);
      if (!x) return fallo(x.error());
      return std::move(x).valor();
    }
    case Operador::Igual:
    case Operador::Distinto:
    case Operador::Menor:
    case Operador::MenorIgual:
    case Operador::Mayor:
    case Operador::MayorIgual: {
      int o = 0;
      if (a.es_numero() && c.es_numero()) {
        const double x = a.a_real();
        const double y = c.a_real();
        // o is -1, 0 or 1: for 3 and 5, (3 >= 5) − (3 <= 5) = 0 − 1 = -1; Entero and Real compare
        // as doubles.
        o = static_cast<int>(x >= y) - static_cast<int>(x <= y);
      } else if (a.como_cadena() && c.como_cadena()) {
        // Texts compare by std::string::compare, byte by byte, so case and accents follow byte
        // order.
        const int k = a.como_cadena()->compare(*c.como_cadena());
        o = (k > 0) - (k < 0);
      } else if (a.como_logico() && c.como_logico()) {
        // Falso sorts before Verdadero: Verdadero − Falso gives 1.
        o = static_cast<int>(*a.como_logico()) - static_cast<int>(*c.como_logico());
      } else {
        return fallo("No se puede comparar " + nombre_tipo(a) + " con " + nombre_tipo(c));
      }
      switch (b.op) {
        case Operador::Igual: return Valor::logico(o == 0);
        case Operador::Distinto: return Valor::logico(o != 0);
        case Operador::Menor: return Valor::logico(o == -1);
        // Each of the six operators reads o as one test, e.g. <= is "not greater", o != 1.
        case Operador::MenorIgual: return Valor::logico(o != 1);
        case Operador::Mayor: return Valor::logico(o == 1);
        default: return Valor::logico(o != -1);
      }
    }
    default: return fallo("Operador desconocido");
  }
}

Ejecutado<bool> Interprete::evaluar_condicion(std::uint32_t bloque, unsigned hueco, const std::string& texto) {
  auto e = analizada(bloque, hueco, texto);
  if (!e) return std::move(e).fallo();
  auto x = evaluar(**e);
  if (!x) return std::move(x).fallo();
  if (const bool* b = x->como_logico()) return *b;
  // The message shows the type and the value obtained, e.g. an Entero 3 in place of a condition.
  return fallo("La condición debe ser Lógica, se obtuvo " + nombre_tipo(*x) + " (" + x->texto_depuracion() + ")");
}

Ejecutado<double> Interprete::evaluar_numero(std::uint32_t bloque, unsigned hueco, const std::string& texto) {
  auto e = analizada(bloque, hueco, texto);
  if (!e) return std::move(e).fallo();
  auto x = evaluar(**e);
  if (!x) return std::move(x).fallo();
  // An Entero or a Real is accepted and widened to double; anything else fails quoting the
  // expression text.
  if (!x->es_numero()) return fallo("Se esperaba un número en '" + texto + "'");
  return x->a_real();
}

}  // namespace tesmora
