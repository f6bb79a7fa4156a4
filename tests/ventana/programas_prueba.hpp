#pragma once
// Programs shared by the window tests and the walk of the real window.
#include <utility>

#include "modelo/programa.hpp"

namespace tesmora::prueba {

// Main reads x twice and writes it; `doble` is there for the scope list. The
// long name of Main narrows the canvas header down to its "Vista" list.
inline Programa dos_entradas() {
  Programa p = Programa::nuevo();
  p.title = "Listas";
  p.functions[0].name = "ProgramaPrincipalConUnNombreMuyLargo";
  ListaBloques& m = p.functions[0].body;
  m.push_back(bloque_declarar("x", TipoDato::Entero));
  m.push_back(bloque_entrada("x", "Primero", true));
  m.push_back(bloque_entrada("x", "Segundo", true));
  m.push_back(bloque_con(ContenidoBloque::Salida{"x", true}));
  Funcion f;
  f.id = nuevo_id();
  f.name = "doble";
  f.body.push_back(bloque_declarar("y", TipoDato::Entero));
  p.functions.push_back(std::move(f));
  return p;
}

}  // namespace tesmora::prueba
