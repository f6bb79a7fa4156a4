#pragma once
// The agent's eight tools: their definitions for the model, the program
// summary it reads, and their execution on a copy of the program.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "agente/mensajes.hpp"
#include "modelo/programa.hpp"
#include "modelo/resultado.hpp"

namespace tesmora {

// The tool table of every request: eight tool objects in a fixed order; only
// the last one (run_program) carries the cache marker.
nlohmann::json definir_herramientas();

// The program as one compact JSON text for the model: {description,
// functions, title}, every block with its id, keys sorted at every depth.
// The same program always gives the same bytes.
std::string resumir_programa(const Programa& programa);

// Runs the tool `nombre` with its JSON input on `programa`, a copy of the
// program that the tool may change. The result's `cambio` says whether the
// copy must be installed; a failed call leaves the copy untouched.
ResultadoHerramienta ejecutar_herramienta(std::string_view nombre, const nlohmann::json& entrada, Programa& programa);

// Reads a JSON list of block objects; blocks (and nested blocks) whose id is
// empty or already in `ids_usados` get a new one, and every id read is added
// to the set. The error is the text the model is shown.
Resultado<ListaBloques> leer_bloques_json(const nlohmann::json& valor, std::unordered_set<IdBloque>& ids_usados);

// "Validación: sin errores." or the blocks in error, one "- {id}: {message}" line each.
std::string texto_validacion(const Programa& programa);

// Steps a run of the agent's run_program tool may take.
inline constexpr std::uint64_t LIMITE_PASOS_PRUEBA = 20000;

}  // namespace tesmora
