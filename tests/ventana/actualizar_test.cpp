// The per-frame update driven headless: title, theme, shortcuts, dropped
// files, backup timing, the pop-up menu's deferred command, the drag label.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/iniciar_ventana.hpp"
#include "banco.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"

namespace tesmora {
namespace {

using namespace std::chrono_literals;
using prueba::Banco;
using prueba::Entrada;

// A program with Main holding two blocks.
Programa programa_corto() {
  // Starts from the new-program template, whose first function gets the two blocks; tests find
  // them by position, 0 for the declaration and 1 for the assignment.
  Programa p = Programa::nuevo();
  p.title = "Corto";
  p.functions[0].body.push_back(bloque_declarar("x", TipoDato::Entero));
  p.functions[0].body.push_back(bloque_asignar("x", "1"));
  return p;
}

// Returns a reference into the live program rather than a copy, so a test that needs an id across
// later edits stores it in its own IdBloque, as BloqueSeleccionado does with x.
const IdBloque& bloque(const App& app, std::size_t i) { return app.programa.functions[0].body[i].id; }

TEST(Actualizar, ElTituloSeEnviaSoloCuandoCambia) {
  Banco b;
  b.app->reemplazar_programa(Programa::nuevo(), std::nullopt);
  b.cuadro();
  b.cuadro();
  // Two frames with the same state give one title, because the window only gets a title when the
  // text differs from the last one sent.
  ASSERT_EQ(b.ventana.titulos.size(), 1u);
  EXPECT_EQ(b.ventana.titulos[0], "Programa sin título — sin guardar · Tesmora");
  // Every edit in these tests follows this order: snapshot for undo, change the program, then mark
  // the change so the app sees it as dirty.
  b.app->guardar_deshacer();
  b.app->marcar_cambio();
  b.cuadro();
  ASSERT_EQ(b.ventana.titulos.size(), 2u);
  // The unsaved-changes bullet goes after "sin guardar" and before the app name, and its arrival
  // is what makes the text differ and be sent again.
  EXPECT_EQ(b.ventana.titulos[1], "Programa sin título — sin guardar • · Tesmora");
}

TEST(Actualizar, ElTemaCambiaAlInicioDelCuadroSiguiente) {
  Banco b;
  b.cuadro();
  EXPECT_FALSE(OSCURO);
  // Setting the flag between frames changes nothing yet; the next update starts by applying the
  // theme, which is when OSCURO turns true.
  b.app->ajustes.oscuro = true;
  b.cuadro();
  EXPECT_TRUE(OSCURO);
  // Checking a style colour shows the dark palette really reached ImGui's style, not just the
  // global flag.
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_Text]), rgb(0xe6ece8));
}

TEST(Actualizar, ElRespaldoSeEscribeUnaVez800msTrasLaUltimaEdicion) {
  Banco b;
  const auto respaldo = b.datos / "respaldo.tesmora";
  b.cuadro();
  // The first frame may already write a backup, so it is removed to let the checks below see only
  // what the two edits cause.
  std::filesystem::remove(respaldo);
  b.app->guardar_deshacer();
  b.app->programa.title = "uno";
  b.app->marcar_cambio();
  // 500 ms after the first edit, still short of the 800 ms delay; the second edit below restarts
  // the count.
  b.avanzar(500ms);
  b.app->guardar_deshacer();
  b.app->programa.title = "dos";
  b.app->marcar_cambio();
  b.avanzar(700ms);
  b.ventana.repintados.clear();
  // 1200 ms after the first edit but only 700 ms after the last, so no backup is written yet.
  b.cuadro();
  EXPECT_FALSE(std::filesystem::exists(respaldo));
  // The frame asks to be repainted after the remaining 800 − 700 = 100 ms, so the backup gets
  // written even with no further input.
  EXPECT_NE(std::find(b.ventana.repintados.begin(), b.ventana.repintados.end(), 100ms), b.ventana.repintados.end());
  b.avanzar(100ms);
  // Now exactly 800 ms after the last edit: the backup holds the latest title "dos", and the
  // pending flag clears.
  b.cuadro();
  auto texto = b.leer(respaldo);
  ASSERT_TRUE(texto);
  EXPECT_EQ(leer_programa(*texto)->title, "dos");
  EXPECT_FALSE(b.app->respaldo_pendiente);
}

TEST(Actualizar, UnIdleNoPideRepintados) {
  Banco b;
  // The full console's dot grid moves every 300 ms; minimised it is still.
  b.app->ajustes.consola_min = true;
  b.cuadro();
  // Five seconds lets any timed effects from start-up end, so the frames below show the idle
  // state.
  b.avanzar(5s);
  b.cuadro();
  b.ventana.repintados.clear();
  b.cuadro();
  // With the console minimised and nothing moving, the frame asks for no repaint at all.
  EXPECT_TRUE(b.ventana.repintados.empty());
  // A visible notice makes each frame ask for one repaint 300 ms ahead.
  b.app->avisar("hola", false);
  b.cuadro();
  EXPECT_EQ(b.ventana.repintados, std::vector<std::chrono::nanoseconds>{300ms});
  // The five seconds let the notice lapse, so the single 300 ms request at the end can only come
  // from the full console that is restored below.
  b.avanzar(5s);
  b.cuadro();
  b.app->ajustes.consola_min = false;
  b.ventana.repintados.clear();
  b.cuadro();
  EXPECT_EQ(b.ventana.repintados, std::vector<std::chrono::nanoseconds>{300ms});
}

TEST(Actualizar, UnPasoConUnArregloGrandeDibujaSoloLasCeldasVisiblesYEnReposoNoRepinta) {
  // Main passes an array of 30,000 elements to F, stepped with F10 and the
  // variables tab showing: the tab draws the rows it shows (drawing every
  // cell passes what one draw list can index), and a paused run asks for no
  // frame of its own.
  Banco b;
  Programa p = Programa::nuevo();
  p.title = "Arreglo";
  // Main declares a with true and a size of "30000"; the existing comment above calls this an
  // array of 30,000 elements.
  p.functions[0].body.push_back(bloque_con(ContenidoBloque::Declarar{"a", TipoDato::Entero, true, "30000"}));
  p.functions[0].body.push_back(bloque_con(ContenidoBloque::Llamar{"F", "a"}));
  Funcion f;
  f.id = nuevo_id();
  f.name = "F";
  f.params.push_back(Param{"v", TipoDato::Entero, true});
  // F assigns v[0] to v[4] the values 0 to 4, one block each, so element 2 is set after the third
  // assignment.
  for (int i = 0; i < 5; ++i) f.body.push_back(bloque_asignar("v[" + std::to_string(i) + "]", std::to_string(i)));
  p.functions.push_back(std::move(f));
  b.app->reemplazar_programa(p, std::nullopt);
  b.app->ajustes.consola_min = true;
  b.cuadro();
  // F6 starts the run in step mode, so each F10 below moves one step.
  b.teclas({GLFW_KEY_F6});
  // True once F's frame, the second one at index 1, shows its first variable with element 2
  // holding a value, which means v[2] = 2 has run.
  auto tercero_puesto = [&] {
    const auto& m = b.app->ejecucion->marcos;
    return m.size() == 2 && !m[1].variables.empty() && m[1].variables[0].elementos.size() > 2 &&
           m[1].variables[0].elementos.tiene_valor(2);
  };
  // At most 12 steps, stopping early if the run ends or element 2 is set, so a change in stepping
  // cannot make the loop run forever.
  for (int i = 0; i < 12 && b.app->ejecucion && !tercero_puesto(); ++i) b.teclas({GLFW_KEY_F10});
  ASSERT_TRUE(b.app->ejecucion);
  ASSERT_EQ(b.app->ejecucion->marcos.size(), 2u);
  EXPECT_EQ(b.app->ejecucion->marcos[1].variables[0].elementos[2], "2");
  EXPECT_EQ(b.app->pestana_derecha, PestanaDerecha::Variables);
  // After five idle seconds the paused run must request no frame of its own.
  b.avanzar(5s);
  b.cuadro();
  b.ventana.repintados.clear();
  b.cuadro();
  EXPECT_TRUE(b.ventana.repintados.empty());
  int vertices = 0;
  const ImDrawData* dibujo = ImGui::GetDrawData();
  // Keeps the largest vertex count among all the draw lists of the last frame.
  for (int i = 0; i < dibujo->CmdListsCount; ++i) vertices = std::max(vertices, dibujo->CmdLists[i]->VtxBuffer.Size);
  // 1 << 15 = 32768 vertices is the bound; drawing all 30,000 cells would go past it.
  EXPECT_LT(vertices, 1 << 15);
}

TEST(Atajos, EdicionZoomYVista) {
  Banco b;
  b.app->reemplazar_programa(programa_corto(), std::nullopt);
  b.cuadro();
  const Programa original = b.app->programa;
  // Deleting through the app records an undo step and leaves one block.
  b.app->eliminar_bloque(bloque(*b.app, 0));
  ASSERT_EQ(b.app->programa.functions[0].body.size(), 1u);

  // Ctrl+Z brings the block back, and Ctrl+Shift+Z redoes the deletion.
  b.teclas({GLFW_KEY_Z}, true);
  EXPECT_EQ(b.app->programa.functions[0].body.size(), 2u);
  b.teclas({GLFW_KEY_Z}, true, true);
  EXPECT_EQ(b.app->programa.functions[0].body.size(), 1u);
  // Undo then Ctrl+Y: Y redoes as well, so the body ends at one block.
  b.teclas({GLFW_KEY_Z}, true);
  b.teclas({GLFW_KEY_Y}, true);
  EXPECT_EQ(b.app->programa.functions[0].body.size(), 1u);

  // Three zoom-in steps from 2.4 stop at the 2.5 ceiling.
  b.app->zoom = 2.4f;
  for (int i = 0; i < 3; ++i) b.teclas({GLFW_KEY_EQUAL}, true);
  EXPECT_FLOAT_EQ(b.app->zoom, 2.5f);
  // Zooming out from 0.25 stops at the 0.2 floor; Ctrl+0 then resets to 1.
  b.app->zoom = 0.25f;
  b.teclas({GLFW_KEY_MINUS}, true);
  EXPECT_FLOAT_EQ(b.app->zoom, 0.2f);
  b.teclas({GLFW_KEY_0}, true);
  EXPECT_FLOAT_EQ(b.app->zoom, 1.0f);

  b.teclas({GLFW_KEY_F});
  EXPECT_TRUE(b.app->vista_amplia);
  EXPECT_FALSE(b.app->ajustar_vista);  // requested and already applied by the canvas
  b.app->seleccion = bloque(*b.app, 0);
  // With a selection, the wide view and an open menu all present, one Esc clears all three.
  b.app->menu_abierto = MenuEmergente{MenuEmergente::Archivo{{100, 100}}};
  b.teclas({GLFW_KEY_ESCAPE});
  EXPECT_FALSE(b.app->vista_amplia);
  EXPECT_FALSE(b.app->seleccion);
  EXPECT_FALSE(b.app->menu_abierto);
}

TEST(Atajos, BloqueSeleccionado) {
  Banco b;
  b.app->reemplazar_programa(programa_corto(), std::nullopt);
  b.cuadro();
  const IdBloque x = bloque(*b.app, 0);
  b.app->seleccion = x;

  // F9: breakpoint without an undo step.
  const auto version = b.app->version;
  b.teclas({GLFW_KEY_F9});
  EXPECT_TRUE(b.app->programa.functions[0].body[0].breakpoint);
  // The version counts changes: one toggle, one increment, and it marks the program dirty.
  EXPECT_EQ(b.app->version, version + 1);
  EXPECT_TRUE(b.app->sucio);
  EXPECT_TRUE(b.app->pila_deshacer.empty());

  // Copy, then paste twice: two copies with new ids, each after the last.
  b.teclas({GLFW_KEY_C}, true);
  b.teclas({GLFW_KEY_V}, true);
  b.teclas({GLFW_KEY_V}, true);
  const auto& cuerpo = b.app->programa.functions[0].body;
  ASSERT_EQ(cuerpo.size(), 4u);
  std::set<IdBloque> ids;
  for (const Bloque& bl : cuerpo) ids.insert(bl.id);
  EXPECT_EQ(ids.size(), 4u);
  // The selection follows each paste: the first copy lands right after x at index 1, the second
  // after it at index 2, and the assignment moves to 3.
  EXPECT_EQ(b.app->seleccion, cuerpo[2].id);
  // Pasting opens no block editor.
  EXPECT_FALSE(b.app->bloque_editado);

  // Delete, Enter and the editor that then blocks the shortcuts.
  b.app->seleccion = cuerpo[2].id;
  // Delete removes the selected second copy, taking the body from 4 to 3 blocks.
  b.teclas({GLFW_KEY_DELETE});
  EXPECT_EQ(b.app->programa.functions[0].body.size(), 3u);
  b.app->seleccion = x;
  // Enter opens the editor on the selected block x.
  b.teclas({GLFW_KEY_ENTER});
  ASSERT_TRUE(b.app->bloque_editado);
  EXPECT_EQ(b.app->bloque_editado->bloque.id, x);
  // While the editor is open Ctrl+Z is ignored, so the body stays at 3 blocks.
  b.teclas({GLFW_KEY_Z}, true);
  EXPECT_EQ(b.app->programa.functions[0].body.size(), 3u);
  b.app->bloque_editado.reset();
  b.cuadro();  // the editor's field gives the keyboard back

  // Cut: removed with an undo step, kept in the block clipboard.
  b.teclas({GLFW_KEY_X}, true);
  EXPECT_EQ(b.app->programa.functions[0].body.size(), 2u);
  EXPECT_FALSE(b.app->seleccion);
  ASSERT_TRUE(b.app->portapapeles);
  EXPECT_EQ(b.app->portapapeles->id, x);
}

TEST(Atajos, EjecutarPausarPasoYDetener) {
  Banco b;
  Programa p = programa_corto();
  p.functions[0].body.push_back(bloque_con(ContenidoBloque::Salida{"x", true}));
  b.app->reemplazar_programa(p, std::nullopt);
  b.app->ajustes.velocidad = 0;  // "Lento"
  b.cuadro();

  b.teclas({GLFW_KEY_F5});
  ASSERT_TRUE(b.app->ejecucion);
  EXPECT_TRUE(b.app->ejecutando);
  const auto pasos = b.app->ejecucion->pasos;
  EXPECT_GE(pasos, 2u);  // the first step came in the same frame
  // A second F5 pauses the run but does not end it.
  b.teclas({GLFW_KEY_F5});
  EXPECT_FALSE(b.app->ejecutando);
  // F10 while paused turns on step mode and moves exactly one step.
  b.teclas({GLFW_KEY_F10});
  EXPECT_TRUE(b.app->paso_a_paso);
  EXPECT_EQ(b.app->ejecucion->pasos, pasos + 1);
  b.teclas({GLFW_KEY_F10}, false, true);  // one step back
  EXPECT_EQ(b.app->ejecucion->pasos, pasos);
  // Shift+F5 stops the run and discards it.
  b.teclas({GLFW_KEY_F5}, false, true);
  EXPECT_FALSE(b.app->ejecucion);

  // F6 starts a run in step mode, shows the variables and turns debugging on.
  b.app->ajustes.depurar = false;
  b.app->pestana_derecha = PestanaDerecha::Traza;
  b.teclas({GLFW_KEY_F6});
  ASSERT_TRUE(b.app->ejecucion);
  EXPECT_TRUE(b.app->paso_a_paso);
  EXPECT_TRUE(b.app->ajustes.depurar);
  EXPECT_EQ(b.app->pestana_derecha, PestanaDerecha::Variables);

  // A program with an error starts nothing and says why.
  b.app->detener_ejecucion();
  b.app->guardar_deshacer();
  // An unclosed bracket makes the program fail validation.
  b.app->programa.functions[0].body.push_back(bloque_asignar("x", "(1 +"));
  b.app->marcar_cambio();
  b.teclas({GLFW_KEY_F5});
  EXPECT_FALSE(b.app->ejecucion);
  EXPECT_FALSE(b.app->ejecutando);
  ASSERT_TRUE(b.app->aviso);
  // rfind from position 0 checks that the notice starts with the prefix.
  EXPECT_EQ(b.app->aviso->texto.rfind("No se puede ejecutar: ", 0), 0u);
}

TEST(Atajos, EscDetieneAlAgenteYNadaMasEnEseCuadro) {
  Banco b;
  b.cuadro();
  b.app->agente.trabajando = true;
  b.app->agente.chat_agente.emplace_back(EntradaChat::Usuario{"agrega un bloque"});
  // Esc and F5 arrive in the same frame: Esc stops the working agent and uses up the frame's
  // shortcuts, so F5 starts no run.
  b.teclas({GLFW_KEY_ESCAPE, GLFW_KEY_F5});
  EXPECT_FALSE(b.app->agente.trabajando);
  // The shared cancel flag is set as well; clearing the working flag alone would not be enough.
  EXPECT_TRUE(b.app->agente.cancelar_agente->load());
  EXPECT_FALSE(b.app->ejecucion);
  ASSERT_EQ(b.app->agente.chat_agente.size(), 2u);
  EXPECT_EQ(b.app->agente.chat_agente[1].como<EntradaChat::Aviso>()->texto, "Detenido. No se cambió nada.");
  // The chat holds the user entry plus the notice, and the last user message goes back into the
  // message box.
  EXPECT_EQ(b.app->agente.mensaje_agente, "agrega un bloque");
}

TEST(Atajos, UnCampoConFocoGuardaSusTeclas) {
  Banco b;
  b.app->reemplazar_programa(programa_corto(), std::nullopt);
  b.cuadro();
  // Leaves one block, the declaration, which is then selected.
  b.app->eliminar_bloque(bloque(*b.app, 1));
  b.app->seleccion = bloque(*b.app, 0);
  // A text field is simulated to have focus before each key, so Esc, F and Delete must all be
  // ignored.
  for (int tecla : {GLFW_KEY_ESCAPE, GLFW_KEY_F, GLFW_KEY_DELETE}) {
    b.simular_foco();
    b.teclas({tecla});
  }
  b.simular_foco();
  // Ctrl+Z is also held back, so the earlier deletion is not undone and the body stays at one
  // block.
  b.teclas({GLFW_KEY_Z}, true);
  EXPECT_TRUE(b.app->seleccion);
  EXPECT_FALSE(b.app->vista_amplia);
  EXPECT_EQ(b.app->programa.functions[0].body.size(), 1u);
}

TEST(Atajos, NuevoPreguntaConCambiosSinGuardar) {
  Banco b;
  b.app->reemplazar_programa(programa_corto(), std::nullopt);
  b.cuadro();
  b.app->eliminar_bloque(bloque(*b.app, 0));
  // Ctrl+N on a dirty program opens a confirmation and leaves the program as it was.
  b.teclas({GLFW_KEY_N}, true);
  ASSERT_TRUE(b.app->confirmacion);
  EXPECT_EQ(b.app->confirmacion->titulo, "Cambios sin guardar");
  EXPECT_EQ(b.app->programa.title, "Corto");
  // Confirming performs the action.
  AccionArchivo accion = b.app->confirmacion->accion;
  b.app->confirmacion.reset();
  b.app->realizar_accion_archivo(accion);
  EXPECT_EQ(b.app->programa.title, Programa::nuevo().title);
  EXPECT_FALSE(b.app->sucio);
  // Without unsaved changes it acts at once.
  b.app->reemplazar_programa(programa_corto(), std::nullopt);
  b.teclas({GLFW_KEY_N}, true);
  // reemplazar_programa left the program clean, so Ctrl+N replaces it at once with no
  // confirmation.
  EXPECT_FALSE(b.app->confirmacion);
  EXPECT_EQ(b.app->programa.title, Programa::nuevo().title);
}

TEST(ArchivosSoltados, AbreElPrimeroConExtensionTesmoraExacta) {
  Banco b;
  Programa p = programa_corto();
  p.title = "Soltado";
  const auto bueno = b.archivo("dibujo.tesmora");
  b.escribir(bueno, escribir_programa(p));
  // Two near misses: an upper-case extension and a name that is only the extension; neither one
  // counts as a program file.
  b.escribir(b.archivo("MAYUS.TESMORA"), escribir_programa(p));
  b.escribir(b.archivo(".tesmora"), escribir_programa(p));
  b.cuadro();
  // Clears the dirty flag so the drops below open without asking.
  b.app->sucio = false;

  Entrada e;
  e.soltados = {b.archivo("MAYUS.TESMORA"), b.archivo(".tesmora")};
  b.cuadro(e);
  EXPECT_NE(b.app->programa.title, "Soltado");

  // Removing the backup lets the check below show that opening the file wrote a new one in that
  // same frame.
  std::filesystem::remove(b.datos / "respaldo.tesmora");
  // notas.txt is skipped, the first .tesmora file opens, and otro.tesmora after it is ignored.
  e.soltados = {b.archivo("notas.txt"), bueno, b.archivo("otro.tesmora")};
  b.cuadro(e);
  EXPECT_EQ(b.app->programa.title, "Soltado");
  EXPECT_EQ(b.app->ruta, bueno);
  // Opened without a question, it is backed up in the same frame.
  EXPECT_TRUE(std::filesystem::exists(b.datos / "respaldo.tesmora"));

  // With unsaved changes the drop asks first.
  b.app->marcar_cambio();
  b.cuadro(e);
  ASSERT_TRUE(b.app->confirmacion);
  EXPECT_TRUE(std::holds_alternative<AccionArchivo::AbrirRuta>(b.app->confirmacion->accion.v));
}

TEST(MenuEmergente, ElComandoElegidoCorreTrasElMenuYLoCierra) {
  Banco b;
  b.app->reemplazar_programa(programa_corto(), std::nullopt);
  b.cuadro();
  b.app->menu_abierto = MenuEmergente{MenuEmergente::Archivo{{300, 200}}};
  // Pointer over the first row ("Nuevo"), then a click.
  Entrada e;
  e.raton = ImVec2(330, 214);
  b.cuadro(e);
  ASSERT_TRUE(b.app->menu_abierto);  // stays open across frames
  // Press in one frame, release in the next: the command runs after the menu is drawn, and the
  // menu closes.
  e.boton = true;
  b.cuadro(e);
  e.boton = false;
  b.cuadro(e);
  EXPECT_FALSE(b.app->menu_abierto);
  // "Nuevo" ran on a clean program, so it acted without a confirmation.
  EXPECT_EQ(b.app->programa.title, Programa::nuevo().title);
}

TEST(MenuEmergente, SeCierraConEscOPulsandoFuera) {
  Banco b;
  b.cuadro();
  b.app->menu_abierto = MenuEmergente{MenuEmergente::Ejemplos{{300, 200}}};
  b.cuadro();
  ASSERT_TRUE(b.app->menu_abierto);
  b.teclas({GLFW_KEY_ESCAPE});
  EXPECT_FALSE(b.app->menu_abierto);

  b.app->menu_abierto = MenuEmergente{MenuEmergente::Ejemplos{{300, 200}}};
  Entrada e;
  // The pointer is far from the menu opened at (300, 200); a press there closes it.
  e.raton = ImVec2(1000, 700);
  b.cuadro(e);
  e.boton = true;
  b.cuadro(e);
  EXPECT_FALSE(b.app->menu_abierto);
}

TEST(Arrastre, ElRotuloUsaLaManoCerradaYTerminaAlSoltar) {
  Banco b;
  b.cuadro();
  // The drag is set directly on the app, without using the UI to start it.
  b.app->arrastre = Arrastre{Arrastre::Tipo{TipoBloque::Salida}};
  Entrada e;
  e.raton = ImVec2(500, 400);
  e.boton = true;
  b.cuadro(e);
  // While the button is held, the window cursor is the closed hand.
  EXPECT_EQ(b.ventana.cursor, CursorVentana::ManoCerrada);
  EXPECT_TRUE(b.app->arrastre);
  e.boton = false;
  // Releasing the button ends the drag.
  b.cuadro(e);
  EXPECT_FALSE(b.app->arrastre);
}

TEST(Inicio, ElArchivoDeInicioEsElPrimeroConExtensionTesmora) {
  struct Caso {
    std::vector<std::string> argumentos;
    std::optional<std::string> esperado;
  };
  // Only an exact lower-case .tesmora extension after a non-empty stem counts, and the first match
  // wins; dots earlier in the name or in the folder do not matter, and no match gives nullopt.
  const Caso casos[] = {
      {{"notas.txt", "dibujo.tesmora", "otro.tesmora"}, "dibujo.tesmora"},
      {{"x.TESMORA"}, std::nullopt},
      {{"x.tesmora.bak"}, std::nullopt},
      {{".tesmora", ".."}, std::nullopt},
      {{"carpeta/a.b.tesmora"}, "carpeta/a.b.tesmora"},
      {{}, std::nullopt},
  };
  for (const Caso& c : casos) {
    const auto r = archivo_de_inicio(c.argumentos);
    EXPECT_EQ(r ? std::optional<std::string>(r->string()) : std::nullopt, c.esperado);
  }
}

TEST(Inicio, ConProyectoElArchivoSeAbreDebajoDeLaCarpeta) {
  struct Caso {
    std::vector<std::string> argumentos;
    std::optional<std::string> ruta;
    std::optional<std::string> carpeta;
  };
  // With --proyecto first, the next argument is the folder and the one after it must end in
  // .tesmora; that path comes back as given, with the folder kept apart.
  const Caso casos[] = {
      {{"--proyecto", "/p", "sub/a.tesmora"}, "sub/a.tesmora", "/p"},
      // That form never falls back to opening a file by its plain path.
      {{"--proyecto", "/p", "sub"}, std::nullopt, std::nullopt},
      {{"--proyecto", "/p", "sub", "b.tesmora"}, std::nullopt, std::nullopt},
      {{"--proyecto", "a.tesmora"}, std::nullopt, std::nullopt},
      // Only a first argument chooses it.
      {{"a.tesmora", "--proyecto", "/p", "b.tesmora"}, "a.tesmora", std::nullopt},
      {{"notas.txt", "b.tesmora"}, "b.tesmora", std::nullopt},
  };
  for (const Caso& c : casos) {
    const auto r = inicio_de_ventana(c.argumentos);
    // The first argument is streamed so that a failing case shows which one it was.
    EXPECT_EQ(r ? std::optional<std::string>(r->ruta.string()) : std::nullopt, c.ruta) << c.argumentos[0];
    EXPECT_EQ(r && r->carpeta ? std::optional<std::string>(r->carpeta->string()) : std::nullopt, c.carpeta);
  }
}

}  // namespace
}  // namespace tesmora
