// A student builds the example "Mayor de tres" from a new program with the
// palette, the dialogs and the keyboard alone, frame by frame through
// App::update; the saved file holds the example's program (ids apart) and
// runs with the same output.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "../ventana/banco.hpp"
#include "cli/sin_ventana.hpp"
#include "ejemplos/ejemplos.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"

namespace tesmora {
namespace {

using prueba::Banco;
using prueba::Mano;
using C = ContenidoBloque;

void sin_ids(ListaBloques& lista) {
  visitar_bloques_mut(lista, [](Bloque& b) { b.id.clear(); });
}
std::vector<Funcion> funciones_sin_ids(std::vector<Funcion> fs) {
  for (Funcion& f : fs) {
    f.id.clear();
    sin_ids(f.body);
  }
  return fs;
}

struct Alumno {
  Banco b;
  Mano mano = b.mano();

  Alumno() {
    // The keys a text field edits with, as the window's backend maps them.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
    io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
    mano.cuadro();
  }
  App& app() { return *b.app; }
  const Funcion& main() { return app().programa.functions[0]; }

  // A palette tile clicked: the new block goes after the selected one and its dialog opens.
  void agregar(const char* tesela) {
    ASSERT_TRUE(mano.clic(tesela));
    mano.cuadros(3);  // the dialog opens and its first field takes the keyboard
    ASSERT_TRUE(app().bloque_editado);
  }
  // A palette tile dragged onto a «+» of the diagram.
  void soltar(const char* tesela, const Ubicacion& donde) {
    ImGuiIO& io = ImGui::GetIO();
    ASSERT_TRUE(mano.mover(tesela));
    io.MouseDown[0] = true;
    mano.cuadro();
    const ImVec2 desde = io.MousePos;
    const ImVec2 hasta = hueco(donde);
    for (int i = 1; i <= 8; ++i) {
      const float t = static_cast<float>(i) / 8;
      io.MousePos = ImVec2(desde.x + (hasta.x - desde.x) * t, desde.y + (hasta.y - desde.y) * t);
      mano.cuadro();
    }
    mano.cuadro();
    io.MouseDown[0] = false;
    mano.cuadro();
    mano.cuadros(3);
    ASSERT_TRUE(app().bloque_editado);
  }
  ImVec2 hueco(const Ubicacion& u) {
    for (const HuecoInsercion& h : app().disposicion.huecos) {
      if (h.ubicacion == u) {
        return ImVec2(app().rect_lienzo.min.x + app().desplazamiento.x + h.pos.x * app().zoom,
                      app().rect_lienzo.min.y + app().desplazamiento.y + h.pos.y * app().zoom);
      }
    }
    ADD_FAILURE() << "sin «+» en " << u.indice;
    return {};
  }
  void escribir(const char* campo, const char* texto) { ASSERT_TRUE(mano.escribir(campo, texto)); }
  void enter() {
    mano.tecla(GLFW_KEY_ENTER);
    mano.cuadro();
    EXPECT_FALSE(app().bloque_editado);
  }
  const IdBloque& id_si(const ListaBloques& lista, std::size_t i) { return lista.at(i).id; }
};

TEST(MayorDeTres, SeConstruyeConLaPaletaLosDialogosYElTeclado) {
  Alumno a;
  // A new program (the start program has no unsaved changes: no question).
  a.mano.tecla(GLFW_KEY_N, {.ctrl = true});
  ASSERT_EQ(a.app().programa.title, "Programa sin título");
  ASSERT_TRUE(a.main().body.empty());
  // The title: select all of it and type the new one.
  ASSERT_TRUE(a.mano.clic("Título del programa"));
  a.mano.tecla(GLFW_KEY_A, {.ctrl = true});
  a.mano.teclear("Mayor de tres");
  a.mano.tecla(GLFW_KEY_ENTER);
  ASSERT_EQ(a.app().programa.title, "Mayor de tres");

  // Declarations and the three inputs, each after the one before.
  a.agregar("Bloque Declarar");
  a.mano.teclear("a, b, c, mayor");  // the names field has the keyboard
  a.enter();
  const char* nombres[] = {"a", "b", "c"};
  const char* mensajes[] = {"Primer número", "Segundo número", "Tercer número"};
  for (int i = 0; i < 3; ++i) {
    a.agregar("Bloque Entrada");
    a.mano.teclear(nombres[i]);
    a.escribir("Mensaje para el usuario", mensajes[i]);
    a.enter();
  }
  a.agregar("Bloque Si");
  a.mano.teclear("a >= b and a >= c");
  a.enter();
  a.agregar("Bloque Salida");
  a.mano.teclear("\"El mayor es \" & mayor");
  a.enter();

  // The branches: tiles dropped on the «+» inside them. Zoomed out with the
  // keyboard so the whole diagram is in view.
  for (int i = 0; i < 4; ++i) a.mano.tecla(GLFW_KEY_MINUS, {.ctrl = true});
  a.mano.cuadros(2);
  const IdBloque si = a.main().body.at(4).id;
  a.soltar("Bloque Asignar", Ubicacion{a.main().id, si, Rama::Si, 0});
  a.mano.teclear("mayor");
  a.escribir("Expresión", "a");
  a.enter();
  a.soltar("Bloque Si", Ubicacion{a.main().id, si, Rama::No, 0});
  a.mano.teclear("b >= c");
  a.enter();
  const IdBloque si2 = a.main().body.at(4).contenido.como<C::Si>()->no.at(0).id;
  a.soltar("Bloque Asignar", Ubicacion{a.main().id, si2, Rama::Si, 0});
  a.mano.teclear("mayor");
  a.escribir("Expresión", "b");
  a.enter();
  a.soltar("Bloque Asignar", Ubicacion{a.main().id, si2, Rama::No, 0});
  a.mano.teclear("mayor");
  a.escribir("Expresión", "c");
  a.enter();

  // Saved with Ctrl+S through the save dialog.
  const std::filesystem::path ruta = a.b.archivo("mayor.tesmora");
  a.b.respuestas_dialogo->push_back(ruta);
  a.mano.tecla(GLFW_KEY_S, {.ctrl = true});
  const auto texto = a.b.leer(ruta);
  ASSERT_TRUE(texto);
  auto guardado = leer_programa(*texto);
  ASSERT_TRUE(guardado) << guardado.error();
  const Programa ejemplo = EJEMPLOS[1].construir();
  ASSERT_EQ(ejemplo.title, "Mayor de tres");
  EXPECT_EQ(guardado->title, ejemplo.title);
  EXPECT_EQ(funciones_sin_ids(guardado->functions), funciones_sin_ids(ejemplo.functions))
      << escribir_programa(*guardado);

  for (const std::vector<std::string>& entradas :
       {std::vector<std::string>{"3", "9", "4"}, {"7", "2", "7"}, {"1", "2", "8"}}) {
    const ResultadoEjecucion r = ejecutar_sin_ventana(*guardado, entradas, 20000, std::nullopt);
    const ResultadoEjecucion e = ejecutar_sin_ventana(ejemplo, entradas, 20000, std::nullopt);
    EXPECT_EQ(r.estado, "terminado");
    ASSERT_FALSE(r.salida.empty());
    EXPECT_EQ(r.salida, e.salida);
  }
}

}  // namespace
}  // namespace tesmora
