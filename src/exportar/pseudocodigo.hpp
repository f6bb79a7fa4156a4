#pragma once
// The program as Spanish pseudocode in the PSeInt dialect: one statement per
// line. Expressions, names and texts are written as stored; only the block
// structure is translated into keywords.
#include <string>
#include <vector>

#include "modelo/programa.hpp"

namespace tesmora {

// The whole program: Main as the algorithm, every other function after it,
// lines joined with "\n", ending with one line feed.
std::string pseudocodigo_programa(const Programa& programa);

// Appends the lines of a block list at indentation depth `nivel` (4 spaces each).
void pseudocodigo_bloques(const ListaBloques& bloques, int nivel, std::vector<std::string>& lineas);

}  // namespace tesmora
