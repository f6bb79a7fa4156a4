#pragma once
// Headless runs: one program (or one of its functions alone) driven from start
// to stop without a window, its input requests answered from a prepared list,
// and everything the run produced reported as one JSON object.
#include "modelo/programa.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tesmora {

// Step limit of a headless run when the caller gives none.
inline constexpr std::uint64_t MAX_PASOS_POR_DEFECTO = 20000;
// Seed of the program's random numbers in every headless run.
inline constexpr std::uint64_t SEMILLA_SIN_VENTANA = 12345;

// What a headless run produced. Written as JSON by to_json / a_json(), whose
// object lists its nine members in ascending key order.
struct ResultadoEjecucion {
  struct Linea {
    std::string texto;
    std::string tipo;  // "salida", "entrada", "sistema", "error"
  };
  struct Error {
    std::string bloque;  // empty when the error belongs to no block
    std::string mensaje;
  };
  struct Pide {
    std::string mensaje;
    std::string tipo;      // "Entero", "Real", "Cadena", "Lógico"
    std::string variable;  // the label of what is asked
  };
  struct Variable {
    std::vector<std::optional<std::string>> elementos;  // empty for a scalar
    std::string nombre;
    std::optional<std::string> valor;  // none while unassigned
  };

  std::vector<Linea> consola;
  std::uint64_t entradas_usadas = 0;
  std::optional<Error> error;
  // "terminado", "error", "faltan_entradas" or "limite_de_pasos".
  std::string estado;
  std::uint64_t pasos = 0;
  std::optional<Pide> pide;
  std::vector<std::string> salida;
  std::vector<std::string> traza;
  std::vector<Variable> variables_finales;

  nlohmann::json a_json() const;
};

void to_json(nlohmann::json& destino, const ResultadoEjecucion& resultado);

// Runs `programa` (on a copy of its own) with the seed 12345, answering its
// input requests with `entradas` in order, until it ends, wants an input that
// is not there, or has taken `max_pasos` steps. `funcion` names a function to
// run alone (found by name without regard to case; a name that matches none
// runs the whole program). Never fails: every way a run ends is in the result.
// The run's interpreter thread is released before returning.
ResultadoEjecucion ejecutar_sin_ventana(const Programa& programa, const std::vector<std::string>& entradas,
                                        std::uint64_t max_pasos, const std::optional<std::string>& funcion);

// What checking a run against expected output needs of it: its output lines,
// how it ended (`estado` as in ResultadoEjecucion, and the error's message)
// and its steps. The lines move out of the run as it is let go of; nothing
// else of it (echoes, trace, frames) is kept.
struct SalidaSinVentana {
  std::vector<std::string> salida;
  std::string estado;
  std::optional<std::string> error;
  std::uint64_t pasos = 0;
};
SalidaSinVentana salida_sin_ventana(const Programa& programa, const std::vector<std::string>& entradas,
                                    std::uint64_t max_pasos, const std::optional<std::string>& funcion);

// The same run written straight to `salida` as the JSON document that
// json_bonito writes for its result (no line break at the end), without
// building the document first: a long trace never exists twice in memory.
// Gives the result's `estado`.
std::string escribir_ejecucion_sin_ventana(std::ostream& salida, const Programa& programa,
                                           const std::vector<std::string>& entradas, std::uint64_t max_pasos,
                                           const std::optional<std::string>& funcion);

// One line of the result's `traza`: the step padded with zeros to three
// digits, the function's name, " · " and the record's text.
std::string linea_traza(std::uint64_t paso, const std::string& funcion, const std::string& texto);

}  // namespace tesmora
