// The dialog windows driven frame by frame through App::update, worked by
// the accessible names of their controls: sizes and titles, the modal
// stack's keys and closing rules, and the bodies' own behaviour.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "../ventana/banco.hpp"
#include "estilo/fuentes.hpp"
#include "dialogos/dialogos.hpp"
#include "lienzo/disposicion.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"

namespace tesmora {
namespace {

using prueba::Banco;
using prueba::Mano;
using C = ContenidoBloque;

ImGuiWindow* ventana(const char* id) { return ImGui::FindWindowByName(id); }

Funcion funcion_suma() {
  Funcion suma;
  suma.id = nuevo_id();
  suma.name = "suma";
  return suma;
}

// A program whose Main holds: declare x, assign x, and a second function.
struct Fijo {
  Banco b;
  Mano mano = b.mano();
  Fijo() {
    Programa p = Programa::nuevo();
    p.functions[0].body.push_back(bloque_declarar("x, total", TipoDato::Entero));
    p.functions[0].body.push_back(bloque_asignar("x", "1"));
    p.functions.push_back(funcion_suma());
    b.app->reemplazar_programa(std::move(p), std::nullopt);
    mano.cuadro();
  }
  App& app() { return *b.app; }
  const Bloque& bloque(std::size_t i) { return app().programa.functions[0].body[i]; }
  // Frames enough for the closing guard.
  void asentar() { mano.cuadros(4); }
};

TEST(Ventanas, AnchosTitulosYCejas) {
  Fijo f;
  EXPECT_EQ(ancho_contenido(1440, TOPE_BLOQUE), 520);
  EXPECT_EQ(ancho_contenido(500, TOPE_BLOQUE), 404);
  f.app().editar_bloque(f.bloque(1).id);
  f.asentar();
  ASSERT_TRUE(ventana(ID_DIALOGO_BLOQUE));
  EXPECT_EQ(ventana(ID_DIALOGO_BLOQUE)->Size.x, 520 + 48);
  EXPECT_TRUE(f.mano.existe("Asignar"));
  EXPECT_TRUE(f.mano.existe("Listo"));

  // A narrow window: the content is the window's width less 96.
  ImGui::GetIO().DisplaySize = ImVec2(500, 700);
  f.mano.cuadros(2);
  EXPECT_EQ(ventana(ID_DIALOGO_BLOQUE)->Size.x, 404 + 48);
  EXPECT_LE(ventana(ID_DIALOGO_BLOQUE)->Size.y, 700 - 88 + 1);
  ImGui::GetIO().DisplaySize = ImVec2(1440, 900);
  f.mano.clic("Cancelar");
  EXPECT_FALSE(f.app().bloque_editado);

  // A function with an empty name is "Sin nombre"; a new one says so above.
  f.app().nueva_funcion();
  f.asentar();
  EXPECT_TRUE(f.mano.existe("Funcion1"));
  f.app().funcion_editada->funcion.name.clear();
  f.mano.cuadro();
  EXPECT_TRUE(f.mano.existe("Sin nombre"));
  EXPECT_TRUE(f.mano.existe("Nombre de función inválido"));
  EXPECT_FALSE(f.mano.buscar("Crear")->habilitado);
  f.mano.clic("Cerrar");
  EXPECT_FALSE(f.app().funcion_editada);

  // A comment with no text has an empty caption: the breakpoint dialog says "Bloque".
  f.app().insertar_bloque(Ubicacion{f.app().programa.functions[0].id, std::nullopt, Rama::Cuerpo, 0},
                          bloque_con(C::Comentario{""}), false);
  f.app().editar_punto(f.bloque(0).id);
  f.asentar();
  EXPECT_TRUE(f.mano.existe("Bloque"));
  EXPECT_EQ(ventana(ID_DIALOGO_PUNTO)->Size.x, 500 + 48);
}

TEST(Ventanas, CierreConFondoYEscSoloDesdeElCuartoCuadro) {
  Fijo f;
  f.app().editar_bloque(f.bloque(0).id);
  // A backdrop click in the first frames is ignored.
  f.mano.clic_en(ImVec2(30, 450));
  EXPECT_TRUE(f.app().bloque_editado);
  f.mano.cuadros(2);
  f.mano.clic_en(ImVec2(30, 450));
  EXPECT_FALSE(f.app().bloque_editado);
  EXPECT_EQ(f.app().pila_deshacer.size(), 0u);  // cancelled: nothing changed

  f.app().editar_bloque(f.bloque(0).id);
  f.mano.tecla(GLFW_KEY_ESCAPE);
  EXPECT_TRUE(f.app().bloque_editado);
  f.mano.cuadros(3);
  f.mano.tecla(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(f.app().bloque_editado);
}

TEST(Ventanas, EscYEnterSoloParaElDeArriba) {
  Fijo f;
  // The block dialog under the help window: Esc closes only the help.
  f.app().editar_bloque(f.bloque(1).id);
  f.app().mostrar_ayuda = true;
  f.asentar();
  f.mano.tecla(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(f.app().mostrar_ayuda);
  ASSERT_TRUE(f.app().bloque_editado);
  // Now the block dialog is the top-most one.
  f.asentar();
  f.mano.tecla(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(f.app().bloque_editado);

  // A confirmation over a block dialog: Enter confirms the question only,
  // it does not also accept the block.
  f.app().guardar_deshacer();
  f.app().marcar_cambio();
  f.app().editar_bloque(f.bloque(1).id);
  f.asentar();
  f.app().bloque_editado->bloque.contenido.como<C::Asignar>()->expr = "2";
  f.app().pedir_accion_archivo(AccionArchivo{AccionArchivo::Nuevo{}});
  f.mano.tecla(GLFW_KEY_ENTER);
  EXPECT_FALSE(f.app().confirmacion);
  EXPECT_EQ(f.app().programa.title, "Programa sin título");  // the new program
  EXPECT_FALSE(f.app().sucio);                               // the block dialog did not hear it
}

TEST(Ventanas, EnterDelBloqueNoEnElPrimerCuadroNiConMayus) {
  Fijo f;
  const IdBloque id = f.bloque(1).id;
  // The Enter that opens the editor (a shortcut on the selected block) does not accept it.
  f.app().seleccion = id;
  f.mano.tecla(GLFW_KEY_ENTER);
  ASSERT_TRUE(f.app().bloque_editado);
  // The first field has the keyboard, its text selected: typing replaces it.
  f.mano.teclear("x5");
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido.como<C::Asignar>()->target, "x5");
  f.mano.tecla(GLFW_KEY_ENTER, {.mayus = true});
  EXPECT_TRUE(f.app().bloque_editado);
  f.mano.tecla(GLFW_KEY_ENTER);
  EXPECT_FALSE(f.app().bloque_editado);
  EXPECT_EQ(f.bloque(1).contenido.como<C::Asignar>()->target, "x5");
}

TEST(Ventanas, BotonesDeNombreAgreganOReemplazan) {
  Fijo f;
  f.app().editar_bloque(f.bloque(1).id);
  f.asentar();
  // Typing in the expression, then a name button: the field shows the new text.
  ASSERT_TRUE(f.mano.escribir("Expresión", " +"));
  f.mano.clic("total");
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido.como<C::Asignar>()->expr, "1 + total");
  // The field shows the new text: typing in it again goes on from there.
  f.mano.escribir("Expresión", "9");
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido.como<C::Asignar>()->expr, "1 + total9");
  f.mano.clic("Cancelar");

  // An input block: the buttons under its target replace it.
  f.app().insertar_bloque(Ubicacion{f.app().programa.functions[0].id, std::nullopt, Rama::Cuerpo, 2},
                          bloque_entrada("algo", "", true), true);
  f.asentar();
  f.mano.clic("total");
  f.mano.cuadros(2);  // the window draws two more frames after every event: the target takes the keyboard back
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido.como<C::Entrada>()->target, "total");
  f.mano.clic("Dato requerido");
  EXPECT_FALSE(f.app().bloque_editado->bloque.contenido.como<C::Entrada>()->required);
  f.mano.clic("Aceptar");
  EXPECT_EQ(f.bloque(2).contenido.como<C::Entrada>()->target, "total");
  EXPECT_FALSE(f.bloque(2).contenido.como<C::Entrada>()->required);
}

// A click on a name button gives the keyboard back to the field that took the
// name, its cursor after the name: typing goes on there, and Tab moves on to
// the next field.
TEST(Ventanas, ElBotonDeNombreDevuelveElTecladoAlCampo) {
  Fijo f;
  ImGui::GetIO().KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;  // as the window's platform layer maps it
  // The window draws two more frames after every event before it waits for the next.
  const auto clic = [&](const char* nombre) {
    ASSERT_TRUE(f.mano.clic(nombre));
    f.mano.cuadros(2);
  };
  f.app().agregar_bloque(bloque_con(C::Si{"", {}, {}}));
  f.asentar();
  f.mano.teclear("1 +");
  clic("x");
  f.mano.teclear(" > 2");
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido.como<C::Si>()->cond, "1 + x > 2");
  f.mano.tecla(GLFW_KEY_TAB);  // a lone field keeps the keyboard
  f.mano.teclear("!");
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido.como<C::Si>()->cond, "1 + x > 2!");
  f.mano.clic("Cancelar");

  // An input block: the name replaces the target; Tab then reaches the prompt.
  f.app().agregar_bloque(bloque_con(C::Entrada{"", "", true}));
  f.asentar();
  clic("x");
  f.mano.tecla(GLFW_KEY_TAB);
  f.mano.teclear("Hola");
  const C::Entrada* e = f.app().bloque_editado->bloque.contenido.como<C::Entrada>();
  EXPECT_EQ(e->target, "x");
  EXPECT_EQ(e->prompt, "Hola");
  // From the prompt, a name goes to the target, and so does the typing after it.
  clic("total");
  f.mano.teclear("2");
  e = f.app().bloque_editado->bloque.contenido.como<C::Entrada>();
  EXPECT_EQ(e->target, "total2");
  EXPECT_EQ(e->prompt, "Hola");
}

TEST(Ventanas, LlamarEligeFuncionOExplicaQueNoHay) {
  Fijo f;
  f.app().insertar_bloque(Ubicacion{f.app().programa.functions[0].id, std::nullopt, Rama::Cuerpo, 0},
                          nuevo_bloque(TipoBloque::Llamar), true);
  f.asentar();
  f.mano.clic("Función");
  f.mano.mover("suma");  // the list shows from its second frame
  f.mano.clic("suma");
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido.como<C::Llamar>()->name, "suma");
  f.mano.clic("Aceptar");
  EXPECT_EQ(f.bloque(0).contenido.como<C::Llamar>()->name, "suma");

  // With only Main there is nothing to choose; the arguments stay.
  f.app().programa.functions.pop_back();
  f.app().editar_bloque(f.bloque(0).id);
  f.asentar();
  EXPECT_FALSE(f.mano.existe("Función"));
  EXPECT_TRUE(f.mano.existe("Argumentos"));
}

TEST(Ventanas, FuncionParametrosYRetorno) {
  Fijo f;
  f.app().editar_funcion(f.app().programa.functions[1]);
  f.asentar();
  for (int i = 0; i < 3; ++i) {
    f.mano.clic("Agregar parámetro");
    f.mano.cuadros(3);  // the window grows around the new row
  }
  const auto& ps = f.app().funcion_editada->funcion.params;
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_EQ(ps[2].name, "p3");
  f.mano.clic("Quitar");  // the last row's
  f.mano.cuadros(3);
  EXPECT_EQ(f.app().funcion_editada->funcion.params.size(), 2u);
  f.mano.clic("Entero");  // the return type picker is drawn last
  f.mano.cuadros(3);
  EXPECT_EQ(f.app().funcion_editada->funcion.returnType, TipoRetorno::Entero);
  EXPECT_TRUE(f.mano.existe("Indique la variable que se retorna"));
  f.mano.clic("p2");  // the names of the copy, its new parameters included
  f.mano.cuadros(2);  // the window's frames after the event: the field takes the keyboard back
  EXPECT_EQ(f.app().funcion_editada->funcion.returnVar, "p2");
  f.mano.clic("Aceptar");
  EXPECT_FALSE(f.app().funcion_editada);
  EXPECT_EQ(f.app().programa.functions[1].returnVar, "p2");

  // Main: only the disabled name field, no parameter rows.
  f.app().editar_funcion(f.app().programa.functions[0]);
  f.asentar();
  EXPECT_FALSE(f.mano.buscar("Nombre de la función")->habilitado);
  EXPECT_FALSE(f.mano.existe("Agregar parámetro"));
}

TEST(Ventanas, PuntoConCondicionInvalidaNoAcepta) {
  Fijo f;
  const IdBloque id = f.bloque(1).id;
  f.app().editar_punto(id);
  f.asentar();
  EXPECT_FALSE(f.mano.existe("Quitar"));  // the block has no breakpoint yet
  ASSERT_TRUE(f.mano.escribir("Condición de paro", "x = ("));
  f.mano.cuadro();  // the message of what was typed
  EXPECT_FALSE(f.mano.existe("Listo"));
  EXPECT_FALSE(f.mano.buscar("Aceptar")->habilitado);
  f.mano.tecla(GLFW_KEY_ENTER);
  ASSERT_TRUE(f.app().punto_editado);
  f.mano.clic("Aceptar");
  ASSERT_TRUE(f.app().punto_editado);

  // Switch off: the message stays but "Aceptar" removes the breakpoint.
  f.mano.clic("Pausar en este bloque");
  EXPECT_TRUE(f.mano.buscar("Aceptar")->habilitado);
  f.mano.clic("Pausar en este bloque");
  f.app().punto_editado->condicion = "  x = 5  ";
  f.mano.cuadro();
  f.mano.tecla(GLFW_KEY_ENTER);
  EXPECT_FALSE(f.app().punto_editado);
  EXPECT_TRUE(f.bloque(1).breakpoint);
  EXPECT_EQ(f.bloque(1).breakpointCondition, "x = 5");

  f.app().editar_punto(id);
  f.asentar();
  f.mano.clic("Quitar");
  EXPECT_FALSE(f.bloque(1).breakpoint);
  EXPECT_EQ(f.bloque(1).breakpointCondition, "");

  // The block disappears: the dialog closes without drawing.
  f.app().editar_punto("no-existe");
  f.mano.cuadro();
  EXPECT_FALSE(f.app().punto_editado);
}

TEST(Ventanas, AyudaEnAmbosTemas) {
  Fijo f;
  for (bool oscuro : {false, true}) {
    f.app().ajustes.oscuro = oscuro;
    f.app().mostrar_ayuda = true;
    f.asentar();
    EXPECT_TRUE(f.mano.existe("Cómo funciona"));
    // The footer is below the sections: scroll the body down.
    ImGuiWindow* w = ventana(ID_AYUDA);
    ASSERT_TRUE(w);
    f.mano.mover_a(ImVec2(w->Pos.x + w->Size.x / 2, w->Pos.y + w->Size.y / 2));
    ImGui::GetIO().MouseWheel = -100;
    f.mano.cuadros(2);
    EXPECT_TRUE(f.mano.existe("Términos"));
    EXPECT_TRUE(f.mano.existe("Privacidad"));
    f.mano.clic("Cerrar");
    EXPECT_FALSE(f.app().mostrar_ayuda);
  }
}

TEST(Ventanas, ElPrimerCampoDeCadaTipoTomaElTeclado) {
  // What typing right after the dialog opens changes, per kind (a call block focuses nothing).
  struct Caso {
    TipoBloque tipo;
    std::function<std::string(const ContenidoBloque&)> campo;
  };
  const Caso casos[] = {
      {TipoBloque::Declarar, [](const ContenidoBloque& c) { return c.como<C::Declarar>()->names; }},
      {TipoBloque::Asignar, [](const ContenidoBloque& c) { return c.como<C::Asignar>()->target; }},
      {TipoBloque::Entrada, [](const ContenidoBloque& c) { return c.como<C::Entrada>()->target; }},
      {TipoBloque::Salida, [](const ContenidoBloque& c) { return c.como<C::Salida>()->expr; }},
      {TipoBloque::Si, [](const ContenidoBloque& c) { return c.como<C::Si>()->cond; }},
      {TipoBloque::Mientras, [](const ContenidoBloque& c) { return c.como<C::Mientras>()->cond; }},
      {TipoBloque::HacerMientras, [](const ContenidoBloque& c) { return c.como<C::HacerMientras>()->cond; }},
      {TipoBloque::Para, [](const ContenidoBloque& c) { return c.como<C::Para>()->variable; }},
      {TipoBloque::Comentario, [](const ContenidoBloque& c) { return c.como<C::Comentario>()->text; }},
  };
  Fijo f;
  for (const Caso& c : casos) {
    f.app().agregar_bloque(nuevo_bloque(c.tipo));
    f.mano.cuadros(3);
    f.mano.teclear("q");
    ASSERT_TRUE(f.app().bloque_editado);
    EXPECT_EQ(c.campo(f.app().bloque_editado->bloque.contenido), "q") << etiqueta_tipo_bloque(c.tipo);
    f.mano.tecla(GLFW_KEY_ENTER);
    EXPECT_FALSE(f.app().bloque_editado);
  }
  f.app().agregar_bloque(nuevo_bloque(TipoBloque::Llamar));
  f.mano.cuadros(3);
  const ContenidoBloque antes = f.app().bloque_editado->bloque.contenido;
  f.mano.teclear("q");
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido, antes);
  EXPECT_FALSE(ImGui::GetIO().WantTextInput);
}

// Another program installed while dialogs are open over the old one: each way
// of installing it closes them without applying anything to the new program.
TEST(Ventanas, OtroProgramaCierraLosDialogosSinAplicarlos) {
  struct Caso {
    const char* como;
    std::function<void(Fijo&, const std::filesystem::path&)> reemplazar;
  };
  const Caso casos[] = {
      {"Nuevo", [](Fijo& f, auto&) { f.app().pedir_accion_archivo(AccionArchivo{AccionArchivo::Nuevo{}}); }},
      {"Ejemplo", [](Fijo& f, auto&) { f.app().pedir_accion_archivo(AccionArchivo{AccionArchivo::Ejemplo{2}}); }},
      {"Abrir",
       [](Fijo& f, const std::filesystem::path& ruta) {
         f.b.respuestas_dialogo->push_back(ruta);
         f.app().pedir_accion_archivo(AccionArchivo{AccionArchivo::AbrirDialogo{}});
       }},
      {"Soltar",
       [](Fijo& f, const std::filesystem::path& ruta) {
         prueba::Entrada e;
         e.soltados = {ruta};
         f.b.cuadro(e);
       }},
  };
  for (const Caso& c : casos) {
    for (bool nuevo : {false, true}) {
      SCOPED_TRACE(std::string(c.como) + (nuevo ? ", bloque nuevo" : ", bloques existentes"));
      Fijo f;
      const std::filesystem::path ruta = f.b.archivo("otro.tesmora");
      f.b.escribir(ruta, escribir_programa(Programa::nuevo()));
      const IdBloque x = f.bloque(1).id;
      if (nuevo) {
        f.app().agregar_bloque(nuevo_bloque(TipoBloque::Salida));  // unsaved: the replacement asks first
      } else {
        f.app().editar_bloque(x);
      }
      f.app().editar_funcion(f.app().programa.functions[1]);
      f.app().editar_punto(x);
      f.asentar();
      f.app().bloque_editado->bloque.contenido = nuevo ? ContenidoBloque(C::Salida{"9", true}) : C::Asignar{"x", "9"};
      f.app().funcion_editada->funcion.name = "resta";
      c.reemplazar(f, ruta);
      if (f.app().confirmacion) {  // unsaved changes: the user confirms
        Confirmacion pregunta = std::move(*f.app().confirmacion);
        f.app().confirmacion.reset();
        f.app().aplicar_confirmacion(std::move(pregunta), true, false);
      }
      for (const Funcion& fn : f.app().programa.functions) EXPECT_NE(fn.name, "suma");  // another program
      EXPECT_FALSE(f.app().bloque_editado);
      EXPECT_FALSE(f.app().funcion_editada);
      EXPECT_FALSE(f.app().punto_editado);
      f.asentar();
      EXPECT_FALSE(f.app().sucio);
      EXPECT_TRUE(f.app().pila_deshacer.empty());
    }
  }
}

// Tab and Shift+Tab go through the fields of each dialog in reading order:
// typing after each Tab lands in the next field.
TEST(Ventanas, TabRecorreLosCamposEnOrdenDeLectura) {
  struct Caso {
    Bloque bloque;
    std::function<std::vector<std::string>(const ContenidoBloque&)> campos;
  };
  const Caso casos[] = {
      {bloque_con(C::Declarar{"", TipoDato::Entero, true, ""}),
       [](const ContenidoBloque& c) {
         const auto& d = *c.como<C::Declarar>();
         return std::vector<std::string>{d.names, d.size};
       }},
      {bloque_con(C::Asignar{"", ""}),
       [](const ContenidoBloque& c) {
         const auto& a = *c.como<C::Asignar>();
         return std::vector<std::string>{a.target, a.expr};
       }},
      {bloque_con(C::Entrada{"", "", true}),
       [](const ContenidoBloque& c) {
         const auto& e = *c.como<C::Entrada>();
         return std::vector<std::string>{e.target, e.prompt};
       }},
      {bloque_con(C::Salida{"", true}),
       [](const ContenidoBloque& c) { return std::vector<std::string>{c.como<C::Salida>()->expr}; }},
      {bloque_con(C::Si{"", {}, {}}),
       [](const ContenidoBloque& c) { return std::vector<std::string>{c.como<C::Si>()->cond}; }},
      {bloque_con(C::Mientras{"", {}}),
       [](const ContenidoBloque& c) { return std::vector<std::string>{c.como<C::Mientras>()->cond}; }},
      {bloque_con(C::HacerMientras{"", {}}),
       [](const ContenidoBloque& c) { return std::vector<std::string>{c.como<C::HacerMientras>()->cond}; }},
      {bloque_con(C::Para{"", "", "", "", {}}),
       [](const ContenidoBloque& c) {
         const auto& p = *c.como<C::Para>();
         return std::vector<std::string>{p.variable, p.from, p.to, p.step};
       }},
      {bloque_con(C::Llamar{"suma", ""}),
       [](const ContenidoBloque& c) { return std::vector<std::string>{c.como<C::Llamar>()->args}; }},
      {bloque_con(C::Comentario{""}),
       [](const ContenidoBloque& c) { return std::vector<std::string>{c.como<C::Comentario>()->text}; }},
  };
  Fijo f;
  ImGui::GetIO().KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;  // as the window's platform layer maps it
  for (const Caso& c : casos) {
    SCOPED_TRACE(etiqueta_tipo_bloque(c.bloque.tipo()));
    f.app().agregar_bloque(c.bloque);
    f.asentar();
    const std::size_t n = c.campos(c.bloque.contenido).size();
    // The first field has the keyboard (a call block's first field is reached by Tab).
    if (c.bloque.tipo() == TipoBloque::Llamar) f.mano.tecla(GLFW_KEY_TAB);
    std::vector<std::string> esperado;
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) f.mano.tecla(GLFW_KEY_TAB);
      f.mano.teclear(std::to_string(i + 1));
      esperado.push_back(std::to_string(i + 1));
    }
    EXPECT_EQ(c.campos(f.app().bloque_editado->bloque.contenido), esperado);
    // Past the last field, Tab comes back to the first; Shift+Tab then goes
    // back to the last. A field reached by Tab has its text selected; a lone
    // field keeps the keyboard and its text.
    f.mano.tecla(GLFW_KEY_TAB);
    f.mano.teclear("a");
    if (n == 1) {
      esperado.front() += "a";
    } else {
      esperado.front() = "a";
      f.mano.tecla(GLFW_KEY_TAB, {.mayus = true});
      f.mano.teclear("z");
      esperado.back() = "z";
    }
    EXPECT_EQ(c.campos(f.app().bloque_editado->bloque.contenido), esperado);
    f.mano.clic("Cancelar");
    ASSERT_FALSE(f.app().bloque_editado);
  }

  // The function dialog: name, each parameter, the return variable.
  Funcion doble = f.app().programa.functions[1];
  doble.params = {Param{""}, Param{""}};
  doble.returnType = TipoRetorno::Entero;
  f.app().editar_funcion(doble);
  f.asentar();
  f.mano.clic("Nombre de la función");
  for (const char* t : {"N", "1", "2", "r"}) {
    if (*t != 'N') f.mano.tecla(GLFW_KEY_TAB);
    f.mano.teclear(t);
  }
  f.mano.tecla(GLFW_KEY_TAB, {.mayus = true});
  f.mano.teclear("b");
  const Funcion& copia = f.app().funcion_editada->funcion;
  EXPECT_EQ(copia.params[0].name, "1");
  EXPECT_EQ(copia.params[1].name, "b");
  EXPECT_EQ(copia.returnVar, "r");
}

// The for dialog's three fields stand in one row, their labels above them at one height.
TEST(Ventanas, LasTresColumnasDelParaQuedanEnUnaFila) {
  Fijo f;
  f.app().agregar_bloque(bloque_con(C::Para{"", "", "", "", {}}));
  f.asentar();
  const ui::ControlAccesible* campos[] = {f.mano.buscar("Desde"), f.mano.buscar("Hasta"), f.mano.buscar("Paso")};
  for (const ui::ControlAccesible* c : campos) ASSERT_NE(c, nullptr) << f.mano.nombres();
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(campos[i]->min.y, campos[0]->min.y) << i;
    EXPECT_EQ(campos[i]->max.y, campos[0]->max.y) << i;
    EXPECT_GT(campos[i]->min.x, campos[i - 1]->max.x) << i;
  }
  // The labels are drawn right above their fields, at one height: the
  // glyphs of "D", "H" and "P" start on one line.
  std::vector<float> tops;
  const ImGuiWindow* w = nullptr;
  for (ImGuiWindow* v : GImGui->Windows) {
    if (v->Active && std::string_view(v->Name).find(ID_DIALOGO_BLOQUE) != std::string_view::npos) w = v;
  }
  ASSERT_NE(w, nullptr);
  ImFont* f13 = fuente_para_escalar(Familia::Proporcional, 13.0f);
  for (char letra : {'D', 'H', 'P'}) {
    const ImFontGlyph* g = f13->FindGlyph(static_cast<ImWchar>(letra));
    ASSERT_NE(g, nullptr);
    std::optional<float> top;
    for (const ImDrawList* l : {w->DrawList}) {
      for (const ImDrawVert& v : l->VtxBuffer) {
        if (v.uv.x == g->U0 && v.uv.y == g->V0 && v.pos.y < campos[0]->min.y && v.pos.y > campos[0]->min.y - 30) {
          top = v.pos.y;
        }
      }
    }
    ASSERT_TRUE(top) << letra;
    tops.push_back(*top);
  }
  EXPECT_EQ(tops[1], tops[0]);
  EXPECT_EQ(tops[2], tops[0]);
}

// A long caption is cut to the breakpoint dialog's width, whole in the tooltip.
TEST(Ventanas, TituloLargoDelPuntoSeAcortaConAyuda) {
  Fijo f;
  std::string nombres;
  for (int i = 0; i < 40; ++i) nombres += (i ? ", variable" : "variable") + std::to_string(i);
  f.app().insertar_bloque(Ubicacion{f.app().programa.functions[0].id, std::nullopt, Rama::Cuerpo, 0},
                          bloque_declarar(nombres, TipoDato::Entero), false);
  const std::string completo = rotulo_bloque(f.bloque(0));
  f.app().editar_punto(f.bloque(0).id);
  f.asentar();
  ImGuiWindow* w = ventana(ID_DIALOGO_PUNTO);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->Size.x, 500 + 48);  // the title does not widen the window
  const ui::ControlAccesible* titulo = f.mano.buscar(completo);
  ASSERT_TRUE(titulo) << f.mano.nombres();
  EXPECT_LE(titulo->max.x, w->Pos.x + 24 + 500 + 0.5f);
  EXPECT_GT(titulo->max.x, w->Pos.x + 24 + 500 - 30);  // cut as late as it fits
  auto hay_ayuda = [] {
    for (ImGuiWindow* v : GImGui->Windows) {
      if ((v->Flags & ImGuiWindowFlags_Tooltip) && v->Active) return true;
    }
    return false;
  };
  f.mano.mover(completo);
  f.mano.esperar(0.5f);
  f.mano.cuadro();
  EXPECT_TRUE(hay_ayuda());

  // A short caption stays whole, with no tooltip.
  f.mano.clic("Cancelar");
  f.app().editar_punto(f.bloque(1).id);
  f.asentar();
  f.mano.mover(rotulo_bloque(f.bloque(1)));
  f.mano.esperar(0.5f);
  f.mano.cuadro();
  EXPECT_FALSE(hay_ayuda());
}

// True when window `arriba` is drawn in front of window `abajo`.
bool delante(const char* arriba, const char* abajo) {
  int i_arriba = -1, i_abajo = -1;
  for (int i = 0; i < GImGui->Windows.Size; ++i) {
    const ImGuiWindow* w = GImGui->Windows[i];
    if (!w->Active) continue;
    if (w->Name == std::string_view(arriba)) i_arriba = i;
    if (w->Name == std::string_view(abajo)) i_abajo = i;
  }
  return i_arriba >= 0 && i_abajo >= 0 && i_arriba > i_abajo;
}

// The unsaved-changes question raised by a file dropped while another dialog
// is open comes up over that dialog, every time it opens: Esc drops it and
// leaves the dialog below open; Enter or a click on its button answers it.
TEST(Ventanas, LaPreguntaQueLlegaDespuesQuedaEncima) {
  enum class Respuesta { Enter, Clic };
  struct Caso {
    const char* id;
    std::function<void(Fijo&)> abrir;
    std::function<bool(const App&)> abierto;
    Respuesta respuesta;
  };
  const Caso casos[] = {
      {ID_DIALOGO_BLOQUE, [](Fijo& f) { f.app().editar_bloque(f.bloque(1).id); },
       [](const App& a) { return a.bloque_editado.has_value(); }, Respuesta::Enter},
      {ID_DIALOGO_FUNCION, [](Fijo& f) { f.app().editar_funcion(f.app().programa.functions[1]); },
       [](const App& a) { return a.funcion_editada.has_value(); }, Respuesta::Clic},
      {ID_DIALOGO_PUNTO, [](Fijo& f) { f.app().editar_punto(f.bloque(1).id); },
       [](const App& a) { return a.punto_editado.has_value(); }, Respuesta::Enter},
      {ID_DIALOGO_PUNTO, [](Fijo& f) { f.app().editar_punto(f.bloque(1).id); },
       [](const App& a) { return a.punto_editado.has_value(); }, Respuesta::Clic},
      {ID_AYUDA, [](Fijo& f) { f.app().mostrar_ayuda = true; }, [](const App& a) { return a.mostrar_ayuda; },
       Respuesta::Enter},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.id) + (c.respuesta == Respuesta::Enter ? ", Enter" : ", clic"));
    Fijo f;
    const std::filesystem::path ruta = f.b.archivo("otro.tesmora");
    f.b.escribir(ruta, escribir_programa(Programa::nuevo()));
    c.abrir(f);
    f.asentar();
    f.app().marcar_cambio();
    auto soltar = [&] {
      prueba::Entrada e;
      e.soltados = {ruta};
      f.b.cuadro(e);
      ASSERT_TRUE(f.app().confirmacion);
      f.asentar();
      EXPECT_TRUE(delante(ID_DIALOGO_CONFIRMAR, c.id));
    };
    soltar();
    f.mano.tecla(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(f.app().confirmacion);
    EXPECT_TRUE(c.abierto(f.app()));
    EXPECT_EQ(f.app().programa.functions.size(), 2u);  // kept

    soltar();
    if (c.respuesta == Respuesta::Enter) {
      f.mano.tecla(GLFW_KEY_ENTER);
    } else {
      f.mano.clic("Descartar");
    }
    EXPECT_FALSE(f.app().confirmacion);
    EXPECT_EQ(f.app().programa.functions.size(), 1u);  // the dropped file's program
    EXPECT_FALSE(f.app().sucio);
    EXPECT_EQ(c.abierto(f.app()), std::string_view(c.id) == ID_AYUDA);  // the help outlives the program
  }
}

// The help window does not hold the shortcuts back: a block dialog opened
// with Enter while it is open comes up over it and has the keyboard.
TEST(Ventanas, ElEditorAbiertoSobreLaAyudaQuedaEncima) {
  Fijo f;
  f.app().mostrar_ayuda = true;
  f.asentar();
  f.app().seleccion = f.bloque(1).id;
  f.mano.tecla(GLFW_KEY_ENTER);
  ASSERT_TRUE(f.app().bloque_editado);
  EXPECT_TRUE(delante(ID_DIALOGO_BLOQUE, ID_AYUDA));
  f.mano.teclear("y");
  EXPECT_EQ(f.app().bloque_editado->bloque.contenido.como<C::Asignar>()->target, "y");
  f.asentar();
  f.mano.tecla(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(f.app().bloque_editado);
  EXPECT_TRUE(f.app().mostrar_ayuda);
  EXPECT_TRUE(delante(ID_AYUDA, "##panel-central"));
}

}  // namespace
}  // namespace tesmora
