// The interpreter seen from inside one run: expressions, the ten block kinds,
// calls, single-function runs, the raw order of events and memory exhaustion.
#include <gtest/gtest.h>

#include <thread>

#include "ayuda.hpp"
#include "interprete/interprete.hpp"
#include "modelo/validacion.hpp"

namespace tesmora {
namespace {

using namespace prueba;
using V = std::vector<std::string>;

// What writing `expr` gives in a program with a few variables and functions:
// the console text, or the error message that ended the run.
std::string valor_de(const std::string& expr) {
  // Both parameters have the third field false; the call tests below set it true for a parameter
  // that takes a whole array.
  Param a{"a", TipoDato::Entero, false};
  Param b{"b", TipoDato::Entero, false};
  // Main sets x to 7, s to "hola", vacia to "", v to five Entero slots with only v[0] given, and
  // leaves sin and Total unassigned; expr is written last, so every earlier block has run. For
  // example, "V[0] + X" gives 10 + 7 = 17, which shows that names ignore case.
  Programa p = programa({
      funcion("Main", {declarar("x, sin"), asignar("x", "7"), declarar("s, vacia", TipoDato::Cadena),
                       asignar("s", "\"hola\""), asignar("vacia", "\"\""), arreglo("v", TipoDato::Entero, "5"),
                       asignar("v[0]", "10"), declarar("Total", TipoDato::Real), escribir(expr)}),
      funcion("suma", {declarar("r"), asignar("r", "a + b")}, {a, b}, TipoRetorno::Entero, "r"),
      funcion("nada", {}),
      funcion("abs", {declarar("r"), asignar("r", "-1")}, {a}, TipoRetorno::Entero, "r"),
  });
  // A run that stops on an error sets error_final, and the result is that message. Otherwise the
  // first console line holds expr's value, because no earlier block writes.
  SesionEjecucion s = correr(p);
  if (s.error_final) return "error: " + s.error_final->mensaje;
  // at(0) throws if the run wrote nothing, so a missing line fails loudly rather than reading
  // garbage.
  return s.consola.at(0).texto;
}

TEST(Evaluacion, ExpresionesYSusErrores) {
  // Each pair is an expression and its console text, or "error: " plus the message that ended the
  // run. "7 / 2" gives 3.5, while "-7 div 2" gives -3 and "-7 mod 3" gives -1, rounding toward
  // zero. "falso and (1/0 > 0)" gives Falso without the division error, and "verdadero or
  // noexiste" gives Verdadero without the undeclared one, so the right side is skipped once the
  // left decides the result.
  const std::pair<const char*, const char*> casos[] = {
      {"7 / 2", "3.5"},
      {"-7 div 2", "-3"},
      {"-7 mod 3", "-1"},
      {"\"a\" + 1", "a1"},
      {"2.0 & 3", "2.03"},
      {"verdadero & \"x\"", "Verdaderox"},
      {"\"a\" - 1", "error: El operador '-' requiere números (se obtuvo Cadena y Entero)"},
      {"5 div 0", "error: División entre cero"},
      {"1 < \"2\"", "error: No se puede comparar Entero con Cadena"},
      {"\"Zeta\" < \"alfa\"", "Verdadero"},
      {"1 = 1.0", "Verdadero"},
      {"falso < verdadero", "Verdadero"},
      {"falso and (1/0 > 0)", "Falso"},
      {"verdadero or noexiste", "Verdadero"},
      {"1 and verdadero", "error: 'and' requiere valores Lógicos"},
      {"falso or 1", "error: 'or' requiere valores Lógicos"},
      {"-(-9223372036854775807 - 1)", "-9223372036854775808"},
      {"not 1", "error: 'not' requiere un valor Lógico"},
      {"-\"a\"", "error: '-' requiere un número"},
      {"s[0]", "h"},
      {"s[3] & s[1]", "ao"},
      {"s[4]", "error: Índice fuera de rango: s[4] (tamaño 4, válidos 0..3)"},
      {"vacia[0]", "error: Índice fuera de rango: vacia[0] (tamaño 0, válidos 0..-1)"},
      {"v[-1]", "error: Índice fuera de rango: v[-1] (tamaño 5, válidos 0..4)"},
      {"v[1.0]", "error: El índice de 'v' debe ser Entero"},
      {"v[2]", "error: v[2] no tiene valor asignado"},
      {"V[0] + X", "17"},
      {"x[0]", "error: 'x' no es un arreglo"},
      {"sin[0]", "error: 'sin' no es un arreglo"},
      {"TOTAL", "error: La variable 'Total' no tiene valor asignado"},
      {"y", "error: La variable 'y' no ha sido declarada"},
      {"v + 1", "error: Se esperaba un valor, no un arreglo completo"},
      {"(x + 1)[0]", "error: Sólo se pueden indexar variables"},
      {"suma(2, x)", "9"},
      {"SUMA(1, 2) * 2", "6"},
      {"suma(1, 2, 3)", "error: 'suma' espera 2 argumento(s) pero recibió 3"},
      {"suma(2.5, 1)", "error: No se puede asignar el Real 2.5 a el parámetro 'a' (Entero). Usa int() o round() para convertir."},
      {"suma(v, 1)", "error: Se esperaba un valor, no un arreglo completo"},
      {"nada()", "error: 'nada' no retorna valor; usa un bloque Llamar"},
      {"main(1, 2)", "error: No se puede llamar a Main"},
      {"abs(5)", "-1"},  // a program function hides the built-in
      {"noexiste(1)", "error: La función 'noexiste' no existe"},
      {"size(v)", "5"},
      {"size(v[0])", "error: 'size' requiere un arreglo"},
      {"x +", "error: Expresión incompleta"},
  };
  // Each case builds and runs a fresh program, so no variable or output carries from one
  // expression to the next. The streamed expr names the failing case.
  for (const auto& [expr, esperado] : casos) {
    EXPECT_EQ(valor_de(expr), esperado) << expr;
  }
}

// A block meant to fail, with the blocks it needs placed before it.
struct CasoError {
  const char* nombre;
  ListaBloques antes;
  Bloque malo;
  const char* mensaje;
};

// The body is antes, then malo, then an Escribir. The run must end at malo's id with exactly the
// message, so the Escribir never runs.
TEST(Bloques, ErroresDeEjecucionDetienenEnSuBloque) {
  std::vector<CasoError> casos;
  // "a, A" counts as a duplicate because names ignore case. The message uses the second spelling.
  casos.push_back({"declarar dos veces", {}, declarar("a, A"), "La variable 'A' ya fue declarada"});
  casos.push_back({"nombre de función", {}, declarar("MAIN"), "'MAIN' es el nombre de una función"});
  // Zero is not positive; the text "3" is refused for its type even though it looks numeric.
  casos.push_back({"tamaño cero", {}, arreglo("v", TipoDato::Real, "0"),
                   "El tamaño del arreglo debe ser un Entero positivo (se obtuvo 0)"});
  casos.push_back({"tamaño texto", {}, arreglo("v", TipoDato::Real, "\"3\""),
                   "El tamaño del arreglo debe ser un Entero positivo (se obtuvo \"3\")"});
  casos.push_back({"real a entero", {declarar("x")}, asignar("x", "2.5"),
                   "No se puede asignar el Real 2.5 a 'x' (Entero). Usa int() o round() para convertir."});
  casos.push_back({"cadena a entero", {declarar("n")}, asignar("n", "\"a\""),
                   "Tipo incompatible: no se puede asignar Cadena a 'n' (Entero)"});
  casos.push_back({"arreglo sin índice", {arreglo("v", TipoDato::Entero, "3")}, asignar("v", "1"),
                   "'v' es un arreglo: indica la posición, ej. v[0]"});
  casos.push_back({"destino inválido", {declarar("x")}, asignar("x + 1", "1"),
                   "El destino debe ser una variable o una posición de arreglo"});
  casos.push_back({"elemento fuera", {arreglo("v", TipoDato::Entero, "3")}, asignar("v[3]", "1"),
                   "Índice fuera de rango: v[3] (tamaño 3, válidos 0..2)"});
  casos.push_back({"elemento real", {arreglo("v", TipoDato::Entero, "3")}, asignar("v[1]", "1.5"),
                   "No se puede asignar el Real 1.5 a 'v[1]' (Entero). Usa int() o round() para convertir."});
  casos.push_back({"entrada a arreglo", {arreglo("v", TipoDato::Entero, "3")}, leer("v"),
                   "'v' es un arreglo: indica la posición, ej. v[0]"});
  casos.push_back({"entrada sin declarar", {}, leer("q"), "La variable 'q' no ha sido declarada"});
  casos.push_back({"condición entera", {}, mientras("1", {}), "La condición debe ser Lógica, se obtuvo Entero (1)"});
  casos.push_back({"condición mal escrita", {}, si("1 +", {}), "Expresión incompleta"});
  casos.push_back({"control cadena", {declarar("c", TipoDato::Cadena)}, para("c", "1", "3", "1", {}),
                   "La variable de control 'c' debe ser Entero o Real"});
  // "-0.0" is still a zero step, so the sign does not let it through.
  casos.push_back({"paso cero", {declarar("i")}, para("i", "1", "3", "-0.0", {}), "El paso del ciclo Para no puede ser 0"});
  casos.push_back({"límite no numérico", {declarar("i")}, para("i", "1", "\"3\"", "1", {}),
                   "Se esperaba un número en '\"3\"'"});
  casos.push_back({"llamar inexistente", {}, llamar("otra", ""), "La función 'otra' no existe"});
  casos.push_back({"llamar a main", {}, llamar("Main", ""), "No se puede llamar a Main"});
  // A size past the stated maximum ends with the lack-of-memory message for that size.
  casos.push_back({"arreglo enorme", {}, arreglo("v", TipoDato::Entero, "9223372036854775807"),
                   "No hay memoria suficiente para un arreglo de 9223372036854775807 elementos (máximo 1000000)"});
  for (auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The id is copied before malo is moved into the body, and the expected error is compared
    // against this copy.
    const std::string id = c.malo.id;
    ListaBloques cuerpo = std::move(c.antes);
    cuerpo.push_back(std::move(c.malo));
    cuerpo.push_back(escribir("\"no llega\""));
    SesionEjecucion s = correr(programa(std::move(cuerpo)));
    ASSERT_TRUE(s.error_final);
    // ErrorFinal pairs the message with a block id, so this checks both what went wrong and where
    // the run stopped.
    EXPECT_EQ(*s.error_final, (ErrorFinal{c.mensaje, id}));
  }
}

TEST(Bloques, TrazasConSusTextosExactos) {
  // The Para runs from 3 down to 1 with step -1: x = 3, 2 and 1 continue, and x = 0 ends it. The
  // Hacer then runs its body before testing: x goes 0→1 (1 < 2, repeat), then 1→2 (exit).
  Programa p = programa({
      declarar("x"), arreglo("r", TipoDato::Real, "2"), asignar("r[0]", "3"), asignar("x", "2"),
      comentario("nada"), si("x > 1", {escribir("\"s\"")}, {}), para("x", "3", "1", "-1", {}),
      hacer("x < 2", {asignar("x", "x + 1")}), leer("r[1]"), llamar("f", "x"),
  });
  // f takes one Real n by value and has an empty body, so the call adds only its "Llamar f(x)"
  // record.
  Param n{"n", TipoDato::Real, false};
  p.functions.push_back(funcion("f", {}, {n}));
  // The answer "2,5" is read into r[1] as 2.5, as the trace shows, so a decimal comma is accepted.
  SesionEjecucion s = correr(p, {"2,5"});
  ASSERT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
  // The comment block leaves no record. "r[0] ← 3  ⇒  3.0" shows the Entero 3 stored as a Real in
  // an array of Real.
  EXPECT_EQ(traza(s), (V{
                          "Declarar Entero x",
                          "Declarar Real r[2]",
                          "r[0] ← 3  ⇒  3.0",
                          "x ← 2  ⇒  2",
                          "¿x > 1?  ⇒  Verdadero",
                          "Escribir \"s\"  ⇒  \"s\"",
                          "Para x = 3 (hasta 1)  ⇒  continúa",
                          "Para x = 2 (hasta 1)  ⇒  continúa",
                          "Para x = 1 (hasta 1)  ⇒  continúa",
                          "Para x = 0 (hasta 1)  ⇒  termina",
                          "x ← x + 1  ⇒  1",
                          "Hacer-Mientras x < 2  ⇒  Verdadero (repite)",
                          "x ← x + 1  ⇒  2",
                          "Hacer-Mientras x < 2  ⇒  Falso (sale)",
                          "Leer r[1]  ⇒  2.5",
                          "Llamar f(x)",
                      }));
  // The one remaining snapshot lists x and r in declaration order. The array shows its size "[2]"
  // as its value and each element as text.
  ASSERT_EQ(s.marcos_previos.size(), 1u);
  const auto& vars = s.marcos_previos[0].variables;
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[1].nombre, "r");
  EXPECT_EQ(vars[1].valor, "[2]");
  EXPECT_EQ(vars[1].elementos.textos(), (std::vector<std::optional<std::string>>{"3.0", "2.5"}));
}

// Adding 0.5 to the Entero i never moves it past 1, so the loop cannot end on its own. After fifty
// advances the run is still stepping and the last record still shows i = 1.
TEST(Bloques, ParaConPasoRealEnVariableEnteraNoAvanza) {
  Programa p = programa({declarar("i"), para("i", "1", "2", "0.5", {})});
  SesionEjecucion s = SesionEjecucion::iniciar(p, 1, std::nullopt);
  for (int k = 0; k < 50; ++k) s.avanzar();
  EXPECT_EQ(s.estado, EstadoSesion::EnPaso);
  EXPECT_EQ(s.traza.back().texto, "Para i = 1 (hasta 2)  ⇒  continúa");
}

// Array arguments are shared: datos[0] = size(datos) * 10 = 2 * 10 = 20 lands in v[0]. The scalar
// n is a copy, so k stays 1 and the output is "20 1".
TEST(Llamadas, ArreglosPorReferenciaEscalaresPorValor) {
  Param datos{"datos", TipoDato::Entero, true};
  Param n{"n", TipoDato::Entero, false};
  Programa p = programa({
      funcion("Main", {arreglo("v", TipoDato::Entero, "2"), declarar("k"), asignar("k", "1"),
                       llamar("cambia", "v, k"), escribir("v[0] & \" \" & k")}),
      funcion("cambia", {asignar("datos[0]", "size(datos) * 10"), asignar("n", "99")}, {datos, n}),
  });
  SesionEjecucion s = correr(p);
  EXPECT_EQ(consola(s)[0], "20 1");
}

TEST(Llamadas, ErroresAlEnlazarArgumentos) {
  Param datos{"datos", TipoDato::Entero, true};
  // Main declares a Real array w and an Entero x, then calls f, which expects an Entero array,
  // with the given argument text.
  auto con = [&](std::string args) {
    return correr(programa({
        funcion("Main", {arreglo("w", TipoDato::Real, "2"), declarar("x"), llamar("f", std::move(args))}),
        funcion("f", {}, {datos}),
    }));
  };
  // An array element or a literal is not an array variable, even when its type would fit.
  EXPECT_EQ(error(con("w[0]")), "El parámetro 'datos' requiere una variable arreglo");
  EXPECT_EQ(error(con("5")), "El parámetro 'datos' requiere una variable arreglo");
  // W finds w regardless of case, but the element types differ; the message keeps the spelling as
  // written.
  EXPECT_EQ(error(con("W")), "El arreglo 'W' es Real pero 'datos' espera Entero");
  EXPECT_EQ(error(con("x")), "'x' no es un arreglo");
  EXPECT_EQ(error(con("x, x")), "'f' espera 1 argumento(s) pero recibió 2");
  // A trailing comma leaves an empty second argument, and that error is what the run reports.
  EXPECT_EQ(error(con("x,")), "Expresión vacía");
}

// mitad declares an Entero return but hands back its Real r unchanged, so the result prints as
// 2.5.
TEST(Llamadas, RetornoSinConversionYSinAsignar) {
  Programa p = programa({
      funcion("Main", {escribir("mitad()")}),
      funcion("mitad", {declarar("r", TipoDato::Real), asignar("r", "2.5")}, {}, TipoRetorno::Entero, "r"),
  });
  EXPECT_EQ(consola(correr(p))[0], "2.5");
  Programa q = programa({
      funcion("Main", {escribir("nunca()")}),
      funcion("nunca", {declarar("r")}, {}, TipoRetorno::Entero, "r"),
  });
  SesionEjecucion s = correr(q);
  // An unassigned return variable fails at the function's end, tied to its id with ":end"
  // appended.
  EXPECT_EQ(*s.error_final, (ErrorFinal{"La función 'nunca' termina sin asignar valor a 'r'", q.functions[1].id + ":end"}));
}

// Blanks, tabs and case around names are ignored at run time just as validation ignores them. For
// example, " n " is read as n and "\tSALUDA\n" as saluda, while the trace keeps SALUDA as written.
TEST(Nombres, ConBlancosAlrededorSeLeenComoLosLeeLaValidacion) {
  // Each program validates, so it runs to its end.
  Param n{" n ", TipoDato::Entero, false};
  struct Caso {
    const char* que;
    Programa programa;
    V consola;
    V traza;
  };
  // In the third case an empty step counts as 1: i goes 1, 2, then 3 ends the loop. In the fourth,
  // the callee's "Retornar" record precedes the caller's Escribir record.
  const Caso casos[] = {
      {"llamada",
       programa({funcion("Main", {llamar(" saluda ", "")}), funcion("saluda", {escribir("\"hola\"")})}),
       {"hola"},
       {"Llamar saluda()", "Escribir \"hola\"  ⇒  \"hola\""}},
      {"llamada con tabulador y otra caja",
       programa({funcion("Main", {llamar("\tSALUDA\n", "2")}), funcion("saluda", {escribir("n")}, {n})}),
       {"2"},
       {"Llamar SALUDA(2)", "Escribir n  ⇒  2"}},
      {"variable de control",
       programa({declarar("i"), para(" i ", "1", "2", "", {escribir("i")})}),
       {"1", "2"},
       {"Declarar Entero i", "Para i = 1 (hasta 2)  ⇒  continúa", "Escribir i  ⇒  1",
        "Para i = 2 (hasta 2)  ⇒  continúa", "Escribir i  ⇒  2", "Para i = 3 (hasta 2)  ⇒  termina"}},
      {"parámetro y variable de retorno",
       programa({funcion("Main", {escribir("doble(4)")}),
                 funcion("doble", {declarar("r"), asignar("r", "n * 2")}, {n}, TipoRetorno::Entero, " r ")}),
       {"8"},
       {"Declarar Entero r", "r ← n * 2  ⇒  8", "Retornar r = 8", "Escribir doble(4)  ⇒  8"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // validar_programa returns a list of problems; an empty list means the program is valid.
    EXPECT_TRUE(validar_programa(c.programa).empty());
    SesionEjecucion s = correr(c.programa);
    EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
    V salida = consola(s);
    if (!salida.empty()) salida.pop_back();  // "Programa finalizado · N pasos"
    EXPECT_EQ(salida, c.consola);
    EXPECT_EQ(traza(s), c.traza);
  }
}

// Main plus the calls f(398) down to f(0) make 1 + 399 = 400 frames, which are allowed. Starting
// at 399 needs 401, and the run stops with 400 frames in its snapshot.
TEST(Llamadas, LimiteDeCuatrocientosMarcos) {
  Param n{"n", TipoDato::Entero, false};
  auto recursiva = [&](const char* profundidad) {
    return programa({
        funcion("Main", {llamar("f", profundidad)}),
        funcion("f", {si("n > 0", {llamar("f", "n - 1")})}, {n}),
    });
  };
  SesionEjecucion bien = correr(recursiva("398"));
  EXPECT_EQ(bien.estado, EstadoSesion::Terminada) << error(bien);
  SesionEjecucion mal = correr(recursiva("399"));
  EXPECT_EQ(error(mal), "Desbordamiento de pila: más de 400 llamadas anidadas (¿recursión infinita?)");
  ASSERT_TRUE(mal.error_final);
  EXPECT_EQ(mal.marcos_previos.size(), 400u);
}

// Given suma's id, iniciar asks for parameters before taking any step. The first request is for a
// and is tied to the function's ":start" id.
TEST(SoloFuncion, PreguntaLosParametrosYEscribeElResultado) {
  Param a{"a", TipoDato::Entero, false};
  Param b{"b", TipoDato::Entero, false};
  Programa p = programa({
      funcion("Main", {escribir("\"main\"")}),
      funcion("suma", {declarar("r"), asignar("r", "a + b")}, {a, b}, TipoRetorno::Entero, "r"),
  });
  const std::string id = p.functions[1].id;
  SesionEjecucion s = SesionEjecucion::iniciar(p, 1, id);
  EXPECT_EQ(s.estado, EstadoSesion::EsperandoEntrada);
  EXPECT_EQ(s.pasos, 0u);
  EXPECT_EQ(s.pendiente->mensaje, "Parámetro a de suma");
  EXPECT_EQ(s.pendiente->bloque, id + ":start");
  // Each answer is echoed to the console, then the result line "suma(2, 3) = 5" is tied to ":end".
  // The trace opens with a "Ejecutar sólo" record belonging to suma.
  s = correr(p, {"2", "3"}, id);
  EXPECT_EQ(consola(s), (V{"2", "3", "suma(2, 3) = 5", "Programa finalizado · 4 pasos"}));
  EXPECT_EQ(s.consola[2].bloque, id + ":end");
  EXPECT_EQ(traza(s), (V{"Ejecutar sólo suma(2, 3)", "Declarar Entero r", "r ← a + b  ⇒  5", "Retornar r = 5"}));
  EXPECT_EQ(s.traza[0].funcion, "suma");

  // The id of Main, or one no function has, runs the whole program.
  EXPECT_EQ(consola(correr(p, {}, p.functions[0].id))[0], "main");
  // An id that no function has falls back to running Main.
  EXPECT_EQ(consola(correr(p, {}, std::string("zzzzzzzz")))[0], "main");
}

TEST(SoloFuncion, ArregloPreguntaTamanoYElementos) {
  Param datos{"datos", TipoDato::Cadena, true};
  Programa p = programa({
      funcion("Main", {}),
      funcion("junta", {declarar("r", TipoDato::Cadena), asignar("r", "datos[0] & datos[1]")}, {datos},
              TipoRetorno::Cadena, "r"),
  });
  // For an array parameter the run asks for a size first. "0" and "20000" are refused and asked
  // again; "2" is accepted, and then "x" and "y" fill datos[0] and datos[1].
  SesionEjecucion s = correr(p, {"0", "20000", "2", "x", "y"}, p.functions[1].id);
  EXPECT_EQ(consola(s), (V{"0", "20000", "2", "x", "y", "junta([\"x\", \"y\"]) = xy", "Programa finalizado · 4 pasos"}));
  // Sizes out of range are asked again without an error line.
  for (const auto& l : s.consola) EXPECT_NE(l.tipo, TipoLinea::Error);
  EXPECT_EQ(s.consola[3].entrada->mensaje, "Parámetro datos[0] de junta");
  EXPECT_EQ(s.consola[0].entrada->etiqueta, "tamaño de datos");

  Programa q = programa({funcion("Main", {}), funcion("nada", {}, {datos})});
  // A function without a return value reports that it ended. That line follows the two echoes "1"
  // and "z".
  EXPECT_EQ(consola(correr(q, {"1", "z"}, q.functions[1].id))[2], "nada([\"z\"]) terminó");
}

// Runs the interpreter body directly, answering every step and input, and
// records the events in order (a batch of what the run did between two stops
// as its outputs, then its trace records).
V eventos_de(Programa p, std::optional<IdBloque> solo, V respuestas) {
  // Events flow from the interpreter thread to this test, and orders flow back on a second
  // channel.
  auto [ev_tx, ev_rx] = crear_canal<EventoEjecucion>();
  auto [or_tx, or_rx] = crear_canal<Orden>();
  std::thread hilo(ejecutar_programa, std::move(ev_tx), std::move(or_rx), std::move(p), 1, std::move(solo));
  V r;
  std::size_t i = 0;
  // Each Paso is answered with Seguir and each request with the next answer; at(i++) throws if the
  // answers run out. The loop ends when recibir yields no event.
  while (auto e = ev_rx.recibir()) {
    if (auto* paso = e->como<EventoEjecucion::Paso>()) {
      r.push_back("Paso " + paso->bloque);
      or_tx.enviar(Orden::Seguir{});
    } else if (auto* pide = e->como<EventoEjecucion::PideEntrada>()) {
      r.push_back("PideEntrada " + pide->solicitud.etiqueta);
      or_tx.enviar(Orden::Responder{respuestas.at(i++)});
    } else if (auto* lote = e->como<EventoEjecucion::Lote>()) {
      for (const auto& s : lote->salidas) r.push_back("Salida " + s.texto);
      for (const auto& t : lote->traza) r.push_back("Traza " + t.texto);
    } else if (e->es<EventoEjecucion::Terminado>()) {
      r.push_back("Terminado");
    } else if (auto* err = e->como<EventoEjecucion::Error>()) {
      r.push_back("Error " + err->mensaje);
    }
  }
  // The thread is joined only after its event stream has ended.
  hilo.join();
  return r;
}

TEST(Hilo, OrdenDeEventos) {
  Bloque b = escribir("1");
  const std::string id = b.id;
  Programa p = programa({comentario("x"), std::move(b)});
  const std::string m = p.functions[0].id;
  // The comment block takes no step. Within the batch after Escribir's step, the output comes
  // before the trace record, and the batch arrives before Main's ":end" step.
  EXPECT_EQ(eventos_de(p, std::nullopt, {}),
            (V{"Paso " + m + ":start", "Paso " + id, "Salida 1", "Traza Escribir 1  ⇒  1", "Paso " + m + ":end",
               "Terminado"}));

  Param a{"a", TipoDato::Entero, false};
  Programa q = programa({funcion("Main", {}), funcion("f", {declarar("r"), asignar("r", "a")}, {a},
                                                      TipoRetorno::Entero, "r")});
  const std::string f = q.functions[1].id;
  // "x" is refused for the Entero parameter a, so it is asked for twice. The "Ejecutar sólo f(4)"
  // record arrives before the first step.
  const V ev = eventos_de(q, f, {"x", "4"});
  EXPECT_EQ(ev.front(), "PideEntrada a");
  EXPECT_EQ(ev.at(1), "PideEntrada a");  // refused, asked again
  EXPECT_EQ(ev.at(2), "Traza Ejecutar sólo f(4)");
  EXPECT_EQ(ev.at(3), "Paso " + f + ":start");
  // The result line and the Retornar record come in a batch after the ":end" step.
  EXPECT_EQ((V(ev.end() - 4, ev.end())), (V{"Paso " + f + ":end", "Salida f(4) = 4", "Traza Retornar r = 4", "Terminado"}));
}

TEST(Memoria, TextoQueSeDuplicaTerminaConError) {
  Bloque duplica = asignar("s", "s & s");
  const std::string id = duplica.id;
  // The Mientras never ends on its own, and s doubles each pass: 16, 32, 64 bytes and so on. The
  // run ends for lack of memory at the doubling block.
  Programa p = programa({declarar("s", TipoDato::Cadena), asignar("s", "\"0123456789abcdef\""),
                         mientras("verdadero", {std::move(duplica)})});
  SesionEjecucion s = correr(p);
  EXPECT_EQ(*s.error_final, (ErrorFinal{"No hay memoria suficiente para continuar la ejecución", id}));
}

}  // namespace
}  // namespace tesmora
