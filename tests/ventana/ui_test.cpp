// The shared widget layer: press and click edges, delayed tooltips with their
// repaint request, the registry of accessible names, shortening by
// characters, user text drawn as it is, frames and the frame widgets.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "contexto.hpp"
#include "controles.hpp"
#include "estilo/tema.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

using prueba::ContextoImGui;
using prueba::Mano;

// A host window over the whole screen around `dibujar`.
template <typename F>
void en_ventana(F&& dibujar) {
  // Fixed at the origin with a fixed size every frame, so each test's items land at the same
  // screen positions; NoSavedSettings keeps a settings file out of the window's placement.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(800, 600));
  ImGui::Begin("##anfitrion", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  dibujar();
  ImGui::End();
}

// ui::zona reports presion only on the frame the button goes down, and clic only on the frame it
// is released while the pointer is still over the item.
TEST(Ui, PresionEnElBordeDeBajadaYClicAlSoltarEncima) {
  ContextoImGui c;
  ui::Respuesta r;
  int clics = 0, presiones = 0;
  Mano mano([&] {
    c.cuadro([&] {
      en_ventana([&] {
        r = ui::zona("zona", ImVec2(100, 30), "Menú Nuevo");
        clics += r.clic;
        presiones += r.presion;
      });
    });
  });
  mano.cuadro();
  ASSERT_TRUE(mano.mover("Menú Nuevo"));
  ImGuiIO& io = ImGui::GetIO();
  // Setting MouseDown before a frame makes that frame see a down edge, so presion is counted once
  // there.
  io.MouseDown[0] = true;
  mano.cuadro();
  EXPECT_EQ(presiones, 1);
  EXPECT_EQ(clics, 0);  // the press alone is no click
  // While the button stays held no new edge happens, so presion stays at 1.
  mano.cuadro();        // held
  EXPECT_EQ(presiones, 1);
  io.MouseDown[0] = false;
  mano.cuadro();
  EXPECT_EQ(clics, 1);

  // Released elsewhere: no click.
  ASSERT_TRUE(mano.mover("Menú Nuevo"));
  io.MouseDown[0] = true;
  mano.cuadro();
  // Moving away while held and releasing at (500, 500) ends the press off the item, so clics stays
  // at 1.
  mano.mover_a(ImVec2(500, 500));
  io.MouseDown[0] = false;
  mano.cuadro();
  EXPECT_EQ(clics, 1);
}

// A disabled bar button is still registered, marked as not enabled, and ignores clicks.
TEST(Ui, DeshabilitadoNoReaccionaYQuedaRegistradoComoTal) {
  ContextoImGui c;
  int clics = 0;
  Mano mano([&] {
    c.cuadro([&] {
      en_ventana([&] {
        ImGui::BeginDisabled(true);
        // Only the clic field of the returned Respuesta is summed; within BeginDisabled it should
        // stay false.
        clics += dibujar_boton_barra("\xee\x80\xb8", "Deshacer (Ctrl+Z)", false, false).clic;
        ImGui::EndDisabled();
      });
    });
  });
  mano.cuadro();
  const ui::ControlAccesible* b = mano.buscar("Deshacer (Ctrl+Z)");
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->habilitado);
  // The bar button keeps its width of 34 even when disabled.
  EXPECT_FLOAT_EQ(b->max.x - b->min.x, 34);
  mano.clic("Deshacer (Ctrl+Z)");
  EXPECT_EQ(clics, 0);
}

// The tooltip waits 0.35 s of hovering, and ui::repintado_pedido gives the seconds left until it
// is due, so the host knows when to paint again.
TEST(Ui, LaAyudaAparecePasados035sYPideRepintarAlPlazo) {
  ContextoImGui c;
  std::optional<double> repintado;
  Mano mano([&] {
    c.cuadro([&] {
      en_ventana([&] {
        dibujar_boton_icono("\xee\x8f\x94", "Nueva función");
      });
      repintado = ui::repintado_pedido();
    });
  });
  // A tooltip counts as shown when any active window carries the Tooltip flag.
  auto hay_ayuda = [] {
    for (ImGuiWindow* w : GImGui->Windows) {
      if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active) return true;
    }
    return false;
  };
  mano.cuadro();
  ASSERT_TRUE(mano.mover("Nueva función"));
  EXPECT_FALSE(hay_ayuda());
  // Right after the hover starts, the full 0.35 s remain.
  ASSERT_TRUE(repintado);
  EXPECT_NEAR(*repintado, 0.35, 0.02);
  mano.esperar(0.2f);
  EXPECT_FALSE(hay_ayuda());
  ASSERT_TRUE(repintado);
  // After 0.2 s of waiting, 0.35 − 0.2 = 0.15 s remain.
  EXPECT_NEAR(*repintado, 0.15, 0.02);
  mano.esperar(0.2f);
  // After 0.4 s the wait has passed; a request of 0 asks for the next frame at once.
  EXPECT_TRUE(hay_ayuda());
  ASSERT_TRUE(repintado);  // one more frame: the new tooltip shows from its second
  EXPECT_EQ(*repintado, 0.0);
  // A press hides it (a menu or dialog may open right under the pointer)
  // until the pointer leaves the item.
  mano.clic("Nueva función");
  // Even 0.5 s after the press, longer than the 0.35 s wait, the tooltip stays hidden.
  mano.esperar(0.5f);
  EXPECT_FALSE(hay_ayuda());
  // Leaving and coming back starts the wait again.
  mano.fuera();
  mano.mover("Nueva función");
  EXPECT_FALSE(hay_ayuda());
  // Coming back restarts the 0.35 s wait; 0.4 s is past it, so the tooltip shows again.
  mano.esperar(0.4f);
  EXPECT_TRUE(hay_ayuda());
}

// The registry of accessible names is rebuilt each frame, and items outside the visible window are
// left out.
TEST(Ui, ElRegistroSeRenuevaCadaCuadroYRecortaLoOculto) {
  ContextoImGui c;
  bool segundo = true;
  Mano mano([&] {
    c.cuadro([&] {
      en_ventana([&] {
        ui::zona("a", ImVec2(50, 20), "Uno");
        if (segundo) ui::zona("b", ImVec2(50, 20), "Dos");
        // At y = 2000, below the 600-high host window, "Tres" is clipped and never registered.
        ImGui::SetCursorScreenPos(ImVec2(0, 2000));  // below the window: clipped away
        ui::zona("c", ImVec2(50, 20), "Tres");
      });
    });
  });
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Uno"));
  EXPECT_TRUE(mano.existe("Dos"));
  EXPECT_FALSE(mano.existe("Tres"));
  segundo = false;
  // With "Dos" no longer drawn, the next frame's registry drops it.
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Uno"));
  EXPECT_FALSE(mano.existe("Dos"));
}

// Shortening cuts by whole UTF-8 characters, so multi-byte letters such as ñ and accented vowels
// are never split.
TEST(Ui, AcortarPorCaracteresNuncaPorBytes) {
  ContextoImGui c;
  c.cuadro([&] {
    struct Caso {
      std::string texto;
      float maximo;
    };
    const Caso casos[] = {
        {"Programa de cálculo de áreas y perímetros con ñandúes.tesmora", 120},
        {"ñññññññññññññññññññññññññññññññññññññññññññññññññ", 60},
        {"áéíóú", 5},
        {"Corto", 400},
    };
    for (const Caso& k : casos) {
      const std::string medio = ui::acortar_medio(k.texto, k.maximo, Familia::Proporcional, 14);
      const std::string final_ = ui::acortar_final(k.texto, k.maximo, Familia::Proporcional, 14);
      EXPECT_TRUE(texto::utf8_valido(medio)) << medio;
      EXPECT_TRUE(texto::utf8_valido(final_)) << final_;
      // A text that already fits comes back unchanged from both functions.
      if (ui::medir(Familia::Proporcional, 14, k.texto).x <= k.maximo) {
        EXPECT_EQ(medio, k.texto);
        EXPECT_EQ(final_, k.texto);
        continue;
      }
      const std::u32string m = texto::a_u32(medio);
      ASSERT_GE(m.size(), 5u);
      // The ellipsis sits at the middle index, (size − 1) / 2; for 5 characters that is index 2.
      EXPECT_EQ(m[(m.size() - 1) / 2], U'…') << medio;
      // The remaining characters are a head and a tail of the original.
      std::u32string r = m;
      r.erase((m.size() - 1) / 2, 1);
      const std::u32string o = texto::a_u32(k.texto);
      // h counts the leading characters shared with the original; everything after them must be
      // the original's tail of the same length.
      std::size_t h = 0;
      while (h < r.size() && r[h] == o[h]) ++h;
      EXPECT_EQ(r.substr(h), o.substr(o.size() - (r.size() - h))) << medio;
      // The width is checked only above 5 characters, so a 5-character result may be wider than
      // maximo, as in the 5-pixel case.
      if (m.size() > 5) {
        EXPECT_LE(ui::medir(Familia::Proporcional, 14, medio).x, k.maximo);
      }
      EXPECT_EQ(texto::a_u32(final_).back(), U'…');
    }
  });
}

TEST(Ui, ElTextoDelUsuarioSeMuestraTalCual) {
  ContextoImGui c;
  float ancho = 0;
  c.cuadro([&] {
    en_ventana([&] {
      ui::texto("50% ##x");
      ancho = ImGui::GetItemRectSize().x;
    });
  });
  // ui::texto measures the whole string, "##x" included, while ImGui's hashed measure stops at
  // "##" and so is narrower.
  EXPECT_FLOAT_EQ(ancho, ImGui::CalcTextSize("50% ##x", nullptr, false).x);
  EXPECT_GT(ancho, ImGui::CalcTextSize("50% ##x", nullptr, true).x);
}

TEST(Ui, UnMarcoRodeaSuContenidoConLosMargenes) {
  ContextoImGui c;
  ui::Rect r;
  ImVec2 inicio;
  c.cuadro([&] {
    en_ventana([&] {
      inicio = ImGui::GetCursorScreenPos();
      // Margins are given as left, right, top, bottom: width 12 + 100 + 10 = 122, height 8 + 40 +
      // 6 = 54.
      ui::empezar_marco({papel(), borde(), 1, ui::Radios::todos(6), ui::Sombra{}}, {12, 10, 8, 6});
      ImGui::Dummy(ImVec2(100, 40));
      r = ui::terminar_marco();
    });
  });
  EXPECT_FLOAT_EQ(r.min.x, inicio.x);
  EXPECT_FLOAT_EQ(r.max.x - r.min.x, 12 + 100 + 10);
  EXPECT_FLOAT_EQ(r.max.y - r.min.y, 8 + 40 + 6);
}

TEST(Ui, ElCampoDeTextoCambiaLaCadenaEnElMismoCuadro) {
  ContextoImGui c;
  std::string nombre;
  bool cambio = false;
  Mano mano([&] {
    c.cuadro([&] {
      en_ventana([&] {
        // The flag is ORed across frames, so a change reported in any frame of the typing stays
        // recorded.
        cambio = dibujar_campo_texto("##nombre", nombre, "Nombre de la función", "", 16).cambio || cambio;
      });
    });
  });
  mano.cuadro();
  ASSERT_TRUE(mano.escribir("Nombre de la función", "Área"));
  EXPECT_EQ(nombre, "Área");
  EXPECT_TRUE(cambio);
}

TEST(Ui, GruposDeColorDeCadaTipo) {
  const int esperado[] = {1, 1, 0, 0, 2, 3, 3, 3, 4, 6};
  // Each entry is the colour group for the block type at the same index of TIPOS_BLOQUE.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(grupo_color(TIPOS_BLOQUE[i]), esperado[i]) << i;
  OSCURO = false;
  EXPECT_EQ(color_contorno_grupo(5), rgb(0x000000));
  OSCURO = true;
  EXPECT_EQ(color_contorno_grupo(5), rgb(0x26302a));
  // OSCURO is global, so it goes back to the light theme for the tests that follow.
  OSCURO = false;
}

TEST(Ui, ElIconoDeBloqueOcupaSiempre30por20) {
  ContextoImGui c;
  for (bool oscuro : {false, true}) {
    aplicar_tema(nullptr, oscuro);
    std::vector<ImVec2> tam;
    c.cuadro([&] {
      en_ventana([&] {
        for (TipoBloque t : TIPOS_BLOQUE) {
          // A width of 5 and SameLine(790), near the 800 edge, leave almost no room, yet the icon
          // must keep its 30 by 20 size.
          ImGui::SetNextItemWidth(5);
          dibujar_icono_bloque(t);
          tam.push_back(ImGui::GetItemRectSize());
          ImGui::SameLine(790);  // almost no room left in the row
        }
      });
    });
    for (const ImVec2& t : tam) {
      EXPECT_FLOAT_EQ(t.x, 30);
      EXPECT_FLOAT_EQ(t.y, 20);
    }
  }
  // Restores the light theme for the tests that follow.
  aplicar_tema(nullptr, false);
}

}  // namespace
}  // namespace tesmora

namespace tesmora {
namespace {

// Whether a vertex of that colour was drawn in the host window this frame.
bool hay_color(ImU32 color) {
  // Only the host window's draw list is searched, so tooltips and other windows do not count;
  // without the host window the result is false.
  ImGuiWindow* w = ImGui::FindWindowByName("##anfitrion");
  if (!w) return false;
  for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
    if (v.col == color) return true;
  }
  return false;
}

TEST(Ui, ColoresDeLosBotonesEnAmbosTemas) {
  prueba::ContextoImGui c;
  struct Caso {
    bool oscuro;
    bool deshabilitado;
    std::vector<ImU32> colores;
  };
  // Active bar button: inverted; action button: its fill and icon square.
  const Caso casos[] = {
      {false, false, {rgb(0x0a0d0b), rgb(0xffffff), rgb(0x000000), rgb(0x16a34a)}},
      {true, false, {rgb(0xe6ece8), rgb(0x121914), rgb(0x26302a), rgb(0x16a34a)}},
      {false, true, {rgb(0x9aa19d), rgb(0x7fb893)}},
      {true, true, {rgb(0x2a322d), rgb(0x7fb893), rgb(0x9ba7a0)}},
  };
  // Each case applies its theme before its own Mano draws any frame, so the colours come from that
  // theme alone.
  for (const Caso& k : casos) {
    aplicar_tema(nullptr, k.oscuro);
    int clics = 0;
    prueba::Mano mano([&] {
      c.cuadro([&] {
        en_ventana([&] {
          if (!k.deshabilitado) dibujar_boton_barra("\xee\x8f\xa8", "Ayuda", true, false);
          ImGui::BeginDisabled(k.deshabilitado);
          clics += dibujar_boton_accion("Ejecutar", "\xee\x81\x82", 128).clic;
          ImGui::EndDisabled();
        });
      });
    });
    // The colours are checked after fuera, as the pointer leaves before the click.
    mano.fuera();
    for (ImU32 col : k.colores) EXPECT_TRUE(hay_color(col)) << std::hex << col << " oscuro=" << k.oscuro;
    mano.clic("Ejecutar");
    // The disabled action button gives no click; the enabled one gives exactly one.
    EXPECT_EQ(clics, k.deshabilitado ? 0 : 1);
  }
  // Restores the light theme so later tests do not inherit the dark one.
  aplicar_tema(nullptr, false);
}

}  // namespace
}  // namespace tesmora
