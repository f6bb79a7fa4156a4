#pragma once
// Static, per-block check of a program: every field parses and every call
// names an existing function. Declarations, types and values are the
// interpreter's business at run time.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modelo/programa.hpp"

namespace tesmora {

// Block id → its one message (the first failing check). Blocks without a
// problem have no entry.
using ErroresValidacion = std::map<IdBloque, std::string>;

// Checks one block's own fields (not its children); nothing when valid.
std::optional<std::string> validar_bloque(const Bloque& bloque, const std::vector<Funcion>& funciones);
// The check of an assignment or input target: a variable or arreglo[i].
std::optional<std::string> validar_destino(std::string_view destino);
// "{etiqueta}: {mensaje}", e.g. "Condición: Expresión vacía".
std::string prefijar_error(std::string_view etiqueta, std::string_view mensaje);
// Validates the block and records its message, replacing an earlier one.
void registrar_error_bloque(const std::vector<Funcion>& funciones, ErroresValidacion& errores, const Bloque& bloque);
// Every block of every function, nested ones included.
ErroresValidacion validar_programa(const Programa& programa);

}  // namespace tesmora
