#pragma once
// A toolkit context with no renderer: fonts built into the atlas, a screen
// size, and frames driven by hand; and a window stand-in that records what
// the update asks of it.
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "estilo/fuentes.hpp"
#include "plataforma/gui_ventana.hpp"

namespace tesmora::prueba {

class VentanaFalsa final : public Ventana {
 public:
  void poner_titulo(const std::string& t) override { titulos.push_back(t); }
  void repintar_tras(std::chrono::nanoseconds espera) override { repintados.push_back(espera); }
  const std::vector<std::filesystem::path>& archivos_soltados() const override { return soltados; }
  void poner_cursor(CursorVentana c) override { cursor = c; }

  std::vector<std::string> titulos;
  std::vector<std::chrono::nanoseconds> repintados;
  std::vector<std::filesystem::path> soltados;
  CursorVentana cursor = CursorVentana::DelToolkit;
};

class ContextoImGui {
 public:
  ContextoImGui() {
    // The window's fonts take about a second to build: every context of the
    // test process shares one atlas, built by the first.
    static ImFontAtlas atlas;
    static bool construido = false;
    contexto_ = ImGui::CreateContext(&atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1440, 900);
    io.DeltaTime = 1.0f / 60.0f;
    if (!construido) {
      construir_fuentes(io);
      unsigned char* pixeles = nullptr;
      int ancho = 0, alto = 0;
      io.Fonts->GetTexDataAsRGBA32(&pixeles, &ancho, &alto);
      // As the OpenGL renderer of the window: the atlas has a texture of its
      // own (a draw with another texture in force asserts).
      io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
      construido = true;
    }
    io.FontDefault = io.Fonts->Fonts[0];
    // Large meshes are split by vertex offset, as the window's renderer does
    // (one draw still holds at most 65535).
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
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

// How often the character was drawn in the last rendered frame: the glyph
// quads of every baked font are told apart by their corner in the atlas.
inline int veces_dibujado(ImWchar c) {
  std::vector<ImVec2> esquinas;
  for (const ImFont* f : ImGui::GetIO().Fonts->Fonts) {
    if (const ImFontGlyph* g = f->FindGlyphNoFallback(c)) esquinas.emplace_back(g->U0, g->V0);
  }
  int n = 0;
  const ImDrawData* d = ImGui::GetDrawData();
  for (int i = 0; i < d->CmdListsCount; ++i) {
    for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) {
      for (const ImVec2& e : esquinas) n += v.uv.x == e.x && v.uv.y == e.y;
    }
  }
  return n;
}

}  // namespace tesmora::prueba
