// Layout of one large function: 5,000 blocks of nested ifs and loops.
#include <benchmark/benchmark.h>

#include "exportar/svg.hpp"
#include "lienzo/disposicion.hpp"

namespace {

using namespace tesmora;
using C = ContenidoBloque;

// Ten blocks: an if whose branches hold loops nested three deep.
Bloque grupo(int i) {
  const std::string n = std::to_string(i);
  Bloque hacer = bloque_con(C::HacerMientras{"k < " + n, {bloque_con(C::Salida{"\"valor \" & k", true})}});
  Bloque para = bloque_con(C::Para{"j", "1", n, "1", {bloque_entrada("v[j]", "Valor", false), hacer}});
  Bloque mientras = bloque_con(C::Mientras{"i < " + n, {bloque_asignar("i", "i + " + n), para}});
  Bloque interno = bloque_si("b > " + n, {bloque_asignar("c", n)}, {bloque_con(C::Llamar{"mostrar", "c"})});
  return bloque_si("a >= " + n + " and a < 1000", {mientras}, {interno});
}

Funcion funcion_grande() {
  Funcion f;
  f.id = "grande";
  f.name = "Main";
  for (int i = 0; i < 490; ++i) f.body.push_back(grupo(i));
  // A chain of 100 blocks nested one in the other, alternating ifs and loops.
  ListaBloques dentro = {bloque_asignar("x", "0")};
  for (int i = 0; i < 99; ++i) {
    Bloque b = i % 2 ? bloque_si("x < " + std::to_string(i), std::move(dentro), {})
                     : bloque_con(C::Mientras{"x < " + std::to_string(i), std::move(dentro)});
    dentro = {std::move(b)};
  }
  f.body.push_back(std::move(dentro[0]));
  return f;
}

void BM_DisponerFuncion5000(benchmark::State& estado) {
  const Funcion f = funcion_grande();
  const MedirTexto medir = medir_texto_sin_fuente;
  for (auto _ : estado) {
    Disposicion d = disponer_funcion(f, medir);
    benchmark::DoNotOptimize(d.nodos.data());
  }
  estado.counters["nodos"] = static_cast<double>(disponer_funcion(f, medir).nodos.size());
}
BENCHMARK(BM_DisponerFuncion5000)->Unit(benchmark::kMillisecond);

// As the canvas does it: the layout it keeps is replaced by a fresh one, so
// the old result is still alive while the new one is built.
void BM_DisponerFuncion5000ComoLienzo(benchmark::State& estado) {
  const Funcion f = funcion_grande();
  const MedirTexto medir = medir_texto_sin_fuente;
  Disposicion guardada = disponer_funcion(f, medir);
  for (auto _ : estado) {
    guardada = disponer_funcion(f, medir);
    benchmark::DoNotOptimize(guardada.nodos.data());
  }
}
BENCHMARK(BM_DisponerFuncion5000ComoLienzo)->Unit(benchmark::kMillisecond);

void BM_EscribirSvg5000(benchmark::State& estado) {
  const Disposicion d = disponer_funcion(funcion_grande(), medir_texto_sin_fuente);
  for (auto _ : estado) {
    std::string s = escribir_svg(d, "grande");
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_EscribirSvg5000)->Unit(benchmark::kMillisecond);

}  // namespace
