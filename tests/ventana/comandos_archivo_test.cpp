// Save, save as, export, import of functions and the unsaved-changes question,
// with scripted file dialogs.
#include <gtest/gtest.h>

#include "app/comandos_archivo.hpp"
#include "banco.hpp"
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

}  // namespace
}  // namespace tesmora
