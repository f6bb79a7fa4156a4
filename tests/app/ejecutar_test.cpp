// Running from the window: which errors block a run, the chosen function,
// stepping back by replay, breakpoint conditions and the run pacing.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.hpp"
#include "entorno_prueba.hpp"

using namespace tesmora;
using namespace tesmora::prueba;
using namespace std::chrono_literals;

namespace {

Bloque comentario(std::string t) { return bloque_con(C::Comentario{std::move(t)}); }
// An assignment whose expression ends after an operator, so validation rejects it.
Bloque invalido() { return bloque_asignar("x", "1 +"); }

// The text of each console line, in order.
std::vector<std::string> textos(const SesionEjecucion& s) {
  std::vector<std::string> r;
  for (const auto& l : s.consola) r.push_back(l.texto);
  return r;
}

TEST(Ejecutar, SoloCuentanLosErroresDeFuncionesAlcanzables) {
  EntornoPrueba ep;
  App app(ep.entorno());
  Bloque malo = invalido();
  Funcion main = funcion("Main", {salida("1")});
  Funcion mala = funcion("Mala", {malo});
  app.reemplazar_programa(programa_con({main, mala}), std::nullopt);
  ASSERT_FALSE(app.errores_validacion().empty());

  // Mala's error doesn't count while nothing reachable from Main names it, so the run starts.
  EXPECT_TRUE(app.ejecutar());
  ASSERT_TRUE(app.ejecucion);
  EXPECT_EQ(app.ejecucion->semilla, 42u);

  // Mentioning the function, even in a comment, makes it reachable.
  app.guardar_deshacer();
  // The match ignores case, so MALA names the function Mala.
  app.programa.functions[0].body.push_back(comentario("luego llamar a MALA"));
  app.marcar_cambio();
  EXPECT_FALSE(app.ejecutar());
  EXPECT_FALSE(app.ejecucion);
  // A blocked run shows the function and the block that hold the error and puts that block's
  // message in the notice.
  EXPECT_EQ(app.funcion_visible, mala.id);
  EXPECT_EQ(app.seleccion, malo.id);
  EXPECT_EQ(app.mostrar_bloque, malo.id);
  ASSERT_TRUE(app.aviso);
  EXPECT_TRUE(app.aviso->es_error);
  EXPECT_EQ(app.aviso->texto.rfind("No se puede ejecutar: ", 0), 0u);
  EXPECT_EQ(app.aviso->texto, "No se puede ejecutar: " + app.errores_validacion().at(malo.id));
}

TEST(Ejecutar, AlcanzablesPorPalabras) {
  EntornoPrueba ep;
  App app(ep.entorno());
  // Reachability follows names found as words anywhere in a function: a call in an expression or a
  // word in a comment. The match ignores case even for Ñ and counts the underscore and digit as
  // part of the word. Suelta is named nowhere.
  Funcion main = funcion("Main", {salida("doble(2)")});
  Funcion doble = funcion("Doble", {comentario("usa Ñandú_1")});
  Funcion nandu = funcion("ñandú_1");
  Funcion suelta = funcion("Suelta");
  Funcion type = funcion("type");  // a key of every block's compact form
  app.reemplazar_programa(programa_con({main, doble, nandu, suelta, type}), std::nullopt);
  auto r = app.funciones_alcanzables(main.id);
  // Sorted because the order of the result isn't part of what is checked.
  std::sort(r.begin(), r.end());
  std::vector<IdBloque> esperado{main.id, doble.id, nandu.id, type.id};
  std::sort(esperado.begin(), esperado.end());
  EXPECT_EQ(r, esperado);
  // A function reaches itself even when it names nothing.
  EXPECT_EQ(app.funciones_alcanzables(suelta.id), std::vector<IdBloque>{suelta.id});
}

TEST(Ejecutar, AlcanceElegido) {
  EntornoPrueba ep;
  App app(ep.entorno());
  Funcion main = funcion("Main", {invalido()});
  Funcion sola = funcion("Sola", {salida("5")});
  app.reemplazar_programa(programa_con({main, sola}), std::nullopt);

  // With a chosen function, only its reachable set is validated, the run is limited to it and it
  // becomes the visible function.
  app.alcance = sola.id;
  EXPECT_TRUE(app.ejecutar());  // Main's error does not count
  EXPECT_EQ(app.funcion_visible, sola.id);
  EXPECT_EQ(app.ejecucion->solo_funcion, sola.id);
  EXPECT_EQ(app.alcance, sola.id);

  // A scope set to Main, or to an id no longer in the program, means the whole program and is
  // cleared.
  for (const IdBloque& id : {main.id, IdBloque("borrada")}) {
    // Stops the previous run so each attempt is a fresh start.
    app.detener_ejecucion();
    app.alcance = id;
    EXPECT_FALSE(app.ejecutar());  // whole program: Main's error stops it
    EXPECT_FALSE(app.alcance);
  }
}

TEST(Ejecutar, RunActivaNoSeReinicia) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.reemplazar_programa(programa_con({funcion("Main", {salida("1"), salida("2")})}), std::nullopt);
  ASSERT_TRUE(app.ejecutar());
  app.ejecucion->avanzar();
  const auto pasos = app.ejecucion->pasos;
  // Even with an error added behind its back, nothing is validated or restarted.
  app.programa.functions[0].body.push_back(invalido());
  app.version += 1;
  // A run in progress is left alone: ejecutar reports success without checking or restarting it,
  // so the step count doesn't move.
  EXPECT_TRUE(app.ejecutar());
  EXPECT_EQ(app.ejecucion->pasos, pasos);
}

// Main: declare n; read n; write n; write n * 2; write n * 3.
Programa con_entrada() {
  return programa_con({funcion("Main", {bloque_declarar("n", TipoDato::Entero), bloque_entrada("n", "Número", true),
                                        salida("n"), salida("n * 2"), salida("n * 3")})});
}

// Advances, answering "7" to every request, until the run has `pasos` steps.
void llegar_a(SesionEjecucion& s, std::uint64_t pasos) {
  // Stops early if the run ends, so the assertion then reports a count that fell short.
  while (s.pasos < pasos && s.en_curso()) {
    if (s.estado == EstadoSesion::EsperandoEntrada) {
      s.responder("7");
    } else {
      s.avanzar();
    }
  }
  ASSERT_EQ(s.pasos, pasos);
}

TEST(PasoAtras, RepiteLaEjecucionHastaUnPasoAntes) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.reemplazar_programa(con_entrada(), std::nullopt);
  ASSERT_TRUE(app.ejecutar());
  // Keeps the console at five steps, then takes one more step so stepping back has somewhere to
  // go.
  llegar_a(*app.ejecucion, 5);
  const auto consola5 = textos(*app.ejecucion);
  app.ejecucion->avanzar();
  const std::uint64_t pasos = app.ejecucion->pasos;
  const auto lugar = app.ejecucion->lugar;
  ASSERT_GE(pasos, 6u);

  app.ejecutando = true;
  // Stepping back replays the run from its start, with the recorded answers and the same seed, up
  // to one step earlier, and then pauses.
  app.paso_atras();
  EXPECT_FALSE(app.ejecutando);
  ASSERT_TRUE(app.ejecucion);
  EXPECT_EQ(app.ejecucion->pasos, pasos - 1);
  EXPECT_EQ(textos(*app.ejecucion), consola5);
  EXPECT_EQ(app.ejecucion->entradas, std::vector<std::string>{"7"});
  EXPECT_EQ(app.ejecucion->semilla, 42u);
  // The replay matches: the next step lands where the first run was.
  app.ejecucion->avanzar();
  EXPECT_EQ(app.ejecucion->lugar, lugar);

  // Back past the answer: the input is asked again and not replayed.
  while (app.ejecucion->pasos > 3) app.paso_atras();
  EXPECT_EQ(app.ejecucion->pasos, 3u);
  EXPECT_TRUE(app.ejecucion->entradas.empty());
}

TEST(PasoAtras, EnElPrimerPasoSoloPausa) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.reemplazar_programa(con_entrada(), std::nullopt);
  ASSERT_TRUE(app.ejecutar());
  // A new run starts with one step already taken.
  ASSERT_EQ(app.ejecucion->pasos, 1u);
  const SesionEjecucion* antes = &*app.ejecucion;
  app.ejecutando = true;
  app.paso_atras();
  EXPECT_FALSE(app.ejecutando);
  // Same session object, so at the first step nothing is replayed.
  EXPECT_EQ(&*app.ejecucion, antes);
  EXPECT_EQ(app.ejecucion->pasos, 1u);

  app.detener_ejecucion();
  app.ejecutando = true;
  // With no run, stepping back only clears the running flag.
  app.paso_atras();
  EXPECT_FALSE(app.ejecutando || app.ejecucion);
}

// Main: for i from 1 to 5, write i (with a breakpoint carrying `condicion`).
struct Bucle {
  Bloque escribir = salida("i");
  Programa programa;
  // The loop runs i from 1 to 5 with the breakpoint on its only block, so the block is visited
  // five times.
  explicit Bucle(std::string condicion) {
    escribir.breakpoint = true;
    escribir.breakpointCondition = std::move(condicion);
    C::Para para;
    para.variable = "i";
    para.from = "1";
    para.to = "5";
    para.body = {escribir};
    programa = programa_con({funcion("Main", {bloque_declarar("i", TipoDato::Entero), bloque_con(para)})});
  }
};

// The answers of evaluar_condicion_paro at each visit of the loop's block.
std::vector<bool> paradas(App& app, const IdBloque& bloque) {
  // Runs the program to the end and, at each stop on the block, asks whether the breakpoint
  // condition holds.
  std::vector<bool> r;
  EXPECT_TRUE(app.ejecutar());
  while (app.ejecucion->en_curso()) {
    app.ejecucion->avanzar();
    if (app.ejecucion->lugar && app.ejecucion->lugar->bloque == bloque) r.push_back(app.evaluar_condicion_paro());
  }
  return r;
}

TEST(CondicionDeParo, ResultadosSegunLaCondicion) {
  struct Caso {
    std::string condicion;
    std::vector<bool> esperado;
    bool avisa;
  };
  // A true condition stops, so i > 3 gives false for 1 to 3 and true for 4 and 5. A blank
  // condition always stops without a notice. One that fails to parse or gives no truth value also
  // stops, with an error notice naming it.
  const Caso casos[] = {
      {"i > 3", {false, false, false, true, true}, false},
      {"  ", {true, true, true, true, true}, false},
      {"i >", {true, true, true, true, true}, true},
      {"i + 1", {true, true, true, true, true}, true},
  };
  for (const auto& c : casos) {
    EntornoPrueba ep;
    App app(ep.entorno());
    Bucle b(c.condicion);
    app.reemplazar_programa(b.programa, std::nullopt);
    EXPECT_EQ(paradas(app, b.escribir.id), c.esperado) << c.condicion;
    EXPECT_EQ(app.aviso.has_value(), c.avisa) << c.condicion;
    if (c.avisa) {
      EXPECT_TRUE(app.aviso->es_error);
      EXPECT_EQ(app.aviso->texto.rfind("Condición de paro «" + c.condicion + "»: ", 0), 0u) << app.aviso->texto;
    }
  }
}

TEST(CondicionDeParo, SinPuntoOSinEjecucionNoPara) {
  EntornoPrueba ep;
  App app(ep.entorno());
  // With no run there's nothing to stop.
  EXPECT_FALSE(app.evaluar_condicion_paro());
  Bucle b("i > 3");
  // With the breakpoint flag off, the condition alone stops nothing.
  b.programa.functions[0].body[1].contenido.como<C::Para>()->body[0].breakpoint = false;
  app.reemplazar_programa(b.programa, std::nullopt);
  EXPECT_EQ(paradas(app, b.escribir.id), std::vector<bool>(5, false));
}

TEST(CondicionDeParo, EntradaEsperandoNoSePuedeEvaluar) {
  EntornoPrueba ep;
  App app(ep.entorno());
  Programa p = con_entrada();
  Bloque& leer = p.functions[0].body[1];
  leer.breakpoint = true;
  leer.breakpointCondition = "n > 0";
  const IdBloque id = leer.id;
  app.reemplazar_programa(p, std::nullopt);
  ASSERT_TRUE(app.ejecutar());
  while (app.ejecucion->estado == EstadoSesion::EnPaso) app.ejecucion->avanzar();
  ASSERT_EQ(app.ejecucion->estado, EstadoSesion::EsperandoEntrada);
  ASSERT_EQ(app.ejecucion->lugar->bloque, id);
  // While input is awaited the condition can't be evaluated, so the answer is to stop, with a
  // notice saying why.
  EXPECT_TRUE(app.evaluar_condicion_paro());
  ASSERT_TRUE(app.aviso);
  EXPECT_EQ(app.aviso->texto, "Condición de paro «n > 0»: la ejecución no está en pausa");
}

TEST(Ritmo, PasosSegunLaVelocidad) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.reemplazar_programa(programa_con({funcion("Main", {salida("1"), salida("2"), salida("3")})}), std::nullopt);
  app.ajustes.velocidad = 0;  // "Lento"
  ASSERT_TRUE(app.ejecutar());
  app.ejecutando = true;
  app.ultimo_paso = *ep.reloj - 5s;  // as F5 does: the first step comes at once
  // A call that steps returns the full 1100 ms wait of the slow speed; one made 1000 ms later
  // returns the 100 ms left without stepping.
  EXPECT_EQ(app.avanzar_ejecucion(), std::optional<Reloj::duration>(1100ms));
  EXPECT_EQ(app.ejecucion->pasos, 2u);
  ep.avanzar(1000ms);
  EXPECT_EQ(app.avanzar_ejecucion(), std::optional<Reloj::duration>(100ms));
  EXPECT_EQ(app.ejecucion->pasos, 2u);
  ep.avanzar(100ms);
  app.avanzar_ejecucion();
  EXPECT_EQ(app.ejecucion->pasos, 3u);

  // Any speed past the table runs as the top speed until the end.
  app.ajustes.velocidad = 99;
  for (int i = 0; i < 100 && app.ejecutando; ++i) {
    ep.avanzar(1ms);
    // The top speed asks for no wait and steps on every call, until the end clears the running
    // flag.
    EXPECT_EQ(app.avanzar_ejecucion(), std::optional<Reloj::duration>(Reloj::duration::zero()));
  }
  EXPECT_FALSE(app.ejecutando);
  EXPECT_EQ(app.ejecucion->estado, EstadoSesion::Terminada);
  // Once the run is finished, advancing has nothing to schedule.
  EXPECT_FALSE(app.avanzar_ejecucion());
}

TEST(Ritmo, UnPuntoDetieneElAvance) {
  EntornoPrueba ep;
  App app(ep.entorno());
  Bucle b("i = 2");
  app.reemplazar_programa(b.programa, std::nullopt);
  // velocidad_de maps 4 to Instantáneo, yet the loop still stops on the second visit, when i = 2
  // holds.
  app.ajustes.velocidad = 4;
  ASSERT_TRUE(app.ejecutar());
  app.ejecutando = true;
  for (int i = 0; i < 100 && app.ejecutando; ++i) {
    ep.avanzar(1ms);
    app.avanzar_ejecucion();
  }
  EXPECT_FALSE(app.ejecutando);
  EXPECT_EQ(app.ejecucion->estado, EstadoSesion::EnPaso);
  EXPECT_EQ(app.ejecucion->lugar->bloque, b.escribir.id);
  EXPECT_EQ(app.ejecucion->conteo.at(b.escribir.id), 2u);
}

TEST(Ritmo, SinPuntosLaVelocidadMaximaAvanzaEnLotesHastaLaEntrada) {
  EntornoPrueba ep;
  App app(ep.entorno());
  C::Para para;
  para.variable = "i";
  para.from = "1";
  // The loop adds 1 through 3000 into x, which the first output shows as 3000 × 3001 / 2 =
  // 4501500.
  para.to = "3000";
  para.body = {bloque_asignar("x", "x + i")};
  Bloque pide = bloque_entrada("x", "", true);
  Bloque fin = salida("x");
  ListaBloques cuerpo = {bloque_declarar("i, x", TipoDato::Entero), bloque_asignar("x", "0"), bloque_con(para),
                         salida("x"), pide, salida("x * 2"), fin};
  app.reemplazar_programa(programa_con({funcion("Main", std::move(cuerpo))}), std::nullopt);
  app.ajustes.velocidad = NUM_VELOCIDADES - 1;
  ASSERT_TRUE(app.ejecutar());
  app.ejecutando = true;
  // One call at the top speed runs the whole loop in batches and stops only when the input is
  // asked.
  app.avanzar_ejecucion();
  ASSERT_EQ(app.ejecucion->estado, EstadoSesion::EsperandoEntrada);
  EXPECT_EQ(app.ejecucion->lugar->bloque, pide.id);
  EXPECT_EQ(textos(*app.ejecucion), std::vector<std::string>{"4501500"});
  EXPECT_FALSE(app.ejecucion->marcos.empty());  // the variables stay visible while the run waits

  // A breakpoint set while the run waits is honoured from the next block on.
  app.programa.functions[0].body.back().breakpoint = true;
  // After the answer, one call runs salida(x * 2) and pauses before the last block.
  app.ejecucion->responder("7");
  app.avanzar_ejecucion();
  EXPECT_FALSE(app.ejecutando);
  EXPECT_EQ(app.ejecucion->estado, EstadoSesion::EnPaso);
  EXPECT_EQ(app.ejecucion->lugar->bloque, fin.id);
}

// F5 on a program whose breakpoints sit on the first block and on the block
// right after an input: the run pauses at each before running it, at a slow
// speed and at the top speed, and goes on from there with F5.
TEST(Ritmo, UnPuntoAlInicioOTrasUnaEntradaPausaAntesDelBloque) {
  for (const std::uint64_t velocidad : {std::uint64_t{0}, std::uint64_t{NUM_VELOCIDADES - 1}}) {
    SCOPED_TRACE(velocidad);
    EntornoPrueba ep;
    App app(ep.entorno());
    Bloque declarar = bloque_declarar("x", TipoDato::Entero);
    declarar.breakpoint = true;
    Bloque si = bloque_con(C::Si{"x > 3", {salida("\"mayor\"")}, {salida("\"menor\"")}});
    si.breakpoint = true;
    si.breakpointCondition = "x = 4";
    const IdBloque id_declarar = declarar.id, id_si = si.id;
    app.reemplazar_programa(programa_con({funcion("Main", {declarar, bloque_entrada("x", "", true), si})}),
                            std::nullopt);
    app.ajustes.velocidad = velocidad;
    // Up to twenty calls two seconds apart, enough for the slow speed's 1100 ms delay; it stops
    // once the run pauses.
    auto jugar = [&] {
      for (int i = 0; i < 20 && app.ejecutando; ++i) {
        ep.avanzar(2s);
        app.avanzar_ejecucion();
      }
    };

    app.ejecutar_o_pausar();
    jugar();
    EXPECT_FALSE(app.ejecutando);
    ASSERT_EQ(app.ejecucion->estado, EstadoSesion::EnPaso);
    EXPECT_EQ(app.ejecucion->lugar->bloque, id_declarar);
    // The pause comes before the declaration runs, so no variable exists yet.
    EXPECT_TRUE(app.ejecucion->marcos.empty() || app.ejecucion->marcos.back().variables.empty());

    app.ejecutar_o_pausar();  // goes on from the breakpoint
    jugar();
    ASSERT_EQ(app.ejecucion->estado, EstadoSesion::EsperandoEntrada);
    // Answering 4 makes the condition x = 4 true, so the run pauses at the if, with only the
    // answer in the console.
    app.ejecucion->responder("4");
    jugar();
    EXPECT_FALSE(app.ejecutando);
    ASSERT_EQ(app.ejecucion->estado, EstadoSesion::EnPaso);
    EXPECT_EQ(app.ejecucion->lugar->bloque, id_si);
    EXPECT_TRUE(textos(*app.ejecucion) == std::vector<std::string>{"4"});

    app.ejecutar_o_pausar();
    jugar();
    EXPECT_EQ(app.ejecucion->estado, EstadoSesion::Terminada);
    const std::vector<std::string> fin = textos(*app.ejecucion);
    ASSERT_GE(fin.size(), 2u);
    // Continuing takes the yes branch, since 4 > 3.
    EXPECT_EQ(fin[1], "mayor");
  }
}

TEST(Ritmo, EjecutarPausarYPasoAdelante) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.reemplazar_programa(con_entrada(), std::nullopt);
  app.ejecutar_o_pausar();
  EXPECT_TRUE(app.ejecutando);
  // Starting sets the last step five seconds back so the first step is due at once; a second call
  // pauses.
  EXPECT_EQ(app.ultimo_paso, *ep.reloj - 5s);
  app.ejecutar_o_pausar();
  EXPECT_FALSE(app.ejecutando);

  app.detener_ejecucion();
  app.paso_adelante();  // a new run only shows its first block
  EXPECT_TRUE(app.paso_a_paso);
  EXPECT_EQ(app.ejecucion->pasos, 1u);
  app.paso_adelante();
  EXPECT_EQ(app.ejecucion->pasos, 2u);
  while (app.ejecucion->estado == EstadoSesion::EnPaso) app.paso_adelante();
  const auto pasos = app.ejecucion->pasos;
  app.paso_adelante();  // waiting for input: no step
  EXPECT_EQ(app.ejecucion->pasos, pasos);
  EXPECT_EQ(app.ejecucion->estado, EstadoSesion::EsperandoEntrada);

  // With an error, nothing starts and step mode stays off.
  app.detener_ejecucion();
  app.guardar_deshacer();
  app.programa.functions[0].body.push_back(invalido());
  app.marcar_cambio();
  app.paso_adelante();
  EXPECT_FALSE(app.ejecucion || app.paso_a_paso);
  app.ejecutar_o_pausar();
  EXPECT_FALSE(app.ejecutando);
}

TEST(Ritmo, EdicionDetieneLaEjecucion) {
  EntornoPrueba ep;
  App app(ep.entorno());
  ASSERT_TRUE(app.ejecutar());
  app.ejecutando = true;
  app.paso_a_paso = true;
  app.entrada_en_linea = "3";
  // Taking the undo snapshot, the first move of any edit, ends the run and clears its flags and
  // the pending inline input.
  app.guardar_deshacer();
  EXPECT_FALSE(app.ejecucion || app.ejecutando || app.paso_a_paso);
  EXPECT_TRUE(app.entrada_en_linea.empty());
}

}  // namespace
