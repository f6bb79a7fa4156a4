// Tooltips, pop-up menus and lists are drawn as the theme draws them wherever
// they open from: a panel that lays itself out without padding (the canvas
// header, the console's line list) does not take the padding off the windows
// that open from it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>
#include <vector>

#include "banco.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;
using prueba::Banco;
using prueba::Mano;

class Emergentes : public ::testing::Test {
 protected:
  Banco b;
  Mano mano{[this] { b.cuadro_libre(); }};
  App& app() { return *b.app; }
};

// The active window of that kind opened last, or null.
const ImGuiWindow* abierta(ImGuiWindowFlags clase) {
  const ImGuiWindow* r = nullptr;
  for (const ImGuiWindow* w : GImGui->Windows) {
    if ((w->Flags & clase) && !(w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active && w->WasActive) r = w;
  }
  return r;
}

// Vertices of the window's own draw list painted in that colour.
int pintados(const ImGuiWindow* w, ImU32 color) {
  int n = 0;
  for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == color;
  return n;
}

// Drawn as the toolbar's tooltips are: the theme's padding around what it
// holds, its border and its background, not dimmed (the frame has ended: the
// style holds the theme's values, nothing pushed).
void como_el_tema(const ImGuiWindow* w, const std::string& que, bool lista = false) {
  ASSERT_NE(w, nullptr) << que;
  const ImGuiStyle& s = ImGui::GetStyle();
  // A list's rows reach its sides; above and below, the theme's padding.
  if (!lista) {
    EXPECT_EQ(w->WindowPadding.x, s.WindowPadding.x) << que;
  }
  EXPECT_EQ(w->WindowPadding.y, s.WindowPadding.y) << que;
  EXPECT_GE(w->Size.y, w->ContentSize.y + 2 * s.WindowPadding.y) << que;
  EXPECT_EQ(w->WindowBorderSize, s.PopupBorderSize) << que;
  EXPECT_GT(s.PopupBorderSize, 0.0f);
  EXPECT_GE(pintados(w, ImGui::GetColorU32(ImGuiCol_PopupBg)), 4) << que;
  EXPECT_GT(pintados(w, ImGui::GetColorU32(ImGuiCol_Border)), 0) << que;
}

TEST_F(Emergentes, LaAyudaDeCadaControlDelEncabezadoYLaBarra) {
  mano.cuadros(2);
  // Every control of the toolbar and of the canvas header that shows a tooltip.
  std::vector<ui::ControlAccesible> arriba;
  for (const ui::ControlAccesible& c : ui::controles()) {
    if (c.max.y <= app().rect_lienzo.min.y) arriba.push_back(c);
  }
  int con_ayuda = 0;
  for (const ui::ControlAccesible& c : arriba) {
    mano.fuera();
    mano.mover_a(c.centro());
    mano.esperar(0.5f);
    mano.cuadro();
    const ImGuiWindow* w = abierta(ImGuiWindowFlags_Tooltip);
    if (w == nullptr) continue;
    ++con_ayuda;
    como_el_tema(w, c.nombre);
  }
  EXPECT_GE(con_ayuda, 10);
  for (const char* casilla : {"Seguir ejecución", "Conteo por bloque", "Depurar"}) {
    mano.fuera();
    ASSERT_TRUE(mano.mover(casilla));
    mano.esperar(0.5f);
    mano.cuadro();
    como_el_tema(abierta(ImGuiWindowFlags_Tooltip), casilla);
  }
}

TEST_F(Emergentes, ElMenuDeUnaBurbujaDeLaConsolaYDelAgente) {
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_con(C::Salida{"\"Hola mundo cruel\"", true}));
  app().reemplazar_programa(std::move(p), std::nullopt);
  app().ejecucion.emplace(SesionEjecucion::iniciar(app().programa.clonar(), 1, std::nullopt));
  app().ejecucion->avanzar(1000);
  app().ajustes.consola_min = false;
  mano.cuadros(3);
  ASSERT_TRUE(mano.mover("Ver el bloque en el diagrama")) << mano.nombres();
  mano.pulsar_y_soltar(1);
  mano.cuadro();
  ASSERT_TRUE(mano.existe("Copiar"));
  como_el_tema(abierta(ImGuiWindowFlags_Popup), "consola");
  mano.tecla(GLFW_KEY_ESCAPE);

  app().pestana_derecha = PestanaDerecha::Agente;
  app().agente.chat_agente.push_back(EntradaChat::Asistente{"Pide dos números y muestra el mayor."});
  mano.cuadros(3);
  const ImGuiWindow* chat = nullptr;
  for (const ImGuiWindow* w : GImGui->Windows) {
    if (std::string_view(w->Name).find("##chat-agente") != std::string_view::npos && w->Active) chat = w;
  }
  ASSERT_NE(chat, nullptr);
  mano.mover_a(ImVec2(chat->Pos.x + 14 + 20, chat->Pos.y + 14 + 14));
  mano.pulsar_y_soltar(1);
  mano.cuadro();
  ASSERT_TRUE(mano.existe("Copiar"));
  como_el_tema(abierta(ImGuiWindowFlags_Popup), "agente");
}

TEST_F(Emergentes, LaListaDeOpcionesDeVistaEnUnEncabezadoEstrecho) {
  Programa p = Programa::nuevo();
  p.functions[0].name = "ProgramaPrincipalConUnNombreMuyLargo";
  app().reemplazar_programa(std::move(p), std::nullopt);
  ImGui::GetIO().DisplaySize = ImVec2(1100, 700);
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Opciones de vista")) << mano.nombres();
  mano.cuadro();
  ASSERT_TRUE(mano.existe("Depurar"));
  como_el_tema(abierta(ImGuiWindowFlags_Popup), "opciones de vista", true);
}

TEST_F(Emergentes, LasListasDeModeloYDeFuncionALlamar) {
  app().pestana_derecha = PestanaDerecha::Agente;
  app().agente.llave = "sk-ant-abcdef1234";
  app().agente.modelos = {{"claude-opus-5", "Claude Opus 5"}, {"claude-sonnet-4-5", "Claude Sonnet 4.5"}};
  app().agente.modelo = "claude-opus-5";
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Modelo"));
  mano.cuadro();
  ASSERT_TRUE(mano.existe("Claude Sonnet 4.5"));
  como_el_tema(abierta(ImGuiWindowFlags_Popup), "modelo", true);
  // Resting on a row shows its id in a tooltip over the list.
  ASSERT_TRUE(mano.mover("Claude Sonnet 4.5"));
  mano.esperar(0.5f);
  mano.cuadro();
  como_el_tema(abierta(ImGuiWindowFlags_Tooltip), "fila de modelo");
  mano.tecla(GLFW_KEY_ESCAPE);

  Programa p = Programa::nuevo();
  Funcion doble;
  doble.id = nuevo_id();
  doble.name = "Doble";
  p.functions.push_back(std::move(doble));
  app().reemplazar_programa(std::move(p), std::nullopt);
  app().agregar_bloque(bloque_con(C::Llamar{"Doble", ""}));
  mano.cuadros(4);
  ASSERT_TRUE(mano.clic("Función")) << mano.nombres();
  mano.cuadro();
  ASSERT_TRUE(mano.existe("Doble"));
  como_el_tema(abierta(ImGuiWindowFlags_Popup), "función a llamar", true);
}

}  // namespace
}  // namespace tesmora
