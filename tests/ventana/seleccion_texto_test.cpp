// Selecting the text of console and chat bubbles in the whole window: a
// drag selects characters (across lines), a double click a word, Ctrl+C and
// the bubble's "Copiar" copy the selection, a plain click on a console
// bubble still shows its block, and a click elsewhere drops the selection.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>
#include <string_view>

#include "banco.hpp"
#include "estilo/fuentes.hpp"
#include "marco/texto_seleccionable.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;
using prueba::Banco;
using prueba::Mano;

constexpr const char* VER_BLOQUE = "Ver el bloque en el diagrama";

class SeleccionTexto : public ::testing::Test {
 protected:
  Banco b;
  Mano mano{[this] { b.cuadro_libre(); }};

  App& app() { return *b.app; }
  std::optional<std::string> portapapeles() { return app().entorno.portapapeles->leer_texto(); }

  // Press at `a`, move to `z` in a few frames, release there.
  void arrastrar(ImVec2 a, ImVec2 z) {
    ImGuiIO& io = ImGui::GetIO();
    mano.mover_a(a);
    io.MouseDown[0] = true;
    mano.cuadro();
    for (int i = 1; i <= 4; ++i) {
      mano.mover_a(ImVec2(a.x + (z.x - a.x) * static_cast<float>(i) / 4, a.y + (z.y - a.y) * static_cast<float>(i) / 4));
    }
    io.MouseDown[0] = false;
    mano.cuadro();
  }
  // Two clicks in a row, well after any earlier one.
  void doble_clic(ImVec2 p) {
    mano.esperar(1.0f);
    mano.mover_a(p);
    mano.pulsar_y_soltar();
    mano.pulsar_y_soltar();
  }
  // A right click where the pointer is opens the bubble's menu.
  void menu() {
    mano.pulsar_y_soltar(1);
    mano.cuadro();
  }
  void copiar() { mano.tecla(GLFW_KEY_C, {.ctrl = true}); }

  // Vertices painted in that colour in the last frame.
  static int pintados_en(ImU32 color) {
    int n = 0;
    const ImDrawData* d = ImGui::GetDrawData();
    for (int l = 0; d && l < d->CmdListsCount; ++l) {
      for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer) n += v.col == color;
    }
    return n;
  }
};

// Width of a text in the regular family at that size.
float ancho(float tam, std::string_view t) {
  ImFont* f = fuente_para_escalar(Familia::Proporcional, tam);
  return f->CalcTextSizeA(tam, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
}

const ImGuiWindow* ventana_con(std::string_view parte) {
  const ImGuiWindow* r = nullptr;
  for (const ImGuiWindow* w : GImGui->Windows) {
    if (std::string_view(w->Name).find(parte) != std::string_view::npos && w->Active) r = w;
  }
  return r;
}

TEST_F(SeleccionTexto, EnUnaBurbujaDeLaConsola) {
  // One output line of one line, linked to its block, and one of three lines.
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_con(C::Salida{"\"Hola mundo cruel\"", true}));
  p.functions[0].body.push_back(bloque_con(C::Salida{"\"x\"", true}));
  app().reemplazar_programa(std::move(p), std::nullopt);
  const IdBloque bloque = app().programa.functions[0].body[0].id;
  app().ejecucion.emplace(SesionEjecucion::iniciar(app().programa.clonar(), 1, std::nullopt));
  app().ejecucion->avanzar(1000);
  ASSERT_GE(app().ejecucion->consola.size(), 2u);
  app().ejecucion->consola[1].texto = "uno\ndos\ntres";
  app().ajustes.consola_min = false;
  mano.cuadros(3);

  // The bubbles are the linked rectangles, in order; the text starts 11 in
  // from the left, its lines 14 high, the last one 7 above the bottom.
  std::vector<ui::ControlAccesible> burbujas;
  for (const auto& c : ui::controles()) {
    if (c.nombre == VER_BLOQUE) burbujas.push_back(c);
  }
  ASSERT_GE(burbujas.size(), 2u) << mano.nombres();
  const ui::ControlAccesible hola = burbujas[0], tres = burbujas[1];
  const float x = hola.min.x + 11, y = hola.max.y - 14;
  const ImU32 resaltado = IM_COL32(0x4a, 0xde, 0x80, 96);
  EXPECT_EQ(pintados_en(resaltado), 0);

  // A drag selects "mundo", highlighted; Ctrl+C copies it and not the block.
  app().seleccion = bloque;
  arrastrar(ImVec2(x + ancho(14, "Hola ") + 0.5f, y), ImVec2(x + ancho(14, "Hola mundo") + 0.5f, y));
  EXPECT_TRUE(ui::hay_seleccion());
  EXPECT_GT(pintados_en(resaltado), 0);
  copiar();
  EXPECT_EQ(portapapeles(), "mundo");
  EXPECT_FALSE(app().portapapeles);

  // Its menu copies the selection too.
  mano.mover_a(ImVec2(x + 4, y));
  menu();
  ASSERT_TRUE(mano.clic("Copiar")) << mano.nombres();
  EXPECT_EQ(portapapeles(), "mundo");
  mano.cuadro();

  // A double click selects the word under the pointer.
  doble_clic(ImVec2(x + ancho(14, "Hola mundo cr"), y));
  copiar();
  EXPECT_EQ(portapapeles(), "cruel");

  // Across lines: from inside "uno" to inside "tres".
  const float x3 = tres.min.x + 11, y3 = tres.max.y - 14;
  arrastrar(ImVec2(x3 + ancho(14, "u") + 0.5f, y3 - 28), ImVec2(x3 + ancho(14, "tr") + 0.5f, y3));
  copiar();
  EXPECT_EQ(portapapeles(), "no\ndos\ntr");

  // A plain click on a bubble still shows its block and drops the selection;
  // Ctrl+C then copies that block.
  app().seleccion.reset();
  mano.clic_en(ImVec2(x + 4, y));
  EXPECT_EQ(app().seleccion, std::optional<IdBloque>(bloque));
  EXPECT_FALSE(ui::hay_seleccion());
  EXPECT_EQ(pintados_en(resaltado), 0);
  copiar();
  ASSERT_TRUE(app().portapapeles);
  EXPECT_EQ(portapapeles(), "no\ndos\ntr");

  // A click elsewhere drops a selection; the menu then copies the whole bubble.
  doble_clic(ImVec2(x + 2, y));
  EXPECT_TRUE(ui::hay_seleccion());
  mano.clic_en(ImVec2(app().rect_lienzo.min.x + 5, app().rect_lienzo.max.y - 5));
  EXPECT_FALSE(ui::hay_seleccion());
  mano.mover_a(ImVec2(x + 4, y));
  menu();
  ASSERT_TRUE(mano.clic("Copiar"));
  EXPECT_EQ(portapapeles(), "Hola mundo cruel");
}

TEST_F(SeleccionTexto, EnUnaBurbujaDelAgente) {
  app().pestana_derecha = PestanaDerecha::Agente;
  app().agente.chat_agente.push_back(EntradaChat::Usuario{"¿Qué hace?"});
  app().agente.chat_agente.push_back(EntradaChat::Asistente{"Pide dos números\ny muestra el mayor_de_ellos."});
  mano.cuadros(3);
  const ImGuiWindow* chat = ventana_con("##chat-agente");
  ASSERT_NE(chat, nullptr);
  // The user's bubble, then 8 below it the assistant's, at the chat's left
  // margin of 14; the text 11 and 7 inside the bubble, 14 high a line.
  const float x = chat->Pos.x + 14 + 11;
  const float y0 = chat->Pos.y + 14 + 7 + 14 + 7 + 8 + 7 + 7;

  // The message box had the keyboard: a press in a bubble takes it away.
  ASSERT_TRUE(mano.escribir("Mensaje para Claude", "hola"));
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  arrastrar(ImVec2(x + ancho(14, "Pide ") + 0.5f, y0), ImVec2(x + ancho(14, "y muestra") + 0.5f, y0 + 14));
  EXPECT_FALSE(ImGui::GetIO().WantTextInput);
  copiar();
  EXPECT_EQ(portapapeles(), "dos números\ny muestra");
  EXPECT_EQ(app().agente.mensaje_agente, "hola");

  // A double click takes a word with its underscores, and the menu copies it.
  doble_clic(ImVec2(x + ancho(14, "y muestra el may"), y0 + 14));
  menu();
  ASSERT_TRUE(mano.clic("Copiar")) << mano.nombres();
  EXPECT_EQ(portapapeles(), "mayor_de_ellos");

  // A new conversation takes the bubble away and its selection with it.
  mano.cuadro();
  app().nueva_conversacion();
  mano.cuadros(2);
  EXPECT_FALSE(ui::hay_seleccion());
}

TEST_F(SeleccionTexto, EnUnaBurbujaDeUnMillonDeCaracteres) {
  std::string texto;
  while (texto.size() < 1'000'000) texto += "abcdefghi ";
  texto += "ZQXFIN";
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_con(C::Salida{"\"x\"", true}));
  app().reemplazar_programa(std::move(p), std::nullopt);
  app().ejecucion.emplace(SesionEjecucion::iniciar(app().programa.clonar(), 1, std::nullopt));
  app().ejecucion->avanzar(1000);
  LineaConsola& l = app().ejecucion->consola.at(0);
  l.texto = texto;
  app().ajustes.consola_min = false;
  mano.cuadros(3);
  ASSERT_TRUE(mano.existe(VER_BLOQUE)) << mano.nombres();
  const ui::ControlAccesible b1 = *mano.buscar(VER_BLOQUE);
  const ui::ControlAccesible* burbuja = &b1;

  // The list sticks to its end: from the left of the last line but one
  // past the end of the text selects those two lines; the frame stays small.
  const float y = burbuja->max.y - 14 - 14;
  arrastrar(ImVec2(burbuja->min.x + 2, y), ImVec2(burbuja->max.x - 2, burbuja->max.y - 2));
  EXPECT_LT(ImGui::GetDrawData()->TotalVtxCount, 60000);
  copiar();
  const std::string copia = portapapeles().value_or("");
  ASSERT_GT(copia.size(), 6u);
  EXPECT_LT(copia.size(), 200u);
  EXPECT_EQ(texto.substr(texto.size() - copia.size()), copia);
  EXPECT_EQ(texto[texto.size() - copia.size() - 1], ' ');

  // Dragged upwards past the list's top, the list scrolls and the selection grows.
  const ImGuiWindow* lista = ventana_con("##lineas-consola");
  ASSERT_NE(lista, nullptr);
  const float scroll = lista->Scroll.y;
  ImGuiIO& io = ImGui::GetIO();
  mano.mover_a(ImVec2(burbuja->max.x - 2, burbuja->max.y - 2));
  io.MouseDown[0] = true;
  mano.cuadro();
  for (int i = 0; i < 60; ++i) mano.mover_a(ImVec2(burbuja->min.x + 20, lista->InnerRect.Min.y - 40));
  io.MouseDown[0] = false;
  mano.cuadro();
  EXPECT_LT(lista->Scroll.y, scroll);
  copiar();
  const std::string mas = portapapeles().value_or("");
  EXPECT_GT(mas.size(), 2000u);
  EXPECT_EQ(texto.substr(texto.size() - mas.size()), mas);
}

}  // namespace
}  // namespace tesmora
