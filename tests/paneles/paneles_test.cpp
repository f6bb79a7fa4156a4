// The run panels driven headless, as a user works them: the console's
// buttons and links, the trace rows, the code tab's copy and the floating
// console on the canvas.
#include <gtest/gtest.h>

#include <functional>

#include "../ventana/banco.hpp"
#include "../ventana/controles.hpp"
#include "exportar/pseudocodigo.hpp"
#include "marco/paneles.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;
using prueba::Banco;
using prueba::Mano;

constexpr const char* VER_BLOQUE = "Ver el bloque en el diagrama";

// The panels drawn in a 400 × 800 window at the origin, without the rest of
// the window around them.
struct Anfitrion {
  Banco banco;
  std::function<void(App&)> dibujar;

  void cuadro() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 800));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##anfitrion", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    dibujar(*banco.app);
    ImGui::End();
    ImGui::Render();
  }
  Mano mano() {
    return Mano([this] { cuadro(); });
  }
  App& app() { return *banco.app; }
  // Installs the program and starts a run of it, stepped until it waits or ends.
  void ejecutar(Programa p) {
    app().reemplazar_programa(std::move(p), std::nullopt);
    app().ejecucion.emplace(SesionEjecucion::iniciar(app().programa.clonar(), 1, std::nullopt));
    app().ejecucion->avanzar(1000);
  }
};

// Main: writes two lines, asks for edad, writes it; a second function Pide
// asks for a value when called.
Programa programa_con_entrada() {
  Programa p = Programa::nuevo();
  ListaBloques& m = p.functions[0].body;
  m.push_back(bloque_declarar("edad", TipoDato::Entero));
  m.push_back(bloque_con(C::Salida{"\"Hola\"", true}));
  m.push_back(bloque_con(C::Salida{"\"¿Edad?\"", true}));
  m.push_back(bloque_con(C::Entrada{"edad", "¿Cuántos años tienes?", true}));
  m.push_back(bloque_con(C::Salida{"edad", true}));
  return p;
}

TEST(Consola, BotonesDeLaCabecera) {
  Anfitrion h;
  h.dibujar = [](App& app) { dibujar_consola(app, 300); };
  Mano mano = h.mano();
  mano.cuadro();
  // Without a run: the hint lines, "Copiar consola" disabled, no counters.
  ASSERT_TRUE(mano.existe("Copiar consola")) << mano.nombres();
  EXPECT_FALSE(mano.buscar("Copiar consola")->habilitado);

  h.ejecutar(programa_con_entrada());
  ASSERT_EQ(h.app().ejecucion->estado, EstadoSesion::EsperandoEntrada);
  h.app().ejecucion->responder("15");
  h.app().ejecucion->avanzar(1000);
  mano.cuadro();
  ASSERT_TRUE(mano.buscar("Copiar consola")->habilitado);
  ASSERT_TRUE(mano.clic("Copiar consola"));
  const auto* portapapeles = static_cast<PortapapelesMemoria*>(h.app().entorno.portapapeles.get());
  ASSERT_TRUE(portapapeles->texto);
  const std::string fin = h.app().ejecucion->consola.back().texto;
  EXPECT_TRUE(fin.starts_with("Programa finalizado · ")) << fin;
  EXPECT_EQ(*portapapeles->texto, "Hola\n¿Edad?\n> ¿Cuántos años tienes? · edad = 15\n15\n-- " + fin);
  ASSERT_TRUE(h.app().aviso);
  EXPECT_EQ(h.app().aviso->texto, "Consola copiada");

  // Minimise and show again; each toggle is saved.
  ASSERT_TRUE(mano.clic("Minimizar consola"));
  EXPECT_TRUE(h.app().ajustes.consola_min);
  EXPECT_NE(h.banco.leer(h.banco.datos / "ajustes.json")->find("\"consola_min\": true"), std::string::npos);
  mano.cuadro();
  EXPECT_FALSE(mano.existe("Limpiar"));
  ASSERT_TRUE(mano.clic("Mostrar consola"));
  EXPECT_FALSE(h.app().ajustes.consola_min);
  mano.cuadro();

  // "Limpiar" ends the run: the console empties.
  ASSERT_TRUE(mano.clic("Limpiar"));
  EXPECT_FALSE(h.app().ejecucion);
  mano.cuadro();
  EXPECT_FALSE(mano.buscar("Copiar consola")->habilitado);
}

TEST(Consola, LasLineasConBloqueSonEnlaces) {
  Anfitrion h;
  h.dibujar = [](App& app) { dibujar_consola(app, 500); };
  Mano mano = h.mano();
  h.ejecutar(programa_con_entrada());
  SesionEjecucion& run = *h.app().ejecucion;
  const IdBloque salida = h.app().programa.functions[0].body[1].id;
  // A driver line without a block (an interrupted run) is no link.
  run.consola.push_back(LineaConsola{"La ejecución se interrumpió", std::string(), std::nullopt, 9, TipoLinea::Error});
  mano.cuadro();
  std::size_t enlaces = 0;
  for (const auto& c : ui::controles()) enlaces += c.nombre == VER_BLOQUE;
  // "Hola", "¿Edad?" and the pending request; not the interrupted line.
  EXPECT_EQ(enlaces, 3u);

  // A click on the first output line shows its block.
  const ui::ControlAccesible* primero = nullptr;
  for (const auto& c : ui::controles()) {
    if (c.nombre == VER_BLOQUE) {
      primero = &c;
      break;
    }
  }
  ASSERT_TRUE(primero);
  mano.clic_en(primero->centro());
  EXPECT_EQ(h.app().seleccion, std::optional<IdBloque>(salida));
}

TEST(Consola, LaSolicitudPendienteLlevaASuFuncion) {
  // The run waits in a function the canvas does not show: the waiting bubble
  // leads there, where the inline box asks for the value.
  Programa p = Programa::nuevo();
  Funcion pide;
  pide.id = nuevo_id();
  pide.name = "Pide";
  pide.body.push_back(bloque_declarar("v", TipoDato::Real));
  pide.body.push_back(bloque_con(C::Entrada{"v", "", false}));
  p.functions[0].body.push_back(bloque_con(C::Llamar{"Pide", ""}));
  p.functions.push_back(std::move(pide));
  Anfitrion h;
  h.dibujar = [](App& app) { dibujar_consola(app, 400); };
  Mano mano = h.mano();
  h.ejecutar(std::move(p));
  ASSERT_EQ(h.app().ejecucion->estado, EstadoSesion::EsperandoEntrada);
  h.app().funcion_visible = h.app().programa.functions[0].id;
  mano.cuadro();
  ASSERT_TRUE(mano.clic(VER_BLOQUE)) << mano.nombres();
  EXPECT_EQ(h.app().funcion_visible, h.app().programa.functions[1].id);
  EXPECT_EQ(h.app().seleccion, std::optional<IdBloque>(h.app().programa.functions[1].body[1].id));

  // A function run alone asks for its parameters at its start node.
  h.app().programa.functions[1].params.push_back(Param{"n", TipoDato::Entero, false});
  const IdBloque sola = h.app().programa.functions[1].id;
  h.app().ejecucion.emplace(SesionEjecucion::iniciar(h.app().programa.clonar(), 1, sola));
  ASSERT_EQ(h.app().ejecucion->estado, EstadoSesion::EsperandoEntrada);
  EXPECT_EQ(h.app().ejecucion->pendiente->bloque, sola + ":start");
  h.app().funcion_visible = h.app().programa.functions[0].id;
  mano.cuadro();
  ASSERT_TRUE(mano.clic(VER_BLOQUE)) << mano.nombres();
  EXPECT_EQ(h.app().funcion_visible, sola);
}

TEST(Traza, UnClicEnUnaFilaMuestraSuBloque) {
  Programa p = Programa::nuevo();
  Funcion sub;
  sub.id = nuevo_id();
  sub.name = "Subrutina10";
  sub.body.push_back(bloque_declarar("z", TipoDato::Entero));
  sub.body.push_back(bloque_asignar("z", "7"));
  p.functions[0].body.push_back(bloque_declarar("x", TipoDato::Entero));
  p.functions[0].body.push_back(bloque_con(C::Llamar{"Subrutina10", ""}));
  p.functions.push_back(std::move(sub));
  Anfitrion h;
  std::optional<std::string> clic;
  h.dibujar = [&](App& app) {
    ImGui::BeginChild("##traza", ImVec2(400, 600));
    dibujar_traza(*app.ejecucion, clic);
    ImGui::EndChild();
    if (clic) app.ir_a_bloque(*std::exchange(clic, std::nullopt));
  };
  Mano mano = h.mano();
  h.ejecutar(std::move(p));
  const auto& traza = h.app().ejecucion->traza;
  const IdBloque asignar = h.app().programa.functions[1].body[1].id;
  const auto it = std::find_if(traza.begin(), traza.end(), [&](const RegistroTraza& r) { return r.bloque == asignar; });
  ASSERT_NE(it, traza.end());
  EXPECT_EQ(it->funcion, "Subrutina10");
  // One-line rows are 30 high, from the top of the list.
  const float y = 30.0f * static_cast<float>(it - traza.begin()) + 15;
  mano.cuadro();
  mano.clic_en(ImVec2(200, y));
  EXPECT_EQ(h.app().seleccion, std::optional<IdBloque>(asignar));
  EXPECT_EQ(h.app().funcion_visible, h.app().programa.functions[1].id);
}

TEST(Codigo, CopiarPoneElPseudocodigoEnElPortapapeles) {
  Anfitrion h;
  h.dibujar = [](App& app) { mostrar_codigo(app, pseudocodigo_programa(app.programa)); };
  Mano mano = h.mano();
  h.app().reemplazar_programa(programa_con_entrada(), std::nullopt);
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Pseudocódigo")) << mano.nombres();
  ASSERT_TRUE(mano.clic("Copiar"));
  const auto* portapapeles = static_cast<PortapapelesMemoria*>(h.app().entorno.portapapeles.get());
  ASSERT_TRUE(portapapeles->texto);
  EXPECT_EQ(*portapapeles->texto, pseudocodigo_programa(h.app().programa));
  ASSERT_TRUE(h.app().aviso);
  EXPECT_EQ(h.app().aviso->texto, "Pseudocódigo copiado");
  EXPECT_FALSE(h.app().aviso->es_error);
}

// The console drawn in the canvas's lower right corner, found by its button.
const ui::ControlAccesible* boton_flotante(const App& app, const char* nombre) {
  const Rectf& c = app.rect_lienzo;
  for (const auto& k : ui::controles()) {
    if (k.nombre == nombre && k.min.x >= c.max.x - 376 && k.max.x <= c.max.x - 16 && k.max.y <= c.max.y - 16 &&
        k.min.y >= c.min.y) {
      return &k;
    }
  }
  return nullptr;
}

TEST(ConsolaFlotante, ApareceCuandoLaBarraDerechaNoEstaALaVista) {
  Banco b;
  Mano mano = b.mano();
  b.app->reemplazar_programa(programa_con_entrada(), std::nullopt);
  b.app->ajustes.fijo_der = true;
  b.app->ejecutar();
  mano.cuadros(2);
  EXPECT_EQ(boton_flotante(*b.app, "Minimizar consola"), nullptr);

  // The right bar folded and closed, with a run: the floating console.
  b.app->ajustes.fijo_der = false;
  mano.cuadros(2);
  const ui::ControlAccesible* m = boton_flotante(*b.app, "Minimizar consola");
  ASSERT_NE(m, nullptr) << mano.nombres();
  // 240 high: its header button sits near the box's top, 16 + 240 above the canvas's bottom.
  EXPECT_NEAR(m->min.y, b.app->rect_lienzo.max.y - 16 - 240 + 14, 12);
  mano.clic_en(m->centro());
  mano.cuadro();
  const ui::ControlAccesible* mostrar = boton_flotante(*b.app, "Mostrar consola");
  ASSERT_NE(mostrar, nullptr) << mano.nombres();
  EXPECT_GE(mostrar->min.y, b.app->rect_lienzo.max.y - 16 - 46);

  // Without a run it goes, unless the wide view is on.
  b.app->detener_ejecucion();
  mano.cuadro();
  EXPECT_EQ(boton_flotante(*b.app, "Mostrar consola"), nullptr);
  b.app->vista_amplia = true;
  mano.cuadros(2);
  EXPECT_NE(boton_flotante(*b.app, "Mostrar consola"), nullptr);
}

}  // namespace
}  // namespace tesmora
