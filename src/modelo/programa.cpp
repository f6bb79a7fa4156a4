/*
 * Builds blocks, functions and programs with fresh ids, and maps the model's enumerations to
 * labels and file names. Ids come from a process-wide atomic counter mixed with the current time,
 * so each call to nuevo_id takes a counter value no other call in the process received. The
 * remaining functions are constructors for common blocks and switch tables that translate
 * TipoBloque, TipoDato, TipoRetorno and Rama to text, giving an empty text for values outside the
 * enumeration.
 */
#include "modelo/programa.hpp"

#include <atomic>
#include <chrono>

namespace tesmora {

namespace {
// Shared by all threads; fetch_add hands each caller a different value, even when two ids are made
// within the same clock tick.
std::atomic<std::uint64_t> contador_ids{0};
}

IdBloque id_desde(std::uint64_t t, std::uint64_t c) {
  // The counter is multiplied by a fixed constant and xored with the time, then scrambled by
  // shift-xor and multiply steps so that consecutive counters give unrelated-looking ids.
  std::uint64_t x = t ^ (c * 0x9e3779b97f4a7c15ULL);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  IdBloque id(8, '0');
  // Emits eight base-36 digits, least significant first, so only x modulo 36^8 affects the id; for
  // example x = 37 gives "11000000".
  for (int i = 0; i < 8; ++i) {
    const auto d = static_cast<int>(x % 36);
    id[static_cast<std::size_t>(i)] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
    x /= 36;
  }
  return id;
}

IdBloque nuevo_id() {
  const auto ahora = std::chrono::system_clock::now().time_since_epoch();
  std::uint64_t t = 0;
  // A clock at or before the epoch leaves the time term at 0, so the id then depends on the
  // counter alone.
  if (ahora.count() > 0) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(ahora);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ahora - s);
    // Whole seconds times 10^9 plus the nanosecond remainder give the time in nanoseconds, e.g. 5
    // s and 250 ns become 5000000250.
    t = static_cast<std::uint64_t>(s.count()) * 1000000000ULL + static_cast<std::uint64_t>(ns.count());
  }
  const std::uint64_t c = contador_ids.fetch_add(1);
  return id_desde(t, c);
}

TipoBloque ContenidoBloque::tipo() const {
  // A table is needed because the variant order (Mientras, HacerMientras, Para) differs from
  // TipoBloque's palette order (Para before HacerMientras), so the index cannot simply be cast.
  static constexpr TipoBloque por_indice[] = {
      TipoBloque::Declarar, TipoBloque::Asignar,  TipoBloque::Entrada,       TipoBloque::Salida,
      TipoBloque::Si,       TipoBloque::Mientras, TipoBloque::HacerMientras, TipoBloque::Para,
      TipoBloque::Llamar,   TipoBloque::Comentario};
  return por_indice[v.index()];
}

std::string_view ContenidoBloque::etiqueta() const {
  // Indexed by variant index; the tags must stay in the same order as ETIQUETAS in the reader, or
  // written files read back as other kinds.
  static constexpr std::string_view etiquetas[] = {"declare", "assign", "input", "output", "if",
                                                   "while",   "do",     "for",   "call",   "comment"};
  return etiquetas[v.index()];
}

Programa Programa::nuevo() {
  // The new program has one function, named Main, with a fresh id and an empty body; format and
  // version keep their member defaults.
  Programa p;
  p.title = "Programa sin título";
  Funcion f;
  f.id = nuevo_id();
  f.name = "Main";
  p.functions.push_back(std::move(f));
  return p;
}

Bloque bloque_con(ContenidoBloque contenido) {
  Bloque b;
  b.id = nuevo_id();
  b.contenido = std::move(contenido);
  return b;
}

Bloque nuevo_bloque(TipoBloque tipo) {
  using C = ContenidoBloque;
  // Switches on the palette kind rather than the variant index, so the different orders of the two
  // do not matter here.
  switch (tipo) {
    case TipoBloque::Declarar: return bloque_con(C::Declarar{});
    case TipoBloque::Asignar: return bloque_con(C::Asignar{});
    case TipoBloque::Entrada: return bloque_con(C::Entrada{});
    case TipoBloque::Salida: return bloque_con(C::Salida{});
    case TipoBloque::Si: return bloque_con(C::Si{});
    case TipoBloque::Mientras: return bloque_con(C::Mientras{});
    case TipoBloque::Para: return bloque_con(C::Para{});
    case TipoBloque::HacerMientras: return bloque_con(C::HacerMientras{});
    case TipoBloque::Llamar: return bloque_con(C::Llamar{});
    case TipoBloque::Comentario: return bloque_con(C::Comentario{});
  }
  // Reached only for a value outside TipoBloque.
  return bloque_con(C::Comentario{});
}

Bloque bloque_si(std::string cond, ListaBloques yes, ListaBloques no) {
  return bloque_con(ContenidoBloque::Si{std::move(cond), std::move(yes), std::move(no)});
}

Bloque bloque_declarar(std::string names, TipoDato varType) {
  // isArray false and size "10" are the same values a default Declarar holds.
  return bloque_con(ContenidoBloque::Declarar{std::move(names), varType, false, "10"});
}

Bloque bloque_asignar(std::string target, std::string expr) {
  return bloque_con(ContenidoBloque::Asignar{std::move(target), std::move(expr)});
}

Bloque bloque_entrada(std::string target, std::string prompt, bool required) {
  return bloque_con(ContenidoBloque::Entrada{std::move(target), std::move(prompt), required});
}

Programa programa_ejemplo(std::string title, std::string description, std::vector<Funcion> functions) {
  Programa p;
  p.title = std::move(title);
  p.author = "QUENLAR";
  p.description = std::move(description);
  p.functions = std::move(functions);
  return p;
}

std::string_view etiqueta_tipo_bloque(TipoBloque t) {
  switch (t) {
    case TipoBloque::Declarar: return "Declarar";
    case TipoBloque::Asignar: return "Asignar";
    case TipoBloque::Entrada: return "Entrada";
    case TipoBloque::Salida: return "Salida";
    case TipoBloque::Si: return "Si";
    case TipoBloque::Mientras: return "Mientras";
    case TipoBloque::Para: return "Para";
    case TipoBloque::HacerMientras: return "Hacer-Mientras";
    case TipoBloque::Llamar: return "Llamar";
    case TipoBloque::Comentario: return "Comentario";
  }
  return "";
}

std::string_view nombre_tipo_dato(TipoDato t) {
  switch (t) {
    case TipoDato::Entero: return "Entero";
    case TipoDato::Real: return "Real";
    case TipoDato::Cadena: return "Cadena";
    case TipoDato::Logico: return "Lógico";
  }
  return "";
}

std::string_view nombre_tipo_retorno(TipoRetorno t) {
  switch (t) {
    case TipoRetorno::Ninguno: return "Ninguno";
    case TipoRetorno::Entero: return "Entero";
    case TipoRetorno::Real: return "Real";
    case TipoRetorno::Cadena: return "Cadena";
    case TipoRetorno::Logico: return "Lógico";
  }
  return "";
}

std::string_view texto_tipo_dato(TipoDato t) {
  switch (t) {
    case TipoDato::Entero: return "Integer";
    case TipoDato::Real: return "Real";
    case TipoDato::Cadena: return "String";
    case TipoDato::Logico: return "Boolean";
  }
  return "";
}

std::string_view texto_tipo_retorno(TipoRetorno t) {
  switch (t) {
    case TipoRetorno::Ninguno: return "None";
    case TipoRetorno::Entero: return "Integer";
    case TipoRetorno::Real: return "Real";
    case TipoRetorno::Cadena: return "String";
    case TipoRetorno::Logico: return "Boolean";
  }
  return "";
}

std::string_view texto_rama(Rama r) {
  switch (r) {
    case Rama::Cuerpo: return "body";
    case Rama::Si: return "yes";
    case Rama::No: return "no";
  }
  return "";
}

// Maps each data type to the return type of the same name; Ninguno comes back only for a value
// outside TipoDato.
TipoRetorno retorno_de(TipoDato t) {
  switch (t) {
    case TipoDato::Entero: return TipoRetorno::Entero;
    case TipoDato::Real: return TipoRetorno::Real;
    case TipoDato::Cadena: return TipoRetorno::Cadena;
    case TipoDato::Logico: return TipoRetorno::Logico;
  }
  return TipoRetorno::Ninguno;
}

}  // namespace tesmora
