// Entry of every benchmark: the process is set up as the program sets itself
// up at start-up, so the figures are those of the program as it runs.
#include <benchmark/benchmark.h>

#include "plataforma/proceso.hpp"

int main(int argc, char** argv) {
  tesmora::conservar_memoria_liberada();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
