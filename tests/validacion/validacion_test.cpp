/*
 * Checks the block validator. Each kind of block content is run through validar_bloque against a
 * fixed table of four functions, and the message it returns (or "OK" when there is none) is
 * compared as text. Whole programs go through validar_programa, whose result maps block ids to
 * messages. Those cases cover nested bodies, a function nothing calls, ids that repeat and every
 * bundled example.
 */
#include "modelo/validacion.hpp"

#include <gtest/gtest.h>

#include "ejemplos/ejemplos.hpp"

using namespace tesmora;

namespace {

using C = ContenidoBloque;

// The table Llamar blocks are resolved against: one function with no parameters, one with one
// Entero parameter, one with two, and another with none. The cases below expect the name to be
// found regardless of case and surrounding spaces, so " factorial " finds "Factorial".
std::vector<Funcion> funciones() {
  Funcion main_{"f0000000", "Main", {}, TipoRetorno::Ninguno, "", {}};
  Funcion fact{"f0000001", "Factorial", {{"n", TipoDato::Entero, false}}, TipoRetorno::Entero, "r", {}};
  Funcion dos{"f0000002", "suma", {{"a", TipoDato::Entero, false}, {"b", TipoDato::Entero, false}},
              TipoRetorno::Ninguno, "", {}};
  Funcion sin{"f0000003", "saludar", {}, TipoRetorno::Ninguno, "", {}};
  return {main_, fact, dos, sin};
}

// Wraps the content in a block and turns the optional message into a string, so a block with no
// error reads "OK". The function table is rebuilt on each call.
std::string validar(ContenidoBloque c) {
  const Bloque b = bloque_con(std::move(c));
  return validar_bloque(b, funciones()).value_or("OK");
}

// Size defaults to "10". The cases show it is checked only when isArray is true: "n +" passes for
// a scalar but fails for an array. A bad name is reported before a bad size.
C::Declarar declarar(std::string names, bool isArray = false, std::string size = "10") {
  C::Declarar d;
  d.names = std::move(names);
  d.isArray = isArray;
  d.size = std::move(size);
  return d;
}

// Bounds default to 1 to 10 with step 1. Each field is parsed on its own, and the first bad one,
// in the order variable, Desde, Hasta, Paso, gives the message.
C::Para para(std::string variable, std::string from = "1", std::string to = "10", std::string step = "1") {
  C::Para p;
  p.variable = std::move(variable);
  p.from = std::move(from);
  p.to = std::move(to);
  p.step = std::move(step);
  return p;
}

}  // namespace

// Each pair holds one content and the single message expected for it. Expression errors carry the
// field's label (Expresión, Condición, Tamaño, Desde, Hasta, Paso), but those in Llamar arguments
// and in the x[ destination come bare. A list of names reports its first bad name, and an empty
// slot between commas counts as a name. For suma, an empty argument list reports the missing
// count, while one argument passes.
TEST(Validacion, MensajesPorTipoDeBloque) {
  const std::pair<ContenidoBloque, const char*> casos[] = {
      {nuevo_bloque(TipoBloque::Declarar).contenido, "Falta el nombre de la variable"},
      {declarar("a, b", false, ""), "OK"},
      {declarar("a, 1b"), "Nombre inválido: '1b'"},
      {declarar("a,"), "Nombre inválido: ''"},
      {declarar("a,,b"), "Nombre inválido: ''"},
      {declarar(" año , _x "), "OK"},
      {declarar("a", true, "n +"), "Tamaño: Expresión incompleta"},
      {declarar("a", false, "n +"), "OK"},
      {declarar("1a", true, "n +"), "Nombre inválido: '1a'"},
      {C::Asignar{"", ""}, "Falta la variable destino"},
      {C::Asignar{"x", ""}, "Expresión: Expresión vacía"},
      {C::Asignar{"x", "(1"}, "Expresión: Se esperaba ')'"},
      {C::Asignar{"lista[i + 1]", "0"}, "OK"},
      {C::Asignar{"(x)", "0"}, "OK"},
      {C::Asignar{"a[1][2]", "0"}, "El destino debe ser una variable o arreglo[i]"},
      {C::Asignar{"f(x)", "0"}, "El destino debe ser una variable o arreglo[i]"},
      {C::Asignar{"-x", "0"}, "El destino debe ser una variable o arreglo[i]"},
      {C::Asignar{"3", "0"}, "El destino debe ser una variable o arreglo[i]"},
      {C::Asignar{"x[", "0"}, "Expresión incompleta"},
      {C::Entrada{"x", "", true}, "OK"},
      {C::Entrada{" ", "¿?", true}, "Falta la variable destino"},
      {C::Salida{"x +", true}, "Expresión: Expresión incompleta"},
      {C::Salida{"'hola' & x", true}, "OK"},
      {nuevo_bloque(TipoBloque::Si).contenido, "Condición: Expresión vacía"},
      {C::Mientras{"(a", {}}, "Condición: Se esperaba ')'"},
      {C::HacerMientras{"x Sobra", {}}, "Condición: Sobra 'Sobra'"},
      {nuevo_bloque(TipoBloque::Para).contenido, "Falta la variable de control"},
      {para("2i"), "Falta la variable de control"},
      {para(" i ", "1", "10", " "), "OK"},
      {para("i", "", "n +", "0 0"), "Desde: Expresión vacía"},
      {para("i", "1", "n +", "0 0"), "Hasta: Expresión incompleta"},
      {para("i", "1", "n", "0 0"), "Paso: Sobra '0'"},
      {C::Llamar{"", ""}, "Falta el nombre de la función"},
      {C::Llamar{"   ", "1"}, "Falta el nombre de la función"},
      {C::Llamar{"noexiste", ""}, "La función 'noexiste' no existe"},
      {C::Llamar{" factorial ", "5"}, "OK"},
      {C::Llamar{"suma", ""}, "Faltan 2 argumento(s)"},
      {C::Llamar{"suma", "1"}, "OK"},
      {C::Llamar{"suma", "1,,2"}, "Expresión vacía"},
      {C::Llamar{"suma", "f(1, 2), (3"}, "Se esperaba ')'"},
      {C::Llamar{"saludar", ""}, "OK"},
      {C::Llamar{"main", ""}, "OK"},
      {C::Comentario{""}, "OK"},
  };
  // The streamed text names the block kind and the expected message, so a failure shows which case
  // it was.
  for (const auto& [contenido, esperado] : casos)
    EXPECT_EQ(validar(contenido), esperado) << contenido.etiqueta() << " → " << esperado;
}

// A breakpoint condition that would not parse still gives no error, so breakpoint fields stay out
// of validar_bloque's checks.
TEST(Validacion, ElPuntoDeParoNoSeRevisa) {
  Bloque b = bloque_con(C::Salida{"1", true});
  b.breakpoint = true;
  b.breakpointCondition = "(((";
  EXPECT_EQ(validar_bloque(b, funciones()), std::nullopt);
}

// The bad assignment sits inside Mientras, inside Para, inside a branch of Si. The expected map
// holds only the two failing ids, so nested bodies are walked and valid blocks add no entry.
TEST(Validacion, ProgramaCompletoConBloquesAnidados) {
  Programa p = Programa::nuevo();
  Bloque malo = bloque_asignar("x", "1 +");
  const IdBloque id_malo = malo.id;
  Bloque mientras = bloque_con(C::Mientras{"verdadero", {std::move(malo)}});
  Bloque para_ = bloque_con(para("i"));
  para_.contenido.como<C::Para>()->body.push_back(std::move(mientras));
  Bloque si = bloque_si("a > b", {}, {std::move(para_)});
  p.functions[0].body.push_back(std::move(si));
  p.functions[0].body.push_back(bloque_con(C::Comentario{"nada"}));
  // A second function is checked too, even though nothing calls it.
  Funcion otra{nuevo_id(), "Otra", {}, TipoRetorno::Ninguno, "", {}};
  Bloque sin_nombre = nuevo_bloque(TipoBloque::Llamar);
  const IdBloque id_sin_nombre = sin_nombre.id;
  otra.body.push_back(std::move(sin_nombre));
  p.functions.push_back(std::move(otra));

  const ErroresValidacion esperado{{id_malo, "Expresión: Expresión incompleta"},
                                   {id_sin_nombre, "Falta el nombre de la función"}};
  EXPECT_EQ(validar_programa(p), esperado);
}

// Three blocks share one id. The first has no destination and the second an empty expression; the
// third is valid. The single entry keeps the second block's message, so a later error under the
// same id replaces an earlier one, and a valid block removes nothing.
TEST(Validacion, IdRepetidoConservaElUltimoMensaje) {
  Programa p = Programa::nuevo();
  Bloque a = bloque_asignar("", "1");
  Bloque b = bloque_asignar("x", "");
  Bloque c = bloque_asignar("x", "1");
  b.id = a.id;
  c.id = a.id;
  p.functions[0].body = {a, b, c};
  EXPECT_EQ(validar_programa(p), (ErroresValidacion{{a.id, "Expresión: Expresión vacía"}}));
}

// Every bundled example must give an empty map; the example's id is printed on failure.
TEST(Validacion, LosEjemplosValidanSinErrores) {
  for (const auto& e : EJEMPLOS) EXPECT_TRUE(validar_programa(e.construir()).empty()) << e.id;
}

