// The canvas: view fitting and zoom, hit tests, clicks, drag and drop, and
// following a run, driven through frames of the toolkit with no renderer.
#include "lienzo/lienzo.hpp"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "banco_lienzo.hpp"
#include "lienzo/superposiciones.hpp"
#include "modelo/arbol.hpp"

using namespace tesmora;
using namespace tesmora::prueba;

namespace {

// Main: a, b, c, d (outputs) and an if whose yes list holds e; Doble: f.
struct Fixture {
  // The finished program. Every id below is copied out of its block before that block is moved
  // into a list, so the ids stay usable after the moves.
  Programa programa;
  IdBloque main, doble, si;
  IdBloque a, b, c, d, e, f;
};

// Builds Main's body as a, b, c, d, si, so a..d sit at indices 0..3 and the if at 4. Doble holds
// only f.
Fixture fixture() {
  Fixture x;
  Bloque a = salida("1"), b = salida("2"), c = salida("3"), d = salida("4"), e = salida("5"), f = salida("6");
  // Taken before any std::move, while the blocks still hold their ids.
  x.a = a.id, x.b = b.id, x.c = c.id, x.d = d.id, x.e = e.id, x.f = f.id;
  ListaBloques si_lista;
  si_lista.push_back(std::move(e));
  Bloque si = bloque_si("1 > 0", std::move(si_lista), {});
  x.si = si.id;
  Funcion m = funcion("Main", {}), g = funcion("Doble", {});
  m.body.push_back(std::move(a));
  m.body.push_back(std::move(b));
  m.body.push_back(std::move(c));
  m.body.push_back(std::move(d));
  m.body.push_back(std::move(si));
  g.body.push_back(std::move(f));
  x.main = m.id;
  x.doble = g.id;
  // Main goes first, so the tests can reach it as functions[0] and Doble as functions[1].
  x.programa = programa_con({std::move(m), std::move(g)});
  return x;
}

// Lists the ids of one list's blocks in order, top level only: blocks nested in an if are not
// included.
std::vector<IdBloque> ids(const ListaBloques& l) {
  std::vector<IdBloque> r;
  for (const Bloque& b : l) r.push_back(b.id);
  return r;
}

// A place in a function's top-level body at index i, with no enclosing block and on the Cuerpo
// branch.
Ubicacion arriba(const IdBloque& f, std::size_t i) { return Ubicacion{f, std::nullopt, Rama::Cuerpo, i}; }

// ---------------------------------------------------------------------------
// View

TEST(Vista, AjusteYCentrado) {
  BancoLienzo banco(fixture().programa);
  App& app = *banco.app;
  app.disposicion.ancho = 240;
  app.disposicion.alto = 248;
  // The computed fit is above 1.25 here, so the cap applies. The diagram is then 240 × 1.25 = 300
  // wide, and centring it in 600 gives x = (600 − 300) / 2 = 150.
  ajustar_a_lienzo(app, {600, 400});
  EXPECT_FLOAT_EQ(app.zoom, 1.25f);  // 1.516 capped
  EXPECT_EQ(app.desplazamiento, (Vec2f{150, 0}));
  EXPECT_FALSE(app.ajustar_vista);

  // A layout this tall would need a tiny zoom, so the fit is clamped to its lower bound of 0.2.
  app.disposicion.alto = 100000;  // very tall: the floor
  ajustar_a_lienzo(app, {600, 400});
  EXPECT_FLOAT_EQ(app.zoom, 0.2f);

  app.zoom = 2;
  // At zoom 2 the diagram is 2000 wide, more than 600. The x offset is held at 0 instead of going
  // negative. Centring leaves the zoom alone.
  app.disposicion.ancho = 1000;  // wider than the canvas: starts at its left edge
  centrar_en_lienzo(app, {600, 400});
  EXPECT_EQ(app.desplazamiento, (Vec2f{0, 0}));
  EXPECT_FLOAT_EQ(app.zoom, 2.0f);
}

TEST(Vista, ZoomConservaElPuntoBajoElPunteroYSusLimites) {
  BancoLienzo banco(fixture().programa);
  App& app = *banco.app;
  struct Caso {
    float zoom0, factor, esperado;
  };
  // The cases in order: 1 × 1.5 = 1.5; 2 × 3 = 6, clamped to 2.5 (a higher cap than the 1.25 of
  // the fit); 0.3 × 0.1 = 0.03, raised to the 0.2 floor; 1 × 0.5 = 0.5.
  for (Caso c : {Caso{1.0f, 1.5f, 1.5f}, Caso{2.0f, 3.0f, 2.5f}, Caso{0.3f, 0.1f, 0.2f}, Caso{1.0f, 0.5f, 0.5f}}) {
    app.zoom = c.zoom0;
    app.desplazamiento = {37, -12};
    const Vec2f q{300, 200};
    // The diagram point under q before zooming. After the zoom, mapping that point back to the
    // screen must land on q again.
    const float dx = (q.x - app.desplazamiento.x) / app.zoom, dy = (q.y - app.desplazamiento.y) / app.zoom;
    zoom_en_punto(app, c.factor, q);
    EXPECT_FLOAT_EQ(app.zoom, c.esperado);
    EXPECT_NEAR(app.desplazamiento.x + dx * app.zoom, q.x, 1e-3);
    EXPECT_NEAR(app.desplazamiento.y + dy * app.zoom, q.y, 1e-3);
  }
}

TEST(Vista, RuedaConCtrlAcercaYSinCtrlDesplaza) {
  BancoLienzo banco(fixture().programa);
  App& app = *banco.app;
  const ImVec2 p(400, 300);
  banco.mover(p);
  // The diagram point under the pointer before the wheel turns. The Ctrl zoom must keep it on
  // screen at p.
  const PuntoDiagrama bajo{(p.x - app.desplazamiento.x) / app.zoom, (p.y - app.desplazamiento.y) / app.zoom};
  Puntero q = banco.ultimo;
  q.rueda = 2;
  q.ctrl = true;
  banco.cuadro(q);
  EXPECT_GT(app.zoom, 1.0f);
  EXPECT_NEAR(banco.a_pantalla(bajo).x, p.x, 1e-3);
  EXPECT_NEAR(banco.a_pantalla(bajo).y, p.y, 1e-3);

  const float z = app.zoom;
  const Vec2f antes = app.desplazamiento;
  q.ctrl = false;
  // Without Ctrl the wheel scrolls. One notch down lowers the y offset and leaves the zoom
  // unchanged.
  q.rueda = -1;
  banco.cuadro(q);
  EXPECT_EQ(app.zoom, z);
  EXPECT_LT(app.desplazamiento.y, antes.y);
}

TEST(Vista, CambiarDeFuncionCentraYEditarNo) {
  Fixture x = fixture();
  BancoLienzo banco(x.programa);
  App& app = *banco.app;
  app.desplazamiento = {5, 77};
  // Records an undo step and marks a change, the way an edit does. An edit must not recentre the
  // view, but switching the visible function must.
  app.guardar_deshacer();
  app.marcar_cambio();
  banco.cuadro();
  EXPECT_EQ(app.desplazamiento, (Vec2f{5, 77}));
  app.funcion_visible = x.doble;
  banco.cuadro();
  // After the frame, the layout is for Doble and the view has been recentred vertically.
  EXPECT_EQ(app.disposicion_funcion, x.doble);
  EXPECT_EQ(app.desplazamiento.y, 0);
}

TEST(Vista, MostrarBloqueSoloMueveLoQueNoSeVe) {
  Fixture x = fixture();
  BancoLienzo banco(x.programa);
  App& app = *banco.app;
  const Vec2f antes = app.desplazamiento;
  // a is already on screen, so the offset stays put. The request is still consumed.
  app.mostrar_bloque = x.a;  // well inside
  banco.cuadro();
  EXPECT_EQ(app.desplazamiento, antes);
  EXPECT_FALSE(app.mostrar_bloque);
  // Pushes the view far enough that b is off screen. The next frame must bring b's node centre to
  // the middle of the canvas.
  app.desplazamiento = {5000, 5000};
  app.mostrar_bloque = x.b;
  banco.cuadro();
  const ImVec2 c = banco.nodo(x.b);
  EXPECT_NEAR(c.x, BancoLienzo::ANCHO / 2, 0.5);
  EXPECT_NEAR(c.y, BancoLienzo::ALTO / 2, 0.5);
  // An id with no node still clears the request rather than leaving it pending.
  app.mostrar_bloque = "no-existe";
  banco.cuadro();
  EXPECT_FALSE(app.mostrar_bloque);
}

// ---------------------------------------------------------------------------
// Hit tests

TEST(Impacto, NodosDelUltimoAlPrimeroYHuecoMasCercano) {
  Disposicion d;
  auto nodo = [](std::string id, RectDiagrama r) {
    NodoDiagrama n;
    n.id = std::move(id);
    n.rect = r;
    return n;
  };
  // "encima" is added after "abajo" and overlaps it. The search runs from the last node to the
  // first, so the later one wins where both cover the point.
  d.nodos.push_back(nodo("abajo", {0, 0, 100, 100}));
  d.nodos.push_back(nodo("encima", {50, 50, 80, 80}));
  EXPECT_EQ(nodo_en(d, {60, 60})->id, "encima");
  EXPECT_EQ(nodo_en(d, {10, 10})->id, "abajo");
  // 1.5 outside the left edge still counts, because of the tolerance. 2.5 outside does not.
  EXPECT_EQ(nodo_en(d, {-1.5f, 50})->id, "abajo");  // 2 units of tolerance
  EXPECT_EQ(nodo_en(d, {-2.5f, 50}), nullptr);

  // Three slots on one row, at x = 0, 10 and 20.
  d.huecos.push_back(HuecoInsercion{arriba("f", 0), {0, 0}});
  d.huecos.push_back(HuecoInsercion{arriba("f", 1), {10, 0}});
  d.huecos.push_back(HuecoInsercion{arriba("f", 2), {20, 0}});
  // (12,0) is 2 from the slot at 10. (5,0) is 5 from both 0 and 10, and the earlier slot wins.
  // (20,13.9) is 13.9 away and still caught, while (40,0) is 20 from the nearest slot and catches
  // none. So the catch radius lies between 13.9 and 20.
  EXPECT_EQ(hueco_en(d, {12, 0})->ubicacion.indice, 1u);
  EXPECT_EQ(hueco_en(d, {5, 0})->ubicacion.indice, 0u);  // tie: the earlier
  EXPECT_EQ(hueco_en(d, {20, 13.9f})->ubicacion.indice, 2u);
  EXPECT_EQ(hueco_en(d, {40, 0}), nullptr);
}

TEST(Impacto, NodosTerminales) {
  Funcion f = funcion("Main");
  // A terminal node id is exactly the function's id plus ":start" or ":end". Another function's
  // id, or any extra suffix, does not count.
  EXPECT_TRUE(es_nodo_terminal(f, f.id + ":start"));
  EXPECT_TRUE(es_nodo_terminal(f, f.id + ":end"));
  EXPECT_FALSE(es_nodo_terminal(f, f.id));
  EXPECT_FALSE(es_nodo_terminal(f, "otra:start"));
  EXPECT_FALSE(es_nodo_terminal(f, f.id + ":startx"));
}

// ---------------------------------------------------------------------------
// Clicks

TEST(Clics, SeleccionMenusYEditores) {
  Fixture x = fixture();
  BancoLienzo banco(x.programa);
  App& app = *banco.app;
  // A click selects on release; empty canvas clears.
  banco.clic(banco.nodo(x.b));
  EXPECT_EQ(app.seleccion, x.b);
  // This point is taken to be empty canvas, away from every node and slot.
  banco.clic(ImVec2(20, 580));
  EXPECT_FALSE(app.seleccion);

  // A click on a slot opens its insert menu and keeps the selection.
  banco.clic(banco.nodo(x.c));
  // After selecting c, a click on a slot opens the insert menu for that slot without changing the
  // selection.
  banco.clic(banco.hueco(arriba(x.main, 1)));
  EXPECT_EQ(app.seleccion, x.c);
  ASSERT_TRUE(app.menu_abierto);
  const auto* ins = std::get_if<MenuEmergente::Insertar>(&app.menu_abierto->v);
  ASSERT_TRUE(ins);
  EXPECT_EQ(ins->ubicacion, arriba(x.main, 1));

  // A press alone does nothing yet (the menu would be closed by it).
  app.menu_abierto.reset();
  // The press and the release are fed in separate frames, to show that only the release opens the
  // menu.
  banco.mover(banco.hueco(arriba(x.main, 1)));
  Puntero q = banco.ultimo;
  q.abajo[0] = true;
  banco.cuadro(q);
  EXPECT_FALSE(app.menu_abierto);
  q.abajo[0] = false;
  banco.cuadro(q);
  EXPECT_TRUE(app.menu_abierto);

  // Secondary click: the node's menu, start and end nodes included.
  app.menu_abierto.reset();
  // The second argument is the mouse button: 1 is the secondary one.
  banco.clic(banco.nodo(x.main + ":start"), 1);
  ASSERT_TRUE(app.menu_abierto);
  const auto* men = std::get_if<MenuEmergente::DeBloque>(&app.menu_abierto->v);
  ASSERT_TRUE(men);
  EXPECT_EQ(men->nodo, x.main + ":start");
  EXPECT_EQ(app.seleccion, x.main + ":start");
  app.menu_abierto.reset();
  banco.clic(ImVec2(20, 580), 1);
  EXPECT_FALSE(app.menu_abierto);

  // Double click: the block editor on a copy, or the function editor.
  banco.clic(banco.nodo(x.d), 0, 2);
  ASSERT_TRUE(app.bloque_editado);
  EXPECT_EQ(app.bloque_editado->bloque.id, x.d);
  EXPECT_FALSE(app.bloque_editado->es_nuevo);
  EXPECT_FALSE(app.funcion_editada);
  app.bloque_editado.reset();
  // A double click on the start node edits the function, not a block.
  banco.clic(banco.nodo(x.main + ":start"), 0, 2);
  ASSERT_TRUE(app.funcion_editada);
  EXPECT_EQ(app.funcion_editada->funcion.id, x.main);
  EXPECT_FALSE(app.bloque_editado);
}

TEST(Clics, BotonCentralAlternaElPuntoSinDeshacer) {
  Fixture x = fixture();
  BancoLienzo banco(x.programa);
  App& app = *banco.app;
  // The middle button toggles a's breakpoint. It bumps the version once and marks the file dirty,
  // but pushes no undo step.
  const auto version = app.version;
  banco.clic(banco.nodo(x.a), 2);
  EXPECT_TRUE(buscar_bloque_en_funciones(app.programa.functions, x.a)->breakpoint);
  EXPECT_EQ(app.version, version + 1);
  EXPECT_TRUE(app.sucio);
  EXPECT_TRUE(app.pila_deshacer.empty());
  // A terminal node takes no breakpoint, so the version is unchanged.
  banco.clic(banco.nodo(x.main + ":start"), 2);
  EXPECT_EQ(app.version, version + 1);
}

// ---------------------------------------------------------------------------
// Drag and drop

TEST(Soltar, MoverDentroDeUnaListaAjustaElIndice) {
  struct Caso {
    std::size_t hueco;
    std::vector<int> orden;  // indices of a, b, c, d after moving b
  };
  // b starts at index 1. Slot 3 becomes index 2 once b is removed, giving a, c, b, d. Slots 1 and
  // 2 lie on either side of b itself, so nothing moves. Slot 0 gives b, a, c, d. Slot 4, which
  // sits before the if, gives a, c, d, b.
  for (const Caso& c : {Caso{3, {0, 2, 1, 3}}, Caso{1, {0, 1, 2, 3}}, Caso{2, {0, 1, 2, 3}}, Caso{0, {1, 0, 2, 3}},
                        Caso{4, {0, 2, 3, 1}}}) {
    Fixture x = fixture();
    BancoLienzo banco(x.programa);
    App& app = *banco.app;
    soltar_en_hueco(app, Arrastre{Arrastre::Bloque{x.b}}, arriba(x.main, c.hueco), false);
    const IdBloque nombres[] = {x.a, x.b, x.c, x.d};
    std::vector<IdBloque> esperado;
    for (int i : c.orden) esperado.push_back(nombres[i]);
    // The body also ends with the if block. Cutting to 4 compares only a..d.
    std::vector<IdBloque> real = ids(app.programa.functions[0].body);
    real.resize(4);
    EXPECT_EQ(real, esperado) << "hueco " << c.hueco;
    // An undo step is pushed even when the drop leaves the order unchanged.
    EXPECT_EQ(app.pila_deshacer.size(), 1u);  // even when nothing moved
    EXPECT_TRUE(app.sucio);
  }
}

TEST(Soltar, EntreListasDentroDeSiMismoYCopias) {
  Fixture x = fixture();
  BancoLienzo banco(x.programa);
  App& app = *banco.app;
  // Into another function.
  soltar_en_hueco(app, Arrastre{Arrastre::Bloque{x.a}}, arriba(x.doble, 1), false);
  EXPECT_EQ(ids(app.programa.functions[1].body), (std::vector<IdBloque>{x.f, x.a}));
  EXPECT_EQ(app.programa.functions[0].body.size(), 4u);

  // Into its own yes list: refused with a notice, nothing changes.
  const Programa antes = app.programa;
  // Index 0 of the if's own yes list, which lies inside the dragged block.
  const Ubicacion dentro{x.main, x.si, Rama::Si, 0};
  soltar_en_hueco(app, Arrastre{Arrastre::Bloque{x.si}}, dentro, false);
  EXPECT_EQ(app.programa, antes);
  ASSERT_TRUE(app.aviso);
  EXPECT_EQ(app.aviso->texto, "No puedes mover un bloque dentro de sí mismo");
  EXPECT_TRUE(app.aviso->es_error);

  // Copied there instead: fresh ids throughout, the original stays.
  soltar_en_hueco(app, Arrastre{Arrastre::Bloque{x.si}}, dentro, true);
  const Bloque* si = buscar_bloque_en_funciones(app.programa.functions, x.si);
  ASSERT_TRUE(si);
  const auto& yes = si->contenido.como<ContenidoBloque::Si>()->yes;
  ASSERT_EQ(yes.size(), 2u);
  EXPECT_NE(yes[0].id, x.si);
  ASSERT_TRUE(yes[0].contenido.es<ContenidoBloque::Si>());
  EXPECT_NE(yes[0].contenido.como<ContenidoBloque::Si>()->yes[0].id, x.e);
  EXPECT_EQ(yes[1].id, x.e);

  // A palette kind: inserted with its editor opened and selected.
  soltar_en_hueco(app, Arrastre{Arrastre::Tipo{TipoBloque::Entrada}}, arriba(x.main, 0), false);
  const Bloque& nuevo = app.programa.functions[0].body[0];
  EXPECT_TRUE(nuevo.contenido.es<ContenidoBloque::Entrada>());
  EXPECT_EQ(app.seleccion, nuevo.id);
  ASSERT_TRUE(app.bloque_editado);
  EXPECT_TRUE(app.bloque_editado->es_nuevo);

  // A block that is gone: nothing happens.
  const auto deshacer = app.pila_deshacer.size();
  // An id that matches no block: the drop returns without pushing undo.
  soltar_en_hueco(app, Arrastre{Arrastre::Bloque{"perdido0"}}, arriba(x.main, 0), false);
  EXPECT_EQ(app.pila_deshacer.size(), deshacer);
}

TEST(Soltar, ArrastrarConElPuntero) {
  Fixture x = fixture();
  BancoLienzo banco(x.programa);
  App& app = *banco.app;
  // Drag a onto the slot after c: moved, selection on the dragged block.
  banco.arrastrar(banco.nodo(x.a), banco.hueco(arriba(x.main, 3)));
  EXPECT_FALSE(app.arrastre);
  EXPECT_EQ(app.seleccion, x.a);
  std::vector<IdBloque> cuerpo = ids(app.programa.functions[0].body);
  cuerpo.resize(4);
  EXPECT_EQ(cuerpo, (std::vector<IdBloque>{x.b, x.c, x.a, x.d}));

  // With Alt held at the release: a copy, the selection stays on the original.
  banco.cuadro();
  // With Alt held, a copy of d is inserted at index 0. The body grows from 5 blocks to 6, and the
  // selection stays on the original d.
  banco.arrastrar(banco.nodo(x.d), banco.hueco(arriba(x.main, 0)), true);
  EXPECT_EQ(app.programa.functions[0].body.size(), 6u);
  EXPECT_NE(app.programa.functions[0].body[0].id, x.d);
  EXPECT_EQ(app.seleccion, x.d);

  // Released away from any slot: cancelled.
  banco.cuadro();
  const Programa antes = app.programa;
  // Released where no slot is in reach: the drag is cancelled and the program stays as it was.
  banco.arrastrar(banco.nodo(x.b), ImVec2(700, 560));
  EXPECT_EQ(app.programa, antes);
  EXPECT_FALSE(app.arrastre);

  // A drag from the start node pans instead.
  banco.cuadro();
  const Vec2f desp = app.desplazamiento;
  // The start node cannot be dragged as a block, so the same gesture pans the view.
  banco.arrastrar(banco.nodo(x.main + ":start"), ImVec2(banco.nodo(x.main + ":start").x + 40, 300));
  EXPECT_FALSE(app.arrastre);
  EXPECT_NE(app.desplazamiento, desp);
  EXPECT_EQ(app.programa, antes);

  // A palette item released over a slot.
  banco.cuadro();
  // The drag state is set directly, as if it had begun on the palette. The canvas then sees only a
  // press and a release over the slot.
  app.arrastre = Arrastre{Arrastre::Tipo{TipoBloque::Comentario}};
  banco.mover(banco.hueco(arriba(x.main, 0)));
  Puntero q = banco.ultimo;
  q.abajo[0] = true;  // the press began on the palette, elsewhere
  banco.cuadro(q);
  q.abajo[0] = false;
  banco.cuadro(q);
  EXPECT_FALSE(app.arrastre);
  EXPECT_TRUE(app.programa.functions[0].body[0].contenido.es<ContenidoBloque::Comentario>());
}

// ---------------------------------------------------------------------------
// Following a run

TEST(Seguir, EntraEnOtraFuncionYNoPintaEseCuadro) {
  Fixture x = fixture();
  BancoLienzo banco(x.programa);
  App& app = *banco.app;
  // The block being run and the function that holds it.
  LugarEjecucion lugar{x.f, x.doble};
  // Returns true when it switches the visible function. In that case it does not ask to show the
  // block as well.
  EXPECT_TRUE(seguir_lugar(app, &lugar));
  EXPECT_EQ(app.funcion_visible, x.doble);
  EXPECT_EQ(app.ultimo_seguido, x.f);
  EXPECT_FALSE(app.mostrar_bloque);
  // Already followed: nothing more.
  EXPECT_FALSE(seguir_lugar(app, &lugar));
  // The next block in the same function is brought into view.
  LugarEjecucion otro{x.doble + ":end", x.doble};
  // A new block in the function already shown: no switch, so the result is false, but the block is
  // queued to be shown.
  EXPECT_FALSE(seguir_lugar(app, &otro));
  EXPECT_EQ(app.mostrar_bloque, x.doble + ":end");
  // Not following, or a function that is gone: no switch.
  app.mostrar_bloque.reset();
  // A function that no longer exists is ignored, and the view stays on Doble.
  LugarEjecucion perdido{"zzz", "sinfuncion"};
  EXPECT_FALSE(seguir_lugar(app, &perdido));
  EXPECT_EQ(app.funcion_visible, x.doble);
  // With following turned off, even a valid place in Main does not switch the view.
  app.seguir = false;
  LugarEjecucion en_main{x.a, x.main};
  EXPECT_FALSE(seguir_lugar(app, &en_main));
  EXPECT_EQ(app.funcion_visible, x.doble);
}

// ---------------------------------------------------------------------------
// Painting helpers

TEST(Pintura, ColoresPremultiplicadosYRecortes) {
  // Each channel is scaled by 255 / alpha and rounded. 14 → 255; 1 × 255 / 24 = 10.6 → 11; 37, 41
  // and 38 over 102 give 92.5 → 93, 102.5 → 103 and 95. An alpha of 0 yields all zeros rather than
  // dividing by zero.
  EXPECT_EQ(desde_premultiplicado(14, 14, 14, 14), IM_COL32(255, 255, 255, 14));
  EXPECT_EQ(desde_premultiplicado(1, 1, 1, 24), IM_COL32(11, 11, 11, 24));
  EXPECT_EQ(desde_premultiplicado(37, 41, 38, 102), IM_COL32(93, 103, 95, 102));
  EXPECT_EQ(desde_premultiplicado(0, 0, 0, 0), IM_COL32(0, 0, 0, 0));

  // The limit counts characters, not bytes. The 7 letters of "ñandúes" become 4 plus the ellipsis.
  // The arrow line has 2 + 45 = 47 characters and is cut to 2 + 39 + 1 = 42.
  EXPECT_EQ(recortar_texto("corto", 5), "corto");
  EXPECT_EQ(recortar_texto("ñandúes", 5), "ñand…");
  const std::string largo(45, 'x');
  EXPECT_EQ(recortar_texto("⇒ " + largo, 42), "⇒ " + std::string(39, 'x') + "…");
}

TEST(Pintura, EtiquetasDeLaEjecucionSobreLosMasYSinTaparse) {
  Programa p = Programa::nuevo();
  auto& cuerpo = p.functions[0].body;
  // Declares i and n, sets n to 2, and runs a loop over i up to n that outputs i.
  cuerpo.push_back(bloque_declarar("i, n", TipoDato::Entero));
  cuerpo.push_back(bloque_asignar("n", "2"));
  ListaBloques dentro;
  dentro.push_back(salida("i"));
  cuerpo.push_back(bloque_con(ContenidoBloque::Para{"i", "1", "n", "1", std::move(dentro)}));
  const IdBloque para = cuerpo[2].id;
  BancoLienzo b(std::move(p));
  App& app = *b.app;
  // Following is off, so the stepping below never switches the view.
  app.seguir = false;
  app.ejecucion.emplace(SesionEjecucion::iniciar(app.programa.clonar(), 1, std::nullopt));
  // The loop's own test again, after a turn: its "⇒ continúa" and the current expression.
  auto en_para = [&] {
    const SesionEjecucion& r = *app.ejecucion;
    return r.lugar && r.lugar->bloque == para && r.ultimo_resultado.count(para) > 0;
  };
  // Steps until the run stands on the loop again with a result already recorded for it, which
  // happens only after at least one turn. The step count is capped at 50.
  for (int i = 0; i < 50 && !en_para(); ++i) app.ejecucion->avanzar(1);
  ASSERT_TRUE(en_para());
  // Two moves over the canvas, so the pointer counts as hovering and the "+" slots get painted.
  b.mover(ImVec2(400, 300));  // the pointer over the canvas: the "+" slots show
  b.mover(ImVec2(401, 300));

  // Painted after the slots: the current expression's fill comes after every slot outline.
  const ImDrawList* dl = ImGui::FindWindowByName("##host")->DrawList;
  const ImU32 borde_hueco = IM_COL32(0xd5, 0xda, 0xd7, 255), verde = IM_COL32(0xd3, 0xf9, 0xde, 255);
  int ultimo_hueco = -1, ultimo_verde = -1;
  for (int i = 0; i < dl->VtxBuffer.Size; ++i) {
    if (dl->VtxBuffer[i].col == borde_hueco) ultimo_hueco = i;
    if (dl->VtxBuffer[i].col == verde) ultimo_verde = i;
  }
  ASSERT_GE(ultimo_hueco, 0);
  EXPECT_GT(ultimo_verde, ultimo_hueco);

  // The current expression keeps clear of the value pills, the loop's own one included.
  std::vector<Rectf> cajas;
  // Rebuilds the run overlays inside a frame and paints the pills. The returned boxes end with the
  // expression's box.
  b.contexto.cuadro([&] {
    const SuperposicionesEjecucion sup = preparar_superposiciones(app, app.programa.functions[0]);
    ASSERT_TRUE(sup.expresion);
    ASSERT_TRUE(sup.pastillas.count(para));
    const ImVec2 origen(app.rect_lienzo.min.x + app.desplazamiento.x, app.rect_lienzo.min.y + app.desplazamiento.y);
    cajas = pintar_pastillas(ImGui::GetForegroundDrawList(), app, sup, origen, app.rect_lienzo.max.x);
  });
  ASSERT_GE(cajas.size(), 2u);
  const Rectf& expresion = cajas.back();
  for (std::size_t i = 0; i + 1 < cajas.size(); ++i) {
    const Rectf& r = cajas[i];
    // The inequalities are strict, so boxes that only touch do not count as overlapping.
    const bool se_tapan = expresion.min.x < r.max.x && r.min.x < expresion.max.x && expresion.min.y < r.max.y &&
                          r.min.y < expresion.max.y;
    EXPECT_FALSE(se_tapan) << i;
  }
}

TEST(Pintura, PastillaDeValorNoTapaUnConteoLargo) {
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_asignar("x", "1"));
  const IdBloque asignar = p.functions[0].body[0].id;
  BancoLienzo b(std::move(p));
  App& app = *b.app;
  const NodoDiagrama* nodo = nullptr;
  for (const NodoDiagrama& n : app.disposicion.nodos) {
    if (n.id == asignar) nodo = &n;
  }
  ASSERT_NE(nodo, nullptr);
  const float z = app.zoom;
  const ImVec2 origen(app.rect_lienzo.min.x + app.desplazamiento.x, app.rect_lienzo.min.y + app.desplazamiento.y);
  // The node's right edge in screen coordinates. The pill position is measured from here.
  const float borde_nodo = origen.x + nodo->rect.x1 * z;
  // A short count keeps the usual place; ten thousand turns of a loop push the pill right.
  for (const std::uint32_t veces : {1u, 10000u, 4000000000u}) {
    std::unordered_map<std::string, std::uint32_t> conteo{{asignar, veces}};
    SuperposicionesEjecucion sup;
    sup.depurar = true;
    sup.conteo = &conteo;
    sup.pastillas[asignar] = {"⇒ 1", 1.0f};
    std::vector<Rectf> cajas;
    b.contexto.cuadro([&] {
      cajas = pintar_pastillas(ImGui::GetForegroundDrawList(), app, sup, origen, app.rect_lienzo.max.x);
      // Where the count text ends: the node edge, plus 10 × z, plus the width of "×N" at that
      // size.
      const float fin_conteo =
          borde_nodo + 10 * z + medir_en(Familia::Proporcional, 11.5f * z, "×" + std::to_string(veces)).x;
      ASSERT_EQ(cajas.size(), 1u);
      EXPECT_GT(cajas[0].min.x, fin_conteo) << veces;
      if (veces == 1) {
        // With a one-digit count the pill keeps its usual spot, node edge + 33 × z.
        EXPECT_FLOAT_EQ(cajas[0].min.x, borde_nodo + 40 * z - 7 * z);
      }
    });
  }
}

TEST(Pintura, TrazoDiscontinuoSigueElPatron) {
  ContextoImGui ctx;
  ctx.cuadro([] {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const int antes = dl->VtxBuffer.Size;
    // 16 long in dashes of 5 and gaps of 3: two dashes; 32 long: four.
    const ImVec2 p[2] = {ImVec2(0, 0), ImVec2(16, 0)};
    trazar_discontinuo(dl, p, 2, false, IM_COL32_WHITE, 1.0f, 5, 3);
    const int una = dl->VtxBuffer.Size - antes;
    EXPECT_GT(una, 0);
    const ImVec2 q[2] = {ImVec2(0, 10), ImVec2(32, 10)};
    const int antes2 = dl->VtxBuffer.Size;
    trazar_discontinuo(dl, q, 2, false, IM_COL32_WHITE, 1.0f, 5, 3);
    // Every dash adds the same number of vertices, so four dashes must add exactly twice what two
    // did.
    EXPECT_EQ(dl->VtxBuffer.Size - antes2, 2 * una);
  });
}

}  // namespace
