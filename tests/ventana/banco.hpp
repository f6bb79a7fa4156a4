#pragma once
// An App driven frame by frame with no renderer: a temporary data folder, a
// fake clock, scripted file dialogs and a window stand-in that records what
// the update asks of it.
#include <imgui.h>
#include <imgui_internal.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contexto.hpp"
#include "controles.hpp"
#include "estilo/tema.hpp"
#include "plataforma/archivos.hpp"

namespace tesmora::prueba {

// Keys and modifiers held during one frame.
struct Entrada {
  std::vector<int> teclas;
  bool ctrl = false;
  bool mayus = false;
  bool alt = false;
  std::vector<std::filesystem::path> soltados;
  std::optional<ImVec2> raton;
  bool boton = false;
};

class Banco {
 public:
  Banco() : raiz_(crear_temporal()), datos(raiz_ / "datos"), reloj(std::make_shared<Instante>(Instante{} + std::chrono::hours(1))) {
    OSCURO = false;
    app = std::make_unique<App>(entorno(), std::nullopt);
  }
  ~Banco() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(raiz_, ec);
    OSCURO = false;
  }
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  EntornoApp entorno() {
    EntornoApp e;
    e.datos = datos;
    e.variable = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    auto r = reloj;
    e.ahora = [r] { return *r; };
    e.reloj_pared_ns = [] { return std::optional<std::uint64_t>(42); };
    e.portapapeles = std::make_shared<PortapapelesMemoria>();
    e.aplicar_tema = [](App&, bool oscuro) { aplicar_tema(nullptr, oscuro); };
    auto respuestas = respuestas_dialogo;
    auto peticiones = peticiones_dialogo;
    e.dialogo_archivo = [respuestas, peticiones](const PeticionDialogo& p) -> std::optional<std::filesystem::path> {
      peticiones->push_back(p);
      if (respuestas->empty()) return std::nullopt;
      auto r = respuestas->front();
      respuestas->pop_front();
      return r;
    };
    return e;
  }

  // One frame with that input; keys are released again before the next one.
  void cuadro(const Entrada& e = {}) {
    ImGuiIO& io = ImGui::GetIO();
    for (int t : e.teclas) io.KeysDown[t] = true;
    io.KeyCtrl = e.ctrl;
    io.KeyShift = e.mayus;
    io.KeyAlt = e.alt;
    io.MousePos = e.raton.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
    io.MouseDown[0] = e.boton;
    ventana.soltados = e.soltados;
    ImGui::NewFrame();
    app->update(ventana);
    ImGui::Render();
    for (int t : e.teclas) io.KeysDown[t] = false;
  }
  // One frame with the input exactly as io holds it (for prueba::Mano).
  void cuadro_libre() {
    ventana.soltados.clear();
    ImGui::NewFrame();
    app->update(ventana);
    ImGui::Render();
  }
  // A hand working the window's controls by their accessible names.
  Mano mano() {
    return Mano([this] { cuadro_libre(); });
  }
  void teclas(std::vector<int> t, bool ctrl = false, bool mayus = false) {
    Entrada e;
    e.teclas = std::move(t);
    e.ctrl = ctrl;
    e.mayus = mayus;
    cuadro(e);
    cuadro();  // the release
  }
  // The next frame behaves as if a text field had the keyboard.
  void simular_foco() { GImGui->WantTextInputNextFrame = 1; }

  void avanzar(std::chrono::milliseconds ms) { *reloj += ms; }
  std::filesystem::path archivo(const std::string& nombre) const { return raiz_ / nombre; }
  void escribir(const std::filesystem::path& ruta, const std::string& texto) {
    std::filesystem::create_directories(ruta.parent_path());
    if (!escribir_atomico(ruta, texto)) std::abort();
  }
  std::optional<std::string> leer(const std::filesystem::path& ruta) const {
    std::string s;
    if (!leer_archivo(ruta, s)) return std::nullopt;
    return s;
  }

  ContextoImGui contexto;
  std::filesystem::path raiz_;
  std::filesystem::path datos;
  std::shared_ptr<Instante> reloj;
  std::shared_ptr<std::deque<std::optional<std::filesystem::path>>> respuestas_dialogo =
      std::make_shared<std::deque<std::optional<std::filesystem::path>>>();
  std::shared_ptr<std::vector<PeticionDialogo>> peticiones_dialogo = std::make_shared<std::vector<PeticionDialogo>>();
  VentanaFalsa ventana;
  std::unique_ptr<App> app;

 private:
  static std::filesystem::path crear_temporal() {
    char plantilla[] = "/tmp/tesmora-ventana-XXXXXX";
    if (!mkdtemp(plantilla)) std::abort();
    return plantilla;
  }
};

}  // namespace tesmora::prueba
