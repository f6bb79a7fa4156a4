// Painting the canvas: one frame of a visible function of 2,000 blocks, with
// the layout cached, the pointer over the canvas and the view at the top.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "../tests/ventana/contexto.hpp"
#include "app/app.hpp"

namespace {

using namespace tesmora;
using C = ContenidoBloque;

// Ten blocks: an if with a loop in its no branch, an input, a declaration and a for loop.
void grupo(ListaBloques& cuerpo, int i) {
  const std::string n = std::to_string(i);
  Bloque mientras = bloque_con(C::Mientras{"i < " + n, {bloque_asignar("i", "i + 1"), bloque_con(C::Salida{"i", true})}});
  cuerpo.push_back(bloque_si("a > " + n, {bloque_asignar("b", n), bloque_con(C::Salida{"b", true})}, {mientras}));
  cuerpo.push_back(bloque_entrada("a", "Valor", true));
  cuerpo.push_back(bloque_declarar("x" + n, TipoDato::Entero));
  cuerpo.push_back(bloque_con(C::Para{"j", "1", n, "1", {bloque_con(C::Salida{"j", true})}}));
}

void BM_PintarLienzo2000(benchmark::State& estado) {
  prueba::ContextoImGui contexto;
  ImGuiIO& io = ImGui::GetIO();
  // As the OpenGL 3 renderer does: a zoomed-out diagram needs more than 64k vertices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

  EntornoApp entorno;
  entorno.variable = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  App app(std::move(entorno));
  Programa p = Programa::nuevo();
  Funcion f;
  f.id = "grande00";
  f.name = "Main";
  for (int i = 0; i < 200; ++i) grupo(f.body, i);
  p.functions = {std::move(f)};
  app.reemplazar_programa(std::move(p), std::nullopt);
  app.zoom = static_cast<float>(estado.range(0)) / 100.0f;
  prueba::VentanaFalsa ventana;

  auto cuadro = [&] {
    io.MousePos = ImVec2(700, 400);
    contexto.cuadro([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGui::Begin("##lienzo-banco", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      app.mostrar_lienzo(ventana);
      ImGui::End();
    });
  };
  cuadro();  // lays out once
  for (auto _ : estado) {
    cuadro();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  estado.counters["nodos"] = static_cast<double>(app.disposicion.nodos.size());
}
BENCHMARK(BM_PintarLienzo2000)->Arg(100)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
