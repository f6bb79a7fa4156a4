// The rules of the side bars and the status strip that need no drawing: the
// overlay's open/close timing, new function names, title edits, the delete
// question, status texts, console heights and the reference rows.
#include <gtest/gtest.h>

#include <cmath>

#include "../app/entorno_prueba.hpp"
#include "dialogos/edicion.hpp"
#include "marco/barras.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using namespace std::chrono_literals;
using prueba::EntornoPrueba;
using prueba::funcion;
using prueba::programa_con;
using C = ContenidoBloque;

// ---------------------------------------------------------------------------
// Overlay timing

// The folded left panel of a 1440 × 900 window: x 0-58, y 58-870.
const Rectf PANEL_IZQ{{0, 58}, {58, 870}};

// One frame of a scenario: the pointer, the time and whether a popup is open, followed by the
// state expected once the frame has run.
struct Cuadro {
  std::optional<Vec2f> puntero;
  double t;
  bool emergente;
  // Expected after the frame.
  bool abierta;
  bool dibujada;
  // Seconds until the pending close, or empty when no close is pending.
  std::optional<double> repintar;
};

struct Escenario {
  const char* nombre;
  bool abierta_al_inicio;
  std::vector<Cuadro> cuadros;
};

// These points sit against the left zones: x 30 is inside the strip's zona (-4 to 56), x 200 is
// inside the caja (16 to 262), and x 700 is outside every zone.
constexpr Vec2f EN_FRANJA{30, 300};
constexpr Vec2f EN_CAJA{200, 300};
constexpr Vec2f LEJOS{700, 300};

// The conservar rect is the caja grown by 14 on each side: 16-14=2, 262+14=276, 58-14=44 and
// 866+14=880. The zona runs from 4 points left of the strip to 2 points inside its right edge.
TEST(Ocultables, Geometria) {
  const ZonasOcultable i = zonas_ocultable(LadoBarra::Izquierda, PANEL_IZQ);
  EXPECT_EQ(i.caja, (Rectf{{16, 58}, {262, 866}}));
  EXPECT_EQ(i.zona, (Rectf{{-4, 54}, {56, 874}}));
  EXPECT_EQ(i.conservar, (Rectf{{2, 44}, {276, 880}}));
  const ZonasOcultable d = zonas_ocultable(LadoBarra::Derecha, Rectf{{1382, 58}, {1440, 870}});
  EXPECT_EQ(d.caja, (Rectf{{1046, 58}, {1424, 866}}));
  EXPECT_EQ(d.zona, (Rectf{{1384, 54}, {1444, 874}}));
}

// Each row's repintar value is the time left until the close: with the close due at 1.28, a frame
// at 1.2 expects 0.08.
TEST(Ocultables, TablaDeTiempos) {
  const std::vector<Escenario> escenarios = {
      {"entra: abre en el mismo cuadro", false, {{EN_FRANJA, 0.0, false, true, true, std::nullopt}}},
      {"cerrada y el puntero sobre el lienzo: nada", false, {{EN_CAJA, 0.0, false, false, false, std::nullopt}}},
      {"sale: cierra 0.28 s después",
       true,
       {{LEJOS, 1.0, false, true, true, 0.28},
        {LEJOS, 1.2, false, true, true, 0.08},
        {LEJOS, 1.28, false, false, false, std::nullopt},
        {LEJOS, 1.5, false, false, false, std::nullopt}}},
      {"vuelve antes del plazo: sigue abierta",
       true,
       {{LEJOS, 1.0, false, true, true, 0.28},
        {EN_CAJA, 1.1, false, true, true, std::nullopt},
        {LEJOS, 1.5, false, true, true, 0.28},
        {EN_FRANJA, 1.7, false, true, true, std::nullopt}}},
      {"10 puntos fuera la conserva, 20 inicia el cierre",
       true,
       {{Vec2f{272, 300}, 1.0, false, true, true, std::nullopt},
        {Vec2f{282, 300}, 1.1, false, true, true, 0.28}}},
      {"un emergente abierto suspende el cierre",
       true,
       {{LEJOS, 1.0, false, true, true, 0.28},
        {LEJOS, 1.1, true, true, true, std::nullopt},
        {LEJOS, 9.0, true, true, true, std::nullopt},
        {LEJOS, 9.5, false, true, true, 0.28},
        {LEJOS, 9.78, false, false, false, std::nullopt}}},
      {"puntero fuera de la ventana: cuenta como fuera",
       true,
       {{std::nullopt, 1.0, false, true, true, 0.28}, {std::nullopt, 1.3, false, false, false, std::nullopt}}},
      {"puntero fuera de la ventana con la capa cerrada: nada",
       false,
       {{std::nullopt, 1.0, false, false, false, std::nullopt}}},
  };
  const ZonasOcultable zonas = zonas_ocultable(LadoBarra::Izquierda, PANEL_IZQ);
  // abierta and cierre persist from frame to frame within a scenario, the way the app keeps them,
  // so each frame builds on the state the previous one left.
  for (const Escenario& e : escenarios) {
    bool abierta = e.abierta_al_inicio;
    std::optional<double> cierre;
    for (std::size_t i = 0; i < e.cuadros.size(); ++i) {
      const Cuadro& c = e.cuadros[i];
      SCOPED_TRACE(std::string(e.nombre) + ", cuadro " + std::to_string(i));
      // avanzar_ocultable updates abierta and cierre in place, and the checks below read those
      // variables after the call.
      const DecisionOcultable d = avanzar_ocultable(abierta, cierre, zonas, {c.puntero, c.t, c.emergente});
      EXPECT_EQ(abierta, c.abierta);
      EXPECT_EQ(d.dibujar, c.dibujada);
      // This is an ASSERT so the next line never dereferences an empty optional.
      ASSERT_EQ(d.repintar_tras.has_value(), c.repintar.has_value());
      if (c.repintar) {
        EXPECT_NEAR(*d.repintar_tras, *c.repintar, 1e-9);
      }
      // A closed overlay must never keep a close time pending.
      if (!abierta) {
        EXPECT_FALSE(cierre);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Left bar

TEST(BarraIzquierda, NuevaFuncionBuscaElPrimerNombreLibreSinMayusculas) {
  // Names are compared without case, and the first unused number is taken. Here "funcion2" takes
  // 2, so the result is 3. Once FUNCION3 is added the answer is 4, and Funcion5 does not skip past
  // that gap.
  Programa p = programa_con({funcion("Main"), funcion("Funcion1"), funcion("funcion2")});
  EXPECT_EQ(nombre_funcion_nueva(p.functions), "Funcion3");
  p.functions.push_back(funcion("FUNCION3"));
  p.functions.push_back(funcion("Funcion5"));
  EXPECT_EQ(nombre_funcion_nueva(p.functions), "Funcion4");
  EXPECT_EQ(nombre_funcion_nueva(programa_con({funcion("Main")}).functions), "Funcion1");

  EntornoPrueba e;
  App app(e.entorno());
  // The program is loaded with no file path, so the file line reads "sin guardar".
  app.reemplazar_programa(p, std::nullopt);
  app.nueva_funcion();
  // nueva_funcion only opens the dialog on a new function. The checks below show an 8-character id
  // that is not yet in the program, plus empty parameters, body and return.
  ASSERT_TRUE(app.funcion_editada && app.funcion_editada->es_nueva);
  const Funcion f = app.funcion_editada->funcion;
  EXPECT_EQ(f.name, "Funcion4");
  EXPECT_EQ(f.id.size(), 8u);
  EXPECT_FALSE(funcion_por_id(p.functions, f.id));
  EXPECT_TRUE(f.params.empty());
  EXPECT_TRUE(f.body.empty());
  EXPECT_TRUE(f.returnVar.empty());
  EXPECT_EQ(f.returnType, TipoRetorno::Ninguno);
}

TEST(BarraIzquierda, EditarElTituloMarcaSinGuardarSinDeshacer) {
  EntornoPrueba e;
  App app(e.entorno());
  app.reemplazar_programa(programa_con({funcion("Main")}), std::nullopt);
  // Editing the title raises the version by exactly one, marks the program dirty and schedules a
  // backup 800 ms from the fake clock's current time, but it pushes no undo entry.
  const auto version = app.version;
  EXPECT_EQ(linea_archivo(app), "sin guardar");
  cambiar_titulo(app, "Mi programa");
  EXPECT_EQ(app.programa.title, "Mi programa");
  EXPECT_EQ(app.version, version + 1);
  EXPECT_TRUE(app.sucio);
  EXPECT_EQ(app.respaldo_pendiente, app.ahora() + 800ms);
  EXPECT_TRUE(app.pila_deshacer.empty());
  EXPECT_EQ(linea_archivo(app), "sin guardar  •");
  // With a path set, only the file name is shown, and the dirty marker goes away along with sucio.
  app.ruta = e.raiz / "carpeta" / "tarea.tesmora";
  app.sucio = false;
  EXPECT_EQ(linea_archivo(app), "tarea.tesmora");
}

TEST(BarraIzquierda, EtiquetasYPreguntaDeEliminar) {
  Funcion f = funcion("Suma");
  // The label depends on position first: index 0 is "principal" even after the return type becomes
  // Real. The other positions are labeled by return type.
  EXPECT_EQ(etiqueta_funcion(f, 0), "principal");
  EXPECT_EQ(etiqueta_funcion(f, 1), "proc.");
  f.returnType = TipoRetorno::Real;
  EXPECT_EQ(etiqueta_funcion(f, 2), "func.");
  EXPECT_EQ(etiqueta_funcion(f, 0), "principal");

  // The confirmation holds an EliminarFuncion action carrying the function's id. Passing it to
  // pedir_accion_archivo performs the deletion.
  const Confirmacion c = confirmacion_eliminar_funcion(f);
  const auto* accion = std::get_if<AccionArchivo::EliminarFuncion>(&c.accion.v);
  ASSERT_TRUE(accion);
  EXPECT_EQ(accion->id, f.id);
  EXPECT_EQ(c.titulo, "Funciones");
  EXPECT_EQ(c.pregunta, "¿Eliminar Suma?");
  EXPECT_EQ(c.mensaje, "Se borra la función y todos sus bloques. Puede deshacerlo con Ctrl+Z.");
  EXPECT_EQ(c.boton, "Eliminar");
  EXPECT_TRUE(c.peligro);
}

TEST(BarraIzquierda, EliminarLaFuncionVisibleMuestraLaPrimera) {
  EntornoPrueba e;
  App app(e.entorno());
  app.reemplazar_programa(programa_con({funcion("Main"), funcion("Suma"), funcion("Resta")}), std::nullopt);
  app.sucio = true;  // deleting a function never asks about unsaved changes
  const Funcion suma = app.programa.functions[1];
  // Deleting the visible function moves the view to the first remaining function, and a single
  // undo entry brings all three back.
  app.funcion_visible = suma.id;
  app.pedir_accion_archivo(confirmacion_eliminar_funcion(suma).accion);
  ASSERT_EQ(app.programa.functions.size(), 2u);
  EXPECT_EQ(app.funcion_visible, app.programa.functions[0].id);
  EXPECT_EQ(app.pila_deshacer.size(), 1u);
  app.deshacer();
  EXPECT_EQ(app.programa.functions.size(), 3u);
}

// ---------------------------------------------------------------------------
// Status strip

TEST(BarraEstado, RotuloDelLugar) {
  const Programa p = programa_con(
      {funcion("Main", {bloque_asignar("x", "1")}), funcion("Otra", {bloque_con(C::Salida{"\"hola\"", true})})});
  // The label is the block kind, a middle dot and the block's text. Ids ending in ":start" or
  // ":end" name a function's start and end nodes.
  EXPECT_EQ(rotulo_lugar(p, p.functions[0].body[0].id), "Asignar · x ← 1");
  EXPECT_EQ(rotulo_lugar(p, p.functions[1].body[0].id), "Salida · Escribir \"hola\"");
  EXPECT_EQ(rotulo_lugar(p, p.functions[1].id + ":start"), "Inicio");
  EXPECT_EQ(rotulo_lugar(p, p.functions[1].id + ":end"), "Fin");
  EXPECT_EQ(texto_validacion(0), "Diagrama válido");
  EXPECT_EQ(texto_validacion(1), "1 bloque(s) con error");
  EXPECT_EQ(texto_validacion(12), "12 bloque(s) con error");
}

TEST(BarraEstado, PrimerErrorEnPreorden) {
  // Ids chosen so that the map's own order disagrees with program order.
  Bloque anidado = bloque_asignar("", "");
  anidado.id = "zz000000";
  Bloque si = bloque_si("verdadero", {}, {});
  si.id = "mm000000";
  std::get<C::Si>(si.contenido.v).no.push_back(anidado);
  Bloque despues = bloque_asignar("", "");
  despues.id = "aa000000";
  Bloque otra = bloque_asignar("", "");
  otra.id = "00000000";
  const Programa p = programa_con({funcion("Main", {si, despues}), funcion("Otra", {otra})});
  // In key order the map would yield 00000000, aa, mm, zz. Program preorder instead visits si
  // (mm), then its nested block zz, then aa, then Otra's 00000000, so zz is found first.
  ErroresValidacion errores{{"zz000000", "x"}, {"aa000000", "y"}, {"00000000", "z"}};
  EXPECT_EQ(primer_error(p, errores), "zz000000");
  errores.erase("zz000000");
  EXPECT_EQ(primer_error(p, errores), "aa000000");
  errores.erase("aa000000");
  EXPECT_EQ(primer_error(p, errores), "00000000");
  EXPECT_EQ(primer_error(p, {}), std::nullopt);
  // When no error id occurs in the program, the result is still an id taken from the map rather
  // than nullopt.
  EXPECT_EQ(primer_error(p, {{"ausente", "x"}}), "ausente");
}

// ---------------------------------------------------------------------------
// Right bar and reference

TEST(BarraDerecha, AltoDeLaConsola) {
  // With Variables at a height of 600 the console gets 240. The next line checks that the
  // remaining 600-240-12 = 348 is left for the panel.
  EXPECT_FLOAT_EQ(alto_consola(false, PestanaDerecha::Variables, 600), 240);
  EXPECT_FLOAT_EQ(600 - alto_consola(false, PestanaDerecha::Variables, 600) - 12, 348);
  // Agente gets 156 at 600 but 150 at 400, so its height does not scale with the total. Traza gets
  // 210 at 400.
  EXPECT_FLOAT_EQ(alto_consola(false, PestanaDerecha::Agente, 600), 156);
  EXPECT_FLOAT_EQ(alto_consola(false, PestanaDerecha::Agente, 400), 150);
  EXPECT_FLOAT_EQ(alto_consola(false, PestanaDerecha::Traza, 400), 210);
  for (auto p : {PestanaDerecha::Variables, PestanaDerecha::Agente, PestanaDerecha::Referencia}) {
    // Collapsed, the console is 46 for each of the three tabs checked here.
    EXPECT_FLOAT_EQ(alto_consola(true, p, 600), 46);
  }
}

TEST(Referencia, FilasDeLasTresSecciones) {
  // Each row pairs a call form with its description, and any aliases follow " · ". The 28 rows
  // start with abs and end with size.
  const auto funciones = filas_funciones_integradas();
  ASSERT_EQ(funciones.size(), 28u);
  auto buscar = [&](std::string_view clave) -> std::string {
    for (const auto& f : funciones)
      if (f.clave == clave) return f.descripcion;
    return "(no está)";
  };
  EXPECT_EQ(funciones.front().clave, "abs(x)");
  EXPECT_EQ(buscar("sqrt(x)"), "Raíz cuadrada · raiz, rc");
  EXPECT_EQ(buscar("pi()"), "Constante π");
  EXPECT_EQ(buscar("cos(x)"), "Coseno (radianes)");
  EXPECT_EQ(buscar("char(a, b)"), "Carácter en la posición i · caracter");
  EXPECT_EQ(buscar("substring(s, i, n)"), "Subcadena (cadena, inicio, longitud) · subcadena");
  EXPECT_EQ(funciones.back().clave, "size(x)");
  EXPECT_EQ(funciones.back().descripcion, "Tamaño de un arreglo · tamano, tamaño");

  // The operator table has 9 rows and the shortcut table has 11, the last being "Ctrl + rueda".
  ASSERT_EQ(filas_operadores().size(), 9u);
  EXPECT_EQ(filas_operadores()[0].descripcion, "Aritméticos ( / siempre da Real)");
  EXPECT_EQ(filas_operadores()[1].clave, "div  mod  %");
  ASSERT_EQ(filas_atajos().size(), 11u);
  EXPECT_EQ(filas_atajos().back().clave, "Ctrl + rueda");
}

}  // namespace
}  // namespace tesmora
