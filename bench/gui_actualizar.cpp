// One frame of the window's update with a 2,000-block program on the canvas,
// headless (no renderer): layout cached, panels, canvas and draw lists built.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>

#include "../tests/ventana/contexto.hpp"
#include "app/app.hpp"

namespace {

using namespace tesmora;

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
  {
    prueba::ContextoImGui contexto;
    EntornoApp e;
    e.datos = std::filesystem::path(plantilla) / "datos";
    App app(e, std::nullopt);
    app.reemplazar_programa(programa_grande(2000), std::nullopt);
    app.respaldo_pendiente.reset();
    prueba::VentanaFalsa ventana;
    for (auto _ : estado) {
      contexto.cuadro([&] { app.update(ventana); });
      benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
  }
  std::filesystem::remove_all(plantilla);
}
BENCHMARK(BM_ActualizarCuadro)->Unit(benchmark::kMillisecond);

// Eight steps (F10) with a frame each, the variables tab showing: Main holds
// an array of range(0) elements and passes it to F, which makes five
// assignments. A step costs about what it costs headless, whatever the size.
void BM_OchoPasosConArregloGrande(benchmark::State& estado) {
  char plantilla[] = "/tmp/tesmora-bench-XXXXXX";
  if (!mkdtemp(plantilla)) std::abort();
  {
    prueba::ContextoImGui contexto;
    EntornoApp e;
    e.datos = std::filesystem::path(plantilla) / "datos";
    App app(e, std::nullopt);
    Programa p = Programa::nuevo();
    p.title = "Arreglo grande";
    p.functions[0].body.push_back(
        bloque_con(ContenidoBloque::Declarar{"a", TipoDato::Entero, true, std::to_string(estado.range(0))}));
    p.functions[0].body.push_back(bloque_con(ContenidoBloque::Llamar{"F", "a"}));
    Funcion f;
    f.id = nuevo_id();
    f.name = "F";
    f.params.push_back(Param{"v", TipoDato::Entero, true});
    for (int i = 0; i < 5; ++i) f.body.push_back(bloque_asignar("v[" + std::to_string(i * 1000) + "]", std::to_string(i)));
    p.functions.push_back(std::move(f));
    app.reemplazar_programa(std::move(p), std::nullopt);
    app.respaldo_pendiente.reset();
    prueba::VentanaFalsa ventana;
    for (auto _ : estado) {
      for (int i = 0; i < 8; ++i) {
        app.paso_adelante();
        contexto.cuadro([&] { app.update(ventana); });
      }
      estado.PauseTiming();
      app.ejecucion.reset();
      contexto.cuadro([&] { app.update(ventana); });
      estado.ResumeTiming();
    }
  }
  std::filesystem::remove_all(plantilla);
}
BENCHMARK(BM_OchoPasosConArregloGrande)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
