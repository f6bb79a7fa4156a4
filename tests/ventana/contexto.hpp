#pragma once
// A toolkit context with no renderer: fonts built into the atlas, a screen
// size, and frames driven by hand.
#include <imgui.h>

#include "estilo/fuentes.hpp"

namespace tesmora::prueba {

class ContextoImGui {
 public:
  ContextoImGui() {
    contexto_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1440, 900);
    io.DeltaTime = 1.0f / 60.0f;
    construir_fuentes(io);
    unsigned char* pixeles = nullptr;
    int ancho = 0, alto = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixeles, &ancho, &alto);
  }
  ~ContextoImGui() { ImGui::DestroyContext(contexto_); }
  ContextoImGui(const ContextoImGui&) = delete;
  ContextoImGui& operator=(const ContextoImGui&) = delete;

  // One frame around `dibujar`.
  template <typename F>
  void cuadro(F&& dibujar) {
    ImGui::NewFrame();
    dibujar();
    ImGui::Render();
  }

  ImGuiContext* contexto() const { return contexto_; }

 private:
  ImGuiContext* contexto_;
};

}  // namespace tesmora::prueba
