/*
 * Guards the parsing of client JSON. A byte scan first refuses NUL bytes and nesting past a limit,
 * then the library's SAX parser builds the value into a caller-owned json through Constructor, so
 * a failed or throwing parse can be taken apart with desarmar_json. Separately, a walk over text
 * that already parsed pulls out the raw text of each message's "id" member without building
 * anything, one message per IdsDeLinea::siguiente call. id_escribible then checks whether such a
 * text can be repeated in a reply.
 */
#include "mcp/json_limitado.hpp"

#include <cctype>
#include <string>

#include "texto/texto.hpp"

namespace tesmora {

namespace {

// The UTF-8 byte-order mark.
constexpr std::string_view MARCA_DE_ORDEN = "\xEF\xBB\xBF";

// The library's messages start with a bracketed exception tag that means
// nothing to a client.
std::string sin_etiqueta(std::string mensaje) {
  // Cuts everything up to and including the first "] ", so "[tag] text" becomes "text"; a message
  // with no "] " is left whole.
  if (!mensaje.empty() && mensaje.front() == '[') {
    const auto fin = mensaje.find("] ");
    if (fin != std::string::npos) mensaje.erase(0, fin + 2);
  }
  return mensaje;
}

// Walks a text already known to be valid JSON, value by value, without
// building anything.
class Recorrido {
 public:
  // Holds only a view, so the text must outlive the walker.
  explicit Recorrido(std::string_view t) : t_(t) {}

  // Public so a caller can start the walk at a saved offset and read back where it stopped.
  std::size_t pos = 0;

  bool fin() const { return pos >= t_.size(); }
  // Gives '\0' past the end, which none of the walk's tests match, so loops stop without extra
  // bounds checks.
  char actual() const { return fin() ? '\0' : t_[pos]; }
  void blancos() {
    while (!fin() && (t_[pos] == ' ' || t_[pos] == '\t' || t_[pos] == '\n' || t_[pos] == '\r')) ++pos;
  }
  // From the opening quote to just past the closing one.
  void cadena() {
    // Starts one past the opening quote; a backslash skips the byte after it, so an escaped quote
    // never ends the string. An unterminated string leaves pos at the end.
    for (++pos; !fin(); ++pos) {
      if (t_[pos] == '\\') {
        ++pos;
      } else if (t_[pos] == '"') {
        ++pos;
        return;
      }
    }
  }
  // One whole value of any kind.
  void valor() {
    const char c = actual();
    if (c == '"') {
      cadena();
    } else if (c == '[' || c == '{') {
      // Brackets of both kinds share one counter; on valid JSON they pair up, so the count returns
      // to 0 exactly at the matching closer.
      std::size_t profundidad = 0;
      while (!fin()) {
        const char d = t_[pos];
        // Strings are skipped whole, so brackets inside them are not counted.
        if (d == '"') {
          cadena();
          continue;
        }
        ++pos;
        if (d == '[' || d == '{') {
          ++profundidad;
        } else if ((d == ']' || d == '}') && --profundidad == 0) {
          return;
        }
      }
    } else {
      while (!fin() && std::string_view(",]} \t\n\r").find(t_[pos]) == std::string_view::npos) ++pos;
    }
  }
  // Whether the string literal from `inicio` (its opening quote) to `pos`
  // spells "id", escapes decoded.
  bool es_id(std::size_t inicio) const {
    static constexpr std::string_view ID = "id";
    std::size_t n = 0;
    for (std::size_t i = inicio + 1; i + 1 < pos; ++i, ++n) {
      char c = t_[i];
      if (c == '\\') {
        if (i + 6 >= pos || t_[i + 1] != 'u') return false;  // only \u can give a letter
        unsigned codigo = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
          const char h = t_[k];
          // Four hex digits in either case ('A' | 0x20 is 'a'); e.g. 0069 gives 0x69.
          codigo = codigo * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        if (codigo > 0x7f) return false;
        c = static_cast<char>(codigo);
        // Together with the loop's ++i this steps over the whole six-byte escape.
        i += 5;
      }
      if (n >= ID.size() || c != ID[n]) return false;
    }
    return n == ID.size();
  }
  // The object at `pos`: the text of its last "id" member's value.
  std::optional<std::string_view> id_de_objeto() {
    // Overwritten at each "id" key, so of repeated keys the last one wins, as in the parsed
    // object.
    std::optional<std::string_view> id;
    ++pos;
    blancos();
    while (!fin() && actual() == '"') {
      const std::size_t clave = pos;
      cadena();
      const bool es = es_id(clave);
      blancos();
      ++pos;  // ':'
      blancos();
      const std::size_t inicio = pos;
      valor();
      if (es) id = t_.substr(inicio, pos - inicio);
      blancos();
      // Anything but a comma ends the member list, including the '}' of an empty object.
      if (actual() != ',') break;
      ++pos;
      blancos();
    }
    if (!fin()) ++pos;  // '}'
    return id;
  }

 private:
  std::string_view t_;
};

// Builds the parsed value, as the library's own parser does, into a value
// its caller owns.
class Constructor {
 public:
  using json = nlohmann::json;

  // The byte scan has already bounded nesting, so reserving depth + 1 slots keeps pila_ from
  // reallocating during the parse.
  Constructor(json& raiz, std::size_t profundidad) : raiz_(raiz) { pila_.reserve(profundidad + 1); }

  // Set by parse_error to the library's message, tag included.
  std::string error;

  bool null() { return poner(nullptr); }
  bool boolean(bool v) { return poner(v); }
  bool number_integer(json::number_integer_t v) { return poner(v); }
  bool number_unsigned(json::number_unsigned_t v) { return poner(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return poner(v); }
  bool string(json::string_t& v) { return poner(std::move(v)); }
  bool binary(json::binary_t& v) { return poner(std::move(v)); }
  bool start_object(std::size_t) { return abrir(json::value_t::object); }
  bool key(json::string_t& k) {
    // Creates the member at once as null and keeps a pointer to it, so the value that follows
    // lands there.
    miembro_ = &(*pila_.back())[std::move(k)];
    return true;
  }
  bool end_object() { return cerrar(); }
  bool start_array(std::size_t) { return abrir(json::value_t::array); }
  bool end_array() { return cerrar(); }
  // Returning false makes sax_parse stop and return false.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = e.what();
    return false;
  }

 private:
  // Places a value at the root when nothing is open, appends it to an open array, or writes it
  // into the member the last key created.
  json* colocar(json&& v) {
    if (pila_.empty()) {
      raiz_ = std::move(v);
      return &raiz_;
    }
    if (pila_.back()->is_array()) {
      auto& elementos = pila_.back()->get_ref<json::array_t&>();
      elementos.push_back(std::move(v));
      return &elementos.back();
    }
    *miembro_ = std::move(v);
    return miembro_;
  }
  template <typename T>
  bool poner(T&& v) {
    colocar(json(std::forward<T>(v)));
    return true;
  }
  // An opened container is placed first, then receives everything that follows until its end event
  // pops it.
  bool abrir(json::value_t tipo) {
    pila_.push_back(colocar(json(tipo)));
    return true;
  }
  bool cerrar() {
    pila_.pop_back();
    return true;
  }

  json& raiz_;
  std::vector<json*> pila_;
  json* miembro_ = nullptr;
};

}  // namespace

FallaPrevia revisar_json_previo(std::string_view texto, std::size_t limite, std::size_t& linea, std::size_t& columna) {
  std::size_t profundidad = 0;
  bool en_cadena = false;
  bool escapado = false;
  linea = 1;
  columna = 0;
  for (char c : texto) {
    ++columna;
    if (c == '\0') return FallaPrevia::Nulo;
    if (c == '\n') {
      ++linea;
      columna = 0;
      continue;
    }
    if (en_cadena) {
      if (escapado) {
        escapado = false;
      } else if (c == '\\') {
        escapado = true;
      } else if (c == '"') {
        en_cadena = false;
      }
      continue;
    }
    if (c == '"') {
      en_cadena = true;
    } else if (c == '[' || c == '{') {
      if (++profundidad > limite) return FallaPrevia::Profundidad;
    } else if (c == ']' || c == '}') {
      if (profundidad > 0) --profundidad;
    }
  }
  return FallaPrevia::Ninguna;
}

// Rebuilds a walker from the saved offset on each call. From Inicio, a top-level array switches to
// EnLote and yields its first element; any other value yields one entry, empty unless it is an
// object, and ends the walk.
bool IdsDeLinea::siguiente(std::optional<std::string_view>& id) {
  Recorrido r(linea_);
  r.pos = pos_;
  id.reset();
  switch (estado_) {
    case Estado::Fin: return false;
    case Estado::Inicio:
      // The parser skips a byte-order mark at the very start of the text; so
      // does this walk, or the ids would not be found.
      if (linea_.starts_with(MARCA_DE_ORDEN)) r.pos = MARCA_DE_ORDEN.size();
      r.blancos();
      if (r.actual() == '[') {
        ++r.pos;
        r.blancos();
        estado_ = Estado::EnLote;
        pos_ = r.pos;
        // Recurses at most once, since the state is now EnLote.
        return siguiente(id);
      }
      if (r.actual() == '{') id = r.id_de_objeto();
      estado_ = Estado::Fin;
      return true;
    case Estado::EnLote:
      // An empty batch "[]" yields no entry at all.
      if (r.fin() || r.actual() == ']') {
        estado_ = Estado::Fin;
        return false;
      }
      if (r.actual() == '{') {
        id = r.id_de_objeto();
      } else {
        const std::size_t antes = r.pos;
        r.valor();
        // A stray byte of a text that is not JSON: step over it.
        if (r.pos == antes) ++r.pos;
      }
      r.blancos();
      // Stepping over the comma leaves pos at the next element, or at ']', for the next call.
      if (r.actual() == ',') ++r.pos;
      r.blancos();
      pos_ = r.pos;
      return true;
  }
  return false;
}

std::vector<std::optional<std::string_view>> textos_de_id(std::string_view linea) {
  std::vector<std::optional<std::string_view>> ids;
  IdsDeLinea recorrido(linea);
  for (std::optional<std::string_view> id; recorrido.siguiente(id);) ids.push_back(id);
  return ids;
}

// Accepts null, a quoted string of valid UTF-8 with no raw control byte and only JSON escapes, or
// a number matching the grammar below. true, false, objects and arrays are refused.
bool id_escribible(std::string_view id) {
  if (id == "null") return true;
  const auto digito = [&](std::size_t i) { return i < id.size() && id[i] >= '0' && id[i] <= '9'; };
  const auto hex = [&](std::size_t i) { return i < id.size() && std::isxdigit(static_cast<unsigned char>(id[i])); };
  if (!id.empty() && id.front() == '"') {
    if (id.size() < 2 || id.back() != '"' || !texto::utf8_valido(id)) return false;
    for (std::size_t i = 1; i + 1 < id.size(); ++i) {
      const auto c = static_cast<unsigned char>(id[i]);
      if (c < 0x20 || c == '"') return false;
      if (c != '\\') continue;
      // The escaped byte must come before the closing quote, so a string ending in a lone
      // backslash is refused.
      if (i + 2 >= id.size()) return false;
      const char e = id[++i];
      if (e == 'u') {
        for (std::size_t k = 1; k <= 4; ++k) {
          if (!hex(i + k)) return false;
        }
        if (i + 4 >= id.size() - 1) return false;
        i += 4;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return true;
  }
  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  std::size_t i = 0;
  if (i < id.size() && id[i] == '-') ++i;
  if (!digito(i)) return false;
  // A leading 0 takes no more digits, so in "01" the '1' is left over and the final check fails.
  if (id[i] == '0') {
    ++i;
  } else {
    while (digito(i)) ++i;
  }
  if (i < id.size() && id[i] == '.') {
    if (!digito(++i)) return false;
    while (digito(i)) ++i;
  }
  if (i < id.size() && (id[i] == 'e' || id[i] == 'E')) {
    ++i;
    if (i < id.size() && (id[i] == '+' || id[i] == '-')) ++i;
    if (!digito(i)) return false;
    while (digito(i)) ++i;
  }
  return i == id.size();
}

std::optional<nlohmann::json> analizar_json_limitado(std::string_view texto, std::string& error,
                                                     std::size_t profundidad) {
  std::size_t linea = 0;
  std::size_t columna = 0;
  // The scan runs first, so text nested too deeply for the recursive parser never reaches it.
  const FallaPrevia falla = revisar_json_previo(texto, profundidad, linea, columna);
  if (falla != FallaPrevia::Ninguna) {
    error = "parse error at line " + std::to_string(linea) + ", column " + std::to_string(columna) + ": " +
            (falla == FallaPrevia::Nulo ? std::string("invalid character <U+0000>")
                                        : "more than " + std::to_string(profundidad) + " nested arrays and objects");
    return std::nullopt;
  }
  // Built here rather than by the library's own parser, so that a value left
  // half-built by an allocation failure is taken apart without allocating.
  nlohmann::json valor;
  Constructor constructor(valor, profundidad);
  try {
    if (!nlohmann::json::sax_parse(texto.begin(), texto.end(), &constructor)) {
      // A parse stopped midway leaves a partial value in valor, which is taken apart before its
      // destructor runs.
      desarmar_json(valor);
      // The library quotes what it last read, which may be a piece of invalid UTF-8.
      error = texto::sanear_utf8(sin_etiqueta(constructor.error));
      return std::nullopt;
    }
  } catch (...) {
    // On any exception while building, such as a failed allocation, the partial value is taken
    // apart and the exception is passed on.
    desarmar_json(valor);
    throw;
  }
  return valor;
}

void desarmar_json(nlohmann::json& valor) noexcept {
  // Children first, then clear, so each clear only destroys values already emptied; the recursion
  // is as deep as the value's nesting.
  if (valor.is_array()) {
    auto& elementos = valor.get_ref<nlohmann::json::array_t&>();
    for (auto& e : elementos) desarmar_json(e);
    elementos.clear();
  } else if (valor.is_object()) {
    auto& miembros = valor.get_ref<nlohmann::json::object_t&>();
    for (auto& m : miembros) desarmar_json(m.second);
    miembros.clear();
  }
}

}  // namespace tesmora
