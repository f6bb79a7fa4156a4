#pragma once
// The canvas driven frame by frame in a toolkit context with no renderer: a
// full-window host, a window stand-in and pointer input fed through io.
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "../app/entorno_prueba.hpp"
#include "../ventana/contexto.hpp"
#include "app/app.hpp"
#include "estilo/tema.hpp"
#include "lienzo/lienzo.hpp"

namespace tesmora::prueba {

// The pointer during one frame.
struct Puntero {
  // -FLT_MAX on both axes is the toolkit's way of saying the pointer is nowhere, so a default
  // frame hovers nothing.
  ImVec2 pos{-FLT_MAX, -FLT_MAX};
  bool abajo[3] = {false, false, false};
  float rueda = 0;
  bool ctrl = false;
  bool alt = false;
};

class BancoLienzo {
 public:
  // The host window's size, used as the canvas size in each frame.
  static constexpr float ANCHO = 800, ALTO = 600;

  explicit BancoLienzo(Programa programa) {
    // The light theme is set before the App is built.
    OSCURO = false;
    app = std::make_unique<App>(ep.entorno());
    app->reemplazar_programa(std::move(programa), std::nullopt);
    // One frame is drawn at once so the layout, zoom, offset and canvas rect exist before the
    // helpers use them.
    cuadro();
  }
  ~BancoLienzo() { app.reset(); }

  // One frame of the canvas filling an 800 × 600 window at the origin.
  void cuadro(const Puntero& p = {}) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = p.pos;
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = p.abajo[b];
    io.MouseWheel = p.rueda;
    io.KeyCtrl = p.ctrl;
    io.KeyAlt = p.alt;
    // The pointer is written into io before NewFrame, so this frame sees it.
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(ANCHO, ALTO));
    // Zero padding lets the canvas begin at the window's corner, which is the screen origin.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##host", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    app->mostrar_lienzo(ventana);
    ImGui::End();
    ImGui::Render();
    // The pointer is kept so the next helper starts from the same buttons and keys.
    ultimo = p;
  }

  ImVec2 a_pantalla(PuntoDiagrama d) const {
    // Screen point = canvas origin + offset + diagram point × zoom; with origin (0, 40), offset
    // (10, 0), zoom 2 and point (5, 5), this gives (20, 50).
    return ImVec2(app->rect_lienzo.min.x + app->desplazamiento.x + d.x * app->zoom,
                  app->rect_lienzo.min.y + app->desplazamiento.y + d.y * app->zoom);
  }
  ImVec2 nodo(const std::string& id) const {
    for (const NodoDiagrama& n : app->disposicion.nodos)
      if (n.id == id) return a_pantalla({(n.rect.x0 + n.rect.x1) / 2, (n.rect.y0 + n.rect.y1) / 2});
    // A missing node is a non-fatal failure, and the empty point returned is not used.
    ADD_FAILURE() << "sin nodo " << id;
    return {};
  }
  ImVec2 hueco(const Ubicacion& u) const {
    for (const HuecoInsercion& h : app->disposicion.huecos)
      if (h.ubicacion == u) return a_pantalla(h.pos);
    // Only the index is printed to identify the missing slot.
    ADD_FAILURE() << "sin hueco en " << u.indice;
    return {};
  }

  void mover(ImVec2 p) {
    Puntero q = ultimo;
    q.pos = p;
    // One frame with the pointer moved and the held buttons and keys as before.
    cuadro(q);
  }
  // Each click is a press frame and then a release frame at the same point; veces = 2 makes a
  // double click.
  void clic(ImVec2 p, int boton = 0, int veces = 1) {
    mover(p);
    for (int i = 0; i < veces; ++i) {
      Puntero q = ultimo;
      q.abajo[boton] = true;
      cuadro(q);
      q.abajo[boton] = false;
      cuadro(q);
    }
  }
  // Press at `desde`, move in steps to `hasta`, release there.
  void arrastrar(ImVec2 desde, ImVec2 hasta, bool alt = false, int boton = 0) {
    mover(desde);
    Puntero q = ultimo;
    q.abajo[boton] = true;
    cuadro(q);
    // Four frames move the pointer by quarters, so the last one reaches hasta with the button
    // still held.
    for (int i = 1; i <= 4; ++i) {
      q.pos = ImVec2(desde.x + (hasta.x - desde.x) * i / 4, desde.y + (hasta.y - desde.y) * i / 4);
      cuadro(q);
    }
    // Alt is held only in the release frame and let go in one more frame.
    q.alt = alt;
    q.abajo[boton] = false;
    cuadro(q);
    q.alt = false;
    cuadro(q);
  }

  // The context is declared first, so it is built before and destroyed after everything that draws
  // with it.
  ContextoImGui contexto;
  EntornoPrueba ep;
  VentanaFalsa ventana;
  std::unique_ptr<App> app;
  Puntero ultimo;
};

}  // namespace tesmora::prueba
