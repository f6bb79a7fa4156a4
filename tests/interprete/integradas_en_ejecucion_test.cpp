// Built-in calls inside a run: the random sequence of a seed, which calls draw
// a number, and names, aliases and precedence as the evaluator sees them.
#include <gtest/gtest.h>

#include "ayuda.hpp"

namespace tesmora {
namespace {

using namespace prueba;

// The console lines of a Main that declares an array v of 5 and writes each text.
std::vector<std::string> salidas(const std::vector<std::string>& expresiones, std::uint64_t semilla = 12345) {
  ListaBloques cuerpo{arreglo("v", TipoDato::Entero, "5")};
  for (const auto& e : expresiones) cuerpo.push_back(escribir(e));
  SesionEjecucion s = correr(programa(std::move(cuerpo)), {}, std::nullopt, semilla);
  std::vector<std::string> lineas;
  for (const auto& l : s.consola)
    if (l.tipo == TipoLinea::Salida) lineas.push_back(l.texto);
  if (s.error_final) lineas.push_back("error: " + s.error_final->mensaje);
  return lineas;
}

using V = std::vector<std::string>;

TEST(IntegradasEnEjecucion, SecuenciaAleatoriaDeLaSemilla) {
  EXPECT_EQ(salidas({"random(100)"}), V{"59"});
  // size draws no number; pi and every other built-in do, even inside an argument.
  EXPECT_EQ(salidas({"size(v)", "AZAR(100)"}), (V{"5", "59"}));
  EXPECT_NE(salidas({"pi()", "random(100)"}).at(1), "59");
  EXPECT_EQ(salidas({"random(100) + random(100)"}), salidas({"random(100) + random(100)"}));
  EXPECT_EQ(salidas({"random(100)"}, 12344), V{"59"});  // the lowest bit of the seed is always set
}

TEST(IntegradasEnEjecucion, NombresAliasYPrecedencia) {
  EXPECT_EQ(salidas({"RAIZ(9)", "Abs(-3) + 2^3^2", "-2^2", "round(-2.5) * 2"}), (V{"3.0", "515", "-4", "-6"}));
  EXPECT_EQ(salidas({"rc(\"x\")"}), V{"error: 'sqrt' requiere un número"});
  EXPECT_EQ(salidas({"Tamaño(v, v)"}), V{"error: 'Tamaño' espera 1 argumento(s)"});
  EXPECT_EQ(salidas({"subcadena(\"hola\", 1, 2) & len(\"año\")"}), V{"ol3"});
  EXPECT_EQ(salidas({"tamano(x)"}), V{"error: La variable 'x' no ha sido declarada"});
}

}  // namespace
}  // namespace tesmora
