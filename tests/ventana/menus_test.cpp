// The pop-up menus driven through the window's update: the rows of each menu
// in both themes, with and without recent files and a copied block; the one
// deferred command a click leaves; closing; the width memory.
#include <gtest/gtest.h>

#include "banco.hpp"
#include "marco/menus.hpp"
#include "marco/ui.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

using prueba::Banco;

// Names of the rows and cells drawn in the last frame, in order.
std::vector<std::string> filas_del_menu() {
  std::vector<std::string> r;
  for (const ui::ControlAccesible& c : ui::controles()) {
    if (c.nombre.rfind("Menú ", 0) == 0 || c.nombre.rfind("Insertar ", 0) == 0) r.push_back(c.nombre);
  }
  return r;
}

Programa con_bloques() {
  Programa p = Programa::nuevo();
  p.title = "Menús";
  p.functions[0].body.push_back(bloque_declarar("x", TipoDato::Entero));
  Bloque con_punto = bloque_asignar("x", "1");
  con_punto.breakpoint = true;
  p.functions[0].body.push_back(std::move(con_punto));
  return p;
}

const std::vector<std::string> ARCHIVO_BASE = {"Menú Nuevo",
                                               "Menú Importar / abrir .tesmora…",
                                               "Menú Guardar",
                                               "Menú Exportar como .tesmora…",
                                               "Menú Importar funciones de otro .tesmora…",
                                               "Menú Exportar diagrama como imagen (SVG)",
                                               "Menú Exportar pseudocódigo (.txt)"};

std::vector<std::string> mas(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Menus, FilasDeCadaMenuEnAmbosTemas) {
  struct Caso {
    const char* nombre;
    bool oscuro;
    bool recientes;
    bool portapapeles;
    std::function<MenuEmergente(const App&)> menu;
    std::vector<std::string> filas;
  };
  const Vec2f p{300, 120};
  auto archivo = [p](const App&) { return MenuEmergente{MenuEmergente::Archivo{p}}; };
  auto bloque = [p](std::size_t i) {
    return [p, i](const App& a) { return MenuEmergente{MenuEmergente::DeBloque{a.programa.functions[0].body[i].id, p}}; };
  };
  auto insertar = [p](const App& a) {
    return MenuEmergente{MenuEmergente::Insertar{Ubicacion{a.programa.functions[0].id, std::nullopt, Rama::Cuerpo, 0}, p}};
  };
  std::vector<std::string> celdas;
  for (TipoBloque t : TIPOS_BLOQUE) celdas.push_back("Insertar " + std::string(etiqueta_tipo_bloque(t)));
  const std::vector<std::string> bloque_sin_punto = {"Menú Editar", "Menú Duplicar", "Menú Copiar", "Menú Cortar",
                                                     "Menú Poner punto de interrupción…", "Menú Eliminar"};
  std::vector<std::string> bloque_con_punto = bloque_sin_punto;
  bloque_con_punto[4] = "Menú Punto de interrupción…";
  const Caso casos[] = {
      {"archivo claro", false, false, false, archivo, mas(ARCHIVO_BASE, {"Menú Tema oscuro"})},
      {"archivo oscuro", true, false, false, archivo, mas(ARCHIVO_BASE, {"Menú Tema claro"})},
      {"archivo con recientes", true, true, false, archivo,
       mas(ARCHIVO_BASE, {"Menú Tema claro", "Menú área.tesmora", "Menú b.tesmora"})},
      {"ejemplos", false, false, false, [p](const App&) { return MenuEmergente{MenuEmergente::Ejemplos{p}}; },
       {"Menú Hola, nombre", "Menú Mayor de tres", "Menú Factorial (función recursiva)", "Menú Promedio con arreglo",
        "Menú Adivina el número", "Menú Serie Fibonacci"}},
      {"bloque", false, false, false, bloque(0), bloque_sin_punto},
      {"bloque con punto", true, false, false, bloque(1), bloque_con_punto},
      {"inicio", false, false, false,
       [p](const App& a) { return MenuEmergente{MenuEmergente::DeBloque{a.programa.functions[0].id + ":start", p}}; },
       {"Menú Editar función"}},
      {"fin", true, false, false,
       [p](const App& a) { return MenuEmergente{MenuEmergente::DeBloque{a.programa.functions[0].id + ":end", p}}; },
       {"Menú Editar función"}},
      {"insertar", false, false, false, insertar, celdas},
      {"insertar con portapapeles", true, false, true, insertar, mas(celdas, {"Menú Pegar Para"})},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Banco b;
    b.app->reemplazar_programa(con_bloques(), std::nullopt);
    b.app->ajustes.oscuro = c.oscuro;
    if (c.recientes) b.app->ajustes.recientes = {"/tmp/x/área.tesmora", "/tmp/y/b.tesmora"};
    if (c.portapapeles) b.app->portapapeles = nuevo_bloque(TipoBloque::Para);
    b.cuadro();
    b.app->menu_abierto = c.menu(*b.app);
    b.cuadro();
    EXPECT_EQ(filas_del_menu(), c.filas);
    EXPECT_EQ(OSCURO, c.oscuro);
    ASSERT_TRUE(b.app->menu_abierto);  // stays open while nothing happens
  }
}

TEST(Menus, UnClicDejaUnComandoQueCorreUnaVezTrasElMenu) {
  Banco b;
  b.cuadro();
  auto mano = b.mano();
  b.app->menu_abierto = MenuEmergente{MenuEmergente::Archivo{{300, 120}}};
  mano.cuadro();
  ASSERT_TRUE(mano.mover("Menú Tema oscuro"));
  ImGui::GetIO().MouseDown[0] = true;
  mano.cuadro();
  EXPECT_TRUE(b.app->menu_abierto);  // the press inside the box keeps it
  EXPECT_FALSE(b.app->ajustes.oscuro);
  ImGui::GetIO().MouseDown[0] = false;
  mano.cuadro();
  EXPECT_FALSE(b.app->menu_abierto);
  EXPECT_TRUE(b.app->ajustes.oscuro);  // ran once: flipped once
  EXPECT_TRUE(b.leer(b.datos / "ajustes.json").has_value());
  mano.cuadro();
  EXPECT_TRUE(b.app->ajustes.oscuro);
  EXPECT_TRUE(OSCURO);
  EXPECT_FALSE(mano.existe("Menú Tema claro"));
}

TEST(Menus, NuevoConCambiosSinGuardarPregunta) {
  Banco b;
  b.app->reemplazar_programa(con_bloques(), std::nullopt);
  b.app->guardar_deshacer();
  b.app->programa.title = "Cambiado";
  b.app->marcar_cambio();
  auto mano = b.mano();
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Archivo"));
  ASSERT_TRUE(b.app->menu_abierto);
  ASSERT_TRUE(mano.clic("Menú Nuevo"));
  EXPECT_FALSE(b.app->menu_abierto);
  ASSERT_TRUE(b.app->confirmacion);
  EXPECT_EQ(b.app->confirmacion->titulo, "Cambios sin guardar");
  EXPECT_EQ(b.app->programa.title, "Cambiado");
}

TEST(Menus, ElBotonArchivoAbreBajoSiYReabreSiYaEstaAbierto) {
  Banco b;
  auto mano = b.mano();
  mano.cuadro();
  const ui::ControlAccesible* boton = mano.buscar("Archivo");
  ASSERT_TRUE(boton);
  const ImVec2 min = boton->min, max = boton->max;
  ASSERT_TRUE(mano.clic("Archivo"));
  ASSERT_TRUE(b.app->menu_abierto);
  const auto* m = std::get_if<MenuEmergente::Archivo>(&b.app->menu_abierto->v);
  ASSERT_TRUE(m);
  EXPECT_FLOAT_EQ(m->posicion.x, min.x);
  EXPECT_FLOAT_EQ(m->posicion.y, max.y + 4);
  // The press outside closes it, the click on the button opens it again.
  ASSERT_TRUE(mano.mover("Archivo"));
  ImGui::GetIO().MouseDown[0] = true;
  mano.cuadro();
  EXPECT_FALSE(b.app->menu_abierto);
  ImGui::GetIO().MouseDown[0] = false;
  mano.cuadro();
  EXPECT_TRUE(b.app->menu_abierto);
  // Another menu replaces it; Esc closes.
  ASSERT_TRUE(mano.clic("Ejemplos"));
  ASSERT_TRUE(b.app->menu_abierto);
  EXPECT_TRUE(std::holds_alternative<MenuEmergente::Ejemplos>(b.app->menu_abierto->v));
  mano.tecla(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(b.app->menu_abierto);
}

TEST(Menus, ElegirUnaCeldaInsertaYAbreElEditor) {
  Banco b;
  b.app->reemplazar_programa(con_bloques(), std::nullopt);
  auto mano = b.mano();
  mano.cuadro();
  b.app->menu_abierto = MenuEmergente{MenuEmergente::Insertar{
      Ubicacion{b.app->programa.functions[0].id, std::nullopt, Rama::Cuerpo, 0}, {500, 200}}};
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Insertar Mientras"));
  EXPECT_FALSE(b.app->menu_abierto);
  ASSERT_EQ(b.app->programa.functions[0].body.size(), 3u);
  EXPECT_EQ(b.app->programa.functions[0].body[0].tipo(), TipoBloque::Mientras);
  ASSERT_TRUE(b.app->bloque_editado);
  EXPECT_TRUE(b.app->bloque_editado->es_nuevo);
}

TEST(Menus, LaAnchuraSigueALaFilaMasAnchaYVuelveAtras) {
  Banco b;
  auto mano = b.mano();
  mano.cuadro();
  b.app->menu_abierto = MenuEmergente{MenuEmergente::Ejemplos{{300, 120}}};
  mano.cuadros(2);
  EXPECT_FLOAT_EQ(ancho_menu_recordado("ejemplos"), 250);  // never below 250
  b.app->menu_abierto = MenuEmergente{MenuEmergente::Archivo{{300, 120}}};
  mano.cuadros(2);
  const float base = ancho_menu_recordado("archivo");
  EXPECT_GE(base, 250);

  // A name far wider than 420 points, with accents.
  std::string largo;
  for (int i = 0; i < 12; ++i) largo += "Cálculo de áreas ";
  b.app->ajustes.recientes = {"/tmp/" + largo + ".tesmora"};
  mano.cuadros(2);
  EXPECT_FLOAT_EQ(ancho_menu_recordado("archivo"), 420 + 34 + 14);
  const ui::ControlAccesible* fila = mano.buscar("Menú " + largo + ".tesmora");
  ASSERT_TRUE(fila);
  EXPECT_FLOAT_EQ(fila->max.x - fila->min.x, 468);
  const std::string mostrada = etiqueta_fila_menu(largo + ".tesmora");
  EXPECT_TRUE(texto::utf8_valido(mostrada));
  EXPECT_NE(mostrada.find("…"), std::string::npos);
  EXPECT_LE(ui::medir(Familia::Proporcional, 14, mostrada).x, 420);
  EXPECT_EQ(mostrada.rfind("Cálculo", 0), 0u);
  EXPECT_NE(mostrada.find("tesmora"), std::string::npos);

  // The row goes away: the width shrinks back.
  b.app->ajustes.recientes.clear();
  mano.cuadros(2);
  EXPECT_FLOAT_EQ(ancho_menu_recordado("archivo"), base);
  ASSERT_TRUE(b.app->menu_abierto);
}

// A block menu opened on a block near the window's bottom right corner, and an
// insertion menu on a «+» near the bottom, stay inside the window: their last
// rows can be reached and chosen.
TEST(Menus, CercaDelBordeSeQuedaDentroDeLaVentana) {
  Banco b;
  b.app->reemplazar_programa(con_bloques(), std::nullopt);
  b.cuadro();
  auto mano = b.mano();
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  const IdBloque id = b.app->programa.functions[0].body[0].id;
  b.app->menu_abierto = MenuEmergente{MenuEmergente::DeBloque{id, {pantalla.x - 20, pantalla.y - 30}}};
  mano.cuadros(2);
  const ui::ControlAccesible* eliminar = mano.buscar("Menú Eliminar");
  ASSERT_TRUE(eliminar);
  EXPECT_LE(eliminar->max.y, pantalla.y);
  EXPECT_LE(eliminar->max.x, pantalla.x);
  ASSERT_TRUE(mano.clic("Menú Eliminar"));
  EXPECT_EQ(b.app->programa.functions[0].body.size(), 1u);

  Ubicacion u;
  u.funcion = b.app->programa.functions[0].id;
  u.indice = 1;
  b.app->menu_abierto = MenuEmergente{MenuEmergente::Insertar{u, {400, pantalla.y - 40}}};
  mano.cuadros(2);
  const ui::ControlAccesible* comentario = mano.buscar("Insertar Comentario");
  ASSERT_TRUE(comentario);
  EXPECT_LE(comentario->max.y, pantalla.y);
}

}  // namespace
}  // namespace tesmora
