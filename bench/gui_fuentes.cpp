// Building the window's font atlas at start-up: every family at every baked
// size, rasterised into one texture (the size is reported as counters).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "estilo/fuentes.hpp"

namespace {

void BM_ConstruirFuentes(benchmark::State& estado) {
  ImGuiContext* contexto = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  int ancho = 0, alto = 0;
  for (auto _ : estado) {
    tesmora::construir_fuentes(io);
    unsigned char* pixeles = nullptr;
    io.Fonts->GetTexDataAsRGBA32(&pixeles, &ancho, &alto);
    benchmark::DoNotOptimize(pixeles);
  }
  estado.counters["ancho"] = ancho;
  estado.counters["alto"] = alto;
  estado.counters["glifos"] = [&] {
    int n = 0;
    for (const ImFont* f : io.Fonts->Fonts) n += f->Glyphs.Size;
    return n;
  }();
  ImGui::DestroyContext(contexto);
}
BENCHMARK(BM_ConstruirFuentes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
