// The side bars, the status strip and the right panel driven through the
// per-frame update, as a user would: pointer over controls found by their
// accessible names, clicks, typing and drags.
#include <gtest/gtest.h>

#include <algorithm>

#include "../ventana/banco.hpp"
#include "marco/barras.hpp"
#include "marco/ui.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"

namespace tesmora {
namespace {

using namespace std::chrono_literals;
using prueba::Banco;
using C = ContenidoBloque;

Funcion funcion(std::string nombre, ListaBloques cuerpo = {}) {
  Funcion f;
  f.id = nuevo_id();
  f.name = std::move(nombre);
  f.body = std::move(cuerpo);
  return f;
}

Programa programa_de(std::vector<Funcion> funciones) {
  Programa p = Programa::nuevo();
  p.title = "Prueba";
  p.functions = std::move(funciones);
  return p;
}

void boton(bool abajo) { ImGui::GetIO().MouseDown[0] = abajo; }

// ---------------------------------------------------------------------------
// Left bar

TEST(BarraIzquierdaVentana, FilasDeFuncionesVerEditarYEliminar) {
  Banco b;
  Funcion larga = funcion("CalcularElPromedioDeLasCalificacionesDelGrupo");
  larga.returnType = TipoRetorno::Real;
  b.app->reemplazar_programa(programa_de({funcion("Main"), funcion("Suma"), larga}), std::nullopt);
  prueba::Mano u = b.mano();
  u.cuadro();
  const Funcion main = b.app->programa.functions[0], suma = b.app->programa.functions[1];

  // The first function never offers the delete button; the others do while hovered.
  ASSERT_TRUE(u.mover("Función Main"));
  EXPECT_FALSE(u.buscar("Eliminar función Main"));
  ASSERT_TRUE(u.mover("Función Suma"));
  u.cuadro();
  EXPECT_TRUE(u.buscar("Eliminar función Suma"));
  EXPECT_FALSE(u.buscar("Eliminar función " + larga.name));

  // A click shows the function; the delete button asks first.
  u.pulsar_y_soltar();
  EXPECT_EQ(b.app->funcion_visible, suma.id);
  EXPECT_FALSE(b.app->confirmacion);
  ASSERT_TRUE(u.clic("Eliminar función Suma"));
  ASSERT_TRUE(b.app->confirmacion);
  EXPECT_EQ(b.app->confirmacion->pregunta, "¿Eliminar Suma?");
  EXPECT_EQ(b.app->programa.functions.size(), 3u);
  EXPECT_EQ(b.app->funcion_visible, suma.id);  // the button's click is not the row's

  // A double click opens the function dialog on a copy.
  b.app->confirmacion.reset();
  ASSERT_TRUE(u.mover("Función Main"));
  u.pulsar_y_soltar();
  u.pulsar_y_soltar();
  ASSERT_TRUE(b.app->funcion_editada);
  EXPECT_EQ(b.app->funcion_editada->funcion.id, main.id);
  EXPECT_FALSE(b.app->funcion_editada->es_nueva);
}

TEST(BarraIzquierdaVentana, NuevaFuncionAbreElDialogoSinCambiarElPrograma) {
  Banco b;
  b.app->reemplazar_programa(programa_de({funcion("Main"), funcion("Funcion1"), funcion("funcion2")}), std::nullopt);
  prueba::Mano u = b.mano();
  u.cuadro();
  const auto version = b.app->version;
  ASSERT_TRUE(u.clic("Nueva función"));
  ASSERT_TRUE(b.app->funcion_editada);
  EXPECT_EQ(b.app->funcion_editada->funcion.name, "Funcion3");
  EXPECT_TRUE(b.app->funcion_editada->es_nueva);
  EXPECT_EQ(b.app->programa.functions.size(), 3u);
  EXPECT_EQ(b.app->version, version);
}

TEST(BarraIzquierdaVentana, EscribirElTitulo) {
  Banco b;
  b.app->reemplazar_programa(programa_de({funcion("Main")}), std::nullopt);
  prueba::Mano u = b.mano();
  u.cuadro();
  const auto version = b.app->version;
  ASSERT_TRUE(u.clic("Título del programa"));
  u.teclear("!");
  EXPECT_EQ(b.app->programa.title, "Prueba!");
  EXPECT_EQ(b.app->version, version + 1);
  EXPECT_TRUE(b.app->sucio);
  EXPECT_TRUE(b.app->respaldo_pendiente);
  EXPECT_TRUE(b.app->pila_deshacer.empty());
  u.teclear("x");
  EXPECT_EQ(b.app->programa.title, "Prueba!x");
  EXPECT_EQ(b.app->version, version + 2);
}

TEST(BarraIzquierdaVentana, PaletaClicAgregaYArrastreInsertaAlSoltarEnUnMas) {
  Banco b;
  b.app->reemplazar_programa(programa_de({funcion("Main", {bloque_asignar("x", "1")})}), std::nullopt);
  prueba::Mano u = b.mano();
  u.cuadro();
  ASSERT_TRUE(u.mover("Bloque Salida"));
  EXPECT_EQ(b.ventana.cursor, CursorVentana::ManoAbierta);

  // A click with nothing selected adds at the end of the visible function.
  u.pulsar_y_soltar();
  const auto& cuerpo = b.app->programa.functions[0].body;
  ASSERT_EQ(cuerpo.size(), 2u);
  EXPECT_EQ(cuerpo[1].tipo(), TipoBloque::Salida);
  ASSERT_TRUE(b.app->bloque_editado);
  b.app->bloque_editado.reset();
  b.app->seleccion.reset();

  // A drag carries the kind; releasing over the palette inserts nothing.
  ASSERT_TRUE(u.mover("Bloque Mientras"));
  const ImVec2 inicio = u.buscar("Bloque Mientras")->centro();
  boton(true);
  u.cuadro();
  u.mover_a(ImVec2(inicio.x + 30, inicio.y));
  ASSERT_TRUE(b.app->arrastre);
  EXPECT_EQ(std::get<Arrastre::Tipo>(b.app->arrastre->v).tipo, TipoBloque::Mientras);
  u.mover_a(inicio);
  boton(false);
  u.cuadro();
  EXPECT_FALSE(b.app->arrastre);
  EXPECT_EQ(cuerpo.size(), 2u);

  // Dropped on the canvas's first "+", it goes first.
  u.cuadro();
  const HuecoInsercion& hueco = b.app->disposicion.huecos.front();
  const ImVec2 mas(b.app->rect_lienzo.min.x + b.app->desplazamiento.x + hueco.pos.x * b.app->zoom,
                   b.app->rect_lienzo.min.y + b.app->desplazamiento.y + hueco.pos.y * b.app->zoom);
  u.mover_a(inicio);
  boton(true);
  u.cuadro();
  u.mover_a(ImVec2(inicio.x + 30, inicio.y));
  u.mover_a(mas);
  u.cuadro();
  boton(false);
  u.cuadro();
  ASSERT_EQ(cuerpo.size(), 3u);
  EXPECT_EQ(cuerpo[0].tipo(), TipoBloque::Mientras);
}

// ---------------------------------------------------------------------------
// Pins and overlays

TEST(BarrasOcultables, FijarYDesfijarGuardanLosAjustes) {
  Banco b;
  prueba::Mano u = b.mano();
  u.cuadro();
  ASSERT_TRUE(b.app->ajustes.fijo_izq);
  // Unpinning from the body folds the bar with its overlay closed.
  b.app->abierta_izq = true;
  ASSERT_TRUE(u.clic("Fijar barra izquierda"));
  EXPECT_FALSE(b.app->ajustes.fijo_izq);
  EXPECT_FALSE(b.app->abierta_izq);
  EXPECT_FALSE(Ajustes::cargar(b.datos).fijo_izq);
  u.fuera();
  EXPECT_FALSE(u.buscar("Título del programa"));
  EXPECT_FALSE(b.app->abierta_izq);
  // The same toggle inside the open overlay pins it again.
  u.mover_a(ImVec2(30, 300));
  ASSERT_TRUE(b.app->abierta_izq);
  ASSERT_TRUE(u.clic("Fijar barra izquierda"));
  EXPECT_TRUE(b.app->ajustes.fijo_izq);
  EXPECT_FALSE(b.app->abierta_izq);
  EXPECT_TRUE(Ajustes::cargar(b.datos).fijo_izq);
}

TEST(BarrasOcultables, ElAlfilerDeLaFranjaFijaSinTocarLaCapa) {
  // The strip alone, as the folded panel draws it.
  Banco b;
  Ajustes& ajustes = b.app->ajustes;
  ajustes.fijo_der = false;
  ImGuiIO& io = ImGui::GetIO();
  auto cuadro = [&](bool boton) {
    io.MouseDown[0] = boton;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(58, 400));
    ImGui::Begin("franja");
    dibujar_franja_plegada(LadoBarra::Derecha, ajustes);
    ImGui::End();
    ImGui::Render();
  };
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  cuadro(false);
  const ui::ControlAccesible* pin = ui::control("Fijar barra derecha");
  ASSERT_TRUE(pin);
  io.MousePos = pin->centro();
  cuadro(false);
  cuadro(true);
  cuadro(false);
  EXPECT_TRUE(ajustes.fijo_der);
  EXPECT_TRUE(Ajustes::cargar(b.datos).fijo_der);
  // The glyph labels react to nothing.
  ajustes.fijo_der = false;
  io.MousePos = ImVec2(29, 30);
  cuadro(false);
  cuadro(true);
  cuadro(false);
  EXPECT_FALSE(ajustes.fijo_der);
}

TEST(BarrasOcultables, LaCapaAbreAlAcercarseYCierraTrasSalir) {
  Banco b;
  b.app->ajustes.fijo_izq = false;
  b.app->ajustes.fijo_der = false;
  prueba::Mano u = b.mano();
  u.cuadro();
  EXPECT_FALSE(u.buscar("Título del programa"));
  // Over the strip: the overlay opens in the same frame with the whole bar.
  u.mover_a(ImVec2(30, 300));
  EXPECT_TRUE(b.app->abierta_izq);
  EXPECT_TRUE(u.buscar("Título del programa"));
  EXPECT_TRUE(u.buscar("Bloque Declarar"));
  // Over the overlay it stays; far away it closes 0.28 s later.
  u.mover_a(ImVec2(200, 300));
  EXPECT_FALSE(b.app->cierre_izq);
  u.mover_a(ImVec2(700, 300));
  ASSERT_TRUE(b.app->cierre_izq);
  EXPECT_TRUE(b.app->abierta_izq);
  for (int i = 0; i < 20; ++i) u.cuadro();
  EXPECT_FALSE(b.app->abierta_izq);
  EXPECT_FALSE(u.buscar("Título del programa"));

  // The right side shows the tabs over the canvas.
  u.mover_a(ImVec2(1415, 300));
  EXPECT_TRUE(b.app->abierta_der);
  EXPECT_TRUE(u.buscar("Pestaña Referencia"));

  // In wide view nothing of either side is drawn and nothing changes.
  b.app->vista_amplia = true;
  u.cuadro();
  EXPECT_FALSE(u.buscar("Pestaña Referencia"));
  EXPECT_TRUE(b.app->abierta_der);
  EXPECT_FALSE(b.app->ajustes.fijo_der);
}

TEST(BarrasOcultables, UnBloqueArrastradoDesdeLaCapaLlegaAlLienzoAunqueLaCapaSeCierre) {
  Banco b;
  b.app->ajustes.fijo_izq = false;
  b.app->reemplazar_programa(programa_de({funcion("Main", {bloque_asignar("x", "1")})}), std::nullopt);
  prueba::Mano u = b.mano();
  u.mover_a(ImVec2(30, 300));
  ASSERT_TRUE(u.mover("Bloque Salida"));
  const ImVec2 inicio = u.buscar("Bloque Salida")->centro();
  boton(true);
  u.cuadro();
  u.mover_a(ImVec2(inicio.x + 40, inicio.y));
  ASSERT_TRUE(b.app->arrastre);
  // Over the canvas long enough for the overlay to close.
  const HuecoInsercion& hueco = b.app->disposicion.huecos.back();
  const ImVec2 mas(b.app->rect_lienzo.min.x + b.app->desplazamiento.x + hueco.pos.x * b.app->zoom,
                   b.app->rect_lienzo.min.y + b.app->desplazamiento.y + hueco.pos.y * b.app->zoom);
  u.mover_a(mas);
  u.esperar(0.5f);
  u.cuadro();
  EXPECT_FALSE(b.app->abierta_izq);
  ASSERT_TRUE(b.app->arrastre);
  boton(false);
  u.cuadro();
  const auto& cuerpo = b.app->programa.functions[0].body;
  ASSERT_EQ(cuerpo.size(), 2u);
  EXPECT_EQ(cuerpo[1].tipo(), TipoBloque::Salida);
  EXPECT_TRUE(b.app->bloque_editado);
}

TEST(BarrasOcultables, LaCapaAbiertaQuedaSobreLaCajaDeEntradaYTomaLosClics) {
  Banco b;
  b.app->ajustes.fijo_izq = false;
  b.app->reemplazar_programa(
      programa_de({funcion("Main", {bloque_declarar("x", TipoDato::Entero), bloque_entrada("x", "Un número", true)})}),
      std::nullopt);
  prueba::Mano u = b.mano();
  u.cuadro();
  // A run waiting for input, its block near the canvas's left edge: the
  // inline box beside it lies where the left overlay opens.
  b.app->seguir = false;
  b.app->ejecucion.emplace(SesionEjecucion::iniciar(b.app->programa.clonar(), 1, std::nullopt));
  b.app->ejecucion->avanzar(10);
  ASSERT_EQ(b.app->ejecucion->estado, EstadoSesion::EsperandoEntrada);
  const IdBloque entrada = b.app->programa.functions[0].body[1].id;
  const auto nodo = std::find_if(b.app->disposicion.nodos.begin(), b.app->disposicion.nodos.end(),
                                 [&](const NodoDiagrama& n) { return n.id == entrada; });
  ASSERT_NE(nodo, b.app->disposicion.nodos.end());
  b.app->desplazamiento.x = 70 - b.app->rect_lienzo.min.x - nodo->rect.x1 * b.app->zoom;
  u.cuadros(2);
  const ImGuiWindow* caja = ImGui::FindWindowByName("##entrada-en-linea");
  ASSERT_TRUE(caja && caja->Active);
  const ImVec2 sobre_ambas(200, caja->Pos.y + caja->Size.y / 2);
  ASSERT_GT(sobre_ambas.x, caja->Pos.x);

  u.mover_a(ImVec2(30, sobre_ambas.y));  // the strip opens the overlay
  u.mover_a(sobre_ambas);
  u.cuadro();
  ASSERT_TRUE(b.app->abierta_izq);
  const ImGuiWindow* capa = ImGui::FindWindowByName("##capa-izquierda");
  ASSERT_TRUE(capa && capa->Active);
  const auto& ventanas = GImGui->Windows;
  EXPECT_GT(std::find(ventanas.begin(), ventanas.end(), capa), std::find(ventanas.begin(), ventanas.end(), caja));
  ASSERT_TRUE(GImGui->HoveredWindow);
  EXPECT_EQ(GImGui->HoveredWindow->RootWindow, capa);
}

// ---------------------------------------------------------------------------
// Status strip

TEST(BarraEstadoVentana, ElEnlaceDeErroresMuestraElPrimeroEnOrdenDelPrograma) {
  Banco b;
  // Main is valid and calls Otra; Otra has two faulty blocks, the first in
  // program order being nested in an if.
  Bloque malo1 = bloque_asignar("", "1");
  Bloque malo2 = bloque_asignar("y", "");
  Bloque si = bloque_si("verdadero", {malo1}, {});
  b.app->reemplazar_programa(programa_de({funcion("Main", {bloque_con(C::Llamar{"Otra", ""})}),
                                          funcion("Otra", {si, malo2})}),
                             std::nullopt);
  prueba::Mano u = b.mano();
  u.cuadro();
  EXPECT_TRUE(u.buscar("2 bloque(s) con error"));
  ASSERT_TRUE(u.clic("2 bloque(s) con error"));
  EXPECT_EQ(b.app->funcion_visible, b.app->programa.functions[1].id);
  EXPECT_EQ(b.app->seleccion, malo1.id);

  b.app->reemplazar_programa(programa_de({funcion("Main", {bloque_asignar("x", "1")})}), std::nullopt);
  u.cuadro();
  EXPECT_TRUE(u.buscar("Diagrama válido"));
  EXPECT_FALSE(u.buscar("0 bloque(s) con error"));
}

// ---------------------------------------------------------------------------
// Right panel

TEST(PanelDerecho, PestanasYEstadosVacios) {
  Banco b;
  b.app->reemplazar_programa(programa_de({funcion("Main", {bloque_declarar("x", TipoDato::Entero)})}),
                             std::nullopt);
  prueba::Mano u = b.mano();
  u.cuadro();
  EXPECT_EQ(b.app->pestana_derecha, PestanaDerecha::Variables);
  EXPECT_TRUE(u.buscar("Sin ejecución activa"));
  ASSERT_TRUE(u.clic("Pestaña Traza"));
  EXPECT_EQ(b.app->pestana_derecha, PestanaDerecha::Traza);
  EXPECT_TRUE(u.buscar("Traza vacía"));
  ASSERT_TRUE(u.clic("Pestaña Agente"));
  EXPECT_TRUE(u.buscar("Pida cambios en lenguaje natural"));

  // A run whose last report carries no call frame.
  ASSERT_TRUE(b.app->ejecutar());
  b.app->ejecucion->marcos.clear();
  ASSERT_TRUE(u.clic("Pestaña Variables"));
  EXPECT_FALSE(u.buscar("Sin ejecución activa"));
  EXPECT_TRUE(u.buscar("Sin variables"));

  // The agent's tab is 12 points wider with its activity dot while another tab is shown.
  const float ancho = u.buscar("Pestaña Agente")->max.x - u.buscar("Pestaña Agente")->min.x;
  b.app->agente.trabajando = true;
  u.cuadro();
  EXPECT_FLOAT_EQ(u.buscar("Pestaña Agente")->max.x - u.buscar("Pestaña Agente")->min.x, ancho + 12);
  b.app->pestana_derecha = PestanaDerecha::Agente;
  u.cuadro();
  EXPECT_FLOAT_EQ(u.buscar("Pestaña Agente")->max.x - u.buscar("Pestaña Agente")->min.x, ancho);
  b.app->agente.trabajando = false;
}

}  // namespace
}  // namespace tesmora
