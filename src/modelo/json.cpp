/*
 * Converts the program model to nlohmann::json trees and reads blocks and type names back. Writing
 * walks a Bloque with a visitor that adds the kind's members after the common id, breakpoint and
 * type keys, and it recurses through the child lists. Reading never interprets the tree directly.
 * It first copies the tree into a NodoJson under a depth check, then hands that node to the same
 * lectura functions the file reader uses, so both paths share one set of rules and messages.
 */
#include "modelo/json.hpp"

#include "modelo/archivo.hpp"
#include "modelo/nodo_json.hpp"

namespace tesmora {

// Returns a pointer into `valor`, so it stays valid only while that value is alive and unmodified;
// a non-object such as an array yields null instead of throwing.
const nlohmann::json* miembro_json(const nlohmann::json& valor, const char* nombre) {
  if (!valor.is_object()) return nullptr;
  const auto it = valor.find(nombre);
  return it == valor.end() ? nullptr : &*it;
}

// Combines the member lookup with a type check: a member holding a number such as 5 gives null
// just like an absent one, and a non-null result points at the string inside `valor`.
const std::string* texto_json(const nlohmann::json& valor, const char* nombre) {
  const nlohmann::json* m = miembro_json(valor, nombre);
  return m != nullptr && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

namespace {

using json = nlohmann::json;
using C = ContenidoBloque;

// Each child goes through bloque_a_valor, which reaches this function again for nested lists, so
// the output nests exactly as deep as the model; an empty list gives [].
json lista_a_valor(const ListaBloques& l) {
  json a = json::array();
  for (const Bloque& b : l) a.push_back(bloque_a_valor(b));
  return a;
}

// Visitor that writes one kind's members into the object it holds by reference; the keys match the
// rows es_miembro accepts when reading back. Every alternative of ContenidoBloque::Variante needs
// an overload here, or std::visit does not compile.
struct Miembros {
  json& o;
  void operator()(const C::Declarar& c) const {
    o["names"] = c.names;
    o["varType"] = tipo_dato_a_valor(c.varType);
    o["isArray"] = c.isArray;
    o["size"] = c.size;
  }
  void operator()(const C::Asignar& c) const {
    o["target"] = c.target;
    o["expr"] = c.expr;
  }
  void operator()(const C::Entrada& c) const {
    o["target"] = c.target;
    o["prompt"] = c.prompt;
    o["required"] = c.required;
  }
  void operator()(const C::Salida& c) const {
    o["expr"] = c.expr;
    o["newline"] = c.newline;
  }
  void operator()(const C::Si& c) const {
    o["cond"] = c.cond;
    o["yes"] = lista_a_valor(c.yes);
    o["no"] = lista_a_valor(c.no);
  }
  void operator()(const C::Mientras& c) const {
    o["cond"] = c.cond;
    o["body"] = lista_a_valor(c.body);
  }
  void operator()(const C::HacerMientras& c) const {
    o["cond"] = c.cond;
    o["body"] = lista_a_valor(c.body);
  }
  void operator()(const C::Para& c) const {
    o["variable"] = c.variable;
    o["from"] = c.from;
    o["to"] = c.to;
    o["step"] = c.step;
    o["body"] = lista_a_valor(c.body);
  }
  void operator()(const C::Llamar& c) const {
    o["name"] = c.name;
    o["args"] = c.args;
  }
  void operator()(const C::Comentario& c) const { o["text"] = c.text; }
};

// Converts a tree to a node; false when it nests deeper than the file
// allows (the block walks recurse, so an unbounded tree could exhaust the stack).
bool a_nodo(const json& v, std::size_t nivel, NodoJson& n) {
  // Integers and floats keep their text from dump(), so the reader sees a literal as it would in a
  // file; only floats set `real`, which clasificar_numero treats as non-integer whatever the
  // literal looks like.
  switch (v.type()) {
    case json::value_t::null:
    case json::value_t::discarded: n.clase = NodoJson::Clase::Nulo; break;
    case json::value_t::boolean:
      n.clase = NodoJson::Clase::Booleano;
      n.booleano = v.get<bool>();
      break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      n.clase = NodoJson::Clase::Numero;
      n.texto = v.dump();
      break;
    case json::value_t::number_float:
      n.clase = NodoJson::Clase::Numero;
      n.texto = v.dump();
      n.real = true;
      break;
    case json::value_t::string:
      n.clase = NodoJson::Clase::Texto;
      n.texto = v.get<std::string>();
      break;
    // Binary values become an array node with no elements, since only true arrays are iterated
    // below.
    case json::value_t::binary:
    case json::value_t::array:
      n.clase = NodoJson::Clase::Arreglo;
      // The limit applies only to containers: with nivel starting at 1, a scalar passes at any
      // depth, but an array or object whose level exceeds LIMITE_ANIDAMIENTO stops the whole
      // conversion.
      if (nivel > LIMITE_ANIDAMIENTO) return false;
      if (v.is_array())
        for (const json& e : v) {
          n.elementos.emplace_back();
          if (!a_nodo(e, nivel + 1, n.elementos.back())) return false;
        }
      break;
    case json::value_t::object:
      n.clase = NodoJson::Clase::Objeto;
      if (nivel > LIMITE_ANIDAMIENTO) return false;
      // items() yields keys in the tree's own sorted order and never repeats one, so "type" may
      // come after the kind's members; bloque_desde_nodo reads in two passes to cope with that.
      for (const auto& [k, e] : v.items()) {
        n.miembros.emplace_back();
        n.miembros.back().clave = k;
        if (!a_nodo(e, nivel + 1, n.miembros.back())) return false;
      }
      break;
  }
  return true;
}

template <typename T>
Resultado<T> desde(const json& v, std::string (*convertir)(const NodoJson&, T&)) {
  // Shared path for the three readers: a depth-checked copy into a node, then the lectura
  // converter, whose non-empty text becomes the failure. `t` starts value-initialised, and for a
  // Bloque the converter supplies a fresh id when the tree has none.
  NodoJson n;
  if (!a_nodo(v, 1, n))
    return Resultado<T>::fallo("se excedió el límite de anidamiento de " + std::to_string(LIMITE_ANIDAMIENTO) +
                               " niveles");
  T t{};
  if (auto d = convertir(n, t); !d.empty()) return Resultado<T>::fallo(std::move(d));
  return t;
}

}  // namespace

json tipo_retorno_a_valor(TipoRetorno t) { return std::string(texto_tipo_retorno(t)); }
json tipo_dato_a_valor(TipoDato t) { return std::string(texto_tipo_dato(t)); }

json bloque_a_valor(const Bloque& b) {
  json o = json::object();
  o["id"] = b.id;
  // Optional keys are left out at their defaults: breakpoint only when true, the condition only
  // when non-empty.
  if (b.breakpoint) o["breakpoint"] = true;
  if (!b.breakpointCondition.empty()) o["breakpointCondition"] = b.breakpointCondition;
  o["type"] = std::string(b.contenido.etiqueta());
  // Runs after "type" is set; because the objects are key-ordered, the order of insertion does not
  // change the resulting member order.
  std::visit(Miembros{o}, b.contenido.v);
  return o;
}

json funciones_a_valor(const std::vector<Funcion>& funciones) {
  json a = json::array();
  for (const Funcion& f : funciones) {
    json params = json::array();
    for (const Param& p : f.params)
      params.push_back(json{{"name", p.name}, {"type", tipo_dato_a_valor(p.type)}, {"isArray", p.isArray}});
    // Every function object carries all six keys, even when returnVar or body is empty.
    a.push_back(json{{"id", f.id},
                     {"name", f.name},
                     {"params", std::move(params)},
                     {"returnType", tipo_retorno_a_valor(f.returnType)},
                     {"returnVar", f.returnVar},
                     {"body", lista_a_valor(f.body)}});
  }
  return a;
}

void escribir_funciones_en_mapa(json& objeto, const std::vector<Funcion>& funciones) {
  objeto["functions"] = funciones_a_valor(funciones);
}

json programa_a_valor(const Programa& p) {
  json o = json::object();
  // "version" is assigned from the uint32 field and is therefore stored as a number, not a string.
  o["format"] = p.format;
  o["version"] = p.version;
  o["title"] = p.title;
  o["author"] = p.author;
  o["description"] = p.description;
  escribir_funciones_en_mapa(o, p.functions);
  return o;
}

Resultado<Bloque> bloque_desde_valor(const json& v) { return desde<Bloque>(v, &lectura::bloque_desde_nodo); }
Resultado<TipoRetorno> tipo_retorno_desde_valor(const json& v) {
  return desde<TipoRetorno>(v, &lectura::tipo_retorno_desde_nodo);
}
Resultado<TipoDato> tipo_dato_desde_valor(const json& v) { return desde<TipoDato>(v, &lectura::tipo_dato_desde_nodo); }

}  // namespace tesmora
