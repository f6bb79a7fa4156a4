/*
 * Checks the pseudocode exporter by comparing its text with exact expected strings. Whole programs
 * go through pseudocodigo_programa, and single bodies go through pseudocodigo_bloques at level 1.
 * con_main starts from Programa::nuevo and replaces the title and the first function's body, so
 * each test describes only the blocks it cares about. The built-in examples are compared byte for
 * byte with one stored file per example id under tests/exportar/datos/pseudocodigo; a file that
 * cannot be read comes back empty and fails the comparison.
 */
#include "exportar/pseudocodigo.hpp"

#include <gtest/gtest.h>

#include "archivo.hpp"

#include <string>
#include <vector>

#include "ejemplos/ejemplos.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;

// Relies on Programa::nuevo giving at least one function; index 0 is the one printed as the
// Algoritmo.
Programa con_main(ListaBloques cuerpo, std::string titulo = "P") {
  Programa p = Programa::nuevo();
  p.title = std::move(titulo);
  p.functions[0].body = std::move(cuerpo);
  return p;
}

// The lines of Main's body, without the Algoritmo and FinAlgoritmo lines.
std::vector<std::string> cuerpo(ListaBloques bloques) {
  std::vector<std::string> l;
  // Level 1 gives the four-space prefix seen in every expectation, and each nesting level adds
  // four more. The output lines are appended to l, with no Algoritmo or FinAlgoritmo wrapper.
  pseudocodigo_bloques(bloques, 1, l);
  return l;
}

TEST(Pseudocodigo, EjemplosIncorporados) {
  for (const auto& e : EJEMPLOS) {
    const std::string ruta = TESMORA_FUENTES "/tests/exportar/datos/pseudocodigo/" + std::string(e.id) + ".txt";
    // Streaming e.id names the failing example in the gtest message.
    EXPECT_EQ(pseudocodigo_programa(e.construir()), prueba::leer_archivo(ruta)) << e.id;
  }
}

TEST(Pseudocodigo, NombreDelAlgoritmo) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"Mayor de tres", "Algoritmo Mayor_de_tres"},
      {"   ", "Algoritmo Main"},
      {"", "Algoritmo Main"},
      {" \t a \u3000\n b  ", "Algoritmo a_b"},
      {"Año\u00a0nuevo", "Algoritmo Año_nuevo"},
  };
  for (const auto& [titulo, linea] : casos) {
    EXPECT_EQ(pseudocodigo_programa(con_main({}, titulo)), linea + "\nFinAlgoritmo\n") << titulo;
  }
}

TEST(Pseudocodigo, Funciones) {
  Programa p = con_main({});
  // Main's parameters are not printed: the expected first line is still just "Algoritmo P".
  p.functions[0].params = {{"ignorado", TipoDato::Entero, false}};
  Funcion suma;
  suma.name = "suma";
  // An array parameter prints as v[], and each type prints with its Spanish name, including the
  // accent in Lógico.
  suma.params = {{"a", TipoDato::Entero, false}, {"v", TipoDato::Real, true}};
  suma.returnType = TipoRetorno::Entero;
  suma.returnVar = "r";
  suma.body = {bloque_asignar("r", "a + v[0]")};
  Funcion proc;
  proc.name = "p";
  // q has a return type but no returnVar, so the arrow still appears with nothing before it,
  // giving two spaces after Funcion.
  Funcion sin_var;
  sin_var.name = "q";
  sin_var.returnType = TipoRetorno::Logico;
  sin_var.params = {{"s", TipoDato::Cadena, false}, {"l", TipoDato::Logico, true}};
  p.functions.push_back(suma);
  p.functions.push_back(proc);
  p.functions.push_back(sin_var);
  // Other functions follow Main in vector order, each after a blank line. A function without a
  // return type prints as "Funcion p()".
  EXPECT_EQ(pseudocodigo_programa(p),
            "Algoritmo P\n"
            "FinAlgoritmo\n"
            "\n"
            "Funcion r <- suma(a Como Entero, v[] Como Real)\n"
            "    r <- a + v[0]\n"
            "FinFuncion\n"
            "\n"
            "Funcion p()\n"
            "FinFuncion\n"
            "\n"
            "Funcion  <- q(s Como Cadena, l[] Como Lógico)\n"
            "FinFuncion\n");
}

TEST(Pseudocodigo, EntradaYSalida) {
  // A prompt is written as a quoted Escribir before the Leer. An empty prompt writes nothing, but
  // a single space is kept. A false third argument adds the "// opcional" note. A Salida whose
  // flag is false gets "Sin Saltar".
  EXPECT_EQ(cuerpo({bloque_entrada("edad", "Edad:", false), bloque_entrada("x", "", true),
                    bloque_entrada("y", " ", true), bloque_con(C::Salida{"x", false}), bloque_con(C::Salida{"x", true})}),
            (std::vector<std::string>{"    Escribir \"Edad:\"", "    Leer edad   // opcional", "    Leer x",
                                      "    Escribir \" \"", "    Leer y", "    Escribir x Sin Saltar",
                                      "    Escribir x"}));
}

TEST(Pseudocodigo, Declaraciones) {
  // Builds an array declaration: the flag after the type marks it as an array, and tam becomes the
  // bracketed size.
  auto arreglo = [](std::string nombres, std::string tam, TipoDato t) {
    return bloque_con(C::Declarar{std::move(nombres), t, true, std::move(tam)});
  };
  // Names are split at top-level commas only: "f(a,b), 'x,y'" yields two names. Each name is
  // trimmed and gets its own [size] suffix, while the size text is copied verbatim.
  EXPECT_EQ(cuerpo({bloque_declarar("a, b", TipoDato::Logico), arreglo("a, b", "10", TipoDato::Entero),
                    arreglo(" m ", "n + 1", TipoDato::Cadena), arreglo("f(a,b), 'x,y'", "3", TipoDato::Real)}),
            (std::vector<std::string>{"    Definir a, b Como Lógico", "    Dimension a[10], b[10] Como Entero",
                                      "    Dimension m[n + 1] Como Cadena",
                                      "    Dimension f(a,b)[3], 'x,y'[3] Como Real"}));
}

TEST(Pseudocodigo, EstructurasAnidadas) {
  const ListaBloques bloques = {
      bloque_si("a > 0", {bloque_asignar("b", "1")}, {}),
      bloque_si("a > 0", {}, {bloque_asignar("b", "2")}),
      bloque_si("c", {}, {}),
      bloque_con(C::Mientras{"i < 3", {bloque_con(C::Para{"j", "1", "n", " 1 ", {bloque_con(C::Llamar{"f", ""})}})}}),
      bloque_con(C::HacerMientras{"k != 0", {bloque_con(C::Comentario{"nada"})}}),
      bloque_con(C::Para{"i", "10", "1", "-1", {}}),
      bloque_con(C::Para{"i", "1", "10", "", {}}),
      bloque_con(C::HacerMientras{"x", {}}),
      bloque_con(C::Llamar{"g", "a, b"}),
  };
  // An empty no branch omits SiNo. The step " 1 " and the empty step both omit "Con Paso", while
  // -1 is printed. A call with no arguments still prints f().
  EXPECT_EQ(cuerpo(bloques), (std::vector<std::string>{
                                 "    Si a > 0 Entonces",
                                 "        b <- 1",
                                 "    FinSi",
                                 "    Si a > 0 Entonces",
                                 "    SiNo",
                                 "        b <- 2",
                                 "    FinSi",
                                 "    Si c Entonces",
                                 "    FinSi",
                                 "    Mientras i < 3 Hacer",
                                 "        Para j <- 1 Hasta n Hacer",
                                 "            f()",
                                 "        FinPara",
                                 "    FinMientras",
                                 "    Repetir",
                                 "        // nada",
                                 "    Mientras Que k != 0",
                                 "    Para i <- 10 Hasta 1 Con Paso -1 Hacer",
                                 "    FinPara",
                                 "    Para i <- 1 Hasta 10 Hacer",
                                 "    FinPara",
                                 "    Repetir",
                                 "    Mientras Que x",
                                 "    g(a, b)",
                             }));
}

}  // namespace
}  // namespace tesmora
