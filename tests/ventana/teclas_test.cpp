// The shortcuts named as this platform's keyboards label their keys: no frame
// of the window draws the Mac command or option glyphs (⌘, ⌥), wherever a
// shortcut is shown (menus, tooltips, help window, reference, agent tab,
// confirmations), and the texts name Ctrl instead.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "banco.hpp"
#include "dialogos/dialogos.hpp"
#include "marco/barras.hpp"
#include "marco/ui.hpp"

namespace tesmora {
namespace {

using prueba::Banco;
using prueba::veces_dibujado;

constexpr ImWchar COMANDO_MAC = 0x2318;  // ⌘
constexpr ImWchar OPCION_MAC = 0x2325;   // ⌥
constexpr ImWchar MAYUS = 0x21E7;        // ⇧

TEST(Teclas, NingunCuadroDibujaLasTeclasDelMac) {
  Banco b;
  // Tall enough for the help window, the reference tab and the agent tab to show whole.
  ImGui::GetIO().DisplaySize = ImVec2(1440, 2600);
  App& a = *b.app;
  const IdBloque bloque = a.programa.functions[0].body.front().id;
  a.copiar_bloque(bloque);  // the block menu offers to paste it
  auto mano = b.mano();
  mano.cuadro();

  struct Caso {
    std::string nombre;
    std::function<void()> preparar;
    bool con_mayus = false;  // a "⇧" is drawn too (the glyphs are looked for where they are)
  };
  const Caso casos[] = {
      {"menú Archivo", [&] { a.menu_abierto = MenuEmergente{MenuEmergente::Archivo{{40, 60}}}; }, true},
      {"menú de un bloque", [&] { a.menu_abierto = MenuEmergente{MenuEmergente::DeBloque{bloque, {600, 300}}}; }},
      {"ventana de ayuda", [&] { a.mostrar_ayuda = true; }, true},
      {"pestaña Referencia", [&] { a.pestana_derecha = PestanaDerecha::Referencia; }, true},
      {"pestaña Agente", [&] { a.pestana_derecha = PestanaDerecha::Agente; }},
      {"eliminar una función", [&] { a.confirmacion = confirmacion_eliminar_funcion(a.programa.functions[0]); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    a.menu_abierto.reset();
    a.mostrar_ayuda = false;
    a.confirmacion.reset();
    c.preparar();
    mano.cuadros(3);
    EXPECT_EQ(veces_dibujado(COMANDO_MAC), 0);
    EXPECT_EQ(veces_dibujado(OPCION_MAC), 0);
    if (c.con_mayus) {
      EXPECT_GT(veces_dibujado(MAYUS), 0);
    }
  }
  a.confirmacion.reset();
  mano.cuadro();

  // The toolbar's tooltips, once the pointer rests on each button.
  for (const std::string nombre : {"Deshacer (Ctrl+Z)", "Rehacer (Ctrl+⇧Z)", "Acercar (Ctrl++)", "Alejar (Ctrl+−)",
                                   "Tamaño real (Ctrl+0)"}) {
    SCOPED_TRACE(nombre);
    ASSERT_TRUE(mano.mover(nombre));
    mano.esperar(0.5f);
    mano.cuadro();
    EXPECT_EQ(veces_dibujado(COMANDO_MAC), 0);
  }
}

TEST(Teclas, LosTextosDeAtajosNombranCtrl) {
  std::string ayuda;
  for (const SeccionAyuda& s : SECCIONES_AYUDA) ayuda += std::string(s.cuerpo) + "\n";
  EXPECT_NE(ayuda.find("deshacer con Ctrl+Z"), std::string::npos) << ayuda;
  std::string atajos;
  for (const FilaReferencia& f : filas_atajos()) atajos += f.clave + " | " + f.descripcion + "\n";
  for (const char* esperado : {"Ctrl+Z / Ctrl+⇧Z | Deshacer / rehacer", "Ctrl+C Ctrl+X Ctrl+V Ctrl+D |",
                               "Alt + arrastrar |", "Ctrl + rueda |"}) {
    EXPECT_NE(atajos.find(esperado), std::string::npos) << esperado << "\n" << atajos;
  }
  Programa p = Programa::nuevo();
  EXPECT_EQ(confirmacion_eliminar_funcion(p.functions[0]).mensaje,
            "Se borra la función y todos sus bloques. Puede deshacerlo con Ctrl+Z.");
}

}  // namespace
}  // namespace tesmora
