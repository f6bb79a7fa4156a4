// The run panels of the right bar in one frame: the trace tab over 5,000
// records and the console over 1,000 lines, each in its scroll area as the
// bar lays them out (only the rows in view are painted), headless.
// Argument: 1 the trace alone, 2 the console alone, 3 both.
#include <benchmark/benchmark.h>
#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>

#include "../tests/ventana/contexto.hpp"
#include "app/app.hpp"
#include "marco/paneles.hpp"
#include "marco/texto_seleccionable.hpp"
#include "marco/ui.hpp"

namespace {

using namespace tesmora;
using C = ContenidoBloque;

// A run of 1,000 output lines; its trace and console are then brought to
// exactly 5,000 records and 1,000 lines of every kind.
void preparar_ejecucion(App& app) {
  Programa p = Programa::nuevo();
  ListaBloques& cuerpo = p.functions[0].body;
  cuerpo.push_back(bloque_declarar("i, s", TipoDato::Entero));
  cuerpo.push_back(bloque_asignar("s", "0"));
  cuerpo.push_back(bloque_con(C::Para{"i", "1", "1000", "1",
                                      {bloque_con(C::Salida{"\"Línea número \" & i & \" con la suma parcial \" & s", true}),
                                       bloque_asignar("s", "s + i")}}));
  app.reemplazar_programa(std::move(p), std::nullopt);
  app.ejecucion.emplace(SesionEjecucion::iniciar(app.programa.clonar(), 1, std::nullopt));
  app.ejecucion->avanzar(1000000);
  SesionEjecucion& run = *app.ejecucion;
  const std::vector<RegistroTraza> base = run.traza;
  run.traza.clear();
  for (std::size_t i = 0; run.traza.size() < 5000; ++i) {
    RegistroTraza r = base[i % base.size()];
    if (i % 7 == 0) r.texto += " — con un texto algo más largo que ocupa dos renglones en la columna de la traza";
    if (i % 11 == 0) r.funcion = "CalcularPromedio";
    r.paso = i + 1;
    run.traza.push_back(std::move(r));
  }
  run.consola.resize(1000);
  for (std::size_t i = 0; i < run.consola.size(); i += 10) {
    run.consola[i].tipo = TipoLinea::Entrada;
    run.consola[i].entrada = DetalleEntrada{"edad", "¿Cuántos años tienes?", TipoDato::Entero};
  }
  run.consola[500].tipo = TipoLinea::Error;
  run.consola.back().tipo = TipoLinea::Sistema;
}

void BM_PanelesEjecucion(benchmark::State& estado) {
  prueba::ContextoImGui contexto;
  EntornoApp entorno;
  entorno.variable = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  App app(std::move(entorno));
  preparar_ejecucion(app);
  app.ajustes.consola_min = false;
  std::size_t vertices = 0;
  for (auto _ : estado) {
    contexto.cuadro([&] {
      ImGui::SetNextWindowPos(ImVec2(1040, 58));
      ImGui::SetNextWindowSize(ImVec2(400, 812));
      ImGui::Begin("##barra", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      ImGui::BeginChild("##traza", ImVec2(0, 465));
      std::optional<std::string> clic;
      if (estado.range(0) & 1) dibujar_traza(*app.ejecucion, clic);
      ImGui::EndChild();
      if (estado.range(0) & 2) dibujar_consola(app, 325);
      ImGui::End();
    });
    vertices = static_cast<std::size_t>(ImGui::GetDrawData()->TotalVtxCount);
    benchmark::DoNotOptimize(vertices);
  }
  estado.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_PanelesEjecucion)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// A whole window frame (bars, canvas, the right bar on the trace tab and the
// full console) with that run, as the window draws it while the user watches.
void BM_CuadroConTrazaYConsola(benchmark::State& estado) {
  prueba::ContextoImGui contexto;
  EntornoApp entorno;
  entorno.variable = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  App app(std::move(entorno));
  preparar_ejecucion(app);
  app.ajustes.consola_min = false;
  app.ajustes.fijo_der = true;
  app.pestana_derecha = PestanaDerecha::Traza;
  app.respaldo_pendiente.reset();
  prueba::VentanaFalsa ventana;
  for (auto _ : estado) {
    contexto.cuadro([&] { app.update(ventana); });
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_CuadroConTrazaYConsola)->Unit(benchmark::kMillisecond);

// A whole window frame while a long text is on screen: the console holds
// one output line of 1,000,000 characters and the trace tab shows 5,000
// records of a string that grew by 6 characters a step (up to 30,000). The
// texts are laid out in the first frames; a frame then paints what shows.
void BM_CuadroConTextoLargo(benchmark::State& estado) {
  prueba::ContextoImGui contexto;
  EntornoApp entorno;
  entorno.variable = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  App app(std::move(entorno));
  preparar_ejecucion(app);
  SesionEjecucion& run = *app.ejecucion;
  std::string palabras;
  while (palabras.size() < 1'000'000) palabras += "abcdefghi ";
  run.consola.back() = LineaConsola{palabras, std::nullopt, std::nullopt, 1001, TipoLinea::Salida};
  for (std::size_t i = 0; i < run.traza.size(); ++i) {
    RegistroTraza& r = run.traza[i];
    r.funcion = "Main";
    r.tipo = TipoTraza::Asignar;
    r.texto = "s ← \"" + palabras.substr(0, 6 * (i + 1)) + "\"";
  }
  app.ajustes.consola_min = false;
  app.ajustes.fijo_der = true;
  app.pestana_derecha = PestanaDerecha::Traza;
  app.respaldo_pendiente.reset();
  prueba::VentanaFalsa ventana;
  for (int i = 0; i < 3; ++i) contexto.cuadro([&] { app.update(ventana); });
  for (auto _ : estado) {
    contexto.cuadro([&] { app.update(ventana); });
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  estado.counters["vertices"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(BM_CuadroConTextoLargo)->Unit(benchmark::kMillisecond);

// A whole window frame while the console's last bubble holds 1,000,000
// characters and the user selects in it. Argument: 0 the pointer away (the
// frame as before); 1 a selection dragged over the bubble's lines in view,
// the pointer on another line each frame; 2 that drag with Ctrl+C pressed
// every other frame; 3 the whole million selected (a double click on a text
// that is one word) and copied with Ctrl+C every other frame.
void BM_CuadroConSeleccionLarga(benchmark::State& estado) {
  prueba::ContextoImGui contexto;
  EntornoApp entorno;
  entorno.variable = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  App app(std::move(entorno));
  preparar_ejecucion(app);
  SesionEjecucion& run = *app.ejecucion;
  const bool una_palabra = estado.range(0) == 3;
  std::string texto;
  while (texto.size() < 1'000'000) texto += una_palabra ? "abcdefghij" : "abcdefghi ";
  run.consola.back() = LineaConsola{texto, app.programa.functions[0].body.front().id, std::nullopt, 1001,
                                    TipoLinea::Salida};
  app.ajustes.consola_min = false;
  app.ajustes.fijo_der = true;
  app.respaldo_pendiente.reset();
  prueba::VentanaFalsa ventana;
  ImGuiIO& io = ImGui::GetIO();
  auto cuadro = [&] { contexto.cuadro([&] { app.update(ventana); }); };
  for (int i = 0; i < 3; ++i) cuadro();
  ImVec2 a, b;
  for (const ui::ControlAccesible& c : ui::controles()) {
    if (c.nombre == "Ver el bloque en el diagrama") {
      a = c.min;
      b = c.max;
    }
  }
  // The bubble's lines in view: from its bottom line up to 200 points above.
  const float abajo = b.y - 14, arriba = std::max(a.y + 30, b.y - 200);
  if (estado.range(0) == 3) {
    io.MousePos = ImVec2(a.x + 40, abajo);
    for (int vez = 0; vez < 2; ++vez) {
      io.MouseDown[0] = true;
      cuadro();
      io.MouseDown[0] = false;
      cuadro();
    }
    if (ui::texto_seleccionado().size() != texto.size()) estado.SkipWithError("no se seleccionó el texto entero");
  } else if (estado.range(0) > 0) {
    io.MousePos = ImVec2(a.x + 20, abajo);
    io.MouseDown[0] = true;
    cuadro();
  }
  long long cuadros = 0;
  for (auto _ : estado) {
    if (estado.range(0) == 1 || estado.range(0) == 2) {
      const float t = static_cast<float>(cuadros % 16) / 15.0f;
      io.MousePos = ImVec2(a.x + 30 + (b.x - a.x - 60) * t, abajo - (abajo - arriba) * t);
    }
    const bool copiar = estado.range(0) >= 2 && cuadros % 2 == 0;
    io.KeyCtrl = copiar;
    io.KeysDown[GLFW_KEY_C] = copiar;
    cuadro();
    ++cuadros;
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  if (estado.range(0) > 0 && !ui::hay_seleccion()) estado.SkipWithError("no hay selección");
  io.MouseDown[0] = false;
  io.KeysDown[GLFW_KEY_C] = false;
  estado.counters["seleccion"] = static_cast<double>(ui::texto_seleccionado().size());
  estado.counters["copia"] = static_cast<double>(app.entorno.portapapeles->leer_texto().value_or("").size());
}
BENCHMARK(BM_CuadroConSeleccionLarga)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
