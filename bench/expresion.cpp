// Parsing cost of typical block expressions: every execution of a block and
// every breakpoint check parses its texts again.
#include <benchmark/benchmark.h>

#include "depuracion/sustitucion.hpp"
#include "expr/expresion.hpp"

using namespace tesmora;

static void BM_AnalizarCondicion(benchmark::State& estado) {
  for (auto _ : estado) benchmark::DoNotOptimize(analizar_expresion("(suma + a[i]) mod 10 >= límite and not terminado"));
}
BENCHMARK(BM_AnalizarCondicion);

static void BM_AnalizarLlamada(benchmark::State& estado) {
  for (auto _ : estado) benchmark::DoNotOptimize(analizar_expresion("\"Total: \" & tostring(round(promedio * 100) / 100)"));
}
BENCHMARK(BM_AnalizarLlamada);

static void BM_SustituirValores(benchmark::State& estado) {
  const TablaValores tabla{{"suma", {"12", {}}}, {"i", {"2", {}}}, {"a", {"?", ElementosVisibles({Valor::entero(1), Valor::entero(2), Valor::entero(3)})}}};
  for (auto _ : estado) benchmark::DoNotOptimize(sustituir_valores("(suma + a[i]) mod 10 >= límite", tabla));
}
BENCHMARK(BM_SustituirValores);

// A text of megabytes holding one endless chain is refused after a few
// thousand tokens; the rest is only scanned for a lexical error.
static void BM_RechazarCadenaEnorme(benchmark::State& estado) {
  std::string suma = "1";
  while (suma.size() + 2 < (16u << 20)) suma += "+1";
  for (auto _ : estado) benchmark::DoNotOptimize(analizar_expresion(suma));
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) * static_cast<std::int64_t>(suma.size()));
}
BENCHMARK(BM_RechazarCadenaEnorme)->Unit(benchmark::kMillisecond);
