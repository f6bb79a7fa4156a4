#pragma once
// The in-memory form of a user's program: plain value types. Copying a record
// copies everything inside it (a deep copy); nothing is shared.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tesmora {

// Identifier of a block or a function: 8 characters from 0-9 and a-z when made
// by nuevo_id; ids read from a file keep whatever form they have.
using IdBloque = std::string;

enum class TipoDato { Entero, Real, Cadena, Logico };
enum class TipoRetorno { Ninguno, Entero, Real, Cadena, Logico };

// Block kinds in palette order.
enum class TipoBloque { Declarar, Asignar, Entrada, Salida, Si, Mientras, Para, HacerMientras, Llamar, Comentario };
inline constexpr TipoBloque TIPOS_BLOQUE[] = {
    TipoBloque::Declarar, TipoBloque::Asignar,       TipoBloque::Entrada, TipoBloque::Salida,
    TipoBloque::Si,       TipoBloque::Mientras,      TipoBloque::Para,    TipoBloque::HacerMientras,
    TipoBloque::Llamar,   TipoBloque::Comentario};

// Which child list of a block: the body of loops, the yes and no lists of an if.
enum class Rama { Cuerpo, Si, No };

struct Bloque;
using ListaBloques = std::vector<Bloque>;

// Kind-specific members of a block. The alternatives are in file order (the
// variant index is the kind number of the file format, 0 to 9).
// The alternatives of ContenidoBloque (also reachable as ContenidoBloque::Declarar, ...).
namespace contenido {
struct Declarar {
  std::string names;
  TipoDato varType = TipoDato::Entero;
  bool isArray = false;
  std::string size = "10";
  bool operator==(const Declarar&) const = default;
};
struct Asignar {
  std::string target;
  std::string expr;
  bool operator==(const Asignar&) const = default;
};
struct Entrada {
  std::string target;
  std::string prompt;
  bool required = true;
  bool operator==(const Entrada&) const = default;
};
struct Salida {
  std::string expr;
  bool newline = true;
  bool operator==(const Salida&) const = default;
};
struct Si {
  std::string cond;
  ListaBloques yes;
  ListaBloques no;
  bool operator==(const Si&) const = default;
};
struct Mientras {
  std::string cond;
  ListaBloques body;
  bool operator==(const Mientras&) const = default;
};
struct HacerMientras {
  std::string cond;
  ListaBloques body;
  bool operator==(const HacerMientras&) const = default;
};
struct Para {
  std::string variable;
  std::string from = "1";
  std::string to = "10";
  std::string step = "1";
  ListaBloques body;
  bool operator==(const Para&) const = default;
};
struct Llamar {
  std::string name;
  std::string args;
  bool operator==(const Llamar&) const = default;
};
struct Comentario {
  std::string text;
  bool operator==(const Comentario&) const = default;
};
}  // namespace contenido

struct ContenidoBloque {
  using Declarar = contenido::Declarar;
  using Asignar = contenido::Asignar;
  using Entrada = contenido::Entrada;
  using Salida = contenido::Salida;
  using Si = contenido::Si;
  using Mientras = contenido::Mientras;
  using HacerMientras = contenido::HacerMientras;
  using Para = contenido::Para;
  using Llamar = contenido::Llamar;
  using Comentario = contenido::Comentario;

  using Variante = std::variant<Declarar, Asignar, Entrada, Salida, Si, Mientras, HacerMientras, Para, Llamar, Comentario>;
  Variante v;

  ContenidoBloque() = default;
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, ContenidoBloque>>>
  ContenidoBloque(T&& alternativa) : v(std::forward<T>(alternativa)) {}

  bool operator==(const ContenidoBloque&) const = default;

  template <typename T> bool es() const { return std::holds_alternative<T>(v); }
  template <typename T> T* como() { return std::get_if<T>(&v); }
  template <typename T> const T* como() const { return std::get_if<T>(&v); }

  // The kind as offered to the user.
  TipoBloque tipo() const;
  // The tag text of the file format ("declare", "assign", ...).
  std::string_view etiqueta() const;
};

struct Bloque {
  IdBloque id;
  bool breakpoint = false;
  std::string breakpointCondition;
  ContenidoBloque contenido;

  bool operator==(const Bloque&) const = default;
  Bloque clonar() const { return *this; }
  TipoBloque tipo() const { return contenido.tipo(); }
};

struct Param {
  std::string name;
  TipoDato type = TipoDato::Entero;
  bool isArray = false;
  bool operator==(const Param&) const = default;
};

struct Funcion {
  IdBloque id;
  std::string name;
  std::vector<Param> params;
  TipoRetorno returnType = TipoRetorno::Ninguno;
  std::string returnVar;
  ListaBloques body;

  bool operator==(const Funcion&) const = default;
  Funcion clonar() const { return *this; }
};

struct Programa {
  std::string format = "tesmora";
  std::uint32_t version = 1;
  std::string title;
  std::string author;
  std::string description;
  std::vector<Funcion> functions;

  // The empty program of the "Nuevo" command.
  static Programa nuevo();
  bool operator==(const Programa&) const = default;
  Programa clonar() const { return *this; }
};

inline std::vector<Param> clonar_params(const std::vector<Param>& p) { return p; }
inline ListaBloques clonar_bloques(const ListaBloques& b) { return b; }

// A fresh identifier (thread-safe).
IdBloque nuevo_id();
// The mixing of nuevo_id for a given time term (ns since the epoch) and counter value.
IdBloque id_desde(std::uint64_t tiempo, std::uint64_t contador);

// A new block of that kind with a fresh id and the kind's defaults.
Bloque nuevo_bloque(TipoBloque tipo);
Bloque bloque_si(std::string cond, ListaBloques yes, ListaBloques no);
Bloque bloque_declarar(std::string names, TipoDato varType);
Bloque bloque_asignar(std::string target, std::string expr);
Bloque bloque_entrada(std::string target, std::string prompt, bool required);
// A block with a fresh id around the given content.
Bloque bloque_con(ContenidoBloque contenido);

Programa programa_ejemplo(std::string title, std::string description, std::vector<Funcion> functions);

// Labels shown to the user.
std::string_view etiqueta_tipo_bloque(TipoBloque t);   // "Declarar", ..., "Hacer-Mientras", ...
std::string_view nombre_tipo_dato(TipoDato t);         // "Entero", "Real", "Cadena", "Lógico"
std::string_view nombre_tipo_retorno(TipoRetorno t);   // "Ninguno", "Entero", ...
// File names of the types: "Integer", "Real", "String", "Boolean", "None".
std::string_view texto_tipo_dato(TipoDato t);
std::string_view texto_tipo_retorno(TipoRetorno t);
std::string_view texto_rama(Rama r);                   // "body", "yes", "no"
TipoRetorno retorno_de(TipoDato t);

}  // namespace tesmora
