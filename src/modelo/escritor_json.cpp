/*
 * Writes JSON text into a caller's string, either indented or compact, and emits program blocks as
 * JSON objects. vacio_ is a stack with one flag per open container. abrir pushes a flag; separar
 * writes a comma unless nothing has been written in the current container yet, then clears the
 * flag; cerrar pops it and puts the closing bracket on its own indented line only when the
 * container got entries, which is why empty lists come out as "[]". Each value inside a container
 * must be preceded by clave or elemento. Blocks are written by escribir_bloques_json,
 * escribir_bloque_json and escribir_contenido_json in turn, and child lists recurse back into
 * escribir_bloques_json.
 */
#include "modelo/escritor_json.hpp"

#include "texto/texto.hpp"

namespace tesmora {

void EscritorJson::abrir(char c) {
  s_ += c;
  vacio_.push_back(true);
}

void EscritorJson::cerrar(char c) {
  // Popped before indenting, so the closing bracket lines up with the line that opened the
  // container.
  const bool vacio = vacio_.back();
  vacio_.pop_back();
  if (!vacio && !compacto_) {
    s_ += '\n';
    sangria();
  }
  s_ += c;
}

void EscritorJson::separar() {
  // A value outside any container, such as the top-level object, takes no separator.
  if (vacio_.empty()) return;
  if (!vacio_.back()) s_ += ',';
  vacio_.back() = false;
  if (!compacto_) {
    s_ += '\n';
    sangria();
  }
}

// Two spaces per open container. For example, inside the program object and its functions array
// the size is 2, giving four spaces.
void EscritorJson::sangria() { s_.append(2 * vacio_.size(), ' '); }

void EscritorJson::clave(std::string_view k) {
  separar();
  escribir_texto_json(s_, k);
  s_ += compacto_ ? ":" : ": ";
}

void EscritorJson::texto(std::string_view t) { escribir_texto_json(s_, t); }

void escribir_texto_json(std::string& salida, std::string_view t) {
  static constexpr char hex[] = "0123456789abcdef";
  const bool valido = texto::utf8_valido(t);
  std::string saneado;
  if (!valido) {
    // Invalid sequences are replaced before escaping, so the quoted output is valid UTF-8.
    saneado = texto::sanear_utf8(t);
    t = saneado;
  }
  salida += '"';
  for (const char ch : t) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': salida += "\\\""; break;
      case '\\': salida += "\\\\"; break;
      case '\b': salida += "\\b"; break;
      case '\t': salida += "\\t"; break;
      case '\n': salida += "\\n"; break;
      case '\f': salida += "\\f"; break;
      case '\r': salida += "\\r"; break;
      default:
        if (c < 0x20) {
          salida += "\\u00";
          salida += hex[c >> 4];
          salida += hex[c & 0xf];
        } else {
          // Every other byte, including multibyte UTF-8 and '/', is copied unchanged.
          salida += ch;
        }
    }
  }
  salida += '"';
}

namespace {

void miembro_lista(EscritorJson& e, std::string_view clave, const ListaBloques& l) {
  e.clave(clave);
  escribir_bloques_json(l, e);
}

struct EscribirMiembros {
  EscritorJson& e;
  void operator()(const ContenidoBloque::Declarar& c) const {
    e.miembro("names", c.names);
    e.miembro("varType", texto_tipo_dato(c.varType));
    e.miembro("isArray", c.isArray);
    e.miembro("size", c.size);
  }
  void operator()(const ContenidoBloque::Asignar& c) const {
    e.miembro("target", c.target);
    e.miembro("expr", c.expr);
  }
  void operator()(const ContenidoBloque::Entrada& c) const {
    e.miembro("target", c.target);
    e.miembro("prompt", c.prompt);
    e.miembro("required", c.required);
  }
  void operator()(const ContenidoBloque::Salida& c) const {
    e.miembro("expr", c.expr);
    e.miembro("newline", c.newline);
  }
  void operator()(const ContenidoBloque::Si& c) const {
    e.miembro("cond", c.cond);
    miembro_lista(e, "yes", c.yes);
    miembro_lista(e, "no", c.no);
  }
  void operator()(const ContenidoBloque::Mientras& c) const {
    e.miembro("cond", c.cond);
    miembro_lista(e, "body", c.body);
  }
  void operator()(const ContenidoBloque::HacerMientras& c) const {
    e.miembro("cond", c.cond);
    miembro_lista(e, "body", c.body);
  }
  void operator()(const ContenidoBloque::Para& c) const {
    e.miembro("variable", c.variable);
    e.miembro("from", c.from);
    e.miembro("to", c.to);
    e.miembro("step", c.step);
    miembro_lista(e, "body", c.body);
  }
  void operator()(const ContenidoBloque::Llamar& c) const {
    e.miembro("name", c.name);
    e.miembro("args", c.args);
  }
  void operator()(const ContenidoBloque::Comentario& c) const { e.miembro("text", c.text); }
};

}  // namespace

void escribir_contenido_json(EscritorJson& salida, const ContenidoBloque& c) {
  // "type" comes before the kind's own members.
  salida.miembro("type", c.etiqueta());
  std::visit(EscribirMiembros{salida}, c.v);
}

void escribir_bloque_json(EscritorJson& salida, const Bloque& b) {
  salida.abrir_objeto();
  salida.miembro("id", b.id);
  // Both keys are left out when they hold their unset values, so most block objects carry only
  // "id", "type" and the kind's members.
  if (b.breakpoint) salida.miembro("breakpoint", true);
  if (!b.breakpointCondition.empty()) salida.miembro("breakpointCondition", b.breakpointCondition);
  escribir_contenido_json(salida, b.contenido);
  salida.cerrar_objeto();
}

void escribir_bloques_json(const ListaBloques& bloques, EscritorJson& salida) {
  salida.abrir_arreglo();
  for (const Bloque& b : bloques) {
    salida.elemento();
    escribir_bloque_json(salida, b);
  }
  salida.cerrar_arreglo();
}

void escribir_bloques_json_compacto(EscritorJson& salida, std::string_view clave, const ListaBloques& bloques) {
  // Layout follows the writer's compacto flag; this function itself adds no formatting.
  miembro_lista(salida, clave, bloques);
}

}  // namespace tesmora
