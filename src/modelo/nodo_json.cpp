/*
 * Turns NodoJson values, the reader's buffered JSON, into blocks and type names, and builds the
 * error texts that describe what was wrong. A block object is read in two passes. The first pass
 * handles the common keys and finds "type". The second pass, once the kind is known, fills that
 * kind's members through a visitor over the content variant. Nested lists recurse back into
 * bloque_desde_nodo. Each reader returns an empty text on success and the first fault's detail
 * otherwise, stopping at that fault.
 */
#include "modelo/nodo_json.hpp"

#include <algorithm>
#include <array>

#include "modelo/escritor_json.hpp"
#include "texto/texto.hpp"

namespace tesmora::lectura {

namespace {

using C = ContenidoBloque;

// Tags in variant order: position i is both the kind number leer_etiqueta accepts and the
// alternative contenido_por_indice builds. The order must match ContenidoBloque::etiqueta, or
// written blocks read back as other kinds.
constexpr std::array<std::string_view, 10> ETIQUETAS{"declare", "assign", "input", "output", "if",
                                                     "while",   "do",     "for",   "call",   "comment"};
// Index 0 is the return-only "None"; data types start at 1, which tipo_dato_desde_nodo undoes by
// subtracting one.
constexpr std::array<std::string_view, 5> NOMBRES_TIPO{"None", "Integer", "Real", "String", "Boolean"};

// Joins the half-open range as backquoted names separated by ", ", e.g. "None" and "Integer" give
// `None`, `Integer`; an empty range gives an empty text.
std::string lista_nombres(const std::string_view* desde, const std::string_view* hasta) {
  std::string r;
  for (auto it = desde; it != hasta; ++it) {
    if (!r.empty()) r += ", ";
    r += '`';
    r += *it;
    r += '`';
  }
  return r;
}

// Reads a type name (string or {"Name": null}); `desde` is 0 for a return
// type (None allowed) and 1 for a data type. Sets `indice` into NOMBRES_TIPO.
std::string nombre_tipo(const NodoJson& n, std::size_t desde, std::size_t& indice) {
  // Used in the message only when the node is neither text nor object.
  const std::string_view esperado = desde == 0 ? "un tipo de retorno" : "un tipo de dato";
  std::string nombre;
  if (n.clase == NodoJson::Clase::Texto) {
    nombre = n.texto;
  } else if (n.clase == NodoJson::Clase::Objeto) {
    // The object form must have exactly one member, with the type name as key and null as value,
    // e.g. {"Real": null}; {} or two members are rejected with their count.
    if (n.miembros.size() != 1)
      return "valor inválido: un objeto con " + std::to_string(n.miembros.size()) +
             " miembros, se esperaba un objeto con un solo miembro: el nombre del tipo con valor null";
    nombre = n.miembros[0].clave;
    const auto& valor = n.miembros[0];
    if (valor.clase != NodoJson::Clase::Nulo) return tipo_invalido(describir(valor), "null");
  } else {
    return tipo_invalido(describir(n), esperado);
  }
  // Starting the search at `desde` keeps "None" out of data types: with desde 1 the text "None" is
  // reported as an unknown type.
  for (std::size_t i = desde; i < NOMBRES_TIPO.size(); ++i)
    if (NOMBRES_TIPO[i] == nombre) {
      indice = i;
      return {};
    }
  return "tipo desconocido " + muestra_json(nombre) + ", se esperaba uno de " +
         lista_nombres(NOMBRES_TIPO.data() + desde, NOMBRES_TIPO.data() + NOMBRES_TIPO.size());
}

// Accepts the tag text or its position as a number: 7 selects "for", while 10, -1 or an
// overflowing literal get the integer message, and 1.5 or any non-number gets the type message.
std::string leer_etiqueta(const NodoJson& n, std::size_t& indice) {
  if (n.clase == NodoJson::Clase::Texto) {
    for (std::size_t i = 0; i < ETIQUETAS.size(); ++i)
      if (ETIQUETAS[i] == n.texto) {
        indice = i;
        return {};
      }
    return "tipo de bloque desconocido " + muestra_json(n.texto) + ", se esperaba uno de " +
           lista_nombres(ETIQUETAS.data(), ETIQUETAS.data() + ETIQUETAS.size());
  }
  if (n.clase == NodoJson::Clase::Numero) {
    const Entero e = clasificar_numero(n.texto, n.real);
    if (e.clase == Entero::Clase::Natural && e.valor < 10) {
      indice = static_cast<std::size_t>(e.valor);
      return {};
    }
    if (e.clase != Entero::Clase::Real)
      return "valor inválido: el entero " + muestra(n.texto) + ", se esperaba variant index 0 <= i < 10";
  }
  return tipo_invalido(describir(n), "el tipo de bloque: uno de " +
                                         lista_nombres(ETIQUETAS.data(), ETIQUETAS.data() + ETIQUETAS.size()) +
                                         " o variant index 0 <= i < 10");
}

// The members of each kind, in file order.
bool es_miembro(std::size_t indice, std::string_view k) {
  // Rows follow the variant order, so the index from leer_etiqueta selects a row directly and must
  // be below 10. Keys missing from a row are skipped by the caller, not reported.
  static const std::vector<std::vector<std::string_view>> MIEMBROS{
      {"names", "varType", "isArray", "size"},
      {"target", "expr"},
      {"target", "prompt", "required"},
      {"expr", "newline"},
      {"cond", "yes", "no"},
      {"cond", "body"},
      {"cond", "body"},
      {"variable", "from", "to", "step", "body"},
      {"name", "args"},
      {"text"}};
  const auto& m = MIEMBROS[indice];
  return std::find(m.begin(), m.end(), k) != m.end();
}

// Builds the default-constructed alternative, so members absent from the object keep their
// declared defaults (a declaration's size "10", a for loop from "1" to "10" in steps of "1"); any
// index above 8 yields Comentario.
C::Variante contenido_por_indice(std::size_t i) {
  switch (i) {
    case 0: return C::Declarar{};
    case 1: return C::Asignar{};
    case 2: return C::Entrada{};
    case 3: return C::Salida{};
    case 4: return C::Si{};
    case 5: return C::Mientras{};
    case 6: return C::HacerMientras{};
    case 7: return C::Para{};
    case 8: return C::Llamar{};
    default: return C::Comentario{};
  }
}

std::string leer_texto(const NodoJson& v, std::string& destino) {
  if (v.clase != NodoJson::Clase::Texto) return tipo_invalido(describir(v), ESPERA_TEXTO);
  destino = v.texto;
  return {};
}

std::string leer_booleano(const NodoJson& v, bool& destino) {
  if (v.clase != NodoJson::Clase::Booleano) return tipo_invalido(describir(v), ESPERA_BOOLEANO);
  destino = v.booleano;
  return {};
}

std::string leer_lista(const NodoJson& v, ListaBloques& destino) {
  if (v.clase != NodoJson::Clase::Arreglo) return tipo_invalido(describir(v), ESPERA_ARREGLO);
  // Clearing first means the list holds only this node's blocks; when a child fails, the function
  // returns at once and leaves the blocks already read in `destino`.
  destino.clear();
  destino.reserve(v.elementos.size());
  for (const NodoJson& e : v.elementos) {
    Bloque b;
    if (auto d = bloque_desde_nodo(e, b); !d.empty()) return d;
    destino.push_back(std::move(b));
  }
  return {};
}

// Reads one member of a kind. Sets `conocido` false when the kind has no such member.
struct LeerMiembro {
  std::string_view k;
  const NodoJson& v;
  bool& conocido;

  std::string operator()(C::Declarar& c) const {
    if (k == "names") return leer_texto(v, c.names);
    if (k == "varType") return tipo_dato_desde_nodo(v, c.varType);
    if (k == "isArray") return leer_booleano(v, c.isArray);
    if (k == "size") return leer_texto(v, c.size);
    return desconocido();
  }
  std::string operator()(C::Asignar& c) const {
    if (k == "target") return leer_texto(v, c.target);
    if (k == "expr") return leer_texto(v, c.expr);
    return desconocido();
  }
  std::string operator()(C::Entrada& c) const {
    if (k == "target") return leer_texto(v, c.target);
    if (k == "prompt") return leer_texto(v, c.prompt);
    if (k == "required") return leer_booleano(v, c.required);
    return desconocido();
  }
  std::string operator()(C::Salida& c) const {
    if (k == "expr") return leer_texto(v, c.expr);
    if (k == "newline") return leer_booleano(v, c.newline);
    return desconocido();
  }
  std::string operator()(C::Si& c) const {
    if (k == "cond") return leer_texto(v, c.cond);
    if (k == "yes") return leer_lista(v, c.yes);
    if (k == "no") return leer_lista(v, c.no);
    return desconocido();
  }
  std::string operator()(C::Mientras& c) const { return ciclo(c.cond, c.body); }
  std::string operator()(C::HacerMientras& c) const { return ciclo(c.cond, c.body); }
  std::string operator()(C::Para& c) const {
    if (k == "variable") return leer_texto(v, c.variable);
    if (k == "from") return leer_texto(v, c.from);
    if (k == "to") return leer_texto(v, c.to);
    if (k == "step") return leer_texto(v, c.step);
    if (k == "body") return leer_lista(v, c.body);
    return desconocido();
  }
  std::string operator()(C::Llamar& c) const {
    if (k == "name") return leer_texto(v, c.name);
    if (k == "args") return leer_texto(v, c.args);
    return desconocido();
  }
  std::string operator()(C::Comentario& c) const {
    if (k == "text") return leer_texto(v, c.text);
    return desconocido();
  }

  // While and do-while share this because both hold only a condition and a body.
  std::string ciclo(std::string& cond, ListaBloques& body) const {
    if (k == "cond") return leer_texto(v, cond);
    if (k == "body") return leer_lista(v, body);
    return desconocido();
  }
  // An unmatched key is not an error: it only clears the flag and returns success.
  std::string desconocido() const {
    conocido = false;
    return {};
  }
};

}  // namespace

// Classifies a literal without going through floating point: a '.', 'e' or 'E', or the real flag,
// means Real. Otherwise digits accumulate under an overflow check: "18446744073709551616" exceeds
// 2^64-1 and gives Enorme, "-3" gives Negativo, and "-0" passes as Natural 0.
Entero clasificar_numero(std::string_view literal, bool real) {
  if (real || literal.find_first_of(".eE") != std::string_view::npos) return {Entero::Clase::Real, 0};
  const bool negativo = !literal.empty() && literal[0] == '-';
  const std::string_view digitos = negativo ? literal.substr(1) : literal;
  std::uint64_t v = 0;
  for (const char c : digitos) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying: v*10+d fits in 64 bits exactly when v <= (max-d)/10. A negative
    // literal that overflows still reports Negativo.
    if (v > (UINT64_MAX - d) / 10) return {negativo ? Entero::Clase::Negativo : Entero::Clase::Enorme, 0};
    v = v * 10 + d;
  }
  if (negativo && v != 0) return {Entero::Clase::Negativo, 0};
  return {Entero::Clase::Natural, v};
}

std::string muestra(std::string_view literal) {
  constexpr std::size_t MAXIMO = 60;
  // The length is counted with texto::contar; longer texts keep their first 60 units plus an
  // ellipsis.
  if (texto::contar(literal) <= MAXIMO) return std::string(literal);
  return texto::subcadena(literal, 0, MAXIMO) + "…";
}

std::string muestra_json(std::string_view t) {
  std::string r;
  // The text is cut before quoting, so the ellipsis ends up inside the JSON string.
  escribir_texto_json(r, muestra(t));
  return r;
}

std::string describir(const NodoJson& n) {
  switch (n.clase) {
    case NodoJson::Clase::Nulo: return "null";
    case NodoJson::Clase::Booleano: return n.booleano ? "el booleano true" : "el booleano false";
    case NodoJson::Clase::Numero: return "el número " + muestra(n.texto);
    case NodoJson::Clase::Arreglo: return "un arreglo";
    case NodoJson::Clase::Objeto: return "un objeto";
    case NodoJson::Clase::Texto: return "el texto " + muestra_json(n.texto);
  }
  // Reached only for a clase outside the enumeration.
  return {};
}

std::string tipo_invalido(const std::string& encontrado, std::string_view esperado) {
  return "tipo inválido: " + encontrado + ", se esperaba " + std::string(esperado);
}
std::string falta_campo(std::string_view clave) { return "falta el campo `" + std::string(clave) + "`"; }
std::string campo_repetido(std::string_view clave) { return "campo `" + std::string(clave) + "` repetido"; }
std::string faltan_elementos(std::size_t posicion, std::string_view estructura) {
  return "longitud inválida: falta el elemento " + std::to_string(posicion) + ", se esperaba " +
         std::string(estructura);
}
std::string sobran_elementos(std::size_t largo, std::string_view estructura) {
  return "longitud inválida: sobran elementos después del " + std::to_string(largo) + ", se esperaba " +
         std::string(estructura);
}

std::string tipo_dato_desde_nodo(const NodoJson& n, TipoDato& t) {
  std::size_t i = 0;
  if (auto d = nombre_tipo(n, 1, i); !d.empty()) return d;
  // nombre_tipo gives an index from 1 to 4; subtracting one maps "Integer" at 1 to
  // TipoDato::Entero at 0, which relies on TipoDato following NOMBRES_TIPO without its first
  // entry.
  t = static_cast<TipoDato>(i - 1);
  return {};
}

std::string tipo_retorno_desde_nodo(const NodoJson& n, TipoRetorno& t) {
  std::size_t i = 0;
  if (auto d = nombre_tipo(n, 0, i); !d.empty()) return d;
  // Here the index is the TipoRetorno value itself: "None" at 0 is Ninguno.
  t = static_cast<TipoRetorno>(i);
  return {};
}

std::string bloque_desde_nodo(const NodoJson& n, Bloque& b) {
  if (n.clase != NodoJson::Clase::Objeto) return tipo_invalido(describir(n), "struct Bloque");
  Bloque r;
  // These flags catch repeats of the common keys: a second "id" fails with campo_repetido even
  // when both values are valid.
  bool con_id = false, con_punto = false, con_condicion = false;
  const NodoJson* etiqueta = nullptr;
  // First pass: the common keys are read as they are met, while "type" is only remembered, because
  // kind members may come before it.
  for (const NodoJson& v : n.miembros) {
    const std::string& k = v.clave;
    std::string d;
    if (k == "id") {
      if (con_id) return campo_repetido(k);
      con_id = true;
      d = leer_texto(v, r.id);
    } else if (k == "breakpoint") {
      if (con_punto) return campo_repetido(k);
      con_punto = true;
      d = leer_booleano(v, r.breakpoint);
    } else if (k == "breakpointCondition") {
      if (con_condicion) return campo_repetido(k);
      con_condicion = true;
      d = leer_texto(v, r.breakpointCondition);
    } else if (k == "type") {
      if (etiqueta) return campo_repetido(k);
      etiqueta = &v;
    }
    if (!d.empty()) return d;
  }
  // Without a tag the kind is unknown, so no member can be read.
  if (!etiqueta) return falta_campo("type");
  std::size_t indice = 0;
  if (auto d = leer_etiqueta(*etiqueta, indice); !d.empty()) return d;
  r.contenido.v = contenido_por_indice(indice);

  std::vector<std::string_view> vistos;
  // Second pass over the same members: common keys and keys the kind lacks are skipped silently;
  // only a repeated kind member fails, e.g. two "expr" in an assign.
  for (const NodoJson& v : n.miembros) {
    const std::string& k = v.clave;
    if (k == "id" || k == "breakpoint" || k == "breakpointCondition" || k == "type") continue;
    if (!es_miembro(indice, k)) continue;
    // `vistos` holds views into the node's own keys, which stay valid while `n` lives.
    if (std::find(vistos.begin(), vistos.end(), k) != vistos.end()) return campo_repetido(k);
    vistos.push_back(k);
    bool conocido = true;
    if (auto d = std::visit(LeerMiembro{k, v, conocido}, r.contenido.v); !d.empty()) return d;
  }
  // A fresh id is made only when the object had no "id" at all; an explicit empty string is kept
  // as it is.
  if (!con_id) r.id = nuevo_id();
  // The caller's block is replaced only here, so any earlier failure leaves it untouched.
  b = std::move(r);
  return {};
}

}  // namespace tesmora::lectura
