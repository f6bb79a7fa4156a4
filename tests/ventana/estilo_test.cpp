#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>

#include "contexto.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"

namespace tesmora {
namespace {

struct CasoColor {
  bool oscuro;
  int grupo;
  float intensidad;
  ImU32 esperado;
};

TEST(ColorTipoBloque, MezclaHaciaElColorDelGrupo) {
  const CasoColor casos[] = {
      {false, 0, 0.0f, IM_COL32(255, 255, 255, 255)},
      {true, 3, 0.0f, IM_COL32(0x12, 0x19, 0x14, 255)},
      {false, 4, 1.0f, rgb(0xdb2777)},
      {true, 4, 1.0f, rgb(0xdb2777)},
      {true, 5, 1.0f, rgb(0x26302a)},
      {false, 5, 1.0f, rgb(0x000000)},
      {false, 0, 0.5f, IM_COL32(139, 209, 165, 255)},
      {true, 0, 0.5f, rgb(0x16a34a)},  // the dark theme reaches the target at 1/2.4
      {false, 1, 0.1f, IM_COL32(230, 243, 249, 255)},
      {true, 1, 0.1f, IM_COL32(14, 51, 63, 255)},
      {false, 2, 2.0f, IM_COL32(149, 21, 0, 255)},  // not clamped before mixing, only per channel
  };
  for (const CasoColor& c : casos) {
    OSCURO = c.oscuro;
    EXPECT_EQ(color_tipo_bloque(c.grupo, c.intensidad), c.esperado)
        << "oscuro=" << c.oscuro << " grupo=" << c.grupo << " intensidad=" << c.intensidad;
  }
  OSCURO = false;
}

bool mismo_estilo(const ImGuiStyle& a, const ImGuiStyle& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Tema, AplicarFijaOscuroYEscribeLosColoresDelTema) {
  prueba::ContextoImGui ctx;
  aplicar_tema(ctx.contexto(), true);
  EXPECT_TRUE(OSCURO);
  const ImGuiStyle& s = ImGui::GetStyle();
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_Text]), rgb(0xe6ece8));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_WindowBg]), rgb(0x121914));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_FrameBg]), rgb(0x0a0e0b));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_TextSelectedBg]), rgb(0x10341d));
  EXPECT_EQ(alfa_sombra(), 110);
  EXPECT_FLOAT_EQ(s.WindowRounding, 6.0f);
  EXPECT_FLOAT_EQ(s.ItemSpacing.x, 8.0f);
  EXPECT_FLOAT_EQ(s.ItemSpacing.y, 8.0f);
  EXPECT_GE(s.FramePadding.y * 2 + TAM_CUERPO, 30.0f);

  aplicar_tema(ctx.contexto(), false);
  EXPECT_FALSE(OSCURO);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_Text]), rgb(0x0a0d0b));
  EXPECT_EQ(alfa_sombra(), 35);
}

TEST(Tema, CambiarDosVecesDejaElMismoEstiloQueAplicarUnaVez) {
  prueba::ContextoImGui ctx;
  aplicar_tema(ctx.contexto(), true);
  const ImGuiStyle una_vez = ImGui::GetStyle();
  aplicar_tema(ctx.contexto(), false);
  aplicar_tema(ctx.contexto(), true);
  EXPECT_TRUE(mismo_estilo(una_vez, ImGui::GetStyle()));
  aplicar_tema(ctx.contexto(), false);
}

// The colours of the vertices drawn from index `desde` on.
struct Dibujo {
  std::vector<ImU32> colores;
};
Dibujo colores_dibujados(const ImDrawList* lista, int desde) {
  Dibujo d;
  for (int i = desde; i < lista->VtxBuffer.Size; ++i) {
    const ImU32 c = lista->VtxBuffer[i].col;
    if (std::find(d.colores.begin(), d.colores.end(), c) == d.colores.end()) d.colores.push_back(c);
  }
  return d;
}

TEST(Boton, DestacadoInvierteLosColoresYMide32DeAlto) {
  prueba::ContextoImGui ctx;
  aplicar_tema(ctx.contexto(), false);
  ImVec2 tam_normal, tam_destacado;
  Dibujo normal, destacado;
  ctx.cuadro([&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 200));
    ImGui::Begin("a", nullptr, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoDecoration);
    ImDrawList* lista = ImGui::GetWindowDrawList();
    const int antes = lista->VtxBuffer.Size;
    boton("Guardar", false);
    tam_normal = ImGui::GetItemRectSize();
    normal = colores_dibujados(lista, antes);
    const int medio = lista->VtxBuffer.Size;
    boton("Enviar", true);
    tam_destacado = ImGui::GetItemRectSize();
    destacado = colores_dibujados(lista, medio);
    ImGui::End();
  });
  EXPECT_FLOAT_EQ(tam_normal.y, 32.0f);
  EXPECT_FLOAT_EQ(tam_destacado.y, 32.0f);
  auto tiene = [](const Dibujo& d, ImU32 c) { return std::find(d.colores.begin(), d.colores.end(), c) != d.colores.end(); };
  EXPECT_TRUE(tiene(normal, rgb(0xffffff)));   // fill papel
  EXPECT_TRUE(tiene(normal, rgb(0xd5dad7)));   // border borde
  EXPECT_TRUE(tiene(normal, rgb(0x0a0d0b)));   // label tinta
  EXPECT_TRUE(tiene(destacado, rgb(0x0a0d0b)));  // fill and border tinta
  EXPECT_TRUE(tiene(destacado, rgb(0xffffff)));  // label papel
  EXPECT_FALSE(tiene(destacado, rgb(0xd5dad7)));
}

TEST(Fuentes, FamiliasConRespaldoDeSimbolosEIconos) {
  prueba::ContextoImGui ctx;
  ImFont* cuerpo = ImGui::GetIO().FontDefault;
  ASSERT_NE(cuerpo, nullptr);
  EXPECT_FLOAT_EQ(cuerpo->FontSize, 13.5f);
  // Text, accents, the key symbols of the symbol font and the icons all come
  // from the text family.
  for (ImWchar c : {ImWchar('a'), ImWchar(0x00F3), ImWchar(0x2318), ImWchar(0x21E7), ImWchar(0x232B),
                    ImWchar(0x2014), ImWchar(0xE230), ImWchar(0xEC54)}) {
    EXPECT_NE(cuerpo->FindGlyphNoFallback(c), nullptr) << std::hex << c;
  }
  ImFont* titulo = fuente(Familia::Negrita, 15.0f);
  EXPECT_FLOAT_EQ(titulo->FontSize, 15.0f);
  EXPECT_NE(titulo, fuente(Familia::Proporcional, 15.0f));
  ImFont* iconos = fuente(Familia::Iconos, 18.0f);
  ImFont* relleno = fuente(Familia::IconosRelleno, 18.0f);
  EXPECT_NE(iconos->FindGlyphNoFallback(0xE3E2), nullptr);
  EXPECT_NE(relleno->FindGlyphNoFallback(0xE3E2), nullptr);
  EXPECT_EQ(iconos->FindGlyphNoFallback('a'), nullptr);  // icon families hold icons only
  // Canvas text scales down from a larger bake.
  EXPECT_GE(fuente_para_escalar(Familia::Proporcional, 13.5f * 2.5f)->FontSize, 33.75f);
}

}  // namespace
}  // namespace tesmora
