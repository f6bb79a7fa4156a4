#pragma once
// Small helpers shared by the interpreter's source files.
#include <cstdint>
#include <string>

#include "interprete/interprete.hpp"

namespace tesmora::interno {

// Texts and arrays are bounded so that a runaway program ends with a clear
// error instead of exhausting the machine: the variables panel and the trace
// show whole values, so a huge value is written out as text again and again.
inline constexpr std::size_t LIMITE_BYTES_TEXTO = std::size_t{1} << 24;    // 16 MiB
inline constexpr std::int64_t LIMITE_ELEMENTOS = 1000000;

inline const std::string SIN_MEMORIA = MENSAJE_SIN_MEMORIA;

using Arreglo = Elementos;
inline Arreglo* arreglo_de(Dato& d) { return d.como_arreglo(); }
inline const Arreglo* arreglo_de(const Dato& d) { return d.como_arreglo(); }
inline Valor* escalar_de(Dato& d) { return d.como_escalar(); }
inline const Valor* escalar_de(const Dato& d) { return d.como_escalar(); }

// The value a blank answer gives an optional input: 0, 0.0, empty text, Falso.
inline Valor valor_vacio(TipoDato t) {
  switch (t) {
    case TipoDato::Entero: return Valor::entero(0);
    case TipoDato::Real: return Valor::real(0.0);
    case TipoDato::Cadena: return Valor::cadena(std::string());
    case TipoDato::Logico: break;
  }
  return Valor::logico(false);
}

inline FalloEjecucion fallo(std::string texto) { return FalloEjecucion::mensaje(std::move(texto)); }

// convertir_a_tipo, without copying a value that already has the type; the
// destination text is only composed when a conversion is needed.
template <typename Destino>
Ejecutado<Valor> ajustar_a_tipo(Valor valor, TipoDato tipo, Destino&& destino) {
  if (valor.tipo() == tipo) return valor;
  auto r = convertir_a_tipo(valor, tipo, destino());
  if (!r) return fallo(r.error());
  return std::move(r).valor();
}

// Valor::a_texto of both sides, refused when the result would pass the text limit.
Ejecutado<Valor> concatenar(const Valor& a, const Valor& b);

}  // namespace tesmora::interno
