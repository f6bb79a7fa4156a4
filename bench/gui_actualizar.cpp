// One frame of the window's update with a 2,000-block program on the canvas,
// headless (no renderer): layout cached, panels, canvas and draw lists built.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>

#include "app/app.hpp"
#include "estilo/fuentes.hpp"
#include "plataforma/gui_ventana.hpp"

namespace {

using namespace tesmora;

class VentanaMuda final : public Ventana {
 public:
  void poner_titulo(const std::string&) override {}
  void repintar_tras(std::chrono::nanoseconds) override {}
  const std::vector<std::filesystem::path>& archivos_soltados() const override { return ninguno_; }
  void poner_cursor(CursorVentana) override {}

 private:
  std::vector<std::filesystem::path> ninguno_;
};

Programa programa_grande(int bloques) {
  Programa p = Programa::nuevo();
  p.title = "Grande";
  ListaBloques& cuerpo = p.functions[0].body;
  cuerpo.push_back(bloque_declarar("x", TipoDato::Entero));
  for (int i = 1; i < bloques; i += 2) {
    ListaBloques dentro;
    dentro.push_back(bloque_asignar("x", "x + " + std::to_string(i)));
    cuerpo.push_back(bloque_si("x > " + std::to_string(i), std::move(dentro), {}));
  }
  return p;
}

void BM_ActualizarCuadro(benchmark::State& estado) {
  char plantilla[] = "/tmp/tesmora-bench-XXXXXX";
  if (!mkdtemp(plantilla)) std::abort();
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1440, 900);
  io.DeltaTime = 1.0f / 60.0f;
  {
    EntornoApp e;
    e.datos = std::filesystem::path(plantilla) / "datos";
    e.instalar_fuentes = [](App&) { construir_fuentes(ImGui::GetIO()); };
    App app(e, std::nullopt);
    unsigned char* pixeles = nullptr;
    int ancho = 0, alto = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixeles, &ancho, &alto);
    app.reemplazar_programa(programa_grande(2000), std::nullopt);
    app.respaldo_pendiente.reset();
    VentanaMuda ventana;
    for (auto _ : estado) {
      ImGui::NewFrame();
      app.update(ventana);
      ImGui::Render();
      benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
  }
  ImGui::DestroyContext(ctx);
  std::filesystem::remove_all(plantilla);
}
BENCHMARK(BM_ActualizarCuadro)->Unit(benchmark::kMillisecond);

}  // namespace
