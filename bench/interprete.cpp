// A loop over three scalar variables run headless until the step limit of
// 1,000,000 steps, as the command line and MCP run a program: the driver lets
// the interpreter thread run on and folds every block's reports (trace,
// counts, the frames kept at the stop) as they arrive.
#include <benchmark/benchmark.h>

#include "ejecucion/sesion.hpp"

namespace tesmora {
namespace {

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

}  // namespace
}  // namespace tesmora
