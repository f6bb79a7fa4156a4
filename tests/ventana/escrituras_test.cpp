// Text in the scripts the bundled fonts hold (Greek, Cyrillic, mathematical
// signs) is drawn with their glyphs, not with the replacement character, in
// every family and size; the atlas that holds them stays one bounded texture.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "banco.hpp"
#include "estilo/fuentes.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

using prueba::Banco;
using prueba::veces_dibujado;

constexpr std::string_view MUESTRA = "Ελληνικά русский π = 3.14 ≤ ∑ Ωµ ẞ Ђ ש ა";

TEST(Escrituras, CadaFamiliaYTamanoTieneSusLetras) {
  prueba::ContextoImGui ctx;
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  EXPECT_LE(atlas->TexWidth, 4096);
  EXPECT_LE(atlas->TexHeight, 4096);
  std::vector<char32_t> letras;
  for (std::size_t pos = 0; pos < MUESTRA.size();) letras.push_back(texto::siguiente(MUESTRA, pos));
  for (Familia familia : {Familia::Proporcional, Familia::Negrita}) {
    for (float tamano : {11.0f, 13.5f, 15.0f, 24.0f, 40.0f}) {
      const ImFont* f = fuente(familia, tamano);
      for (char32_t c : letras) {
        EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << std::hex << static_cast<unsigned>(c) << " a " << tamano;
      }
    }
  }
  // Symbols of the symbol font come in too; a character no bundled font has does not.
  ImFont* cuerpo = ImGui::GetIO().FontDefault;
  for (ImWchar c : {ImWchar(0x2654), ImWchar(0x2713), ImWchar(0x263A), ImWchar(0x0531)}) {
    EXPECT_NE(cuerpo->FindGlyphNoFallback(c), nullptr) << std::hex << c;
  }
  EXPECT_EQ(cuerpo->FindGlyphNoFallback(0x4E2D), nullptr);  // 中
}

TEST(Escrituras, LaConsolaYElDiagramaLasDibujan) {
  Banco b;
  App& a = *b.app;
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_con(ContenidoBloque::Salida{"\"" + std::string(MUESTRA) + "\"", true}));
  a.reemplazar_programa(std::move(p), std::nullopt);
  a.ajustes.velocidad = 4;
  a.ejecutar_o_pausar();
  for (int i = 0; i < 5; ++i) b.cuadro();
  ASSERT_TRUE(a.ejecucion);
  ASSERT_EQ(a.ejecucion->estado, EstadoSesion::Terminada);
  // The block on the canvas, the console line and the code tab all show it.
  a.pestana_derecha = PestanaDerecha::Codigo;
  b.cuadro();
  EXPECT_EQ(veces_dibujado(0xFFFD), 0);
  EXPECT_GE(veces_dibujado(0x03BB), 2);  // λ
  EXPECT_GE(veces_dibujado(0x0440), 2);  // р
  EXPECT_GE(veces_dibujado(0x03C0), 2);  // π
}

}  // namespace
}  // namespace tesmora
