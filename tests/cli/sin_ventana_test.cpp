// Headless runs: how each way a run stops shows in the result object.
#include "cli/sin_ventana.hpp"
#include "cli/json_salida.hpp"
#include "ejemplos/ejemplos.hpp"
#include "modelo/archivo.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tesmora {
namespace {

using nlohmann::json;
using Lista = std::vector<std::string>;

// A parse failure is reported with its message as a test failure, and an empty new program lets
// the test go on.
Programa leer(const std::string& texto) {
  auto r = leer_programa(texto);
  EXPECT_TRUE(r) << r.error();
  return r ? *r : Programa::nuevo();
}

Programa de_archivo(const std::string& nombre) {
  // Reads the whole file in binary mode from the source tree's folder of test programs.
  std::ifstream f(std::string(TESMORA_FUENTES) + "/tests/cli/programas/" + nombre, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return leer(s.str());
}

// Declares x, reads it with the prompt Edad and writes x * 2, so an answer of 7 gives 14.
const char* const ENTRADA_DOBLE = R"J({"functions": [{"id": "fm", "name": "Main", "body": [
  {"id": "d", "type": "declare", "names": "x", "varType": "Integer"},
  {"id": "i", "type": "input", "target": "x", "prompt": "Edad"},
  {"id": "o", "type": "output", "expr": "x * 2"}]}]})J";

TEST(EjecucionSinVentana, FinNormal) {
  const Programa p = leer(R"J({"functions": [{"id": "fm", "name": "Main", "body": [
    {"id": "o", "type": "output", "expr": "\"hola\""}]}]})J");
  // The extra answer sobra is never read, so entradas_usadas is 0; pasos is 3 although the only
  // trace line carries step 002, because step 1 is the start and the last step writes no trace
  // line.
  EXPECT_EQ(ejecutar_sin_ventana(p, {"sobra"}, 20000, std::nullopt).a_json(), json::parse(R"J({
    "consola": [{"texto": "hola", "tipo": "salida"}, {"texto": "Programa finalizado · 3 pasos", "tipo": "sistema"}],
    "entradas_usadas": 0, "error": null, "estado": "terminado", "pasos": 3, "pide": null, "salida": ["hola"],
    "traza": ["002 Main · Escribir \"hola\"  ⇒  \"hola\""], "variables_finales": []})J"));
}

// Answers are used in order; a refused one counts toward entradas_usadas, which is why abc and 7
// give 2.
TEST(EjecucionSinVentana, EntradasQueFaltanRechazadasYSobrantes) {
  const Programa p = leer(ENTRADA_DOBLE);
  // Nothing to answer the first request with.
  EXPECT_EQ(ejecutar_sin_ventana(p, {}, 20000, std::nullopt).a_json(), json::parse(R"J({
    "consola": [], "entradas_usadas": 0, "error": null, "estado": "faltan_entradas", "pasos": 3,
    "pide": {"mensaje": "Edad", "tipo": "Entero", "variable": "x"}, "salida": [],
    "traza": ["002 Main · Declarar Entero x"],
    "variables_finales": [{"elementos": [], "nombre": "x", "valor": null}]})J"));
  // A refused answer still counts; the text left over is ignored. The final
  // variables are those of the last step although the run has ended.
  EXPECT_EQ(ejecutar_sin_ventana(p, {"abc", "7", "sobra"}, 20000, std::nullopt).a_json(), json::parse(R"J({
    "consola": [{"texto": "abc", "tipo": "entrada"},
                {"texto": "Se esperaba un número Entero (ej. 42)", "tipo": "error"},
                {"texto": "7", "tipo": "entrada"}, {"texto": "14", "tipo": "salida"},
                {"texto": "Programa finalizado · 5 pasos", "tipo": "sistema"}],
    "entradas_usadas": 2, "error": null, "estado": "terminado", "pasos": 5, "pide": null, "salida": ["14"],
    "traza": ["002 Main · Declarar Entero x", "003 Main · Leer x  ⇒  7", "004 Main · Escribir x * 2  ⇒  14"],
    "variables_finales": [{"elementos": [], "nombre": "x", "valor": "7"}]})J"));
}

// fallo.tesmora writes antes and then reads the undeclared z; the error names block a1, goes to
// the console, and its step adds no trace line.
TEST(EjecucionSinVentana, ErrorEnTiempoDeEjecucion) {
  EXPECT_EQ(ejecutar_sin_ventana(de_archivo("fallo.tesmora"), {}, 20000, std::nullopt).a_json(), json::parse(R"J({
    "consola": [{"texto": "antes", "tipo": "salida"},
                {"texto": "La variable 'z' no ha sido declarada", "tipo": "error"}],
    "entradas_usadas": 0, "error": {"bloque": "a1", "mensaje": "La variable 'z' no ha sido declarada"},
    "estado": "error", "pasos": 3, "pide": null, "salida": ["antes"],
    "traza": ["002 Main · Escribir \"antes\"  ⇒  \"antes\""], "variables_finales": []})J"));
}

// bucle.tesmora loops on Mientras true without end, so each limit ends the run with
// limite_de_pasos and no error.
TEST(EjecucionSinVentana, LimiteDePasos) {
  const Programa p = de_archivo("bucle.tesmora");
  // Both 0 and 1 give one step, the start, and an empty trace.
  for (const std::uint64_t limite : {0u, 1u}) {
    // No step beyond the start.
    const json r = ejecutar_sin_ventana(p, {}, limite, std::nullopt).a_json();
    EXPECT_EQ(r["estado"], "limite_de_pasos");
    EXPECT_EQ(r["pasos"], 1);
    EXPECT_EQ(r["traza"], json::array());
  }
  // With 50 the count stops exactly at the limit.
  const ResultadoEjecucion r = ejecutar_sin_ventana(p, {}, 50, std::nullopt);
  EXPECT_EQ(r.estado, "limite_de_pasos");
  EXPECT_EQ(r.pasos, 50u);
  EXPECT_FALSE(r.error);

  // Step numbers are padded to three digits and written in full beyond.
  const ResultadoEjecucion largo = ejecutar_sin_ventana(p, {}, 1200, std::nullopt);
  // Trace entry i carries step i + 2: 1200 steps give entries 002 through 1199, 1198 in all, and
  // index 998 is step 1000, the first with four digits.
  ASSERT_EQ(largo.traza.size(), 1198u);
  EXPECT_EQ(largo.traza[97], "099 Main · k ← k + 1  ⇒  48");
  EXPECT_EQ(largo.traza[998], "1000 Main · Mientras true  ⇒  Verdadero (repite)");
  // The loop alternates its test and the increment, so odd steps add one: step 99 gives 48, and
  // the last traced step, 1199, gives (1199 - 3) / 2 = 598.
  EXPECT_EQ(largo.variables_finales.at(0).valor, "598");
}

// x is declared but never set, v has three elements with only the first set, and s is built from
// that first element.
TEST(EjecucionSinVentana, VariablesFinalesYRepetibilidad) {
  const Programa p = de_archivo("variables.tesmora");
  const ResultadoEjecucion r = ejecutar_sin_ventana(p, {}, 20000, std::nullopt);
  ASSERT_EQ(r.estado, "terminado");
  ASSERT_EQ(r.variables_finales.size(), 3u);
  const auto& x = r.variables_finales[0];
  const auto& v = r.variables_finales[1];
  const auto& s = r.variables_finales[2];
  EXPECT_EQ(x.nombre, "x");
  EXPECT_EQ(x.valor, std::nullopt);
  EXPECT_TRUE(x.elementos.empty());
  EXPECT_EQ(v.nombre, "v");
  EXPECT_EQ(v.valor, "[3]");
  ASSERT_EQ(v.elementos.size(), 3u);
  ASSERT_TRUE(v.elementos[0]);
  EXPECT_EQ(v.elementos[1], std::nullopt);
  EXPECT_EQ(v.elementos[2], std::nullopt);
  // The element's value is not fixed by the test, so s is checked against the text built from it
  // rather than against a literal.
  EXPECT_EQ(s.valor, "\"dijo " + *v.elementos[0] + "\"");
  // The same seed every time: a second run gives the same object.
  EXPECT_EQ(ejecutar_sin_ventana(p, {}, 20000, std::nullopt).a_json(), r.a_json());
}

TEST(EjecucionSinVentana, UnaFuncionSola) {
  const Programa p = ejemplo_factorial();
  // The parameter is asked first; the name is found without regard to case.
  EXPECT_EQ(ejecutar_sin_ventana(p, {}, 20000, std::string(" factorial ")).a_json(), json::parse(R"J({
    "consola": [], "entradas_usadas": 0, "error": null, "estado": "faltan_entradas", "pasos": 0,
    "pide": {"mensaje": "Parámetro n de Factorial", "tipo": "Entero", "variable": "n"}, "salida": [],
    "traza": [], "variables_finales": []})J"));
  // With 3 for n only Factorial runs; its trace opens with step 000, the call itself, ahead of the
  // body's steps.
  const ResultadoEjecucion r = ejecutar_sin_ventana(p, {"3"}, 20000, std::string("factorial"));
  EXPECT_EQ(r.estado, "terminado");
  EXPECT_EQ(r.salida, Lista{"Factorial(3) = 6"});
  EXPECT_EQ(r.traza.front(), "000 Factorial · Ejecutar sólo Factorial(3)");
  // A name that matches no function runs the whole program.
  EXPECT_EQ(ejecutar_sin_ventana(p, {"3"}, 20000, std::string("nadie")).salida, Lista{"3! = 6"});
}

// Each case is run twice, once written into a stream while it runs and once as a result object
// printed by json_bonito; the two texts and the two states must match exactly.
TEST(EjecucionSinVentana, EscritaAlVueloIgualQueElDocumento) {
  struct Caso {
    const char* nombre;
    Programa programa;
    Lista entradas;
    std::uint64_t max_pasos;
    std::optional<std::string> funcion;
  };
  // The cases cover each way a run stops, a limit of 0, a chosen function, an empty answer among
  // numbers, and control characters and a byte that is not UTF-8, which must be escaped.
  const Caso casos[] = {
      {"faltan entradas", leer(ENTRADA_DOBLE), {}, 20000, std::nullopt},
      {"rechazada", leer(ENTRADA_DOBLE), {"abc", "7"}, 20000, std::nullopt},
      {"error", de_archivo("fallo.tesmora"), {}, 20000, std::nullopt},
      {"límite", de_archivo("bucle.tesmora"), {}, 1200, std::nullopt},
      {"sin pasos", de_archivo("bucle.tesmora"), {}, 0, std::nullopt},
      {"variables", de_archivo("variables.tesmora"), {}, 20000, std::nullopt},
      {"una función", ejemplo_factorial(), {"3"}, 20000, std::string("factorial")},
      {"promedio", ejemplo_promedio(), {"3", "8", "", "9.5"}, 20000, std::nullopt},
      // Texts that must be escaped, and one that is not valid UTF-8.
      {"escapes", leer(R"J({"functions": [{"id": "fm", "name": "Main", "body": [
        {"id": "d", "type": "declare", "names": "s", "varType": "String"},
        {"id": "i", "type": "input", "target": "s"},
        {"id": "o", "type": "output", "expr": "s & \"\\\"\" & tochar(9) & tochar(1) & tochar(127)"}]}]})J"),
       {"a\xff\"b\\"}, 20000, std::nullopt},
  };
  for (const Caso& c : casos) {
    // Names the failing case in each expectation's message.
    SCOPED_TRACE(c.nombre);
    std::ostringstream al_vuelo;
    const std::string estado = escribir_ejecucion_sin_ventana(al_vuelo, c.programa, c.entradas, c.max_pasos, c.funcion);
    const ResultadoEjecucion r = ejecutar_sin_ventana(c.programa, c.entradas, c.max_pasos, c.funcion);
    EXPECT_EQ(al_vuelo.str(), json_bonito(r));
    // The streaming writer returns the final state, which must equal the object's estado.
    EXPECT_EQ(estado, r.estado);
  }
}

}  // namespace
}  // namespace tesmora
