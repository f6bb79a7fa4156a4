/*
 * Writes a Programa as indented JSON through EscritorJson, and reads that text back with Lector, a
 * recursive-descent reader that fills Programa, Funcion and Param directly instead of first
 * building a full tree. The reader moves a single cursor p_ over a view of the text. Every read
 * step returns false after storing a detail with falla, and leer turns that detail, plus the line
 * and column at p_, into the error. Programs, functions and parameters are accepted either as
 * objects with keys in any order (unknown keys are skipped) or as positional arrays. Block lists
 * are read as NodoJson trees and then converted by lectura::bloque_desde_nodo. Containers are
 * checked against LIMITE_ANIDAMIENTO as they are entered, and nivel_anidamiento estimates the
 * depth the writer produces so that se_puede_releer can refuse a program the reader would reject.
 */
#include "modelo/archivo.hpp"

#include <vector>

#include "modelo/arbol.hpp"
#include "modelo/escritor_json.hpp"
#include "modelo/nodo_json.hpp"
#include "texto/texto.hpp"

namespace tesmora {

// ---------------------------------------------------------------------------
// Writing

std::string escribir_programa(const Programa& p) {
  std::string s;
  // false selects the indented layout; the writer appends to s as it goes, so s holds the finished
  // document only after the last cerrar_objeto.
  EscritorJson e(s, false);
  e.abrir_objeto();
  e.miembro("format", p.format);
  e.clave("version");
  // Written as a bare integer, which is the form version_en on the reading side requires.
  e.entero(p.version);
  e.miembro("title", p.title);
  e.miembro("author", p.author);
  e.miembro("description", p.description);
  e.clave("functions");
  e.abrir_arreglo();
  for (const Funcion& f : p.functions) {
    e.elemento();
    e.abrir_objeto();
    e.miembro("id", f.id);
    e.miembro("name", f.name);
    e.clave("params");
    e.abrir_arreglo();
    for (const Param& pa : f.params) {
      e.elemento();
      e.abrir_objeto();
      e.miembro("name", pa.name);
      // The type is written as its text name; tipo_en also accepts the object form on reading.
      e.miembro("type", texto_tipo_dato(pa.type));
      e.miembro("isArray", pa.isArray);
      e.cerrar_objeto();
    }
    e.cerrar_arreglo();
    e.miembro("returnType", texto_tipo_retorno(f.returnType));
    e.miembro("returnVar", f.returnVar);
    e.clave("body");
    // The body array and every nested child list are written recursively at the writer's current
    // depth.
    escribir_bloques_json(f.body, e);
    e.cerrar_objeto();
  }
  e.cerrar_arreglo();
  e.cerrar_objeto();
  return s;
}

namespace {

// Level of the deepest container written for the blocks of a list that
// stands at level `nivel_lista`.
std::size_t nivel_de_lista(const ListaBloques& l, std::size_t nivel_lista) {
  // Starts from the list's own level, so a list whose blocks have no child lists reports just that
  // level.
  std::size_t maximo = nivel_lista;
  for (const Bloque& b : l)
    for (const auto& [r, hija] : listas_hijas(b)) maximo = std::max(maximo, nivel_de_lista(*hija, nivel_lista + 2));
  return maximo;
}

}  // namespace

// The result is compared against LIMITE_ANIDAMIENTO by se_puede_releer.
std::size_t nivel_anidamiento(const Programa& p) {
  // program 1, "functions" 2, a function 3, its "params" and "body" 4,
  // a parameter or a top-level block 5, the block's child lists 6, ...
  std::size_t maximo = 2;
  for (const Funcion& f : p.functions) {
    // An empty params array is only the array at level 4; any parameter adds its object at level
    // 5.
    maximo = std::max<std::size_t>(maximo, f.params.empty() ? 4 : 5);
    // A non-empty body has block objects at 5 at least, and nivel_de_lista adds the levels of
    // their child lists.
    maximo = std::max(maximo, f.body.empty() ? std::size_t{4} : std::max<std::size_t>(5, nivel_de_lista(f.body, 4)));
  }
  return maximo;
}

// Uses the same limit that anidamiento enforces while reading.
bool se_puede_releer(const Programa& p) { return nivel_anidamiento(p) <= LIMITE_ANIDAMIENTO; }

// ---------------------------------------------------------------------------
// Reading

namespace {

using lectura::campo_repetido;
using lectura::describir;
using lectura::falta_campo;
using lectura::faltan_elementos;
using lectura::sobran_elementos;
using lectura::tipo_invalido;

// Struct descriptions used in the messages for too many or too few elements in the positional
// array forms.
constexpr std::string_view PROGRAMA = "struct Programa with 6 elements";
constexpr std::string_view FUNCION = "struct Funcion with 6 elements";
constexpr std::string_view PARAM = "struct Param with 3 elements";
constexpr std::string_view ESPERA_VERSION = "un entero sin signo de 32 bits (0 a 4294967295)";

// Holds a non-owning view of the text, so the text must outlive the reader; the cursor p_ and the
// last fault detail are its only state.
class Lector {
 public:
  explicit Lector(std::string_view s) : s_(s) {}

  Resultado<Programa> leer() {
    Programa p;
    // Reading stops at the first fault, and detail_ keeps that fault's text.
    bool ok = leer_programa_en(p);
    if (ok) {
      espacios();
      if (p_ < s_.size()) {
        // Stepping past the extra character makes the reported column point at it; the same
        // pattern runs through every fault below.
        ++p_;
        ok = falla("hay texto después del valor JSON");
      }
    }
    if (!ok) return Resultado<Programa>::fallo(std::string(MENSAJE_NO_VALIDO) + ": " + detalle_ + posicion());
    // Checked only after a syntactically complete read. This message carries no detail and no
    // position, so an empty functions array gives the bare text.
    if (p.format != "tesmora" || p.functions.empty()) return Resultado<Programa>::fallo(std::string(MENSAJE_NO_VALIDO));
    return p;
  }

 private:
  // ----- faults

  bool falla(std::string detalle) {
    // Always false, so callers can write return falla(...) inside chains of && and in lambdas.
    detalle_ = std::move(detalle);
    return false;
  }

  std::string posicion() const {
    std::size_t linea = 1, inicio = 0;
    // Clamped to the text size so the scans never index past the end.
    const std::size_t fin = std::min(p_, s_.size());
    for (std::size_t i = 0; i < fin; ++i)
      if (s_[i] == '\n') {
        ++linea;
        inicio = i + 1;
      }
    std::size_t columna = 0;
    for (std::size_t i = inicio; i < fin; ++i)
      if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80) ++columna;
    return " en la línea " + std::to_string(linea) + ", columna " + std::to_string(columna);
  }

  // ----- tokens

  void espacios() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
  }
  bool fin() const { return p_ >= s_.size(); }
  // No bounds check; every caller tests fin() first.
  char mirar() const { return s_[p_]; }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Consumes exactly four characters, most significant first. For example, "00e9" gives 0, 0, 14,
  // 9 and v = 0xE9.
  bool leer_hex4(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (fin()) return falla("el texto terminó dentro de un texto");
      const int h = hex(s_[p_++]);
      if (h < 0) return falla("escape \\u inválido");
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
  }

  // At the opening quote.
  bool leer_cadena(std::string& out) {
    out.clear();
    ++p_;
    for (;;) {
      if (fin()) return falla("el texto terminó dentro de un texto");
      const auto c = static_cast<unsigned char>(s_[p_]);
      if (c == '"') {
        ++p_;
        return true;
      }
      // JSON forbids raw control characters inside strings; they must come escaped.
      if (c < 0x20) {
        ++p_;
        return falla("carácter de control sin escapar dentro de un texto");
      }
      if (c == '\\') {
        ++p_;
        if (fin()) return falla("el texto terminó dentro de un texto");
        const char e = s_[p_++];
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            std::uint32_t v = 0;
            if (!leer_hex4(v)) return false;
            // A low surrogate must not appear alone; it is only accepted as the second half of a
            // pair below.
            if (v >= 0xDC00 && v <= 0xDFFF) return falla("sustituto UTF-16 sin pareja en un escape \\u");
            if (v >= 0xD800 && v <= 0xDBFF) {
              if (p_ + 1 >= s_.size() || s_[p_] != '\\' || s_[p_ + 1] != 'u') {
                return falla("sustituto UTF-16 sin pareja en un escape \\u");
              }
              p_ += 2;
              std::uint32_t bajo = 0;
              if (!leer_hex4(bajo)) return false;
              if (bajo < 0xDC00 || bajo > 0xDFFF) return falla("sustituto UTF-16 sin pareja en un escape \\u");
              v = 0x10000 + ((v - 0xD800) << 10) + (bajo - 0xDC00);
            }
            texto::agregar(out, static_cast<char32_t>(v));
            break;
          }
          default: return falla("escape inválido dentro de un texto");
        }
        continue;
      }
      // The run stops at control characters, non-ASCII bytes, quotes and backslashes, so each of
      // those still goes through its own check above.
      if (c < 0x80) {
        // A run of plain ASCII is copied at once.
        std::size_t q = p_ + 1;
        while (q < s_.size()) {
          const auto d = static_cast<unsigned char>(s_[q]);
          if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') break;
          ++q;
        }
        out.append(s_, p_, q - p_);
        p_ = q;
        continue;
      }
      const std::size_t inicio = p_;
      const char32_t cp = texto::siguiente(s_, p_);
      // texto::siguiente yields 0xFFFD for a bad sequence. That value is accepted only when the
      // bytes really are EF BF BD, the UTF-8 form of U+FFFD itself.
      if (cp == 0xFFFD && s_.substr(inicio, 3) != "\xEF\xBF\xBD") return falla("UTF-8 inválido dentro de un texto");
      // The original bytes are copied as they are, not re-encoded.
      out.append(s_.substr(inicio, p_ - inicio));
    }
  }

  static bool digito(char c) { return c >= '0' && c <= '9'; }

  // At '-' or a digit: the number grammar of JSON.
  bool leer_numero(std::string& literal) {
    const std::size_t inicio = p_;
    if (mirar() == '-') ++p_;
    if (fin() || !digito(mirar())) {
      if (!fin()) ++p_;
      return falla("número inválido");
    }
    if (mirar() == '0') {
      ++p_;
    } else {
      while (!fin() && digito(mirar())) ++p_;
    }
    if (!fin() && mirar() == '.') {
      ++p_;
      if (fin() || !digito(mirar())) {
        if (!fin()) ++p_;
        return falla("número inválido: falta un dígito después del punto");
      }
      while (!fin() && digito(mirar())) ++p_;
    }
    if (!fin() && (mirar() == 'e' || mirar() == 'E')) {
      ++p_;
      if (!fin() && (mirar() == '+' || mirar() == '-')) ++p_;
      if (fin() || !digito(mirar())) {
        if (!fin()) ++p_;
        return falla("número inválido: falta el exponente");
      }
      while (!fin() && digito(mirar())) ++p_;
    }
    literal.assign(s_.substr(inicio, p_ - inicio));
    return true;
  }

  // Compares character by character: "nul" at the end of the text reports truncation, and "nulx"
  // fails at the x.
  bool leer_palabra(std::string_view palabra) {
    for (const char c : palabra) {
      if (fin()) return falla("el texto terminó dentro de una palabra (true, false o null)");
      if (s_[p_++] != c) return falla("palabra inválida, se esperaba true, false o null");
    }
    return true;
  }

  // A scalar value; at its first character (after blanks).
  bool leer_escalar(NodoJson& n) {
    if (fin()) return falla("el texto terminó antes de un valor");
    const char c = mirar();
    if (c == '"') {
      n.clase = NodoJson::Clase::Texto;
      return leer_cadena(n.texto);
    }
    if (c == '-' || digito(c)) {
      n.clase = NodoJson::Clase::Numero;
      return leer_numero(n.texto);
    }
    if (c == 't' || c == 'f') {
      n.clase = NodoJson::Clase::Booleano;
      n.booleano = c == 't';
      return leer_palabra(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      n.clase = NodoJson::Clase::Nulo;
      return leer_palabra("null");
    }
    ++p_;
    return falla("se esperaba un valor");
  }

  // Levels count from 1 at the top value. Entering level 128 fails, with the position on the
  // bracket that would open it.
  bool anidamiento(std::size_t nivel) {
    if (nivel > LIMITE_ANIDAMIENTO) {
      ++p_;
      return falla("se excedió el límite de anidamiento de " + std::to_string(LIMITE_ANIDAMIENTO) + " niveles");
    }
    return true;
  }

  // After '{' or ',' in an object: a key and its colon.
  bool leer_clave(std::string& clave, bool tras_coma) {
    espacios();
    if (fin()) return falla("el texto terminó dentro de un objeto");
    if (mirar() != '"') {
      ++p_;
      if (tras_coma && s_[p_ - 1] == '}') return falla("coma sobrante antes de '}'");
      return falla("se esperaba el nombre de un campo entre comillas");
    }
    if (!leer_cadena(clave)) return false;
    espacios();
    if (fin()) return falla("el texto terminó dentro de un objeto");
    if (mirar() != ':') {
      ++p_;
      return falla("se esperaba ':' después del nombre de un campo");
    }
    ++p_;
    espacios();
    return true;
  }

  // After a member or element: ',' (true in `sigue`) or the closing bracket.
  bool tras_elemento(char cierre, bool& sigue) {
    espacios();
    if (fin()) return falla(cierre == '}' ? "el texto terminó dentro de un objeto" : "el texto terminó dentro de un arreglo");
    // The separator or closing bracket is consumed in both cases.
    const char c = s_[p_++];
    if (c == ',') {
      sigue = true;
      return true;
    }
    if (c == cierre) {
      sigue = false;
      return true;
    }
    return falla(cierre == '}' ? "se esperaba ',' o '}'" : "se esperaba ',' o ']'");
  }

  // After '[' or ',' in an array: blanks, and a check for a trailing comma.
  bool antes_de_elemento(bool tras_coma) {
    espacios();
    if (fin()) return falla("el texto terminó dentro de un arreglo");
    // Only after a comma; a stray ']' in first position is handled by the empty-array check in
    // arreglo.
    if (tras_coma && mirar() == ']') {
      ++p_;
      return falla("coma sobrante antes de ']'");
    }
    return true;
  }

  // Reads an object whose opening brace is at p_ and stands at `nivel`;
  // calls f(clave) with p_ at each value, which f must read.
  template <typename F>
  bool objeto(std::size_t nivel, F&& f) {
    if (!anidamiento(nivel)) return false;
    ++p_;
    espacios();
    if (!fin() && mirar() == '}') {
      ++p_;
      return true;
    }
    std::string clave;
    bool tras_coma = false;
    for (;;) {
      if (!leer_clave(clave, tras_coma)) return false;
      if (!f(clave)) return false;
      bool sigue = false;
      if (!tras_elemento('}', sigue)) return false;
      if (!sigue) return true;
      tras_coma = true;
    }
  }

  // Reads an array whose '[' is at p_ and stands at `nivel`; calls f(indice)
  // with p_ at each element.
  template <typename F>
  bool arreglo(std::size_t nivel, F&& f) {
    if (!anidamiento(nivel)) return false;
    ++p_;
    espacios();
    if (!fin() && mirar() == ']') {
      ++p_;
      return true;
    }
    for (std::size_t i = 0;; ++i) {
      if (!antes_de_elemento(i > 0)) return false;
      if (!f(i)) return false;
      bool sigue = false;
      if (!tras_elemento(']', sigue)) return false;
      if (!sigue) return true;
    }
  }

  // Any value as a node; containers count toward the nesting limit.
  bool leer_nodo(NodoJson& n, std::size_t nivel) {
    espacios();
    if (fin()) return falla("el texto terminó antes de un valor");
    if (mirar() == '{') {
      n.clase = NodoJson::Clase::Objeto;
      return objeto(nivel, [&](const std::string& clave) {
        n.miembros.emplace_back();
        n.miembros.back().clave = clave;
        return leer_nodo(n.miembros.back(), nivel + 1);
      });
    }
    if (mirar() == '[') {
      n.clase = NodoJson::Clase::Arreglo;
      return arreglo(nivel, [&](std::size_t) {
        n.elementos.emplace_back();
        return leer_nodo(n.elementos.back(), nivel + 1);
      });
    }
    return leer_escalar(n);
  }

  // Skips any value without building it and without a nesting limit (the
  // values of keys that programs, functions and parameters do not list).
  bool saltar_valor() {
    std::vector<char> abiertos;
    std::string tira;
    for (;;) {
      // A value starts here.
      espacios();
      if (fin()) return falla("el texto terminó antes de un valor");
      const char c = mirar();
      bool cerrado = false;
      if (c == '{' || c == '[') {
        ++p_;
        espacios();
        // An empty container is complete right away and goes straight to the closing step.
        if (!fin() && mirar() == (c == '{' ? '}' : ']')) {
          ++p_;
          cerrado = true;
        } else {
          abiertos.push_back(c);
          if (c == '{' && !leer_clave(tira, false)) return false;
          if (c == '[' && !antes_de_elemento(false)) return false;
          continue;
        }
      }
      if (!cerrado) {
        NodoJson escalar;
        if (!leer_escalar(escalar)) return false;
      }
      // After a complete value: close containers or move to the next member.
      for (;;) {
        // The value was the whole skipped value or the last open container has just closed.
        if (abiertos.empty()) return true;
        const char cierre = abiertos.back() == '{' ? '}' : ']';
        bool sigue = false;
        if (!tras_elemento(cierre, sigue)) return false;
        if (sigue) {
          if (cierre == '}' ? !leer_clave(tira, true) : !antes_de_elemento(true)) return false;
          break;
        }
        abiertos.pop_back();
      }
    }
  }

  // A value of the wrong kind where `esperado` belongs. Containers are
  // reported at their opening bracket; scalars are read first.
  bool tipo_erroneo(std::string_view esperado) {
    espacios();
    if (!fin() && (mirar() == '[' || mirar() == '{')) {
      ++p_;
      return falla(tipo_invalido(s_[p_ - 1] == '[' ? "un arreglo" : "un objeto", esperado));
    }
    NodoJson n;
    if (!leer_escalar(n)) return false;
    return falla(tipo_invalido(describir(n), esperado));
  }

  bool texto_en(std::string& destino) {
    espacios();
    if (!fin() && mirar() == '"') return leer_cadena(destino);
    return tipo_erroneo(lectura::ESPERA_TEXTO);
  }

  bool booleano_en(bool& destino) {
    espacios();
    if (!fin() && (mirar() == 't' || mirar() == 'f')) {
      NodoJson n;
      if (!leer_escalar(n)) return false;
      // leer_escalar has already checked the full word true or false.
      destino = n.booleano;
      return true;
    }
    return tipo_erroneo(lectura::ESPERA_BOOLEANO);
  }

  bool version_en(std::uint32_t& destino) {
    espacios();
    if (fin() || !(mirar() == '-' || digito(mirar()))) return tipo_erroneo(ESPERA_VERSION);
    NodoJson n;
    if (!leer_escalar(n)) return false;
    // A number classified as Real is a type fault. Any other non-Natural class, or a value above
    // 4294967295, is out of range; for example, 4294967296 is out of range.
    const auto e = lectura::clasificar_numero(n.texto, false);
    using K = lectura::Entero::Clase;
    if (e.clase == K::Real) return falla(tipo_invalido(describir(n), ESPERA_VERSION));
    if (e.clase != K::Natural || e.valor > 0xFFFFFFFFULL)
      return falla("número fuera de rango: " + lectura::muestra(n.texto) + ", se esperaba " + std::string(ESPERA_VERSION));
    destino = static_cast<std::uint32_t>(e.valor);
    return true;
  }

  // A type name: a string or an object {"Name": null}.
  template <typename T>
  bool tipo_en(T& destino, std::size_t nivel, std::string (*convertir)(const NodoJson&, T&)) {
    espacios();
    if (fin() || (mirar() != '"' && mirar() != '{')) {
      NodoJson muestra;
      if (!fin() && mirar() == '[') {
        ++p_;
        muestra.clase = NodoJson::Clase::Arreglo;
      } else if (!leer_escalar(muestra)) {
        return false;
      }
      return falla(convertir(muestra, destino));
    }
    NodoJson n;
    if (!leer_nodo(n, nivel)) return false;
    if (auto d = convertir(n, destino); !d.empty()) return falla(std::move(d));
    return true;
  }

  // A list of block objects; each block object is read whole, then
  // converted, so that its "type" may follow its members.
  bool bloques_en(ListaBloques& destino, std::size_t nivel) {
    espacios();
    if (fin() || mirar() != '[') return tipo_erroneo(lectura::ESPERA_ARREGLO);
    destino.clear();
    return arreglo(nivel, [&](std::size_t) {
      espacios();
      if (fin() || mirar() != '{') return tipo_erroneo("struct Bloque");
      NodoJson n;
      if (!leer_nodo(n, nivel + 1)) return false;
      Bloque b;
      if (auto d = lectura::bloque_desde_nodo(n, b); !d.empty()) return falla(std::move(d));
      destino.push_back(std::move(b));
      return true;
    });
  }

  // Marks a listed key as seen; false (with the fault) when it was already.
  bool primera_vez(bool& visto, std::string_view clave) {
    // The fault position is at the start of the repeated key's value.
    if (visto) return falla(campo_repetido(clave));
    visto = true;
    return true;
  }

  bool param_en(Param& pa, std::size_t nivel) {
    espacios();
    // Array form [name, type, isArray]: the first two are required and isArray may be left out.
    if (!fin() && mirar() == '[') {
      std::size_t n = 0;
      const bool ok = arreglo(nivel, [&](std::size_t i) {
        n = i + 1;
        switch (i) {
          case 0: return texto_en(pa.name);
          case 1: return tipo_en(pa.type, nivel + 1, &lectura::tipo_dato_desde_nodo);
          case 2: return booleano_en(pa.isArray);
          default: return falla(sobran_elementos(3, PARAM));
        }
      });
      if (!ok) return false;
      if (n < 2) return falla(faltan_elementos(n, PARAM));
      return true;
    }
    if (fin() || mirar() != '{') return tipo_erroneo("struct Param");
    // Only name and type are required in the object form; an absent isArray keeps the value
    // already in pa.
    bool name = false, type = false, isArray = false;
    const bool ok = objeto(nivel, [&](const std::string& k) {
      if (k == "name") return primera_vez(name, k) && texto_en(pa.name);
      if (k == "type") return primera_vez(type, k) && tipo_en(pa.type, nivel + 1, &lectura::tipo_dato_desde_nodo);
      if (k == "isArray") return primera_vez(isArray, k) && booleano_en(pa.isArray);
      return saltar_valor();
    });
    if (!ok) return false;
    if (!name) return falla(falta_campo("name"));
    if (!type) return falla(falta_campo("type"));
    return true;
  }

  bool params_en(std::vector<Param>& destino, std::size_t nivel) {
    espacios();
    if (fin() || mirar() != '[') return tipo_erroneo(lectura::ESPERA_ARREGLO);
    destino.clear();
    return arreglo(nivel, [&](std::size_t) {
      destino.emplace_back();
      return param_en(destino.back(), nivel + 1);
    });
  }

  bool funcion_en(Funcion& f, std::size_t nivel) {
    espacios();
    // Shared by both forms; an absent id is replaced by nuevo_id() instead of being a fault.
    bool id = false, name = false;
    if (!fin() && mirar() == '[') {
      std::size_t n = 0;
      // Positional order: id, name, params, returnType, returnVar, body. Fewer than two elements
      // is a fault, and the fields left out keep their defaults.
      const bool ok = arreglo(nivel, [&](std::size_t i) {
        n = i + 1;
        switch (i) {
          case 0: id = true; return texto_en(f.id);
          case 1: return texto_en(f.name);
          case 2: return params_en(f.params, nivel + 1);
          case 3: return tipo_en(f.returnType, nivel + 1, &lectura::tipo_retorno_desde_nodo);
          case 4: return texto_en(f.returnVar);
          case 5: return bloques_en(f.body, nivel + 1);
          default: return falla(sobran_elementos(6, FUNCION));
        }
      });
      if (!ok) return false;
      if (n < 2) return falla(faltan_elementos(1, FUNCION));
      if (!id) f.id = nuevo_id();
      return true;
    }
    if (fin() || mirar() != '{') return tipo_erroneo("struct Funcion");
    // Only name is required in the object form; the other fields keep whatever f already holds
    // when absent.
    bool params = false, returnType = false, returnVar = false, body = false;
    const bool ok = objeto(nivel, [&](const std::string& k) {
      if (k == "id") return primera_vez(id, k) && texto_en(f.id);
      if (k == "name") return primera_vez(name, k) && texto_en(f.name);
      if (k == "params") return primera_vez(params, k) && params_en(f.params, nivel + 1);
      if (k == "returnType")
        return primera_vez(returnType, k) && tipo_en(f.returnType, nivel + 1, &lectura::tipo_retorno_desde_nodo);
      if (k == "returnVar") return primera_vez(returnVar, k) && texto_en(f.returnVar);
      if (k == "body") return primera_vez(body, k) && bloques_en(f.body, nivel + 1);
      return saltar_valor();
    });
    if (!ok) return false;
    if (!name) return falla(falta_campo("name"));
    if (!id) f.id = nuevo_id();
    return true;
  }

  bool funciones_en(std::vector<Funcion>& destino, std::size_t nivel) {
    espacios();
    if (fin() || mirar() != '[') return tipo_erroneo(lectura::ESPERA_ARREGLO);
    // An empty functions array is accepted here and rejected later in leer with the bare message.
    destino.clear();
    return arreglo(nivel, [&](std::size_t) {
      destino.emplace_back();
      return funcion_en(destino.back(), nivel + 1);
    });
  }

  bool leer_programa_en(Programa& p) {
    espacios();
    if (fin()) return falla("el texto terminó antes de un valor");
    bool functions = false;
    if (mirar() == '[') {
      std::size_t n = 0;
      // The program is level 1 and its functions array level 2, matching the levels used by
      // nivel_anidamiento.
      const bool ok = arreglo(1, [&](std::size_t i) {
        n = i + 1;
        switch (i) {
          case 0: return texto_en(p.format);
          case 1: return version_en(p.version);
          case 2: return texto_en(p.title);
          case 3: return texto_en(p.author);
          case 4: return texto_en(p.description);
          case 5: return funciones_en(p.functions, 2);
          default: return falla(sobran_elementos(6, PROGRAMA));
        }
      });
      if (!ok) return false;
      // The array form needs all six elements.
      if (n < 6) return falla(faltan_elementos(5, PROGRAMA));
      return true;
    }
    if (mirar() != '{') return tipo_erroneo("struct Programa");
    // Only "functions" is required in the object form; a missing "format" keeps its default and is
    // judged by the check in leer.
    bool format = false, version = false, title = false, author = false, description = false;
    const bool ok = objeto(1, [&](const std::string& k) {
      if (k == "format") return primera_vez(format, k) && texto_en(p.format);
      if (k == "version") return primera_vez(version, k) && version_en(p.version);
      if (k == "title") return primera_vez(title, k) && texto_en(p.title);
      if (k == "author") return primera_vez(author, k) && texto_en(p.author);
      if (k == "description") return primera_vez(description, k) && texto_en(p.description);
      if (k == "functions") return primera_vez(functions, k) && funciones_en(p.functions, 2);
      return saltar_valor();
    });
    if (!ok) return false;
    if (!functions) return falla(falta_campo("functions"));
    return true;
  }

  std::string_view s_;
  // Cursor into s_. It only moves forward and may sit one past a faulty character when a fault is
  // stored.
  std::size_t p_ = 0;
  std::string detalle_;
};

}  // namespace

// A fresh reader per call, so no cursor or fault detail carries over between documents.
Resultado<Programa> leer_programa(std::string_view texto) { return Lector(texto).leer(); }

}  // namespace tesmora
