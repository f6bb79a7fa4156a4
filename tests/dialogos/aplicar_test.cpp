// Opening the dialogs and applying their results to the program: snapshots,
// change marks, runs stopped or left alone, and what undo and redo give back.
#include <gtest/gtest.h>

#include "../app/entorno_prueba.hpp"
#include "app/app.hpp"
#include "dialogos/edicion.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using prueba::EntornoPrueba;
using prueba::funcion;
using prueba::programa_con;
using C = ContenidoBloque;

// Main declares and assigns x, calls suma with the arguments suma(1), and calls Sumas; suma calls
// SUMA and Sumas is empty. The near names let the rename test show which calls change.
struct Fijo {
  EntornoPrueba ep;
  App app{ep.entorno()};
  // Kept so tests can find the assignment by id after the program is copied into the app.
  Bloque x = bloque_asignar("x", "1");
  Fijo() {
    Funcion main = funcion("Main", {bloque_declarar("x", TipoDato::Entero), x});
    Funcion suma = funcion("suma", {bloque_con(C::Llamar{"SUMA", ""})});
    main.body.push_back(bloque_con(C::Llamar{"suma", "suma(1)"}));
    main.body.push_back(bloque_con(C::Llamar{"Sumas", ""}));
    app.reemplazar_programa(programa_con({main, suma, funcion("Sumas")}), std::nullopt);
  }
  // Reads through the app, so each change the app makes is seen.
  const Funcion& main() const { return app.programa.functions[0]; }
  // A run that is going on, to see whether an applier stops it.
  void correr() {
    ASSERT_TRUE(app.ejecutar());
    ASSERT_TRUE(app.ejecucion);
  }
};

// Inserting a new block takes the snapshot; accepting its dialog adds none, so one undo removes
// the insertion and the edit together.
TEST(AplicarBloque, NuevoAceptadoSinOtraInstantaneaYUnDeshacerLoQuita) {
  Fijo f;
  const Programa antes = f.app.programa;
  Bloque nuevo = nuevo_bloque(TipoBloque::Salida);
  // Index 2 places the output after the assignment and before the call to suma.
  f.app.insertar_bloque(Ubicacion{f.main().id, std::nullopt, Rama::Cuerpo, 2}, nuevo, true);
  ASSERT_TRUE(f.app.bloque_editado);
  EXPECT_TRUE(f.app.bloque_editado->es_nuevo);
  const auto pila = f.app.pila_deshacer.size();
  const auto version = f.app.version;

  // The dialog is moved out and bloque_editado cleared first, so whether the applier puts it back
  // can be checked.
  DialogoBloque d = std::move(*f.app.bloque_editado);
  f.app.bloque_editado.reset();
  d.bloque.contenido.como<C::Salida>()->expr = "x";
  f.app.aplicar_dialogo_bloque(std::move(d), true, true);  // accept wins over cancel
  EXPECT_FALSE(f.app.bloque_editado);
  EXPECT_EQ(f.app.pila_deshacer.size(), pila);
  // The accepted edit still raises the version by one.
  EXPECT_EQ(f.app.version, version + 1);
  EXPECT_EQ(f.main().body[2].contenido.como<C::Salida>()->expr, "x");
  f.app.deshacer();
  EXPECT_EQ(f.app.programa, antes);
}

TEST(AplicarBloque, NuevoCanceladoDeshaceYRehacerDaLaInsercionSola) {
  Fijo f;
  const Programa antes = f.app.programa;
  f.app.insertar_bloque(Ubicacion{f.main().id, std::nullopt, Rama::Cuerpo, 0}, nuevo_bloque(TipoBloque::Si), true);
  const Programa insertado = f.app.programa;
  DialogoBloque d = std::move(*f.app.bloque_editado);
  f.app.bloque_editado.reset();
  d.bloque.contenido.como<C::Si>()->cond = "x > 1";
  // Cancelling a new block undoes its insertion and clears the selection; redo gives back the
  // empty Si block, not the condition typed in the dialog.
  f.app.aplicar_dialogo_bloque(std::move(d), false, true);
  EXPECT_EQ(f.app.programa, antes);
  EXPECT_FALSE(f.app.seleccion);
  EXPECT_FALSE(f.app.bloque_editado);
  f.app.rehacer();
  EXPECT_EQ(f.app.programa, insertado);
}

// Accepting an edit of an existing block takes a snapshot, stops the run and marks the program
// changed, even when the new content does not parse.
TEST(AplicarBloque, ExistenteAceptadoInstantaneaDetieneYMarca) {
  Fijo f;
  f.correr();
  const Programa antes = f.app.programa;
  f.app.editar_bloque(f.x.id);
  ASSERT_TRUE(f.app.bloque_editado);
  EXPECT_FALSE(f.app.bloque_editado->es_nuevo);
  DialogoBloque d = std::move(*f.app.bloque_editado);
  f.app.bloque_editado.reset();
  d.bloque.contenido.como<C::Asignar>()->expr = "(";  // invalid content is stored all the same
  f.app.aplicar_dialogo_bloque(std::move(d), true, false);
  EXPECT_FALSE(f.app.ejecucion);
  EXPECT_TRUE(f.app.sucio);
  EXPECT_EQ(f.main().body[1].contenido.como<C::Asignar>()->expr, "(");
  f.app.deshacer();
  EXPECT_EQ(f.app.programa, antes);

  // Unchanged, still a snapshot and a change; cancelling changes nothing.
  f.app.editar_bloque(f.x.id);
  const auto pila = f.app.pila_deshacer.size();
  f.app.aplicar_dialogo_bloque(std::move(*f.app.bloque_editado), true, false);
  // Accepting with nothing changed still pushes one snapshot.
  EXPECT_EQ(f.app.pila_deshacer.size(), pila + 1);
  f.app.editar_bloque(f.x.id);
  const Programa ahora = f.app.programa;
  DialogoBloque c = std::move(*f.app.bloque_editado);
  f.app.bloque_editado.reset();
  c.bloque.contenido.como<C::Asignar>()->expr = "99";
  // Cancel alone drops the dialog and the typed 99.
  f.app.aplicar_dialogo_bloque(std::move(c), false, true);
  EXPECT_EQ(f.app.programa, ahora);
  EXPECT_FALSE(f.app.bloque_editado);

  // Neither: the copy with its edits goes back, no longer on its first frame.
  f.app.editar_bloque(f.x.id);
  DialogoBloque e = std::move(*f.app.bloque_editado);
  f.app.bloque_editado.reset();
  e.bloque.contenido.como<C::Asignar>()->expr = "7";
  // With neither flag set the dialog goes back to bloque_editado with its edits, and
  // recien_abierto is cleared.
  f.app.aplicar_dialogo_bloque(std::move(e), false, false);
  ASSERT_TRUE(f.app.bloque_editado);
  EXPECT_EQ(f.app.bloque_editado->bloque.contenido.como<C::Asignar>()->expr, "7");
  EXPECT_FALSE(f.app.bloque_editado->recien_abierto);
  EXPECT_EQ(f.app.programa, ahora);
}

TEST(AplicarBloque, BloqueDesaparecidoNoEscribeNada) {
  Fijo f;
  f.app.editar_bloque(f.x.id);
  DialogoBloque d = std::move(*f.app.bloque_editado);
  f.app.bloque_editado.reset();
  // The block is deleted while its dialog is out; accepting afterwards changes no block yet still
  // pushes a snapshot.
  f.app.eliminar_bloque(f.x.id);
  const Programa sin = f.app.programa;
  const auto pila = f.app.pila_deshacer.size();
  f.app.aplicar_dialogo_bloque(std::move(d), true, false);
  EXPECT_EQ(f.app.programa, sin);
  EXPECT_EQ(f.app.pila_deshacer.size(), pila + 1);
}

// Moves the function dialog out of the app and clears funcion_editada, as the block tests do
// inline.
DialogoFuncion sacar(App& app) {
  DialogoFuncion d = std::move(*app.funcion_editada);
  app.funcion_editada.reset();
  return d;
}

// Renaming suma to Suma while a run goes on changes every call that matches without regard to
// case, in call names and in argument expressions, while Sumas, a different name, stays.
TEST(AplicarFuncion, RenombraLlamadasYConservaElCuerpo) {
  Fijo f;
  f.correr();
  f.app.editar_funcion(f.app.programa.functions[1]);
  DialogoFuncion d = sacar(f.app);
  // Meanwhile a block is added to the function: accepting keeps it.
  f.app.programa.functions[1].body.push_back(bloque_asignar("y", "2"));
  const Programa antes = f.app.programa;
  d.funcion.name = "Suma";
  d.funcion.params = {Param{"a"}, Param{"b", TipoDato::Real, true}};
  d.funcion.returnType = TipoRetorno::Entero;
  d.funcion.returnVar = "r";
  d.funcion.body.clear();
  f.app.aplicar_dialogo_funcion(std::move(d), true, false);
  EXPECT_FALSE(f.app.ejecucion);
  EXPECT_TRUE(f.app.sucio);
  const Funcion& suma = f.app.programa.functions[1];
  EXPECT_EQ(suma.name, "Suma");
  EXPECT_EQ(suma.params.size(), 2u);
  EXPECT_EQ(suma.returnVar, "r");
  EXPECT_EQ(suma.body.size(), 2u);
  EXPECT_EQ(suma.body[0].contenido.como<C::Llamar>()->name, "Suma");  // was "SUMA"
  EXPECT_EQ(f.main().body[2].contenido.como<C::Llamar>()->name, "Suma");
  EXPECT_EQ(f.main().body[2].contenido.como<C::Llamar>()->args, "Suma(1)");  // calls in expressions too
  EXPECT_EQ(f.main().body[3].contenido.como<C::Llamar>()->name, "Sumas");
  EXPECT_EQ(f.app.funcion_visible, suma.id);
  f.app.deshacer();  // one step gives back the name and every call
  EXPECT_EQ(f.app.programa, antes);
}

// A new function gets a default name and no return type, and is appended with its own id once
// accepted.
TEST(AplicarFuncion, NuevaSeAgregaAlFinalYMensajeImpideAceptar) {
  Fijo f;
  f.app.nueva_funcion();
  ASSERT_TRUE(f.app.funcion_editada);
  EXPECT_TRUE(f.app.funcion_editada->es_nueva);
  EXPECT_EQ(f.app.funcion_editada->funcion.name, "Funcion1");
  EXPECT_EQ(f.app.funcion_editada->funcion.returnType, TipoRetorno::Ninguno);

  DialogoFuncion d = sacar(f.app);
  // Only suma exists, so names are compared without regard to case.
  d.funcion.name = "SUMA";  // taken by another function
  const Programa antes = f.app.programa;
  f.app.aplicar_dialogo_funcion(std::move(d), true, false);
  EXPECT_EQ(f.app.programa, antes);
  ASSERT_TRUE(f.app.funcion_editada);  // stays open with the message

  d = sacar(f.app);
  d.funcion.name = "Doble";
  const IdBloque id = d.funcion.id;
  // The same dialog, moved out again after the refusal, is accepted under a free name and appended
  // as the fourth function.
  f.app.aplicar_dialogo_funcion(std::move(d), true, false);
  ASSERT_EQ(f.app.programa.functions.size(), 4u);
  EXPECT_EQ(f.app.programa.functions[3].name, "Doble");
  EXPECT_EQ(f.app.programa.functions[3].id, id);
  EXPECT_EQ(f.app.funcion_visible, id);
  EXPECT_FALSE(f.app.funcion_editada);

  f.app.nueva_funcion();
  f.app.aplicar_dialogo_funcion(sacar(f.app), false, true);  // cancelled: dropped
  EXPECT_FALSE(f.app.funcion_editada);
  EXPECT_EQ(f.app.programa.functions.size(), 4u);
}

// Breakpoint edits trim the condition, raise the version, mark the program changed and schedule a
// backup, but push no snapshot and leave the run going.
TEST(AplicarPunto, RecortaQuitaYNoDeshace) {
  Fijo f;
  f.correr();
  const auto pila = f.app.pila_deshacer.size();
  const auto version = f.app.version;
  f.app.editar_punto(f.x.id);
  ASSERT_TRUE(f.app.punto_editado);
  EXPECT_TRUE(f.app.punto_editado->activo);
  DialogoPunto d = std::move(*f.app.punto_editado);
  f.app.punto_editado.reset();
  d.condicion = "  i = 5  ";
  f.app.aplicar_dialogo_punto(std::move(d), true, false, false);
  const Bloque* b = buscar_bloque_en_funciones(f.app.programa.functions, f.x.id);
  EXPECT_TRUE(b->breakpoint);
  EXPECT_EQ(b->breakpointCondition, "i = 5");
  EXPECT_EQ(f.app.version, version + 1);
  EXPECT_TRUE(f.app.sucio);
  EXPECT_EQ(f.app.pila_deshacer.size(), pila);
  EXPECT_TRUE(f.app.ejecucion);  // the run goes on
  EXPECT_EQ(f.app.respaldo_pendiente, f.app.ahora() + RETARDO_RESPALDO);  // backed up as any change

  // The dialog shows the stored condition; "Quitar" clears both.
  f.app.editar_punto(f.x.id);
  EXPECT_EQ(f.app.punto_editado->condicion, "i = 5");
  DialogoPunto q = std::move(*f.app.punto_editado);
  f.app.punto_editado.reset();
  // The fourth flag is Quitar: it clears both the flag and the condition.
  f.app.aplicar_dialogo_punto(std::move(q), false, false, true);
  b = buscar_bloque_en_funciones(f.app.programa.functions, f.x.id);
  EXPECT_FALSE(b->breakpoint);
  EXPECT_EQ(b->breakpointCondition, "");

  // Accept with the switch off removes it as well; cancel changes nothing.
  f.app.editar_punto(f.x.id);
  DialogoPunto a = std::move(*f.app.punto_editado);
  f.app.punto_editado.reset();
  // Turning activo off and accepting removes the breakpoint and drops the condition typed with it.
  a.activo = false;
  a.condicion = "x > 1";
  f.app.aplicar_dialogo_punto(std::move(a), true, false, false);
  EXPECT_EQ(buscar_bloque_en_funciones(f.app.programa.functions, f.x.id)->breakpointCondition, "");
  f.app.editar_punto(f.x.id);
  DialogoPunto c = std::move(*f.app.punto_editado);
  f.app.punto_editado.reset();
  const auto v = f.app.version;
  // Cancel leaves the version as it was and closes the dialog.
  f.app.aplicar_dialogo_punto(std::move(c), false, true, false);
  EXPECT_EQ(f.app.version, v);
  EXPECT_FALSE(f.app.punto_editado);
}

// The confirmation takes accept and cancel flags as the dialogs do: cancel drops the pending Nuevo
// and keeps the edited title, neither puts the confirmation back, and both together perform Nuevo.
TEST(AplicarConfirmacion, ConfirmarRealizaCancelarDescarta) {
  Fijo f;
  // A snapshot and a marked change leave the program changed, so asking for Nuevo opens a
  // confirmation.
  f.app.guardar_deshacer();
  f.app.programa.title = "cambiado";
  f.app.marcar_cambio();
  f.app.pedir_accion_archivo(AccionArchivo{AccionArchivo::Nuevo{}});
  ASSERT_TRUE(f.app.confirmacion);
  Confirmacion c = std::move(*f.app.confirmacion);
  f.app.confirmacion.reset();
  f.app.aplicar_confirmacion(c, false, true);
  EXPECT_FALSE(f.app.confirmacion);
  EXPECT_EQ(f.app.programa.title, "cambiado");
  f.app.aplicar_confirmacion(c, false, false);  // neither: back in place
  EXPECT_TRUE(f.app.confirmacion);
  f.app.confirmacion.reset();
  // Accept wins over cancel: Nuevo replaces the title and clears sucio.
  f.app.aplicar_confirmacion(c, true, true);
  EXPECT_NE(f.app.programa.title, "cambiado");
  EXPECT_FALSE(f.app.sucio);
}

}  // namespace
}  // namespace tesmora
