#pragma once
// The six built-in example programs, in menu order. Each builder returns a new
// program with fresh ids on every call.
#include <array>
#include <string_view>

#include "modelo/programa.hpp"

namespace tesmora {

struct Ejemplo {
  std::string_view id;      // "saludo", "mayor", ...
  std::string_view titulo;  // title shown in the menu
  Programa (*construir)();
};

Programa ejemplo_saludo();
Programa ejemplo_mayor();
Programa ejemplo_factorial();
Programa ejemplo_promedio();
Programa ejemplo_adivina();
Programa ejemplo_fibonacci();

inline constexpr std::array<Ejemplo, 6> EJEMPLOS{{
    {"saludo", "Hola, nombre", &ejemplo_saludo},
    {"mayor", "Mayor de tres", &ejemplo_mayor},
    {"factorial", "Factorial (función recursiva)", &ejemplo_factorial},
    {"promedio", "Promedio con arreglo", &ejemplo_promedio},
    {"adivina", "Adivina el número", &ejemplo_adivina},
    {"fibonacci", "Serie Fibonacci", &ejemplo_fibonacci},
}};

}  // namespace tesmora
