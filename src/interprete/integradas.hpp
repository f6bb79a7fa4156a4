#pragma once
// The built-in functions of the expression language and the random number
// generator that feeds them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "interprete/valor.hpp"
#include "modelo/resultado.hpp"

namespace tesmora {

// Computes a built-in's result from exactly `aridad` argument values and a
// random number r in [0, 1) drawn for this call.
using ImplementacionIntegrada = Resultado<Valor> (*)(std::span<const Valor> argumentos, double r);

struct FuncionIntegrada {
  std::string_view nombre;                 // canonical, lower case; the name used in its messages
  std::span<const std::string_view> alias;  // further accepted names, lower case
  std::string_view descripcion;
  ImplementacionIntegrada implementacion;
  std::size_t aridad;
};

// The 28 built-ins in reference order.
extern const std::array<FuncionIntegrada, 28> FUNCIONES_INTEGRADAS;

// The row whose name, else whose alias, equals the lower-cased call name.
const FuncionIntegrada* buscar_funcion_integrada(std::string_view nombre);

// The first checks of a built-in call, made before any argument is evaluated:
// "La función '{}' no existe" and "'{}' espera {} argumento(s)", both with the
// name as written in the call.
Resultado<const FuncionIntegrada*> resolver_funcion_integrada(std::string_view nombre, std::size_t num_argumentos);

// Whether the row is `size`, which the evaluator answers itself from the
// array variable named by its argument (and which draws no random number).
bool es_funcion_size(const FuncionIntegrada& f);
// Whether the row reads its first argument, a text, by position (char, substring).
bool lee_por_posicion(const FuncionIntegrada& f);

// The generator's starting state for a run's seed (never zero).
inline std::uint64_t estado_inicial_azar(std::uint64_t semilla) { return semilla | 1; }
// Advances the xorshift64* state and returns the next number in [0, 1).
double avanzar_azar(std::uint64_t& azar);

// The last steps of a built-in call, once the arguments have been evaluated:
// advances the generator and runs the implementation.
Resultado<Valor> llamar_funcion_integrada(const FuncionIntegrada& f, std::span<const Valor> argumentos,
                                          std::uint64_t& azar);

}  // namespace tesmora
