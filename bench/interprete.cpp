// Whole headless runs, as the command line runs a program: five kinds of
// program run to their end through the run driver and their JSON result
// written out. Each case reports the steps run per second and the peak memory
// of the process while it ran (the peak is reset before every case).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "cli/json_salida.hpp"
#include "cli/servidor_mcp.hpp"
#include "cli/sin_ventana.hpp"
#include "comun/cargas.hpp"
#include "ejecucion/sesion.hpp"

namespace tesmora {
namespace {

// Peak resident memory of the process in MiB (VmHWM), or 0 when unknown.
double memoria_pico_mib() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char linea[256];
  double kib = 0;
  while (std::fgets(linea, sizeof linea, f)) {
    if (std::strncmp(linea, "VmHWM:", 6) == 0) kib = std::strtod(linea + 6, nullptr);
  }
  std::fclose(f);
  return kib / 1024.0;
}

// CPU time of the whole process (every thread) so far, in seconds.
double cpu_proceso_s() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Starts a new peak at the memory in use now, after handing back to the
// system what earlier runs freed (the allocator keeps it for reuse).
void reiniciar_pico() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Counts what is written and keeps nothing, as a pipe that is read at once.
class Descarte : public std::streambuf {
 public:
  std::size_t escritos = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    escritos += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++escritos;
    return c;
  }
};

void correr_carga(benchmark::State& estado, Programa (*construir)()) {
  const Programa p = construir();
  std::uint64_t pasos = 0;
  std::size_t bytes = 0;
  const std::uint64_t pasos_carga = ejecutar_sin_ventana(p, {}, LIMITE_PASOS, std::nullopt).pasos;
  reiniciar_pico();
  const double cpu_antes = cpu_proceso_s();
  for (auto _ : estado) {
    Descarte descarte;
    std::ostream salida(&descarte);
    escribir_ejecucion_sin_ventana(salida, p, {}, LIMITE_PASOS, std::nullopt);
    salida << '\n';
    pasos += pasos_carga;
    bytes = descarte.escritos;
  }
  estado.counters["pasos"] = benchmark::Counter(static_cast<double>(pasos) / static_cast<double>(estado.iterations()));
  estado.counters["pasos/s"] = benchmark::Counter(static_cast<double>(pasos), benchmark::Counter::kIsRate);
  estado.counters["memoria_pico_MiB"] = memoria_pico_mib();
  // Both threads' work, which the machine's load does not inflate as it does the wall time.
  estado.counters["cpu_ms"] = (cpu_proceso_s() - cpu_antes) * 1000.0 / static_cast<double>(estado.iterations());
  estado.counters["json_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

BENCHMARK_CAPTURE(correr_carga, ciclo_contador, cargas::ciclo_contador)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(correr_carga, para_anidados, cargas::para_anidados)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(correr_carga, fibonacci_recursivo, cargas::fibonacci_recursivo)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(correr_carga, cadena_concatenada, cargas::cadena_concatenada)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(correr_carga, burbuja, cargas::burbuja)->Unit(benchmark::kMillisecond)->UseRealTime();

// Main holds an array of 1,000,000 elements and passes it to 40 array
// parameters of F at once, and F stops at an input left unanswered, so that
// the result lists F's 40 parameters: the frames and their snapshots share
// the one array.
Programa arreglo_en_cuarenta_parametros() {
  using namespace cargas;
  std::vector<Param> params;
  std::string argumentos;
  for (int i = 0; i < 40; ++i) {
    params.push_back(Param{"p" + std::to_string(i), TipoDato::Entero, true});
    argumentos += i ? ", a" : "a";
  }
  return programa_carga(
      "Cuarenta parámetros",
      {funcion_carga("Main", {bloque_con(ContenidoBloque::Declarar{"a", TipoDato::Entero, true, "1000000"}),
                              bloque_con(ContenidoBloque::Llamar{"F", argumentos})}),
       funcion_carga("F", {bloque_asignar("p0[0]", "1"), bloque_entrada("p39[1]", "", true)}, std::move(params))});
}
BENCHMARK_CAPTURE(correr_carga, arreglo_en_cuarenta_parametros, arreglo_en_cuarenta_parametros)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// R(v, n) recurses 300 deep with an array of 200,000 elements by reference.
Programa arreglo_en_recursion() {
  using namespace cargas;
  ListaBloques otra;
  otra.push_back(bloque_con(ContenidoBloque::Llamar{"R", "v, n + 1"}));
  Funcion r = funcion_carga("R", {bloque_asignar("v[n]", "n"), bloque_si("n < 299", std::move(otra), {})},
                            {Param{"v", TipoDato::Entero, true}, Param{"n", TipoDato::Entero, false}});
  return programa_carga("Recursión con arreglo",
                        {funcion_carga("Main", {bloque_con(ContenidoBloque::Declarar{"a", TipoDato::Entero, true,
                                                                                     "200000"}),
                                                bloque_con(ContenidoBloque::Llamar{"R", "a, 0"})}),
                         std::move(r)});
}
BENCHMARK_CAPTURE(correr_carga, arreglo_en_recursion, arreglo_en_recursion)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// n ← len(s) 100,000 times over a text of range(0) characters (built by
// doubling, or a 10-character literal): reading the text must cost the same
// whatever its length.
void BM_LargoDeUnTexto(benchmark::State& estado) {
  using namespace cargas;
  ListaBloques main;
  main.push_back(bloque_declarar("s", TipoDato::Cadena));
  main.push_back(bloque_declarar("n, i", TipoDato::Entero));
  if (estado.range(0) == 10) {
    main.push_back(bloque_asignar("s", "\"0123456789\""));
  } else {
    main.push_back(bloque_asignar("s", "\"x\""));
    int duplicar = 0;
    while ((std::int64_t{1} << duplicar) < estado.range(0)) ++duplicar;
    main.push_back(para_carga("i", "1", std::to_string(duplicar), {bloque_asignar("s", "s & s")}));
  }
  main.push_back(para_carga("i", "1", "100000", {bloque_asignar("n", "len(s)")}));
  const Programa p = programa_carga("Largo", {funcion_carga("Main", std::move(main))});
  for (auto _ : estado) {
    SesionEjecucion s = SesionEjecucion::iniciar(p, 12345, std::nullopt);
    while (s.estado == EstadoSesion::EnPaso) s.avanzar(LIMITE_PASOS);
    if (s.estado != EstadoSesion::Terminada) estado.SkipWithError("la ejecución no terminó");
  }
}
BENCHMARK(BM_LargoDeUnTexto)->Arg(10)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 passes each reading one character with char(s, k), substring(s, k, 1)
// and s[k] of a text of 2^20 characters, ASCII (range(0) = 0) or all "ñ"
// (1), at k near the start (range(1) = 0) or near the end (1): reading at
// any position must cost about what it costs at the start.
void BM_LeerPorPosicion(benchmark::State& estado) {
  using namespace cargas;
  const bool ascii = estado.range(0) == 0;
  const std::string k = estado.range(1) == 0 ? "i" : "1048575 - i";
  const Programa p = programa_carga(
      "Leer por posición",
      {funcion_carga("Main", {bloque_declarar("s, c", TipoDato::Cadena), bloque_declarar("i", TipoDato::Entero),
                              bloque_asignar("s", ascii ? "\"x\"" : "\"ñ\""),
                              para_carga("i", "1", "20", {bloque_asignar("s", "s & s")}),
                              para_carga("i", "1", "2000",
                                         {bloque_asignar("c", "char(s, " + k + ")"),
                                          bloque_asignar("c", "substring(s, " + k + ", 1)"),
                                          bloque_asignar("c", "s[" + k + "]")})})});
  for (auto _ : estado) {
    SesionEjecucion s = SesionEjecucion::iniciar(p, 12345, std::nullopt);
    while (s.estado == EstadoSesion::EnPaso) s.avanzar(LIMITE_PASOS);
    if (s.estado != EstadoSesion::Terminada) estado.SkipWithError("la ejecución no terminó");
  }
}
BENCHMARK(BM_LeerPorPosicion)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"ñ", "al_final"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// t holds a text of range(0) bytes; each of range(1) passes copies it into s,
// reads an answer and puts "x" in s: the text is counted once however often
// it is shared and let go of.
void BM_TextoCompartidoEnUnCiclo(benchmark::State& estado) {
  using namespace cargas;
  ListaBloques pasada;
  pasada.push_back(bloque_asignar("s", "t"));
  pasada.push_back(bloque_entrada("k", "", true));
  pasada.push_back(bloque_asignar("s", "\"x\""));
  const Programa p = programa_carga(
      "Texto en un ciclo",
      {funcion_carga("Main", {bloque_declarar("t, s", TipoDato::Cadena), bloque_declarar("k", TipoDato::Entero),
                              bloque_asignar("t", "\"" + std::string(static_cast<std::size_t>(estado.range(0)), 'a') + "\""),
                              bloque_con(ContenidoBloque::Mientras{"verdadero", std::move(pasada)})})});
  const std::vector<std::string> respuestas(static_cast<std::size_t>(estado.range(1)), "1");
  reiniciar_pico();
  for (auto _ : estado) {
    const ResultadoEjecucion r = ejecutar_sin_ventana(p, respuestas, LIMITE_PASOS, std::nullopt);
    if (r.estado != "faltan_entradas") estado.SkipWithError("la ejecución no llegó a pedir más entradas");
  }
  estado.counters["memoria_pico_MiB"] = memoria_pico_mib();
}
BENCHMARK(BM_TextoCompartidoEnUnCiclo)
    ->Args({64 << 10, 10000})
    ->Args({16 << 20, 25})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Leer a[i] answered range(0) times with an array of 1,000,000 elements: a
// stop at an input must not cost more for a larger unchanged array.
void BM_RespuestasConArregloGrande(benchmark::State& estado) {
  using namespace cargas;
  const std::int64_t n = estado.range(0);
  const Programa p = programa_carga(
      "Respuestas",
      {funcion_carga("Main", {bloque_con(ContenidoBloque::Declarar{"a", TipoDato::Entero, true, "1000000"}),
                              bloque_declarar("i", TipoDato::Entero),
                              para_carga("i", "0", std::to_string(n - 1), {bloque_entrada("a[i]", "", true)})})});
  const std::vector<std::string> respuestas(static_cast<std::size_t>(n), "7");
  for (auto _ : estado) {
    const ResultadoEjecucion r = ejecutar_sin_ventana(p, respuestas, LIMITE_PASOS, std::nullopt);
    if (r.estado != "terminado") estado.SkipWithError("la ejecución no terminó");
  }
}
BENCHMARK(BM_RespuestasConArregloGrande)->Arg(1000)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// A loop over three scalar variables run until the step limit of 1,000,000
// steps straight through the run driver (no JSON result).
Programa ciclo_tres_variables() {
  using C = ContenidoBloque;
  Funcion main;
  main.id = nuevo_id();
  main.name = "Main";
  main.body.push_back(bloque_declarar("a, b, c", TipoDato::Entero));
  main.body.push_back(bloque_asignar("a", "0"));
  main.body.push_back(bloque_asignar("b", "1"));
  ListaBloques cuerpo;
  cuerpo.push_back(bloque_asignar("c", "(a + b) mod 1000"));
  cuerpo.push_back(bloque_asignar("a", "b"));
  cuerpo.push_back(bloque_asignar("b", "c"));
  main.body.push_back(bloque_con(C::Mientras{"a >= 0", std::move(cuerpo)}));
  Programa p;
  p.functions.push_back(std::move(main));
  return p;
}

void BM_CicloHastaElLimiteDePasos(benchmark::State& estado) {
  const Programa p = ciclo_tres_variables();
  std::uint64_t pasos = 0;
  for (auto _ : estado) {
    SesionEjecucion s = SesionEjecucion::iniciar(p, 12345, std::nullopt);
    while (s.estado == EstadoSesion::EnPaso) s.avanzar(LIMITE_PASOS);
    pasos += s.pasos;
    benchmark::DoNotOptimize(s.traza.size());
  }
  estado.counters["pasos/s"] = benchmark::Counter(static_cast<double>(pasos), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CicloHastaElLimiteDePasos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// F declares a[len("<literal of range(0) characters>") - (range(0) - 1)] and
// Main calls it range(1) times: a literal's text is made once per run, so a
// long loop costs about the same whatever the literal's length (the run's
// start still reads the long literal once).
void BM_LiteralLargoEnCadaLlamada(benchmark::State& estado) {
  using namespace cargas;
  const std::int64_t n = estado.range(0);
  const std::string tamano = "len(\"" + std::string(static_cast<std::size_t>(n), 'x') + "\") - " + std::to_string(n - 1);
  const Programa p = programa_carga(
      "Literal",
      {funcion_carga("Main", {bloque_declarar("i", TipoDato::Entero),
                              para_carga("i", "1", std::to_string(estado.range(1)),
                                         {bloque_con(ContenidoBloque::Llamar{"F", ""})})}),
       funcion_carga("F", {bloque_con(ContenidoBloque::Declarar{"a", TipoDato::Entero, true, tamano})})});
  for (auto _ : estado) {
    SesionEjecucion s = SesionEjecucion::iniciar(p, 12345, std::nullopt);
    while (s.estado == EstadoSesion::EnPaso) s.avanzar(LIMITE_PASOS);
    if (s.estado != EstadoSesion::Terminada) estado.SkipWithError("la ejecución no terminó");
  }
}
BENCHMARK(BM_LiteralLargoEnCadaLlamada)
    ->Args({16, 1000})
    ->Args({1 << 24, 1000})
    ->Args({16, 100000})
    ->Args({1 << 24, 100000})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Main makes a 16 MiB text and passes it to 25 text parameters of F, which
// stops at 20 inputs: every stop's snapshot lists 26 variables holding the
// one text. The peak memory of the run and its JSON result.
void BM_InstantaneasDeUnTextoCompartido(benchmark::State& estado) {
  using namespace cargas;
  std::vector<Param> params;
  std::string argumentos;
  for (int i = 0; i < 25; ++i) {
    params.push_back(Param{"c" + std::to_string(i), TipoDato::Cadena, false});
    argumentos += i ? ", s" : "s";
  }
  const Programa p = programa_carga(
      "Texto compartido",
      {funcion_carga("Main", {bloque_declarar("s", TipoDato::Cadena), bloque_declarar("i", TipoDato::Entero),
                              bloque_asignar("s", "\"x\""), para_carga("i", "1", "24", {bloque_asignar("s", "s & s")}),
                              bloque_con(ContenidoBloque::Llamar{"F", argumentos})}),
       funcion_carga("F", {bloque_declarar("n, k", TipoDato::Entero),
                           para_carga("k", "1", "20", {bloque_entrada("n", "", true)})},
                     std::move(params))});
  const std::vector<std::string> respuestas(20, "1");
  reiniciar_pico();
  for (auto _ : estado) {
    Descarte descarte;
    std::ostream salida(&descarte);
    if (escribir_ejecucion_sin_ventana(salida, p, respuestas, LIMITE_PASOS, std::nullopt) != "terminado") {
      estado.SkipWithError("la ejecución no terminó");
    }
  }
  estado.counters["memoria_pico_MiB"] = memoria_pico_mib();
}
BENCHMARK(BM_InstantaneasDeUnTextoCompartido)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The MCP server runs tesmora_ejecutar on a program that writes 2 KiB lines
// until the run's budget stops it: the peak memory of the whole reply.
void BM_ServidorEjecutaHastaElPresupuesto(benchmark::State& estado) {
  const std::string peticion =
      R"({"id":1,"method":"tools/call","params":{"name":"tesmora_ejecutar","arguments":{"max_pasos":1000000,)"
      R"("programa":{"functions":[{"name":"Main","body":[{"type":"declare","names":"s","varType":"String"},)"
      R"({"type":"assign","target":"s","expr":"\"x\""},{"type":"declare","names":"i","varType":"Integer"},)"
      R"({"type":"for","variable":"i","from":"1","to":"11","body":[{"type":"assign","target":"s","expr":"s & s"}]},)"
      R"({"type":"while","cond":"verdadero","body":[{"type":"output","expr":"s"}]}]}]}}}})"
      "\n";
  reiniciar_pico();
  std::size_t bytes = 0;
  for (auto _ : estado) {
    std::istringstream entrada(peticion);
    Descarte descarte, errores;
    std::ostream salida(&descarte), err(&errores);
    servir_mcp(entrada, salida, err);
    bytes = descarte.escritos;
    if (bytes < 1024) estado.SkipWithError("el servidor no ejecutó el programa");
  }
  estado.counters["memoria_pico_MiB"] = memoria_pico_mib();
  estado.counters["respuesta_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ServidorEjecutaHastaElPresupuesto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tesmora
