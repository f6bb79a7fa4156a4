#include "expr/expresion.hpp"

#include <algorithm>
#include <utility>

#include "expr/numero.hpp"
#include "texto/texto.hpp"

namespace tesmora {

std::string_view simbolo(Operador op) {
  switch (op) {
    case Operador::Suma: return "+";
    case Operador::Resta: return "-";
    case Operador::Multiplicacion: return "*";
    case Operador::Division: return "/";
    case Operador::DivisionEntera: return "div";
    case Operador::Modulo: return "mod";
    case Operador::Potencia: return "^";
    case Operador::Concatenacion: return "&";
    case Operador::Igual: return "==";
    case Operador::Distinto: return "!=";
    case Operador::Menor: return "<";
    case Operador::MenorIgual: return "<=";
    case Operador::Mayor: return ">";
    case Operador::MayorIgual: return ">=";
    case Operador::Y: return "and";
    case Operador::O: return "or";
    case Operador::No: return "not";
  }
  return "?";
}

int potencia_enlace(Operador op) {
  switch (op) {
    case Operador::Suma:
    case Operador::Resta:
    case Operador::Concatenacion: return 5;
    case Operador::Multiplicacion:
    case Operador::Division:
    case Operador::DivisionEntera:
    case Operador::Modulo: return 6;
    case Operador::Potencia: return 8;
    case Operador::Igual:
    case Operador::Distinto:
    case Operador::Menor:
    case Operador::MenorIgual:
    case Operador::Mayor:
    case Operador::MayorIgual: return 4;
    case Operador::Y: return 2;
    case Operador::O: return 1;
    case Operador::No: return 0;
  }
  return 0;
}

namespace {

// The lower-case form of a word when it is plain ASCII, else an empty text.
// The operator and truth words are ASCII, and no other character lower-cases
// to ASCII letters only except the Kelvin sign (to "k", which none of them
// contains), so a word with any other character never is one of them.
std::string palabra_ascii(std::string_view w) {
  std::string p(w);
  for (char& c : p) {
    if (static_cast<unsigned char>(c) >= 0x80) return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return p;
}

}  // namespace

std::optional<Operador> Token::operador() const {
  if (tipo == Tipo::Simbolo) {
    if (texto.size() == 1) {
      switch (texto[0]) {
        case '!': return Operador::No;
        case '%': return Operador::Modulo;
        case '&': return Operador::Concatenacion;
        case '*': return Operador::Multiplicacion;
        case '+': return Operador::Suma;
        case '-': return Operador::Resta;
        case '/': return Operador::Division;
        case '<': return Operador::Menor;
        case '=': return Operador::Igual;
        case '>': return Operador::Mayor;
        case '^': return Operador::Potencia;
        default: return std::nullopt;
      }
    }
    if (texto == "==") return Operador::Igual;
    if (texto == "!=" || texto == "<>") return Operador::Distinto;
    if (texto == "<=") return Operador::MenorIgual;
    if (texto == ">=") return Operador::MayorIgual;
    if (texto == "&&") return Operador::Y;
    if (texto == "||") return Operador::O;
    return std::nullopt;
  }
  if (tipo == Tipo::Identificador) {
    if (texto.size() > 3) return std::nullopt;
    const std::string p = palabra_ascii(texto);
    if (p == "or") return Operador::O;
    if (p == "and") return Operador::Y;
    if (p == "not") return Operador::No;
    if (p == "mod") return Operador::Modulo;
    if (p == "div") return Operador::DivisionEntera;
  }
  return std::nullopt;
}

namespace {

bool es_digito(char32_t c) { return c >= U'0' && c <= U'9'; }
bool inicia_nombre(char32_t c) { return c == U'_' || texto::es_letra(c); }
bool sigue_nombre(char32_t c) { return c == U'_' || texto::es_letra(c) || texto::es_numerico(c); }

}  // namespace

Resultado<std::vector<Token>> analizar_lexico(std::string_view fuente) {
  const std::u32string s = texto::a_u32(fuente);
  const std::size_t n = s.size();
  std::vector<Token> tokens;
  auto agregar = [&](Token::Tipo tipo, std::size_t desde, std::size_t hasta, std::size_t pos) {
    tokens.push_back(Token{tipo, texto::a_utf8(std::u32string_view(s).substr(desde, hasta - desde)), pos + 1});
  };
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = s[i];
    const char32_t c2 = i + 1 < n ? s[i + 1] : U'\0';
    if (texto::es_espacio(c)) {
      ++i;
    } else if (es_digito(c) || (c == U'.' && i + 1 < n && es_digito(c2))) {
      std::size_t j = i;
      while (j < n && es_digito(s[j])) ++j;
      if (j + 1 < n && s[j] == U'.' && es_digito(s[j + 1])) {
        ++j;
        while (j < n && es_digito(s[j])) ++j;
      }
      if (j + 1 < n && (s[j] == U'e' || s[j] == U'E') &&
          (es_digito(s[j + 1]) || s[j + 1] == U'+' || s[j + 1] == U'-')) {
        j += 2;
        while (j < n && es_digito(s[j])) ++j;
      }
      agregar(Token::Tipo::Numero, i, j, i);
      i = j;
    } else if (c == U'"' || c == U'\'') {
      std::size_t j = i + 1;
      while (j < n && s[j] != c) ++j;
      if (j >= n) return ErrorTexto{"Cadena sin cerrar (posición " + std::to_string(i + 1) + ")"};
      agregar(Token::Tipo::Cadena, i + 1, j, i);
      i = j + 1;
    } else if (inicia_nombre(c)) {
      std::size_t j = i + 1;
      while (j < n && sigue_nombre(s[j])) ++j;
      agregar(Token::Tipo::Identificador, i, j, i);
      i = j;
    } else if (c == U',') {
      agregar(Token::Tipo::Simbolo, i, i + 1, i);
      ++i;
    } else {
      static constexpr std::u32string_view dobles[] = {U"<=", U">=", U"<>", U"!=", U"==", U"&&", U"||"};
      bool doble = false;
      if (i + 1 < n) {
        const std::u32string_view par = std::u32string_view(s).substr(i, 2);
        doble = std::find(std::begin(dobles), std::end(dobles), par) != std::end(dobles);
      }
      if (doble) {
        agregar(Token::Tipo::Simbolo, i, i + 2, i);
        i += 2;
      } else if (std::u32string_view(U"!%&()*+-/<=>[]^").find(c) != std::u32string_view::npos) {
        agregar(Token::Tipo::Simbolo, i, i + 1, i);
        ++i;
      } else {
        return ErrorTexto{"Carácter inesperado '" + texto::de_caracter(c) + "'"};
      }
    }
  }
  tokens.push_back(Token{Token::Tipo::Fin, "", n + 1});
  return tokens;
}

namespace {

const std::string MENSAJE_ANIDACION = "La expresión tiene demasiados niveles de anidación";

// A parsed subtree with its height, so that degenerate trees (a very long
// chain of operators) are refused before anything walks them recursively.
struct Nodo {
  Expresion e;
  int altura = 1;
};

class AnalizadorExpresion {
 public:
  explicit AnalizadorExpresion(std::vector<Token> tokens) : tokens_(std::move(tokens)) {
    // Each token's operator is looked at from every precedence level that
    // unwinds over it; work it out once.
    operadores_.reserve(tokens_.size());
    for (const Token& t : tokens_) operadores_.push_back(t.operador());
  }

  const Token& actual() const { return tokens_[pos_]; }
  std::optional<Operador> operador_actual() const { return operadores_[pos_]; }

  const Token& siguiente() {
    const Token& t = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }

  std::optional<std::string> esperar(std::string_view s) {
    if (siguiente().es_simbolo(s)) return std::nullopt;
    return "Se esperaba '" + std::string(s) + "'";
  }

  Resultado<Nodo> expresion(int minimo) {
    if (++profundidad_ > MAX_ANIDACION) return ErrorTexto{MENSAJE_ANIDACION};
    auto r = expresion_sin_control(minimo);
    --profundidad_;
    return r;
  }

 private:
  static Resultado<Nodo> nodo(Expresion e, int altura) {
    if (altura > MAX_ALTURA_ARBOL) return ErrorTexto{MENSAJE_ANIDACION};
    return Nodo{std::move(e), altura};
  }

  Resultado<Nodo> expresion_sin_control(int minimo) {
    auto izquierda = primario();
    if (!izquierda) return izquierda;
    Nodo izq = std::move(izquierda).valor();
    for (;;) {
      const std::optional<Operador> op = operador_actual();
      if (!op || *op == Operador::No) return izq;
      const int p = potencia_enlace(*op);
      if (p < minimo) return izq;
      siguiente();
      auto derecha = expresion(*op == Operador::Potencia ? p : p + 1);
      if (!derecha) return derecha;
      Nodo der = std::move(derecha).valor();
      const int altura = std::max(izq.altura, der.altura) + 1;
      auto n = nodo(Expresion{Expresion::Binaria{*op, std::move(izq.e), std::move(der.e)}}, altura);
      if (!n) return n;
      izq = std::move(n).valor();
    }
  }

  Resultado<Nodo> unaria(Operador op, int minimo) {
    auto operando = expresion(minimo);
    if (!operando) return operando;
    Nodo o = std::move(operando).valor();
    return nodo(Expresion{Expresion::Unaria{op, std::move(o.e)}}, o.altura + 1);
  }

  Resultado<Nodo> primario() {
    const std::optional<Operador> operador = operador_actual();
    const Token& t = siguiente();
    if (const auto op = operador) {
      if (*op == Operador::Suma) return expresion(7);
      if (*op == Operador::Resta) return unaria(Operador::Resta, 7);
      if (*op == Operador::No) return unaria(Operador::No, 3);
    }
    Nodo n;
    switch (t.tipo) {
      case Token::Tipo::Numero: {
        const auto v = leer_real(t.texto);
        if (!v) return ErrorTexto{"Número inválido '" + t.texto + "'"};
        const bool entero = t.texto.find_first_of(".eE") == std::string::npos;
        n.e.v = Expresion::Numero{*v, entero};
        break;
      }
      case Token::Tipo::Cadena:
        n.e.v = Expresion::Texto{t.texto};
        break;
      case Token::Tipo::Identificador: {
        const std::string p = palabra_ascii(t.texto);
        if (p == "or" || p == "and" || p == "mod" || p == "div")
          return ErrorTexto{"Operador '" + t.texto + "' fuera de lugar"};
        if (p == "true" || p == "verdadero") {
          n.e.v = Expresion::Logico{true};
        } else if (p == "false" || p == "falso") {
          n.e.v = Expresion::Logico{false};
        } else if (actual().es_simbolo("(")) {
          siguiente();
          Expresion::Llamada llamada{t.texto, {}};
          int altura = 1;
          if (!actual().es_simbolo(")")) {
            for (;;) {
              auto arg = expresion(0);
              if (!arg) return arg;
              altura = std::max(altura, arg->altura + 1);
              llamada.argumentos.push_back(std::move(arg->e));
              if (!actual().es_simbolo(",")) break;
              siguiente();
            }
          }
          if (auto e = esperar(")")) return ErrorTexto{*e};
          auto r = nodo(Expresion{std::move(llamada)}, altura);
          if (!r) return r;
          n = std::move(r).valor();
        } else {
          n.e.v = Expresion::Variable{t.texto};
        }
        break;
      }
      case Token::Tipo::Simbolo: {
        if (!t.es_simbolo("(")) return ErrorTexto{"Símbolo inesperado '" + t.texto + "'"};
        auto interior = expresion(0);
        if (!interior) return interior;
        if (auto e = esperar(")")) return ErrorTexto{*e};
        n = std::move(interior).valor();
        break;
      }
      case Token::Tipo::Fin:
        return ErrorTexto{"Expresión incompleta"};
    }
    // Postfix indexing.
    while (actual().es_simbolo("[")) {
      siguiente();
      auto indice = expresion(0);
      if (!indice) return indice;
      if (auto e = esperar("]")) return ErrorTexto{*e};
      const int altura = std::max(n.altura, indice->altura) + 1;
      auto r = nodo(Expresion{Expresion::Indice{std::move(n.e), std::move(indice->e)}}, altura);
      if (!r) return r;
      n = std::move(r).valor();
    }
    return n;
  }

  std::vector<Token> tokens_;
  std::vector<std::optional<Operador>> operadores_;
  std::size_t pos_ = 0;
  int profundidad_ = 0;
};

}  // namespace

Resultado<Expresion> analizar_expresion(std::string_view texto) {
  if (texto::en_blanco(texto)) return ErrorTexto{"Expresión vacía"};
  auto lexico = analizar_lexico(texto);
  if (!lexico) return ErrorTexto{lexico.error()};
  AnalizadorExpresion a(std::move(lexico).valor());
  auto r = a.expresion(0);
  if (!r) return ErrorTexto{r.error()};
  const Token& t = a.actual();
  switch (t.tipo) {
    case Token::Tipo::Fin: return std::move(r->e);
    case Token::Tipo::Simbolo: return ErrorTexto{"Símbolo inesperado '" + t.texto + "'"};
    default: return ErrorTexto{"Sobra '" + t.texto + "'"};
  }
}

std::optional<std::string> validar_expresion(std::string_view texto) {
  auto r = analizar_expresion(texto);
  if (r) return std::nullopt;
  return r.error();
}

Resultado<std::vector<Expresion>> analizar_argumentos(std::string_view texto) {
  std::vector<Expresion> argumentos;
  if (texto::en_blanco(texto)) return argumentos;
  for (const std::string& pieza : dividir_por_comas(texto)) {
    auto r = analizar_expresion(pieza);
    if (!r) return ErrorTexto{r.error()};
    argumentos.push_back(std::move(r).valor());
  }
  return argumentos;
}

std::vector<std::string> dividir_por_comas(std::string_view texto) {
  // Every character that matters here is ASCII, and UTF-8 never uses ASCII
  // bytes inside a multi-byte character, so walking bytes is exact.
  std::vector<std::string> piezas;
  std::string actual;
  char comilla = 0;
  long profundidad = 0;
  for (const char c : texto) {
    if (comilla != 0) {
      actual += c;
      if (c == comilla) comilla = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      comilla = c;
    } else if (c == '(' || c == '[') {
      ++profundidad;
    } else if (c == ')' || c == ']') {
      --profundidad;
    } else if (c == ',' && profundidad == 0) {
      piezas.push_back(std::move(actual));
      actual.clear();
      continue;
    }
    actual += c;
  }
  piezas.push_back(std::move(actual));
  return piezas;
}

bool es_identificador(std::string_view texto) {
  if (texto.empty()) return false;
  std::size_t pos = 0;
  if (!inicia_nombre(texto::siguiente(texto, pos))) return false;
  while (pos < texto.size())
    if (!sigue_nombre(texto::siguiente(texto, pos))) return false;
  return true;
}

}  // namespace tesmora
