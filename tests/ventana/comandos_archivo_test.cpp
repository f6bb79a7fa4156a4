// Save, save as, export, import of functions and the unsaved-changes question,
// with scripted file dialogs.
#include <gtest/gtest.h>

#include "app/comandos_archivo.hpp"
#include "banco.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"

namespace tesmora {
namespace {

using prueba::Banco;

TEST(NombreSugerido, ConservaLetrasDigitosEspaciosYGuiones) {
  const std::pair<const char*, const char*> casos[] = {
      {"Mayor de tres", "Mayor de tres"},
      {"¿Qué? 2/3", "Qué 23"},
      {"!!!", "programa"},
      {"", "programa"},
      {"  a-b_c\t", "a-b_c"},
  };
  for (const auto& [titulo, esperado] : casos) EXPECT_EQ(nombre_archivo_sugerido(titulo), esperado) << titulo;
}

TEST(Guardar, AgregaLaExtensionSoloAUnNombreSinElla) {
  Banco b;
  b.cuadro();
  const std::pair<const char*, const char*> casos[] = {
      {"datos", "datos.tesmora"},
      {"datos.json", "datos.json"},
      {".oculto", ".oculto.tesmora"},
  };
  for (const auto& [elegido, escrito] : casos) {
    b.app->sucio = true;
    b.respuestas_dialogo->push_back(b.archivo(elegido));
    b.app->guardar(true);
    const auto texto = b.leer(b.archivo(escrito));
    ASSERT_TRUE(texto) << escrito;
    EXPECT_EQ(*texto, escribir_programa(b.app->programa));
    EXPECT_EQ(b.app->ruta, b.archivo(escrito));
    EXPECT_FALSE(b.app->sucio);
    EXPECT_EQ(b.app->ajustes.recientes.front(), b.archivo(escrito).string());
    ASSERT_TRUE(b.app->aviso);
    EXPECT_EQ(b.app->aviso->texto, std::string("Guardado: ") + escrito);
  }
  const PeticionDialogo& p = b.peticiones_dialogo->front();
  EXPECT_TRUE(p.guardar);
  EXPECT_EQ(p.titulo, "Guardar programa");
  EXPECT_EQ(p.sugerido, "Mayor de tres.tesmora");
  EXPECT_TRUE(p.agrega_extension);

  // With a path and no "save as", no dialog is shown.
  const auto pedidos = b.peticiones_dialogo->size();
  b.app->programa.title = "Otro";
  b.app->guardar(false);
  EXPECT_EQ(b.peticiones_dialogo->size(), pedidos);
  EXPECT_EQ(leer_programa(*b.leer(b.archivo(".oculto.tesmora")))->title, "Otro");
  // Save as always asks; cancelling changes nothing.
  b.app->sucio = true;
  b.app->guardar(true);
  EXPECT_EQ(b.peticiones_dialogo->size(), pedidos + 1);
  EXPECT_TRUE(b.app->sucio);
}

TEST(Guardar, UnFalloAvisaYNoCambiaNada) {
  Banco b;
  b.cuadro();
  b.app->sucio = true;
  b.respuestas_dialogo->push_back(b.archivo("no/existe/aqui.tesmora"));
  b.app->guardar(false);
  ASSERT_TRUE(b.app->aviso);
  EXPECT_TRUE(b.app->aviso->es_error);
  EXPECT_EQ(b.app->aviso->texto.rfind("No se pudo guardar: ", 0), 0u);
  EXPECT_TRUE(b.app->sucio);
  EXPECT_FALSE(b.app->ruta);
}

TEST(Exportar, EscribeElTextoTalCualSinTocarRutaNiCambios) {
  Banco b;
  b.cuadro();
  b.app->sucio = true;
  b.respuestas_dialogo->push_back(b.archivo("diagrama"));
  accion_exportar_svg()(*b.app);
  const auto svg = b.leer(b.archivo("diagrama"));
  ASSERT_TRUE(svg);
  EXPECT_NE(svg->find("<svg"), std::string::npos);
  EXPECT_NE(svg->find("Mayor de tres — Main"), std::string::npos);
  EXPECT_EQ(b.app->aviso->texto, "Exportado: diagrama");
  EXPECT_TRUE(b.app->sucio);
  EXPECT_FALSE(b.app->ruta);
  const PeticionDialogo& p = b.peticiones_dialogo->back();
  EXPECT_FALSE(p.titulo);
  EXPECT_EQ(p.filtro, "Imagen SVG");
  EXPECT_EQ(p.sugerido, "Mayor de tres.svg");
  EXPECT_FALSE(p.agrega_extension);

  b.respuestas_dialogo->push_back(b.archivo("codigo.txt"));
  accion_exportar_pseudocodigo()(*b.app);
  EXPECT_TRUE(b.leer(b.archivo("codigo.txt")));
  EXPECT_EQ(b.peticiones_dialogo->back().filtro, "Texto");
}

Funcion funcion(std::string nombre, ListaBloques cuerpo = {}) {
  Funcion f;
  f.id = nuevo_id();
  f.name = std::move(nombre);
  f.body = std::move(cuerpo);
  return f;
}

Bloque llamada(std::string nombre) { return bloque_con(ContenidoBloque::Llamar{std::move(nombre), ""}); }

TEST(Importar, RenombraSinChoquesYSigueLasLlamadas) {
  Banco b;
  b.cuadro();
  Programa actual = Programa::nuevo();
  actual.functions.push_back(funcion("Suma"));
  actual.functions.push_back(funcion("_2_cosas"));
  b.app->reemplazar_programa(actual, std::nullopt);

  Programa fuente = Programa::nuevo();
  fuente.functions.push_back(funcion("Suma", {llamada("SUMA"), llamada(" suma\t")}));
  fuente.functions.push_back(funcion("suma"));
  b.escribir(b.archivo("varias.tesmora"), escribir_programa(fuente));
  b.respuestas_dialogo->push_back(b.archivo("varias.tesmora"));
  b.app->importar_funciones();
  ASSERT_EQ(b.app->programa.functions.size(), 5u);
  const Funcion& suma2 = b.app->programa.functions[3];
  EXPECT_EQ(suma2.name, "Suma_2");
  EXPECT_EQ(b.app->programa.functions[4].name, "suma_3");
  EXPECT_NE(suma2.id, fuente.functions[1].id);
  EXPECT_NE(suma2.body[0].id, fuente.functions[1].body[0].id);
  EXPECT_EQ(suma2.body[0].contenido.como<ContenidoBloque::Llamar>()->name, "suma_3");
  // A call written with blanks around the name follows it too, as validation reads it.
  EXPECT_EQ(suma2.body[1].contenido.como<ContenidoBloque::Llamar>()->name, "suma_3");
  EXPECT_EQ(b.app->aviso->texto, "Funciones importadas: Suma_2, suma_3");
  EXPECT_EQ(b.app->pila_deshacer.size(), 1u);

  Programa una = Programa::nuevo();
  una.title = "2 cosas";
  b.escribir(b.archivo("una.tesmora"), escribir_programa(una));
  b.respuestas_dialogo->push_back(b.archivo("una.tesmora"));
  b.app->importar_funciones();
  EXPECT_EQ(b.app->programa.functions.back().name, "_2_cosas_2");

  // A file that is not a program pushes no undo step.
  b.escribir(b.archivo("malo.tesmora"), "no es json");
  b.respuestas_dialogo->push_back(b.archivo("malo.tesmora"));
  const auto pasos = b.app->pila_deshacer.size();
  b.app->importar_funciones();
  EXPECT_EQ(b.app->pila_deshacer.size(), pasos);
  EXPECT_TRUE(b.app->aviso->es_error);
}

TEST(AccionArchivo, EliminarFuncionNoPreguntaYSePuedeDeshacer) {
  Banco b;
  b.cuadro();
  Programa p = Programa::nuevo();
  p.functions.push_back(funcion("Otra"));
  b.app->reemplazar_programa(p, std::nullopt);
  const IdBloque otra = b.app->programa.functions[1].id;
  b.app->funcion_visible = otra;
  b.app->sucio = true;
  b.app->pedir_accion_archivo(AccionArchivo{AccionArchivo::EliminarFuncion{otra}});
  EXPECT_FALSE(b.app->confirmacion);
  ASSERT_EQ(b.app->programa.functions.size(), 1u);
  EXPECT_EQ(b.app->funcion_visible, b.app->programa.functions[0].id);
  b.app->deshacer();
  EXPECT_EQ(b.app->programa.functions.size(), 2u);
}

// ---------------------------------------------------------------------------
// The backup across a restart

// A program with Main holding two blocks.
Programa programa_de_dos(std::string titulo) {
  Programa p = Programa::nuevo();
  p.title = std::move(titulo);
  p.functions[0].body.push_back(bloque_declarar("x", TipoDato::Entero));
  p.functions[0].body.push_back(bloque_asignar("x", "1"));
  return p;
}

// The window closes (its runner calls antes_de_cerrar) and starts again on
// the same data folder; one frame is drawn.
void reiniciar(Banco& b) {
  b.app->antes_de_cerrar();
  b.app.reset();
  b.ventana.titulos.clear();
  b.app = std::make_unique<App>(b.entorno(), std::nullopt);
  b.cuadro();
}

// Deletes the first block of Main with the keyboard.
void borrar_primer_bloque(Banco& b) {
  b.app->seleccion = b.app->programa.functions[0].body.at(0).id;
  b.teclas({GLFW_KEY_DELETE});
}

TEST(Respaldo, ElTrabajoSinGuardarVuelveConSuArchivoYSuMarcaYSePreguntaAntesDeReemplazarlo) {
  Banco b;
  const auto archivo = b.archivo("corto.tesmora");
  const auto otro = b.archivo("otro.tesmora");
  const std::string en_disco = escribir_programa(programa_de_dos("Corto"));
  b.escribir(archivo, en_disco);
  b.escribir(otro, escribir_programa(programa_de_dos("Otro")));
  prueba::Entrada soltar;
  soltar.soltados = {archivo};
  b.cuadro(soltar);
  ASSERT_EQ(b.app->ruta, archivo);
  borrar_primer_bloque(b);
  ASSERT_EQ(b.ventana.titulos.back(), "Corto — corto.tesmora • · Tesmora");
  const Programa editado = b.app->programa.clonar();

  // Closed before the backup's deadline came.
  reiniciar(b);
  EXPECT_EQ(b.app->programa, editado);
  EXPECT_EQ(b.app->ruta, archivo);
  EXPECT_TRUE(b.app->sucio);
  ASSERT_FALSE(b.ventana.titulos.empty());
  EXPECT_EQ(b.ventana.titulos.back(), "Corto — corto.tesmora • · Tesmora");

  // New, Open, an example and a dropped file ask before replacing it.
  const auto respaldo = b.leer(b.datos / "respaldo.tesmora");
  ASSERT_TRUE(respaldo);
  auto pregunta = [&](const char* que) {
    ASSERT_TRUE(b.app->confirmacion) << que;
    EXPECT_EQ(b.app->confirmacion->pregunta, "¿Descartar los cambios?") << que;
    b.app->confirmacion.reset();
    b.cuadro();
  };
  b.teclas({GLFW_KEY_N}, true);
  pregunta("nuevo");
  b.teclas({GLFW_KEY_O}, true);
  pregunta("abrir");
  EXPECT_TRUE(b.peticiones_dialogo->empty());
  accion_abrir_ejemplo(0)(*b.app);
  pregunta("ejemplo");
  soltar.soltados = {otro};
  b.cuadro(soltar);
  pregunta("soltado");
  b.avanzar(std::chrono::seconds(5));
  b.cuadro();
  EXPECT_EQ(b.app->programa, editado);
  EXPECT_EQ(b.leer(b.datos / "respaldo.tesmora"), respaldo);
  EXPECT_EQ(b.leer(archivo), en_disco);

  // Saved, it comes back clean with its path, and New no longer asks.
  b.teclas({GLFW_KEY_S}, true);
  EXPECT_EQ(b.leer(archivo), escribir_programa(editado));
  reiniciar(b);
  EXPECT_EQ(b.app->programa, editado);
  EXPECT_EQ(b.app->ruta, archivo);
  EXPECT_FALSE(b.app->sucio);
  EXPECT_EQ(b.ventana.titulos.back(), "Corto — corto.tesmora · Tesmora");
  b.teclas({GLFW_KEY_N}, true);
  EXPECT_FALSE(b.app->confirmacion);
  EXPECT_EQ(b.app->programa.title, Programa::nuevo().title);
}

TEST(Respaldo, UnPuntoDeInterrupcionPuestoAntesDeCerrarLlegaAlRespaldo) {
  Banco b;
  b.app->reemplazar_programa(programa_de_dos("Puntos"), std::nullopt);
  b.cuadro();
  const IdBloque primero = b.app->programa.functions[0].body[0].id;
  const IdBloque segundo = b.app->programa.functions[0].body[1].id;
  auto bloque = [&](const IdBloque& id) { return buscar_bloque_en_funciones(b.app->programa.functions, id); };

  // F9, then the window closes at once.
  b.app->seleccion = primero;
  b.teclas({GLFW_KEY_F9});
  reiniciar(b);
  ASSERT_TRUE(bloque(primero));
  EXPECT_TRUE(bloque(primero)->breakpoint);
  EXPECT_TRUE(b.app->sucio);

  // The breakpoint dialog, then the window closes at once.
  b.app->editar_punto(segundo);
  prueba::Mano mano = b.mano();
  mano.cuadros(4);  // the dialog settles
  ASSERT_TRUE(mano.escribir("Condición de paro", "x = 1"));
  ASSERT_TRUE(mano.clic("Aceptar"));
  ASSERT_FALSE(b.app->punto_editado);
  reiniciar(b);
  ASSERT_TRUE(bloque(segundo));
  EXPECT_TRUE(bloque(segundo)->breakpoint);
  EXPECT_EQ(bloque(segundo)->breakpointCondition, "x = 1");

  // Left open, the change is backed up 800 ms later like any other.
  b.app->seleccion = primero;
  b.teclas({GLFW_KEY_F9});
  b.avanzar(std::chrono::milliseconds(800));
  b.cuadro();
  const auto texto = b.leer(b.datos / "respaldo.tesmora");
  ASSERT_TRUE(texto);
  const auto leido = leer_programa(*texto);
  ASSERT_TRUE(leido.ok());
  EXPECT_FALSE(buscar_bloque_en_funciones(leido->functions, primero)->breakpoint);
}

// Saving a file opened below a folder, both ways the system can open below it.
class GuardarEnProyecto : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { prueba::abrir_sin_openat2(GetParam()); }
  void TearDown() override { prueba::abrir_sin_openat2(false); }
};

TEST_P(GuardarEnProyecto, SeEscribeDebajoDeLaCarpetaAunqueLaCambienPorUnEnlace) {
  Banco b;
  const auto proyecto = b.archivo("proyecto");
  const auto fuera = b.archivo("fuera");
  const std::string de_fuera = escribir_programa(programa_de_dos("Fuera"));
  b.escribir(proyecto / "sub" / "p.tesmora", escribir_programa(programa_de_dos("Dentro")));
  b.escribir(fuera / "p.tesmora", de_fuera);
  b.app->abrir_en_carpeta(proyecto, "sub/p.tesmora");
  b.cuadro();
  ASSERT_EQ(b.app->ruta, proyecto / "sub" / "p.tesmora");

  // Saved below the folder.
  borrar_primer_bloque(b);
  b.teclas({GLFW_KEY_S}, true);
  EXPECT_FALSE(b.app->sucio);
  EXPECT_EQ(b.leer(proyecto / "sub" / "p.tesmora"), escribir_programa(b.app->programa));
  borrar_primer_bloque(b);

  // The folder holding the file swapped for a link to the outside.
  std::filesystem::rename(proyecto / "sub", proyecto / "sub_real");
  std::filesystem::create_directory_symlink(fuera, proyecto / "sub");
  auto rechaza = [&](const char* cuando) {
    b.teclas({GLFW_KEY_S}, true);
    ASSERT_TRUE(b.app->aviso) << cuando;
    EXPECT_TRUE(b.app->aviso->es_error) << cuando;
    EXPECT_EQ(b.app->aviso->texto, std::string("No se pudo guardar: ") + MENSAJE_SALE_DE_CARPETA) << cuando;
    EXPECT_TRUE(b.app->sucio) << cuando;
    // "Guardar como" into the project follows the same rules.
    b.respuestas_dialogo->push_back(proyecto / "sub" / "q.tesmora");
    b.teclas({GLFW_KEY_S}, true, true);
    EXPECT_EQ(b.app->aviso->texto, std::string("No se pudo guardar: ") + MENSAJE_SALE_DE_CARPETA) << cuando;
    EXPECT_EQ(b.app->ruta, proyecto / "sub" / "p.tesmora") << cuando;
    EXPECT_EQ(b.leer(fuera / "p.tesmora"), de_fuera) << cuando;
    EXPECT_FALSE(std::filesystem::exists(fuera / "q.tesmora")) << cuando;
  };
  rechaza("abierto");
  // The path comes back from the backup with its folder.
  reiniciar(b);
  EXPECT_EQ(b.app->ruta, proyecto / "sub" / "p.tesmora");
  EXPECT_EQ(b.app->proyecto, proyecto);
  EXPECT_TRUE(b.app->sucio);
  rechaza("restaurado");

  // With the folder back, the save goes through; outside the project,
  // "Guardar como" writes where the user chose.
  std::filesystem::remove(proyecto / "sub");
  std::filesystem::rename(proyecto / "sub_real", proyecto / "sub");
  b.teclas({GLFW_KEY_S}, true);
  EXPECT_FALSE(b.app->sucio);
  EXPECT_EQ(b.leer(proyecto / "sub" / "p.tesmora"), escribir_programa(b.app->programa));
  b.respuestas_dialogo->push_back(b.archivo("aparte.tesmora"));
  b.teclas({GLFW_KEY_S}, true, true);
  EXPECT_EQ(b.app->ruta, b.archivo("aparte.tesmora"));
  EXPECT_EQ(b.leer(b.archivo("aparte.tesmora")), escribir_programa(b.app->programa));
}

INSTANTIATE_TEST_SUITE_P(ConYSinOpenat2, GuardarEnProyecto, ::testing::Bool());

}  // namespace
}  // namespace tesmora
