/*
 * Cuts expression text into tokens and parses them into an Expresion tree by precedence climbing.
 * Lexico reads the UTF-8 bytes lazily, one token per call, counting both the byte offset and the
 * characters before it for positions. AnalizadorExpresion keeps one token of lookahead with its
 * operator, recurses through expresion and primario, and bounds the work both by a nesting counter
 * and by each subtree's height. analizar_expresion reports a lexical error first, then a parse
 * error, then a leftover token. renombrar_llamadas_en reuses the lexer's byte ranges to rewrite
 * call names in place, and analizar_argumentos splits with the byte-level dividir_por_comas before
 * parsing each piece.
 */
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
  // Reached only for a value outside the enumerators.
  return "?";
}

// From loosest to tightest: or 1, and 2, comparisons 4, additive 5, multiplicative 6, power 8. The
// prefix operators are handled in primario at 7 and 3, so "a + b * c" groups b * c first.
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
    // Any byte of 0x80 or above makes the whole answer empty.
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
        // A single "=" compares, the same as "==".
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
    // No operator word is longer than three bytes, so longer names skip the lower-casing copy.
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

// Names start with a letter or underscore; digits only follow.
bool inicia_nombre(char32_t c) { return c == U'_' || texto::es_letra(c); }
bool sigue_nombre(char32_t c) { return c == U'_' || texto::es_letra(c) || texto::es_numerico(c); }

}  // namespace

namespace {

bool es_digito_byte(char c) { return c >= '0' && c <= '9'; }

// Cuts a text into tokens one at a time, so that a parser that gives up early
// (a tree too deep) has not paid for the tokens of the whole text. Works on
// the UTF-8 bytes; invalid sequences count as U+FFFD, one character each.
class Lexico {
 public:
  // For invalid UTF-8 a sanitized copy lives in propio_ and s_ views it, so offsets and positions
  // then refer to that copy.
  explicit Lexico(std::string_view fuente) {
    if (texto::utf8_valido(fuente)) {
      s_ = fuente;
    } else {
      propio_ = texto::sanear_utf8(fuente);
      s_ = propio_;
    }
  }
  // Copying is deleted because s_ may point into propio_, and a copy would go on viewing the
  // source's buffer.
  Lexico(const Lexico&) = delete;
  Lexico& operator=(const Lexico&) = delete;

  // The next token (Fin, again and again, at the end). False with the error
  // when the text holds no valid token here.
  bool leer(Token& t, std::string& error) {
    Corte k;
    if (!cortar(k, error)) return false;
    // The text comes from the token's byte range; for a string that range leaves out both quotes.
    t = Token{k.tipo, std::string(s_.substr(k.desde, k.hasta - k.desde)), k.posicion};
    return true;
  }

  // The first error in the rest of the text, without building its tokens.
  std::optional<std::string> error_en_el_resto() {
    std::string error;
    // Advances the lexer to the end or the first error, so nothing can be read after it.
    for (Corte k; cortar(k, error);) {
      if (k.tipo == Token::Tipo::Fin) return std::nullopt;
    }
    return error;
  }

  struct Corte {
    Token::Tipo tipo = Token::Tipo::Fin;
    std::size_t desde = 0;  // the token's bytes [desde, hasta)
    std::size_t hasta = 0;
    std::size_t posicion = 0;
  };

  // The next token as a byte range of the lexed text (which is the given text
  // unless that was not valid UTF-8); false at a lexical error.
  bool leer_corte(Corte& k) {
    std::string error;
    // The error text is thrown away; only success matters to the caller.
    return cortar(k, error);
  }

 private:
  bool cortar(Corte& k, std::string& error) {
    const std::size_t n = s_.size();
    for (;;) {
      if (b_ >= n) {
        // At the end, the position is one past the last character: for "ab" the end token has
        // position 3.
        k = Corte{Token::Tipo::Fin, b_, b_, c_ + 1};
        return true;
      }
      const unsigned char byte = static_cast<unsigned char>(s_[b_]);
      // ASCII bytes are tested directly; other characters are decoded to test for Unicode spaces.
      if (byte < 0x80) {
        if (!texto::es_espacio(byte)) break;
        ++b_;
      } else {
        std::size_t p = b_;
        if (!texto::es_espacio(texto::siguiente(s_, p))) break;
        b_ = p;
      }
      ++c_;
    }
    const std::size_t inicio = b_;
    const std::size_t posicion = c_ + 1;
    std::size_t p = b_;
    const char32_t c = texto::siguiente(s_, p);
    // A number starts with a digit, or with "." followed by a digit, as in ".5".
    if (es_digito_byte(s_[b_]) || (s_[b_] == '.' && b_ + 1 < n && es_digito_byte(s_[b_ + 1]))) {
      std::size_t j = b_;
      while (j < n && es_digito_byte(s_[j])) ++j;
      // A fraction needs a digit after the ".", so "3." gives the number "3" and then an
      // unexpected ".".
      if (j + 1 < n && s_[j] == '.' && es_digito_byte(s_[j + 1])) {
        ++j;
        while (j < n && es_digito_byte(s_[j])) ++j;
      }
      // An exponent needs a digit or sign after the "e": "1ex" gives "1" and the name "ex", while
      // "2.5e3x" gives "2.5e3" and "x".
      if (j + 1 < n && (s_[j] == 'e' || s_[j] == 'E') &&
          (es_digito_byte(s_[j + 1]) || s_[j + 1] == '+' || s_[j + 1] == '-')) {
        j += 2;
        while (j < n && es_digito_byte(s_[j])) ++j;
      }
      return dar(k, Token::Tipo::Numero, inicio, j, j, posicion);
    }
    if (c == U'"' || c == U'\'') {
      // There are no escapes: a string ends at the next quote of the same kind, and the other kind
      // may appear inside it. The error reports the position of the opening quote.
      const std::size_t cierre = s_.find(static_cast<char>(c), b_ + 1);
      if (cierre == std::string_view::npos) {
        error = "Cadena sin cerrar (posición " + std::to_string(posicion) + ")";
        return false;
      }
      return dar(k, Token::Tipo::Cadena, inicio + 1, cierre, cierre + 1, posicion);
    }
    if (inicia_nombre(c)) {
      std::size_t j = p;
      // Each step decodes one character and stops before the first one that cannot continue a
      // name.
      while (j < n) {
        std::size_t q = j;
        if (!sigue_nombre(texto::siguiente(s_, q))) break;
        j = q;
      }
      return dar(k, Token::Tipo::Identificador, inicio, j, j, posicion);
    }
    if (c == U',') return dar(k, Token::Tipo::Simbolo, inicio, p, p, posicion);
    // Two-character symbols are tried first, so "<=" wins over "<". A lone "|" is not in the
    // single set, so it is only accepted as "||".
    if (b_ + 1 < n && std::string_view("<>!=&|").find(s_[b_]) != std::string_view::npos) {
      static constexpr std::string_view dobles[] = {"<=", ">=", "<>", "!=", "==", "&&", "||"};
      if (std::find(std::begin(dobles), std::end(dobles), s_.substr(b_, 2)) != std::end(dobles)) {
        return dar(k, Token::Tipo::Simbolo, inicio, b_ + 2, b_ + 2, posicion);
      }
    }
    if (c < 0x80 && std::string_view("!%&()*+-/<=>[]^").find(static_cast<char>(c)) != std::string_view::npos) {
      return dar(k, Token::Tipo::Simbolo, inicio, p, p, posicion);
    }
    error = "Carácter inesperado '" + texto::de_caracter(c) + "'";
    return false;
  }

  // The token of the bytes [desde, hasta); the text goes on at `sigue`.
  bool dar(Corte& k, Token::Tipo tipo, std::size_t desde, std::size_t hasta, std::size_t sigue,
           std::size_t posicion) {
    k = Corte{tipo, desde, hasta, posicion};
    // Counts a character at each byte that is not a continuation byte (10xxxxxx). For a string,
    // `sigue` lies past the closing quote, so the content is counted too.
    for (; b_ < sigue; ++b_) {
      if ((static_cast<unsigned char>(s_[b_]) & 0xC0) != 0x80) ++c_;
    }
    return true;
  }

  std::string propio_;
  std::string_view s_;
  std::size_t b_ = 0;  // the next byte
  std::size_t c_ = 0;  // characters before it
};

}  // namespace

// Stops at the first lexical error, dropping the tokens read so far; on success the last token is
// the one end token.
Resultado<std::vector<Token>> analizar_lexico(std::string_view fuente) {
  Lexico lexico(fuente);
  std::vector<Token> tokens;
  std::string error;
  for (;;) {
    Token t;
    if (!lexico.leer(t, error)) return ErrorTexto{error};
    const bool fin = t.tipo == Token::Tipo::Fin;
    tokens.push_back(std::move(t));
    if (fin) return tokens;
  }
}

std::string renombrar_llamadas_en(std::string_view texto, std::string_view antes, std::string_view despues) {
  std::string resultado(texto);
  // Without "(" nothing can be a call. Invalid UTF-8 is returned unchanged because the lexer would
  // work on a sanitized copy whose offsets differ from `texto`.
  if (texto.find('(') == std::string_view::npos || !texto::utf8_valido(texto)) return resultado;
  const std::string buscado = texto::minusculas(antes);
  Lexico lexico(texto);
  // Offsets are those of the original text; each replacement moves the rest.
  std::ptrdiff_t corrimiento = 0;
  Lexico::Corte previo;
  bool previo_es_llamada = false;
  for (Lexico::Corte k; lexico.leer_corte(k);) {
    const std::string_view pieza = texto.substr(k.desde, k.hasta - k.desde);
    // A matching name is renamed only once the next token proves to be "(". With `antes` "f" and
    // `despues` "gg", "F(x) + f[1] + f (2)" renames "F" (the shift becomes +1) and the last "f",
    // since blanks before "(" are skipped, but not "f[1]".
    if (previo_es_llamada && k.tipo == Token::Tipo::Simbolo && pieza == "(") {
      resultado.replace(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(previo.desde) + corrimiento),
                        previo.hasta - previo.desde, despues);
      corrimiento += static_cast<std::ptrdiff_t>(despues.size()) - static_cast<std::ptrdiff_t>(previo.hasta - previo.desde);
    }
    // The end token is checked only after the rename test; it can never be "(" itself.
    if (k.tipo == Token::Tipo::Fin) break;
    // A name the grammar reads as a call when "(" follows: not an operator
    // word nor a truth value.
    previo_es_llamada = false;
    if (k.tipo == Token::Tipo::Identificador) {
      // The token is built only to ask for its operator.
      Token t{k.tipo, std::string(pieza), k.posicion};
      const std::string p = palabra_ascii(pieza);
      previo_es_llamada = !t.operador() && p != "true" && p != "verdadero" && p != "false" && p != "falso" &&
                          texto::minusculas(pieza) == buscado;
    }
    previo = k;
  }
  return resultado;
}

namespace {

const std::string MENSAJE_ANIDACION = "La expresión tiene demasiados niveles de anidación";

// A parsed subtree with its height, so that degenerate trees (a very long
// chain of operators) are refused before anything walks them recursively.
struct Nodo {
  // Height of the subtree: 1 for a leaf.
  Expresion e;
  int altura = 1;
};

class AnalizadorExpresion {
 public:
  explicit AnalizadorExpresion(std::string_view texto) : lexico_(texto) { avanzar(); }

  const Token& actual() const { return actual_; }
  std::optional<Operador> operador_actual() const { return operador_; }

  // Returns a copy of the current token; at the end the end token stays current.
  Token siguiente() {
    Token t = actual_;
    if (t.tipo != Token::Tipo::Fin) avanzar();
    return t;
  }

  // The first lexical error of the text, which the caller reports before any
  // error of the parse: what was read so far, else the rest of the text.
  std::optional<std::string> error_lexico() {
    // If the parse stopped early with no lexical error, the rest is scanned for one, so "a b $"
    // reports the unexpected '$' and not the leftover 'b'.
    if (!error_lexico_ && actual_.tipo != Token::Tipo::Fin) error_lexico_ = lexico_.error_en_el_resto();
    return error_lexico_;
  }

  std::optional<std::string> esperar(std::string_view s) {
    if (siguiente().es_simbolo(s)) return std::nullopt;
    return "Se esperaba '" + std::string(s) + "'";
  }

  Resultado<Nodo> expresion(int minimo) {
    // Counts nested expresion calls; the 201st level fails. The counter is restored on every path
    // because the result is saved before the decrement.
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

  // `minimo` is the weakest binding power accepted here. A left-associative operator parses its
  // right side at p + 1, a power at p: "8-3-2" is (8-3)-2 while "2^3^2" is 2^(3^2). "not" is never
  // binary and ends the loop.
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
      // The loop for a left chain does not deepen the recursion, but height grows by one per
      // operator: 999 chained "+" reach height 1000 and pass, 1000 of them are refused.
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
    // The operator is read before siguiente because advancing replaces it.
    const std::optional<Operador> operador = operador_actual();
    const Token& t = siguiente();
    if (const auto op = operador) {
      // A prefix "+" just returns its operand, so "+x" parses as x.
      if (*op == Operador::Suma) return expresion(7);
      // Minus at 7 binds tighter than "*" and looser than "^": "-2^2" is -(2^2) and "-a*b" is
      // (-a)*b.
      if (*op == Operador::Resta) return unaria(Operador::Resta, 7);
      // "not" at 3 takes in comparisons but stops at "and" and "or": "not a = b and c" is (not (a
      // = b)) and c.
      if (*op == Operador::No) return unaria(Operador::No, 3);
    }
    Nodo n;
    switch (t.tipo) {
      case Token::Tipo::Numero: {
        const auto v = leer_real(t.texto);
        if (!v) return ErrorTexto{"Número inválido '" + t.texto + "'"};
        // "10" counts as whole; "1e2" and "1.0" do not.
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
              // A call is one above its deepest argument.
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
        // Parentheses return the inner node itself, adding no height; only the nesting counter
        // limits them.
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

  // Reads the next token; after a lexical error the parse sees only the end.
  void avanzar() {
    std::string error;
    // After the first lexical error nothing more is read, so the parse then sees only an end
    // token, with empty text and position 0.
    if (!error_lexico_ && lexico_.leer(actual_, error)) {
      // Looked at from every precedence level that unwinds over it: worked out once.
      operador_ = actual_.operador();
      return;
    }
    // Only the first lexical error is kept.
    if (!error_lexico_) error_lexico_ = std::move(error);
    actual_ = Token{Token::Tipo::Fin, "", 0};
    operador_.reset();
  }

  Lexico lexico_;
  Token actual_;
  std::optional<Operador> operador_;
  std::optional<std::string> error_lexico_;
  int profundidad_ = 0;
};

}  // namespace

Resultado<Expresion> analizar_expresion(std::string_view texto) {
  if (texto::en_blanco(texto)) return ErrorTexto{"Expresión vacía"};
  AnalizadorExpresion a(texto);
  auto r = a.expresion(0);
  const Token t = a.actual();
  if (auto e = a.error_lexico()) return ErrorTexto{*e};
  if (!r) return ErrorTexto{r.error()};
  // A leftover symbol reads as unexpected ("a )" gives ')'), any other leftover as extra ("a b"
  // gives 'b').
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
  // Each piece is parsed on its own, so "a,,b" fails on its empty middle piece with the
  // empty-expression message.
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
  // Inside quotes every byte is copied until the same quote closes them, so commas and brackets
  // there are ignored: "f(a,b), 'x,y'" gives "f(a,b)" and " 'x,y'".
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
  // Every character is decoded and tested, not just the first.
  if (!inicia_nombre(texto::siguiente(texto, pos))) return false;
  while (pos < texto.size())
    if (!sigue_nombre(texto::siguiente(texto, pos))) return false;
  return true;
}

}  // namespace tesmora
