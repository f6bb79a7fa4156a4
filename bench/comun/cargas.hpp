/*
 * Builds the five workload programs from model blocks, each as a Main function plus any helpers.
 * funcion_carga fills in a function and gives it a fresh id. programa_carga wraps a list of
 * functions under a title. escribir_carga and para_carga are shorthands for output blocks and for
 * loops. Each builder returns a new Programa on every call. CARGAS pairs each builder with its
 * name so that callers can loop over all five.
 */
#pragma once
// Five programs that stand for the kinds of program a class writes: a counting
// loop, nested for loops, recursion through calls, a text built piece by piece
// and an array sorted in place. The benchmarks run them headless to the end;
// the run-driver tests check that every way of driving them reports the same.
#include <string>
#include <utility>
#include <vector>

#include "modelo/programa.hpp"

namespace tesmora::cargas {

using C = ContenidoBloque;

// Each call takes a new id from nuevo_id, so building the same workload twice gives functions with
// different ids. The defaults make a procedure with no parameters and no return value.
inline Funcion funcion_carga(std::string nombre, ListaBloques cuerpo, std::vector<Param> params = {},
                             TipoRetorno retorno = TipoRetorno::Ninguno, std::string var_retorno = "") {
  Funcion f;
  f.id = nuevo_id();
  f.name = std::move(nombre);
  f.params = std::move(params);
  f.returnType = retorno;
  f.returnVar = std::move(var_retorno);
  f.body = std::move(cuerpo);
  return f;
}

// Only the title and the functions are set; every other field of Programa keeps its default.
inline Programa programa_carga(std::string titulo, std::vector<Funcion> funciones) {
  Programa p;
  p.title = std::move(titulo);
  p.functions = std::move(funciones);
  return p;
}

inline Bloque escribir_carga(std::string expr) { return bloque_con(C::Salida{std::move(expr), true}); }
// The fourth text is left empty, where the benchmark groups in disposicion.cpp pass "1".
inline Bloque para_carga(std::string var, std::string desde, std::string hasta, ListaBloques cuerpo) {
  return bloque_con(C::Para{std::move(var), std::move(desde), std::move(hasta), "", std::move(cuerpo)});
}

// while i < 333000 with two assignments in its body: 999,007 steps.
inline Programa ciclo_contador() {
  ListaBloques cuerpo;
  cuerpo.push_back(bloque_asignar("s", "s + i"));
  cuerpo.push_back(bloque_asignar("i", "i + 1"));
  ListaBloques main;
  // One declaration block can name several variables at once, separated by commas.
  main.push_back(bloque_declarar("i, s", TipoDato::Entero));
  main.push_back(bloque_asignar("i", "0"));
  main.push_back(bloque_asignar("s", "0"));
  main.push_back(bloque_con(C::Mientras{"i < 333000", std::move(cuerpo)}));
  main.push_back(escribir_carga("s"));
  return programa_carga("Ciclo contador", {funcion_carga("Main", std::move(main))});
}

// Two nested for loops of 700 summing i*j mod 7: 981,406 steps.
inline Programa para_anidados() {
  ListaBloques interno;
  interno.push_back(bloque_asignar("s", "s + i * j mod 7"));
  ListaBloques externo;
  externo.push_back(para_carga("j", "1", "700", std::move(interno)));
  ListaBloques main;
  main.push_back(bloque_declarar("i, j, s", TipoDato::Entero));
  main.push_back(bloque_asignar("s", "0"));
  main.push_back(para_carga("i", "1", "700", std::move(externo)));
  main.push_back(escribir_carga("s"));
  return programa_carga("Para anidados", {funcion_carga("Main", std::move(main))});
}

// Recursive Fibonacci(22) through calls: 286,570 steps.
inline Programa fibonacci_recursivo() {
  ListaBloques cuerpo;
  cuerpo.push_back(bloque_declarar("r", TipoDato::Entero));
  ListaBloques base;
  base.push_back(bloque_asignar("r", "n"));
  ListaBloques recursion;
  recursion.push_back(bloque_asignar("r", "fib(n - 1) + fib(n - 2)"));
  // The base case copies n into r, so fib(0) = 0 and fib(1) = 1. fib(22) therefore writes 17711.
  cuerpo.push_back(bloque_si("n < 2", std::move(base), std::move(recursion)));
  ListaBloques main;
  main.push_back(bloque_declarar("x", TipoDato::Entero));
  main.push_back(bloque_asignar("x", "fib(22)"));
  main.push_back(escribir_carga("x"));
  // fib returns Entero through its variable r, so each call gives back what r holds when the body
  // ends.
  return programa_carga("Fibonacci recursivo",
                        {funcion_carga("Main", std::move(main)),
                         funcion_carga("fib", std::move(cuerpo), {Param{"n", TipoDato::Entero, false}},
                                       TipoRetorno::Entero, "r")});
}

// A text built by 50,000 concatenations: 150,008 steps.
inline Programa cadena_concatenada() {
  ListaBloques cuerpo;
  cuerpo.push_back(bloque_asignar("s", "s & \"x\""));
  cuerpo.push_back(bloque_asignar("i", "i + 1"));
  ListaBloques main;
  main.push_back(bloque_declarar("s", TipoDato::Cadena));
  main.push_back(bloque_declarar("i", TipoDato::Entero));
  main.push_back(bloque_asignar("s", "\"\""));
  main.push_back(bloque_asignar("i", "0"));
  main.push_back(bloque_con(C::Mientras{"i < 50000", std::move(cuerpo)}));
  // After 50,000 appends of one character each, this writes 50000.
  main.push_back(escribir_carga("len(s)"));
  return programa_carga("Cadena concatenada", {funcion_carga("Main", std::move(main))});
}

// Bubble sort of 600 integers in an array: about 630,000 steps.
inline Programa burbuja() {
  ListaBloques llenar;
  // Fills v[0..599] with values in 0..1008. For example, i = 1 gives 7932 mod 1009 = 869.
  llenar.push_back(bloque_asignar("v[i]", "(i * 7919 + 13) mod 1009"));
  ListaBloques cambio;
  cambio.push_back(bloque_asignar("t", "v[j]"));
  cambio.push_back(bloque_asignar("v[j]", "v[j + 1]"));
  cambio.push_back(bloque_asignar("v[j + 1]", "t"));
  ListaBloques interno;
  interno.push_back(bloque_si("v[j] > v[j + 1]", std::move(cambio), {}));
  ListaBloques externo;
  // The bound 598 - i keeps j + 1 at or below 599 - i. Pass i skips the last i slots, which
  // earlier passes have already sorted.
  externo.push_back(para_carga("j", "0", "598 - i", std::move(interno)));
  ListaBloques main;
  // Declares v as an array of 600 elements, indexed 0 to 599 as the fill loop uses them.
  main.push_back(bloque_con(C::Declarar{"v", TipoDato::Entero, true, "600"}));
  main.push_back(bloque_declarar("i, j, t", TipoDato::Entero));
  main.push_back(para_carga("i", "0", "599", std::move(llenar)));
  main.push_back(para_carga("i", "0", "598", std::move(externo)));
  // After sorting, this writes the smallest and the largest value, joined by a space.
  main.push_back(escribir_carga("v[0] & \" \" & v[599]"));
  return programa_carga("Burbuja", {funcion_carga("Main", std::move(main))});
}

// Pairs a name with a builder that makes a fresh program each time it is called.
struct Carga {
  const char* nombre;
  Programa (*construir)();
};

// The inline variable gives a single definition of the table in every translation unit that
// includes this header.
inline const Carga CARGAS[] = {
    {"ciclo_contador", ciclo_contador},         {"para_anidados", para_anidados},
    {"fibonacci_recursivo", fibonacci_recursivo}, {"cadena_concatenada", cadena_concatenada},
    {"burbuja", burbuja},
};

}  // namespace tesmora::cargas
