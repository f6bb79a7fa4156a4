#pragma once
// The expression language of the blocks: tokens, operators, the syntax tree and
// the parser. Nothing here evaluates; see interprete/ for that.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "modelo/resultado.hpp"

namespace tesmora {

// The 17 operators; the numeric value is the operator's code.
enum class Operador : std::uint8_t {
  Suma,            // "+"
  Resta,           // "-"
  Multiplicacion,  // "*"
  Division,        // "/"
  DivisionEntera,  // "div"
  Modulo,          // "mod", "%"
  Potencia,        // "^" (right-associative)
  Concatenacion,   // "&"
  Igual,           // "=", "=="
  Distinto,        // "!=", "<>"
  Menor,           // "<"
  MenorIgual,      // "<="
  Mayor,           // ">"
  MayorIgual,      // ">="
  Y,               // "and", "&&"
  O,               // "or", "||"
  No,              // "not", "!" (prefix only)
};

// Display symbol used in messages: "+", "div", "mod", "==", "!=", "and", "not"...
std::string_view simbolo(Operador op);
// Binding power as a binary operator (higher binds tighter); 0 for `No`.
int potencia_enlace(Operador op);

struct Token {
  enum class Tipo { Numero, Cadena, Identificador, Simbolo, Fin };
  Tipo tipo = Tipo::Fin;
  // Numero: the characters as written; Cadena: the content without quotes;
  // Identificador: the name as written; Simbolo: one or two characters.
  std::string texto;
  // Character position of the token's first character, counted from 1.
  std::size_t posicion = 0;

  // The operator this token stands for, if any (words are matched without case).
  std::optional<Operador> operador() const;
  bool es_simbolo(std::string_view s) const { return tipo == Tipo::Simbolo && texto == s; }
};

// Cuts the whole text into tokens ending with exactly one Fin.
Resultado<std::vector<Token>> analizar_lexico(std::string_view texto);

// An owning pointer that copies what it points to, so trees are plain values.
template <typename T>
class Caja {
 public:
  Caja(T valor) : p_(std::make_unique<T>(std::move(valor))) {}
  Caja(const Caja& otra) : p_(std::make_unique<T>(*otra.p_)) {}
  Caja(Caja&&) noexcept = default;
  Caja& operator=(const Caja& otra) {
    if (this != &otra) p_ = std::make_unique<T>(*otra.p_);
    return *this;
  }
  Caja& operator=(Caja&&) noexcept = default;
  ~Caja() = default;

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

// The syntax tree. Each node owns its children.
struct Expresion {
  struct Numero {
    double valor = 0;
    bool entero = false;  // written without ".", "e" or "E"
  };
  struct Texto {
    std::string texto;
  };
  struct Logico {
    bool valor = false;
  };
  struct Variable {
    std::string nombre;  // as written
  };
  struct Indice {
    Caja<Expresion> base;
    Caja<Expresion> indice;
  };
  struct Llamada {
    std::string nombre;  // as written
    std::vector<Expresion> argumentos;
  };
  struct Unaria {
    Operador op;  // Resta or No
    Caja<Expresion> operando;
  };
  struct Binaria {
    Operador op;
    Caja<Expresion> izquierda;
    Caja<Expresion> derecha;
  };

  using Variante = std::variant<Numero, Texto, Logico, Variable, Indice, Llamada, Unaria, Binaria>;
  Variante v;

  Expresion() : v(Numero{}) {}
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Expresion>>>
  Expresion(T&& alternativa) : v(std::forward<T>(alternativa)) {}

  template <typename T> bool es() const { return std::holds_alternative<T>(v); }
  template <typename T> T* como() { return std::get_if<T>(&v); }
  template <typename T> const T* como() const { return std::get_if<T>(&v); }
};

// Deepest nesting the parser accepts (parentheses, brackets, call arguments,
// prefix operators, right-associative powers), and the deepest tree it builds.
inline constexpr int MAX_ANIDACION = 200;
inline constexpr int MAX_ALTURA_ARBOL = 1000;

// Parses one whole expression; nothing may follow it.
Resultado<Expresion> analizar_expresion(std::string_view texto);
// The parse check alone: nothing when the text is a valid expression.
std::optional<std::string> validar_expresion(std::string_view texto);
// The arguments of a call block: empty list for a blank text.
Resultado<std::vector<Expresion>> analizar_argumentos(std::string_view texto);
// Splits at top-level commas (outside quotes and brackets). Pieces are not
// trimmed; n top-level commas give n + 1 pieces.
std::vector<std::string> dividir_por_comas(std::string_view texto);
// The text with every call of the function `antes` (a name that the grammar
// reads as a call, matched without regard to case) named `despues` instead;
// everything else, string literals and variables of that name included, is
// kept byte for byte. Nothing after a lexical error is renamed.
std::string renombrar_llamadas_en(std::string_view texto, std::string_view antes, std::string_view despues);
// Whether the text is exactly one valid name (no trimming).
bool es_identificador(std::string_view texto);

}  // namespace tesmora
