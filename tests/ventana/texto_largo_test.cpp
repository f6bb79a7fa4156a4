// Texts of any length: laid out once and painted only where they show, in
// every panel of the window, with the renderer's texture and vertex limits in
// force (the test context asserts as the window does).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "banco.hpp"
#include "marco/ui.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;
using prueba::Banco;
using prueba::ContextoImGui;

constexpr const char* MARCA = "ZQXFIN";

// Words up to about `n` bytes, then `final`.
std::string largo(std::size_t n, std::string_view final = MARCA) {
  std::string s;
  s.reserve(n + final.size());
  while (s.size() + 10 < n) s += "abcdefghi ";
  s += final;
  return s;
}

// The printable characters the last rendered frame shows, glyph by glyph in
// drawing order: each glyph quad is known by its corner in the font atlas
// and counts only when it lies inside its draw command's clip rectangle.
std::string dibujado() {
  std::map<std::pair<float, float>, char> por_uv;
  for (ImFont* f : ImGui::GetIO().Fonts->Fonts) {
    for (unsigned int c = 33; c < 127; ++c) {
      const ImFontGlyph* g = f->FindGlyphNoFallback(static_cast<ImWchar>(c));
      if (g && g->Visible) por_uv[{g->U0, g->V0}] = static_cast<char>(c);
    }
  }
  std::string r;
  const ImDrawData* d = ImGui::GetDrawData();
  for (int l = 0; d && l < d->CmdListsCount; ++l) {
    const ImDrawList* lista = d->CmdLists[l];
    for (const ImDrawCmd& cmd : lista->CmdBuffer) {
      const ImVec4 clip = cmd.ClipRect;
      const ImDrawIdx* idx = lista->IdxBuffer.Data + cmd.IdxOffset;
      for (unsigned int k = 0; k + 6 <= cmd.ElemCount;) {
        const unsigned int a = idx[k];
        const bool quad = idx[k + 1] == a + 1 && idx[k + 2] == a + 2 && idx[k + 3] == a && idx[k + 4] == a + 2 &&
                          idx[k + 5] == a + 3;
        if (!quad) {
          k += 3;
          continue;
        }
        const ImDrawVert& v0 = lista->VtxBuffer[static_cast<int>(a + cmd.VtxOffset)];
        const ImDrawVert& v2 = lista->VtxBuffer[static_cast<int>(a + cmd.VtxOffset + 2)];
        const auto it = por_uv.find({v0.uv.x, v0.uv.y});
        if (it != por_uv.end() && v0.pos.x >= clip.x - 1 && v0.pos.y >= clip.y - 1 && v2.pos.x <= clip.z + 1 &&
            v2.pos.y <= clip.w + 1) {
          r += it->second;
        }
        k += 6;
      }
    }
  }
  return r;
}

// Scrolls every window whose name holds `parte` to its end.
void desplazar_al_final(std::string_view parte) {
  for (ImGuiWindow* w : GImGui->Windows) {
    if (std::string_view(w->Name).find(parte) != std::string_view::npos) ImGui::SetScrollY(w, w->ScrollMax.y);
  }
}

// ---------------------------------------------------------------------------
// The shared drawing of long texts

TEST(TextoLargo, LosRenglonesSonLosDelToolkitYSeGuardan) {
  ContextoImGui c;
  c.cuadro([] {
    ImFont* f = ImGui::GetFont();
    // Words, a word wider than the line, blank lines and a final line break.
    std::string t = largo(6000, "");
    t += "\n\n" + std::string(700, 'x') + "\nfin\n";
    for (float ajuste : {0.0f, 90.0f, 333.0f}) {
      const ImVec2 m = ui::medir_envuelto(f, 14.0f, t, ajuste);
      const ImVec2 esperado = f->CalcTextSizeA(14.0f, FLT_MAX, ajuste, t.data(), t.data() + t.size());
      EXPECT_FLOAT_EQ(m.y, esperado.y) << ajuste;
      EXPECT_NEAR(m.x, esperado.x, 1.0f) << ajuste;
      // Laid out once: the same lines come back for the same text and width.
      EXPECT_EQ(&ui::renglones(f, 14.0f, t, ajuste), &ui::renglones(f, 14.0f, std::string(t), ajuste));
    }
  });
}

TEST(TextoLargo, SoloSePintanLosRenglonesVisiblesEnTrozosPequenos) {
  ContextoImGui c;
  const std::string t = largo(1'000'000);
  for (float ajuste : {300.0f, 0.0f}) {
    int vertices = 0;
    c.cuadro([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(400, 300));
      ImGui::Begin("##prueba", nullptr, ImGuiWindowFlags_NoDecoration);
      ImDrawList* l = ImGui::GetWindowDrawList();
      const int antes = l->VtxBuffer.Size;
      const ImVec2 m = ui::medir_envuelto(ImGui::GetFont(), 14.0f, t, ajuste);
      // The text placed so that its last line lies in the window.
      const ImVec2 pos(10, 200 - m.y);
      ui::pintar_envuelto(l, ImGui::GetFont(), 14.0f, pos, IM_COL32_WHITE, t, ajuste);
      vertices = l->VtxBuffer.Size - antes;
      ImGui::End();
    });
    EXPECT_LT(vertices, 20000) << ajuste;
    if (ajuste > 0) {
      EXPECT_NE(dibujado().find(MARCA), std::string::npos);
    }
  }
}

TEST(TextoLargo, AcortarUnTextoEnormeEsComoAcortarSusExtremos) {
  ContextoImGui c;
  c.cuadro([] {
    const std::string enorme = "Ñandú " + largo(1'000'000, "final ñ");
    const std::string inicio = enorme.substr(0, 200);
    EXPECT_EQ(ui::acortar_final(enorme, 120, Familia::Proporcional, 14),
              ui::acortar_final(inicio, 120, Familia::Proporcional, 14));
    const std::string extremos = inicio + enorme.substr(enorme.size() - 200);
    EXPECT_EQ(ui::acortar_medio(enorme, 160, Familia::Proporcional, 14),
              ui::acortar_medio(extremos, 160, Familia::Proporcional, 14));
  });
}

TEST(TextoLargo, UnCampoDeTextoCon100000CaracteresSeEditaSinAbortar) {
  ContextoImGui c;
  std::string linea = largo(100'000), varias = largo(100'000);
  for (std::size_t i = 100; i < varias.size(); i += 100) varias[i] = '\n';
  for (int i = 0; i < 4; ++i) {
    if (i == 2) ImGui::GetIO().AddInputCharactersUTF8("z");
    c.cuadro([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(600, 600));
      ImGui::Begin("##campos", nullptr, ImGuiWindowFlags_NoDecoration);
      if (i == 0) ImGui::SetKeyboardFocusHere();
      ImGui::InputText("##linea", &linea);
      ImGui::InputTextMultiline("##varias", &varias, ImVec2(500, 300), ImGuiInputTextFlags_ReadOnly);
      ImGui::End();
    });
  }
  EXPECT_EQ(linea.back(), 'z');
}

// ---------------------------------------------------------------------------
// Every panel, through the per-frame update

// Declarar s; s ← s & (a 100-character piece) `vueltas` times; then
// s ← s & MARCA and Escribir s: a string growing in a loop.
Programa programa_creciente(int vueltas) {
  Programa p = Programa::nuevo();
  ListaBloques& m = p.functions[0].body;
  m.push_back(bloque_declarar("s", TipoDato::Cadena));
  m.push_back(bloque_declarar("i", TipoDato::Entero));
  m.push_back(bloque_con(C::Asignar{"s", "\"\""}));
  ListaBloques cuerpo;
  cuerpo.push_back(bloque_con(C::Asignar{"s", "s & \"" + largo(99, " ") + "\""}));
  m.push_back(bloque_con(C::Para{"i", "1", std::to_string(vueltas), "1", std::move(cuerpo)}));
  m.push_back(bloque_con(C::Asignar{"s", std::string("s & \"") + MARCA + "\""}));
  m.push_back(bloque_con(C::Salida{"s", true}));
  return p;
}

// A run of a one-block program, to hold the states a case puts in it.
void corrida_vacia(App& app) {
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_con(C::Salida{"1", true}));
  app.reemplazar_programa(std::move(p), std::nullopt);
  app.ejecucion.emplace(SesionEjecucion::iniciar(app.programa.clonar(), 1, std::nullopt));
  app.ejecucion->avanzar(100);
}

struct CasoPanel {
  const char* nombre;
  std::function<void(App&)> preparar;
  std::string marca;         // drawn once the frames settle (scrolled to the end)
  const char* desplazar = nullptr;  // a scroll area scrolled to its end by hand
  const char* control = nullptr;    // a control that stays on screen
};

TEST(TextoLargo, CadaPanelMuestraElFinalDeUnTextoLargoSinAbortar) {
  const std::string inicio = "INICIOQX";
  const CasoPanel casos[] = {
      {"línea de salida de 100000 caracteres",
       [](App& app) {
         corrida_vacia(app);
         app.ejecucion->consola.push_back(LineaConsola{largo(100'000), std::nullopt, std::nullopt, 7, TipoLinea::Salida});
       },
       MARCA},
      {"error de ejecución de 100000 caracteres",
       [](App& app) {
         corrida_vacia(app);
         app.ejecucion->consola.push_back(LineaConsola{largo(100'000), std::nullopt, std::nullopt, 7, TipoLinea::Error});
       },
       MARCA},
      {"respuesta del agente de 100000 caracteres",
       [](App& app) {
         app.pestana_derecha = PestanaDerecha::Agente;
         app.agente.chat_agente.push_back(EntradaChat::Usuario{"Hola"});
         app.agente.chat_agente.push_back(EntradaChat::Asistente{largo(100'000)});
       },
       MARCA},
      {"error del agente de 100000 caracteres",
       [](App& app) {
         app.pestana_derecha = PestanaDerecha::Agente;
         app.agente.chat_agente.push_back(EntradaChat::Error{largo(100'000)});
       },
       MARCA},
      {"valor y celda de 20000 caracteres",
       [inicio](App& app) {
         corrida_vacia(app);
         app.pestana_derecha = PestanaDerecha::Variables;
         VariableVisible s{"s", {}, inicio + largo(20'000), false, TipoDato::Cadena};
         VariableVisible a{"a", ElementosVisibles({Valor::cadena(inicio + largo(20'000)), std::nullopt}), "[2]", true,
                           TipoDato::Cadena};
         app.ejecucion->marcos = {MarcoLlamadaVisible{"Main", {s, a}, 1}};
       },
       // Both cut with "…": their beginnings show, twice.
       inicio + "abcdefghi", },
      {"nombre de función y título de 5000 caracteres",
       [inicio](App& app) {
         Programa p = Programa::nuevo();
         p.title = inicio + largo(5000);
         Funcion f;
         f.id = "f-larga";
         f.name = inicio + std::string(5000, 'n');
         p.functions.push_back(std::move(f));
         app.reemplazar_programa(std::move(p), std::nullopt);
         app.funcion_visible = "f-larga";
       },
       inicio},
      {"pestaña Código de un programa de 10000 bloques",
       [](App& app) {
         Programa p = Programa::nuevo();
         for (int i = 0; i < 10'000; ++i) {
           p.functions[0].body.push_back(bloque_con(C::Salida{"\"linea " + std::to_string(i) + "\"", true}));
         }
         p.functions[0].body.push_back(bloque_con(C::Salida{std::string("\"") + MARCA + "\"", true}));
         app.reemplazar_programa(std::move(p), std::nullopt);
         app.pestana_derecha = PestanaDerecha::Codigo;
       },
       MARCA, "##codigo"},
      {"pregunta de 100000 caracteres en la caja de entrada",
       [](App& app) {
         Programa p = Programa::nuevo();
         p.functions[0].body.push_back(bloque_declarar("s", TipoDato::Cadena));
         p.functions[0].body.push_back(bloque_con(C::Entrada{"s", largo(100'000), true}));
         app.reemplazar_programa(std::move(p), std::nullopt);
         app.ejecucion.emplace(SesionEjecucion::iniciar(app.programa.clonar(), 1, std::nullopt));
         app.ejecucion->avanzar(100);
         app.ajustes.consola_min = true;
       },
       MARCA, "##mensaje", "Enviar ↵"},
      {"traza de una cadena que crece",
       [](App& app) {
         app.reemplazar_programa(programa_creciente(250), std::nullopt);
         app.ejecucion.emplace(SesionEjecucion::iniciar(app.programa.clonar(), 1, std::nullopt));
         app.ejecucion->avanzar(100'000);
         app.pestana_derecha = PestanaDerecha::Traza;
         // The console shows only its one-line preview, so the end can come from the trace alone.
         app.ajustes.consola_min = true;
       },
       std::string(MARCA) + "\""},
  };
  for (const CasoPanel& c : casos) {
    SCOPED_TRACE(c.nombre);
    Banco b;
    c.preparar(*b.app);
    for (int i = 0; i < 4; ++i) b.cuadro();
    if (c.desplazar) {
      desplazar_al_final(c.desplazar);
      b.cuadro();
      b.cuadro();
    }
    EXPECT_NE(dibujado().find(c.marca), std::string::npos);
    if (c.control) {
      const ui::ControlAccesible* k = ui::control(c.control);
      ASSERT_NE(k, nullptr);
      EXPECT_LT(k->max.y, ImGui::GetIO().DisplaySize.y);
    }
  }
}

}  // namespace
}  // namespace tesmora
