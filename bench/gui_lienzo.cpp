// Painting the canvas: one frame of a visible function of 2,000 blocks, with
// the layout cached, the pointer over the canvas and the view at the top.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "app/app.hpp"
#include "estilo/fuentes.hpp"
#include "plataforma/gui_ventana.hpp"

namespace {

using namespace tesmora;
using C = ContenidoBloque;

class VentanaNula final : public Ventana {
 public:
  void poner_titulo(const std::string&) override {}
  void repintar_tras(std::chrono::nanoseconds) override {}
  const std::vector<std::filesystem::path>& archivos_soltados() const override { return nada_; }
  void poner_cursor(CursorVentana) override {}

 private:
  std::vector<std::filesystem::path> nada_;
};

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
  ImGuiContext* contexto = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1440, 900);
  io.DeltaTime = 1.0f / 60.0f;
  // As the OpenGL 3 renderer does: a zoomed-out diagram needs more than 64k vertices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  construir_fuentes(io);
  unsigned char* pixeles = nullptr;
  int ancho = 0, alto = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixeles, &ancho, &alto);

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
  VentanaNula ventana;

  auto cuadro = [&] {
    io.MousePos = ImVec2(700, 400);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##lienzo-banco", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    app.mostrar_lienzo(ventana);
    ImGui::End();
    ImGui::Render();
  };
  cuadro();  // lays out once
  for (auto _ : estado) {
    cuadro();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  estado.counters["nodos"] = static_cast<double>(app.disposicion.nodos.size());
  ImGui::DestroyContext(contexto);
}
BENCHMARK(BM_PintarLienzo2000)->Arg(100)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
