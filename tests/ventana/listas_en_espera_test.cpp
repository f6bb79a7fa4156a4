// The lists of the toolbar and the canvas header while a run waits for an
// answer: each opens, stays open and takes a row; a list opened while the run
// plays stays open when the next question arrives; and the answer box beside
// the input block takes the keyboard only while no list or menu is open.
#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "banco.hpp"
#include "programas_prueba.hpp"
#include "marco/ui.hpp"

namespace tesmora {
namespace {

using prueba::Banco;
using namespace std::chrono_literals;

using prueba::dos_entradas;

bool hay_lista_abierta() {
  return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

// Whether the answer field of the box beside the waiting block has the keyboard.
bool caja_con_teclado() {
  ImGuiWindow* caja = ImGui::FindWindowByName("##entrada-en-linea");
  return caja && caja->Active && GImGui->ActiveId == caja->GetID("##respuesta");
}

// Whether the open list lies in front of the box (where they overlap, its rows take the clicks).
bool lista_delante_de_la_caja() {
  const ImVector<ImGuiWindow*>& w = GImGui->Windows;
  int caja = -1, lista = -1;
  for (int i = 0; i < w.Size; ++i) {
    if (!w[i]->Active) continue;
    if (std::string_view(w[i]->Name) == "##entrada-en-linea") caja = i;
    if (w[i]->Flags & ImGuiWindowFlags_Popup) lista = i;
  }
  return caja >= 0 && lista > caja;
}

class ListasEnEspera : public ::testing::Test {
 protected:
  ListasEnEspera() : mano(b.mano()) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1100, 700);
    // As the window's platform layer maps them.
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
    b.app->reemplazar_programa(dos_entradas(), std::nullopt);
    mano.cuadro();
  }

  App& app() { return *b.app; }
  bool esperando() const { return b.app->ejecucion && b.app->ejecucion->estado == EstadoSesion::EsperandoEntrada; }
  // Frames at a slow pace (the fake clock a step ahead each time) until the
  // run asks for an answer.
  void hasta_la_pregunta() {
    for (int i = 0; i < 20 && !esperando(); ++i) {
      b.avanzar(1200ms);
      mano.cuadro();
    }
    ASSERT_TRUE(esperando());
    mano.cuadros(3);
  }

  Banco b;
  prueba::Mano mano;
};

TEST_F(ListasEnEspera, CadaListaSeAbreYTomaUnaFila) {
  app().ajustes.velocidad = 0;
  app().ejecutar_o_pausar();
  hasta_la_pregunta();
  ASSERT_TRUE(caja_con_teclado());  // nothing open: the box has the keyboard

  // A list of check boxes stays open after a row; a click on its opener closes it.
  struct Caso {
    std::string lista, fila;
    std::function<bool(const App&)> hecho;
    bool sigue_abierta = false;
  };
  const IdBloque doble = app().programa.functions[1].id;
  const Caso casos[] = {
      {"Velocidad de ejecución", "Turbo  ·  40 ms por paso", [](const App& a) { return a.ajustes.velocidad == 3; }},
      {"Opciones de vista", "Conteo por bloque", [](const App& a) { return !a.conteo; }, true},
      {"Qué ejecutar", "Sólo la función doble", [doble](const App& a) { return a.alcance == doble; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.lista);
    ASSERT_TRUE(esperando());
    ASSERT_TRUE(mano.clic(c.lista)) << mano.nombres();
    mano.cuadros(3);
    ASSERT_TRUE(hay_lista_abierta());
    EXPECT_FALSE(caja_con_teclado());
    EXPECT_TRUE(lista_delante_de_la_caja());
    ASSERT_TRUE(mano.clic(c.fila)) << mano.nombres();
    EXPECT_TRUE(c.hecho(app()));
    if (c.sigue_abierta) {
      mano.cuadros(2);
      EXPECT_TRUE(hay_lista_abierta());
      ASSERT_TRUE(mano.clic(c.lista));
    }
    EXPECT_FALSE(hay_lista_abierta());
    mano.cuadros(2);
    // The last choice (another function to run) ends the run.
    if (esperando()) {
      EXPECT_TRUE(caja_con_teclado());
    }
  }
  EXPECT_FALSE(app().ejecucion);
}

// The box asks for the keyboard as soon as a list closes; a click on another
// list right away (on the frame the keyboard would land) still opens it.
TEST_F(ListasEnEspera, UnClicEnOtraListaJustoTrasElegirLaAbre) {
  app().ajustes.velocidad = 0;
  app().ejecutar_o_pausar();
  hasta_la_pregunta();
  ASSERT_TRUE(mano.clic("Velocidad de ejecución"));
  mano.cuadros(3);
  ASSERT_TRUE(mano.clic("Turbo  ·  40 ms por paso"));
  ASSERT_FALSE(hay_lista_abierta());
  ASSERT_TRUE(mano.clic("Opciones de vista"));
  EXPECT_TRUE(hay_lista_abierta());
  EXPECT_FALSE(caja_con_teclado());
}

TEST_F(ListasEnEspera, UnaListaAbiertaEntreDosEntradasSigueAbiertaAlLlegarLaSegunda) {
  app().ajustes.velocidad = 0;
  app().ejecutar_o_pausar();
  hasta_la_pregunta();
  ASSERT_TRUE(caja_con_teclado());
  mano.teclear("4");
  mano.tecla(GLFW_KEY_ENTER);
  ASSERT_FALSE(esperando());
  ASSERT_TRUE(app().ejecutando);

  // The list opens while the run plays towards the second question.
  ASSERT_TRUE(mano.clic("Velocidad de ejecución"));
  mano.cuadro();
  ASSERT_TRUE(hay_lista_abierta());
  hasta_la_pregunta();
  ASSERT_TRUE(hay_lista_abierta());
  EXPECT_FALSE(caja_con_teclado());
  ASSERT_TRUE(mano.clic("Rápido  ·  180 ms por paso")) << mano.nombres();
  EXPECT_EQ(app().ajustes.velocidad, 2u);
  EXPECT_FALSE(hay_lista_abierta());
  // Closed, the box takes the keyboard again, and the answer goes on.
  mano.cuadros(2);
  ASSERT_TRUE(caja_con_teclado());
  mano.teclear("9");
  mano.tecla(GLFW_KEY_ENTER);
  EXPECT_FALSE(esperando());
}

TEST_F(ListasEnEspera, ConUnMenuAbiertoLaCajaNoTomaElTeclado) {
  app().ajustes.velocidad = 0;
  app().ejecutar_o_pausar();
  hasta_la_pregunta();
  ASSERT_TRUE(caja_con_teclado());
  ASSERT_TRUE(mano.clic("Archivo"));
  mano.cuadros(3);
  ASSERT_TRUE(app().menu_abierto);
  EXPECT_FALSE(caja_con_teclado());
  EXPECT_FALSE(ImGui::GetIO().WantTextInput);
  mano.tecla(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(app().menu_abierto);
  mano.cuadros(2);
  EXPECT_TRUE(caja_con_teclado());
}

}  // namespace
}  // namespace tesmora
