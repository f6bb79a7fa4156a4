// The function header above the canvas: kind word, signature, the modes it
// takes as the row narrows, and its buttons.
#include <gtest/gtest.h>

#include "banco_lienzo.hpp"
#include "lienzo/lienzo.hpp"
#include "marco/marco.hpp"

using namespace tesmora;
using namespace tesmora::prueba;

namespace {

TEST(Encabezado, PalabraYFirma) {
  Funcion f = funcion("f");
  f.params.push_back(Param{"a", TipoDato::Entero, false});
  f.params.push_back(Param{"v", TipoDato::Real, true});
  EXPECT_EQ(firma_funcion(f), "f(a, v[])");
  EXPECT_EQ(palabra_rutina(f), "procedimiento");
  f.returnType = TipoRetorno::Real;
  EXPECT_EQ(palabra_rutina(f), "función");
  EXPECT_EQ(firma_funcion(funcion("Main")), "Main()");
}

TEST(Encabezado, ModosSegunElAncho) {
  // k + s = 100 → p = 150; e = 200 → c = 392 for a routine other than Main; q = 300, u = 150 → U = 240.
  struct Caso {
    float a;
    bool es_main;
    ModoEncabezado esperado;
  };
  const Caso casos[] = {
      {798, false, {0, true}},  // q + 90 + c + 16
      {797, false, {1, true}},
      {648, false, {1, true}},  // c + U + 16
      {647, false, {1, false}},
      {440, false, {1, false}},  // p + 34 + U + 16
      {439, false, {2, false}},
      {556, true, {0, true}},   // Main: c = p
      {406, true, {1, true}},
      {405, true, {2, false}},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(modo_encabezado(c.a, 40, 60, 200, 300, 150, c.es_main), c.esperado) << c.a;
  }
}

// The central panel in a frame: header buttons act on the shown function.
class PanelCentral : public ::testing::Test {
 protected:
  void cuadro(const Puntero& p = {}) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = p.pos;
    io.MouseDown[0] = p.abajo[0];
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1000, 700));
    ImGui::Begin("##host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    mostrar_panel_central(*banco.app, banco.ventana, ImVec4(0, 0, 1000, 700));
    ImGui::End();
    ImGui::Render();
  }
  void clic(ImVec2 p) {
    Puntero q;
    q.pos = p;
    cuadro(q);
    q.abajo[0] = true;
    cuadro(q);
    q.abajo[0] = false;
    cuadro(q);
  }
  static Programa programa() {
    Funcion m = funcion("Main", {salida("1")});
    Funcion g = funcion("doble");
    g.params.push_back(Param{"n", TipoDato::Entero, false});
    g.returnType = TipoRetorno::Entero;
    g.returnVar = "n";
    return programa_con({std::move(m), std::move(g)});
  }
  BancoLienzo banco{programa()};
};

TEST_F(PanelCentral, EditarFuncionYEjecutarSolaEsaFuncion) {
  App& app = *banco.app;
  cuadro();
  // Main has no run button; the edit button is found by clicking along the header row.
  bool abierto = false;
  for (float x = 60; x < 400 && !abierto; x += 6) {
    clic(ImVec2(x, 23));
    abierto = app.funcion_editada.has_value();
  }
  ASSERT_TRUE(abierto);
  EXPECT_EQ(app.funcion_editada->funcion.id, app.programa.functions[0].id);
  EXPECT_FALSE(app.funcion_editada->es_nueva);
  app.funcion_editada.reset();

  // The other function: its run button starts a run of it alone, in step mode.
  app.funcion_visible = app.programa.functions[1].id;
  cuadro();
  bool ejecutando = false;
  float x_editar = 0;
  for (float x = 60; x < 700 && !ejecutando; x += 6) {
    clic(ImVec2(x, 23));
    if (app.funcion_editada && x_editar == 0) x_editar = x;
    app.funcion_editada.reset();
    ejecutando = app.ejecucion.has_value();
  }
  ASSERT_TRUE(ejecutando);
  EXPECT_GT(x_editar, 0);
  EXPECT_EQ(app.alcance, app.programa.functions[1].id);
  EXPECT_TRUE(app.paso_a_paso);
}

}  // namespace
