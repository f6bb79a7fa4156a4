#pragma once
// What the dialogs do to a program, apart from drawing: the variable names a
// function knows, the function dialog's validation, renaming the calls of a
// renamed function and putting an edited block back. Headless: the agent's
// tools use the same rules.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modelo/programa.hpp"

namespace tesmora {

// Adds the names declared in the list and in everything nested in it
// (pre-order), trimmed, skipping empty pieces and names already listed.
void recoger_declarados(const ListaBloques& lista, std::vector<std::string>& nombres);
// The variable names a function knows: its parameters as stored, then every
// name its body declares, wherever the declaration stands.
std::vector<std::string> nombres_de_funcion(const Funcion& funcion);

// The function dialog's message for a working copy against the program's
// functions; none when the copy can be applied.
std::optional<std::string> validar_funcion(const Funcion& copia, const std::vector<Funcion>& funciones);

// Renames the calls of a renamed function: a call block whose function name
// equals `antes` once both are lower-cased gets `despues` exactly as typed,
// and so does every call of it inside the block's expressions (its
// arguments, conditions, bounds, targets, array size and breakpoint
// condition), as the expression grammar reads a call; string literals,
// variables of the same name and the rest of the text stay as written.
struct RenombrarLlamadas {
  std::string antes;
  std::string despues;
  void operator()(Bloque& bloque) const;
};
// Every call block of every function's body.
void renombrar_llamadas(std::vector<Funcion>& funciones, const std::string& antes, const std::string& despues);

// Puts the block in place of the first block with its id (function order);
// false, and nothing changed, when no function holds the id.
bool reemplazar_bloque(Bloque bloque, std::vector<Funcion>& funciones);

// "Funcion{n}" with the smallest n from 1 that no function has as its name
// (compared without regard to case).
std::string nombre_funcion_nueva(const std::vector<Funcion>& funciones);
// The parameter "Agregar parámetro" appends: "p{count after adding}", Entero, not an array.
Param parametro_nuevo(const std::vector<Param>& params);

// A name button under an expression: the name follows the text, after one
// space unless the text is empty or already ends in a space.
void anadir_nombre(std::string& texto, std::string_view nombre);

}  // namespace tesmora
