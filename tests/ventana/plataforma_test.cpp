// The window layer's pieces that need no display: the keyboard hand-over and
// the embedded images.
#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "plataforma/gui_ventana.hpp"
#include "plataforma/recursos.hpp"

namespace tesmora {
namespace {

EventoTeclado tecla(int t, int accion) { return {false, t, 0, accion, 0, 0}; }
EventoTeclado caracter(unsigned int c) { return {true, 0, 0, 0, 0, c}; }

TEST(Teclado, UnaPulsacionYSuLiberacionVanEnCuadrosDistintos) {
  std::vector<EventoTeclado> cola = {tecla(GLFW_KEY_A, GLFW_PRESS), caracter('a'), tecla(GLFW_KEY_A, GLFW_RELEASE),
                                     tecla(GLFW_KEY_F5, GLFW_PRESS), tecla(GLFW_KEY_F5, GLFW_RELEASE)};
  std::vector<std::size_t> por_cuadro;
  while (!cola.empty()) {
    const std::size_t n = eventos_de_este_cuadro(cola);
    ASSERT_GT(n, 0u);
    por_cuadro.push_back(n);
    cola.erase(cola.begin(), cola.begin() + static_cast<std::ptrdiff_t>(n));
  }
  EXPECT_EQ(por_cuadro, (std::vector<std::size_t>{2, 2, 1}));
  // A release whose press came in an earlier frame goes at once.
  EXPECT_EQ(eventos_de_este_cuadro({tecla(GLFW_KEY_Z, GLFW_RELEASE), tecla(GLFW_KEY_Y, GLFW_PRESS)}), 2u);
}

TEST(Imagenes, LasIncrustadasSeDecodificanYLoDemasNo) {
  const auto logo = decodificar_imagen(recursos_app("logo.png"));
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->ancho, 256);
  EXPECT_EQ(logo->alto, 256);
  EXPECT_EQ(logo->pixeles.size(), 256u * 256u * 4u);
  const auto marca = decodificar_imagen(recursos_app("claude.png"));
  ASSERT_TRUE(marca);
  EXPECT_EQ(marca->ancho, 128);
  EXPECT_FALSE(decodificar_imagen("no es una imagen"));
  EXPECT_FALSE(decodificar_imagen(""));
  EXPECT_EQ(crear_textura(*logo), nullptr);  // no renderer here
}

}  // namespace
}  // namespace tesmora
