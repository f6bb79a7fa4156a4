// The toolbar through the window's update: the state pill, debugging and
// stepping, what to run, speed, zoom, the width thresholds and the view
// options of the canvas header; the notice box; chords replayed whole.
#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "banco.hpp"
#include "marco/barra_herramientas.hpp"
#include "marco/ui.hpp"
#include "plataforma/gui_ventana.hpp"
#include "plataforma/proceso.hpp"

namespace tesmora {
namespace {

using prueba::Banco;

// Main reads a number and writes it; `f` writes one line.
Programa programa_de_prueba() {
  // Main declares x, assigns it twice, then reaches an input block where a run stops to wait; the
  // second function declares y and assigns it.
  Programa p = Programa::nuevo();
  p.title = "Barra";
  ListaBloques& m = p.functions[0].body;
  m.push_back(bloque_declarar("x", TipoDato::Entero));
  m.push_back(bloque_asignar("x", "1"));
  m.push_back(bloque_asignar("x", "x + 1"));
  m.push_back(bloque_entrada("x", "", true));
  Funcion f;
  f.id = nuevo_id();
  f.name = "50% ##x";  // user text, shown as it is
  f.body.push_back(bloque_asignar("y", "2"));
  // Inserting at the front puts the declaration of y before its assignment.
  f.body.insert(f.body.begin(), bloque_declarar("y", TipoDato::Entero));
  p.functions.push_back(std::move(f));
  return p;
}

// Gives −1 when no control was found, so a width check fails instead of dereferencing null.
float ancho(const ui::ControlAccesible* c) { return c ? c->max.x - c->min.x : -1; }

TEST(Barra, PalabraDelEstadoEnCadaCaso) {
  Banco b;
  b.app->reemplazar_programa(programa_de_prueba(), std::nullopt);
  App& a = *b.app;
  struct Caso {
    std::optional<EstadoSesion> estado;
    bool ejecutando, paso_a_paso;
    std::string_view palabra;
  };
  // The word comes from the state together with the two flags; for example EnPaso while paused
  // gives "Depurando" with step mode and "En pausa" without it.
  const Caso casos[] = {
      {std::nullopt, false, false, "Listo"},
      {std::nullopt, true, false, "Ejecutando"},
      {EstadoSesion::EsperandoEntrada, true, true, "Esperando entrada"},
      {EstadoSesion::EnPaso, true, true, "Ejecutando"},
      {EstadoSesion::EnPaso, false, true, "Depurando"},
      {EstadoSesion::EnPaso, false, false, "En pausa"},
      {EstadoSesion::Terminada, false, false, "Finalizado"},
      {EstadoSesion::Detenida, false, true, "Error"},
  };
  for (const Caso& c : casos) {
    // Each case starts with no run; ejecutar then creates one whose state is overwritten.
    a.detener_ejecucion();
    if (c.estado) {
      ASSERT_TRUE(a.ejecutar());
      a.ejecucion->estado = *c.estado;
    }
    a.ejecutando = c.ejecutando;
    a.paso_a_paso = c.paso_a_paso;
    EXPECT_EQ(estado_pildora(a).palabra, c.palabra);
    a.ejecutando = false;  // no pacing in the frame below
    // A frame is drawn only for the cases that are not playing, and the pill's accessible name is
    // checked there.
    if (!c.ejecutando) {
      b.cuadro();
      EXPECT_TRUE(ui::control("Estado: " + std::string(c.palabra))) << c.palabra;
    }
  }
  a.detener_ejecucion();
  // With no run, the pill uses the hint text colour.
  EXPECT_EQ(estado_pildora(a).color, texto_pista());
}

TEST(Barra, DepurarGuardaSoloAlCambiarYPasoAtrasDesdeElSegundoPaso) {
  Banco b;
  b.app->reemplazar_programa(programa_de_prueba(), std::nullopt);
  b.app->pestana_derecha = PestanaDerecha::Traza;
  b.app->ajustes.depurar = false;
  auto mano = b.mano();
  mano.cuadro();
  ASSERT_FALSE(b.app->ajustes.depurar);
  // No run exists yet, so there is nothing to step back to.
  EXPECT_FALSE(mano.buscar("Paso atrás (⇧F10)")->habilitado);
  // One click turns debugging on, saves the settings, shows the Variables tab and takes the first
  // step.
  ASSERT_TRUE(mano.clic("Depurar paso a paso"));
  EXPECT_TRUE(b.app->ajustes.depurar);
  EXPECT_TRUE(b.leer(b.datos / "ajustes.json").has_value());
  EXPECT_EQ(b.app->pestana_derecha, PestanaDerecha::Variables);
  ASSERT_TRUE(b.app->ejecucion);
  EXPECT_TRUE(b.app->paso_a_paso);
  EXPECT_EQ(b.app->ejecucion->pasos, 1u);
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Estado: Depurando"));
  // After one step there is still nothing to step back to.
  EXPECT_FALSE(mano.buscar("Paso atrás (⇧F10)")->habilitado);

  // Already on: the settings file is not written again.
  std::filesystem::remove(b.datos / "ajustes.json");
  // Clicking again takes one more step, with no second settings write.
  ASSERT_TRUE(mano.clic("Depurar paso a paso"));
  EXPECT_FALSE(std::filesystem::exists(b.datos / "ajustes.json"));
  EXPECT_EQ(b.app->ejecucion->pasos, 2u);
  mano.cuadro();
  // From the second step on, stepping back is enabled.
  EXPECT_TRUE(mano.buscar("Paso atrás (⇧F10)")->habilitado);
  ASSERT_TRUE(mano.clic("Paso adelante (F10)"));
  EXPECT_EQ(b.app->ejecucion->pasos, 3u);
  ASSERT_TRUE(mano.clic("Paso atrás (⇧F10)"));
  EXPECT_EQ(b.app->ejecucion->pasos, 2u);

  // Step up to the input block: run, debug and step are disabled, stop is not.
  while (b.app->ejecucion->estado != EstadoSesion::EsperandoEntrada) {
    ASSERT_TRUE(mano.clic("Paso adelante (F10)"));
    ASSERT_TRUE(b.app->ejecucion);
  }
  mano.cuadro();
  EXPECT_FALSE(mano.buscar("Depurar paso a paso")->habilitado);
  EXPECT_FALSE(mano.buscar("Paso adelante (F10)")->habilitado);
  EXPECT_TRUE(mano.existe("Estado: Esperando entrada"));
  // The run button is named "Continuar" or "Ejecutar" depending on the state; either way it must
  // be disabled.
  const ui::ControlAccesible* correr = mano.buscar("Continuar");
  if (!correr) correr = mano.buscar("Ejecutar");
  ASSERT_TRUE(correr);
  EXPECT_FALSE(correr->habilitado);
  ASSERT_TRUE(mano.clic("Detener (⇧F5)"));
  EXPECT_FALSE(b.app->ejecucion);
  mano.cuadro();
  EXPECT_FALSE(mano.buscar("Detener (⇧F5)")->habilitado);
}

TEST(Barra, EjecutarYPausar) {
  Banco b;
  b.app->reemplazar_programa(programa_de_prueba(), std::nullopt);
  auto mano = b.mano();
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Ejecutar"));
  EXPECT_TRUE(b.app->ejecucion);
  mano.cuadro();
  // Playing until the input block; the button reads "Pausar" while it plays.
  if (b.app->ejecutando) {
    EXPECT_TRUE(mano.existe("Pausar"));
    ASSERT_TRUE(mano.clic("Pausar"));
    EXPECT_FALSE(b.app->ejecutando);
  }
  // A program that fails validation does not play.
  b.app->detener_ejecucion();
  b.app->guardar_deshacer();
  // The dangling operator makes validation fail.
  b.app->programa.functions[0].body.push_back(bloque_asignar("x", "1 +"));
  b.app->marcar_cambio();
  mano.cuadro();
  // The click goes through, but neither a run nor playback starts.
  ASSERT_TRUE(mano.clic("Ejecutar"));
  EXPECT_FALSE(b.app->ejecutando);
  EXPECT_FALSE(b.app->ejecucion);
}

TEST(Barra, QueEjecutarSoloDetieneAlCambiar) {
  Banco b;
  b.app->reemplazar_programa(programa_de_prueba(), std::nullopt);
  auto mano = b.mano();
  // A run exists before the scope is changed.
  b.app->paso_adelante();
  ASSERT_TRUE(b.app->ejecucion);
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Qué ejecutar"));
  mano.cuadro();  // the list shows whole from its second frame
  // Choosing the scope that is already in effect keeps the run going.
  ASSERT_TRUE(mano.clic("Todo el programa (Main)"));
  EXPECT_TRUE(b.app->ejecucion);  // the same choice keeps the run
  EXPECT_FALSE(b.app->alcance);
  ASSERT_TRUE(mano.clic("Qué ejecutar"));
  mano.cuadro();
  // A different scope stops the run and stores the function's id; its name shows with % and ## as
  // typed.
  ASSERT_TRUE(mano.clic("Sólo la función 50% ##x"));
  EXPECT_FALSE(b.app->ejecucion);
  ASSERT_TRUE(b.app->alcance);
  EXPECT_EQ(*b.app->alcance, b.app->programa.functions[1].id);
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Qué ejecutar"));
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Todo el programa (Main)"));
  EXPECT_FALSE(b.app->alcance);
}

TEST(Barra, VelocidadTextosYEleccion) {
  const char* esperado[] = {"Lento  ·  1100 ms por paso", "Normal  ·  550 ms por paso", "Rápido  ·  180 ms por paso",
                            "Turbo  ·  40 ms por paso", "Instantáneo  ·  sin pausa"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(texto_velocidad(i), esperado[i]);
  Banco b;
  auto mano = b.mano();
  b.app->ajustes.velocidad = 7;  // plays as the last speed
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Velocidad de ejecución"));
  mano.cuadro();
  // Turbo is index 3; choosing it stores 3 and writes ajustes.json.
  ASSERT_TRUE(mano.clic("Turbo  ·  40 ms por paso"));
  EXPECT_EQ(b.app->ajustes.velocidad, 3u);
  const auto guardado = b.leer(b.datos / "ajustes.json");
  ASSERT_TRUE(guardado);
  EXPECT_NE(guardado->find("\"velocidad\": 3"), std::string::npos);
}

TEST(Barra, ZoomConTopesYPorcentaje) {
  // Zooming in stops at 2.5 and zooming out at 0.2; the label is a whole percent, so 1.26 shows as
  // 126%.
  EXPECT_FLOAT_EQ(zoom_acercado(2.45f), 2.5f);
  EXPECT_FLOAT_EQ(zoom_acercado(2.5f), 2.5f);
  EXPECT_FLOAT_EQ(zoom_alejado(0.25f), 0.2f);
  EXPECT_FLOAT_EQ(zoom_alejado(0.3f), 0.2f);
  EXPECT_EQ(texto_zoom(1.0f), "100%");
  EXPECT_EQ(texto_zoom(0.2f), "20%");
  EXPECT_EQ(texto_zoom(1.26f), "126%");
  EXPECT_EQ(texto_zoom(2.5f), "250%");
  Banco b;
  auto mano = b.mano();
  b.app->zoom = 2.45f;
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Acercar (Ctrl++)"));
  EXPECT_FLOAT_EQ(b.app->zoom, 2.5f);
  ASSERT_TRUE(mano.clic("Tamaño real (Ctrl+0)"));
  EXPECT_FLOAT_EQ(b.app->zoom, 1.0f);
  // Zooming out from 1.0 gives 0.9.
  ASSERT_TRUE(mano.clic("Alejar (Ctrl+−)"));
  EXPECT_FLOAT_EQ(b.app->zoom, 0.9f);
  ASSERT_TRUE(mano.clic("Ajustar el diagrama a la pantalla (⇧1)"));
  ASSERT_TRUE(mano.clic("Vista amplia: sólo el diagrama (F)"));
  EXPECT_TRUE(b.app->vista_amplia);
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Salir de la vista amplia (F o Esc)"));
  ASSERT_TRUE(mano.clic("Ayuda"));
  EXPECT_TRUE(b.app->mostrar_ayuda);
  // The help window's backdrop takes every click outside it: close it first.
  mano.cuadros(3);
  ASSERT_TRUE(mano.clic("Cerrar"));
  EXPECT_FALSE(b.app->mostrar_ayuda);
  ASSERT_TRUE(mano.clic("Tema oscuro"));
  EXPECT_TRUE(b.app->ajustes.oscuro);
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Tema claro"));
}

TEST(Barra, UmbralesDeAnchura) {
  struct Caso {
    float w;  // the row's width: the screen less the 16 + 16 margins
    bool ejemplos_icono, porcentaje, tema;
    float alcance, velocidad, pildora;
  };
  const Caso casos[] = {
      {1500, false, true, true, 126, 108, -1},
      {1300, false, true, true, 126, 108, -1},
      {1299, true, false, true, 104, 92, 34},
      {1200, true, false, true, 104, 92, 34},
      {1199, true, false, false, 92, 34, 34},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.w);
    Banco b;
    // The display is the row width plus the two 16 px margins.
    ImGui::GetIO().DisplaySize = ImVec2(c.w + 32, 800);
    auto mano = b.mano();
    mano.cuadro();
    mano.cuadro();
    // At 1299 and below, "Ejemplos" shrinks to a 34 px icon; above that it must be wider than 34.
    EXPECT_FLOAT_EQ(ancho(mano.buscar("Ejemplos")), c.ejemplos_icono ? 34 : ancho(mano.buscar("Ejemplos")));
    if (!c.ejemplos_icono) {
      EXPECT_GT(ancho(mano.buscar("Ejemplos")), 34);
    }
    // Below 1300 the zoom percentage is dropped, and below 1200 the theme button goes too.
    EXPECT_EQ(mano.existe("Tamaño real (Ctrl+0)"), c.porcentaje);
    EXPECT_EQ(mano.existe("Tema oscuro"), c.tema);
    // The scope and speed lists narrow step by step: 126/108, then 104/92, then 92/34 at 1199.
    EXPECT_FLOAT_EQ(ancho(mano.buscar("Qué ejecutar")), c.alcance);
    EXPECT_FLOAT_EQ(ancho(mano.buscar("Velocidad de ejecución")), c.velocidad);
    if (c.pildora > 0) {
      EXPECT_FLOAT_EQ(ancho(mano.buscar("Estado: Listo")), c.pildora);
    } else {
      EXPECT_GT(ancho(mano.buscar("Estado: Listo")), 34);
    }
    // The right group ends at the right margin.
    ASSERT_TRUE(mano.buscar("Ayuda"));
    // Ayuda's right edge sits at w + 16, to within a pixel.
    EXPECT_NEAR(mano.buscar("Ayuda")->max.x, c.w + 16, 1.0f);
    // Nothing of the left part runs into the right group.
    EXPECT_LT(mano.buscar("Velocidad de ejecución")->max.x, mano.buscar("Estado: Listo")->min.x);
  }
}

TEST(Barra, DepurarEsIconoBajo1500) {
  for (float w : {1499.0f, 1500.0f}) {
    Banco b;
    ImGui::GetIO().DisplaySize = ImVec2(w + 32, 900);
    auto mano = b.mano();
    mano.cuadros(2);
    // The Depurar button is a 34 px icon at 1499 and wider at 1500.
    const float a = ancho(mano.buscar("Depurar paso a paso"));
    if (w < 1500) {
      EXPECT_FLOAT_EQ(a, 34);
    } else {
      EXPECT_GT(a, 34);
    }
  }
}

TEST(Barra, OpcionesDeVistaSoloDepurarGuardaLosAjustes) {
  Banco b;
  b.app->ajustes.depurar = false;
  auto mano = b.mano();
  mano.cuadro();
  // Narrower layouts shorten these labels, so both the long and the short names are tried.
  const std::string seguir = mano.existe("Seguir ejecución") ? "Seguir ejecución" : "Seguir";
  ASSERT_TRUE(mano.existe(seguir)) << mano.nombres();
  const ui::ControlAccesible* casilla = mano.buscar("Depurar");
  ASSERT_TRUE(casilla);
  EXPECT_LE(casilla->max.y - casilla->min.y, 26.0f);  // within the header row
  ASSERT_TRUE(mano.clic(seguir));
  EXPECT_FALSE(b.app->seguir);
  ASSERT_TRUE(mano.clic(mano.existe("Conteo por bloque") ? "Conteo por bloque" : "Conteo"));
  EXPECT_FALSE(b.app->conteo);
  // Seguir and Conteo are view state only; turning them off writes no settings file.
  EXPECT_FALSE(std::filesystem::exists(b.datos / "ajustes.json"));
  // Depurar is a setting, so ticking it writes ajustes.json.
  ASSERT_TRUE(mano.clic("Depurar"));
  EXPECT_TRUE(b.app->ajustes.depurar);
  EXPECT_TRUE(std::filesystem::exists(b.datos / "ajustes.json"));
}

TEST(Barra, OpcionesDeVistaEnUnaVentanaEstrecha) {
  Banco b;
  Programa p = Programa::nuevo();
  // The long Main name crowds the header, which puts the view options behind an "Opciones de
  // vista" button.
  p.functions[0].name = "ProgramaPrincipalConUnNombreMuyLargo";
  b.app->reemplazar_programa(std::move(p), std::nullopt);
  b.app->ajustes.depurar = false;
  ImGui::GetIO().DisplaySize = ImVec2(1100, 700);
  auto mano = b.mano();
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Opciones de vista")) << mano.nombres();
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Depurar"));
  EXPECT_TRUE(b.app->ajustes.depurar);
  EXPECT_TRUE(std::filesystem::exists(b.datos / "ajustes.json"));
}

TEST(Aviso, SeLeeEnLineasNormalesYNoSaleDeLaVentana) {
  struct Caso {
    std::string texto;
    bool una_linea;
  };
  const Caso casos[] = {
      {"Guardado: mayor.tesmora", true},
      {"No se pudo abrir /home/alumna/Documentos/programas/muy/profundo/" + std::string(300, 'x') +
           ".tesmora: el archivo no es un programa de Tesmora válido porque le falta la lista de funciones",
       false},
  };
  for (const Caso& c : casos) {
    Banco b;
    b.app->avisar(c.texto, !c.una_linea);
    b.cuadro();
    // Two frames give the box time to measure its text before its size is checked.
    b.cuadro();
    ImGuiWindow* v = ImGui::FindWindowByName("##aviso");
    ASSERT_TRUE(v);
    // Height of one line in the 14 px proportional font.
    const float linea = ui::medir(Familia::Proporcional, 14, "Ag").y;
    if (c.una_linea) {
      // A short notice stays on one line: the box is the text width plus 16 px on each side,
      // within 2 px.
      EXPECT_NEAR(v->Size.x, ui::medir(Familia::Proporcional, 14, c.texto).x + 32, 2.0f);
      EXPECT_LT(v->Size.y, 2 * linea + 20);
    } else {
      // A long notice wraps at a width of at most 640 px and runs to more than three lines.
      EXPECT_LE(v->Size.x, 640.5f);
      EXPECT_GT(v->Size.y, 3 * linea);
    }
    EXPECT_GE(v->Pos.x, 0);
    // The box stays inside a 1440 px wide screen and below its top edge.
    EXPECT_LE(v->Pos.x + v->Size.x, 1440);
    EXPECT_GE(v->Pos.y, 0);
    // The text's own extent stays inside the box.
    EXPECT_LE(v->ContentSize.x, v->Size.x - 32 + 1);
  }
}

TEST(Teclado, UnAcordeSoltadoDeGolpeLlegaEntero) {
  auto tecla = [](int t, int accion, int mods = 0) { return EventoTeclado{false, t, 0, accion, mods, 0}; };
  // Shift+F5 with Shift let go before F5, all within one frame.
  const std::vector<EventoTeclado> cola = {
      tecla(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS), tecla(GLFW_KEY_F5, GLFW_PRESS, GLFW_MOD_SHIFT),
      tecla(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT), tecla(GLFW_KEY_F5, GLFW_RELEASE)};
  // Only the first two events belong to this frame: Shift's release comes after F5's press, so it
  // waits with F5's release and Shift+F5 arrives whole.
  EXPECT_EQ(eventos_de_este_cuadro(cola), 2u);
  // Shift held from an earlier frame: its release after F5 waits too.
  EXPECT_EQ(eventos_de_este_cuadro({tecla(GLFW_KEY_F5, GLFW_PRESS, GLFW_MOD_SHIFT),
                                    tecla(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT)}),
            1u);
  // Modifiers alone go through.
  EXPECT_EQ(eventos_de_este_cuadro({tecla(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS), tecla(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE)}),
            1u);
  // Control and Shift map to the first two fields of the modifier state.
  EXPECT_EQ(modificadores_de(GLFW_MOD_CONTROL | GLFW_MOD_SHIFT), (EstadoModificadores{true, true, false, false}));
  EXPECT_EQ(modificadores_de(0), EstadoModificadores{});
  EXPECT_TRUE(es_modificador(GLFW_KEY_RIGHT_ALT));
  EXPECT_FALSE(es_modificador(GLFW_KEY_Z));
}

TEST(Enlaces, SoloDireccionesWeb) {
  EXPECT_TRUE(es_enlace_web("https://quenlar.com"));
  EXPECT_TRUE(es_enlace_web("http://example.org/a?b=c"));
  // Empty, scheme-only, file, option-like, script, embedded space, embedded newline and ftp inputs
  // are all refused, and abrir_enlace returns a value for each of them.
  for (std::string_view mala : {"", "https://", "file:///etc/passwd", "--help", "javascript:alert(1)",
                                "https://a b", "https://a\nb", "ftp://x"}) {
    EXPECT_FALSE(es_enlace_web(mala)) << mala;
    EXPECT_TRUE(abrir_enlace(mala).has_value()) << mala;
  }
}

}  // namespace
}  // namespace tesmora
