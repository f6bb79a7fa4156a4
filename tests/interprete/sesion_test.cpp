// Whole runs through the run driver: the example programs, the console, the
// trace, counts, limits, and what happens when a run is dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ayuda.hpp"
#include "interprete/memoria.hpp"
#include "ejemplos/ejemplos.hpp"
#include "../../bench/comun/cargas.hpp"

namespace tesmora {
namespace {

using namespace prueba;
using V = std::vector<std::string>;

// One example program with the answers it is fed and the console texts it must leave, each
// accepted answer echoed as its own line and the run's closing system line last.
struct CasoEjemplo {
  const char* nombre;
  Programa (*construir)();
  V respuestas;
  V consola;
};

TEST(Ejemplos, CorrenConSusEntradasDeMuestra) {
  const CasoEjemplo casos[] = {
      {"saludo", ejemplo_saludo, {"Ana"}, {"Ana", "Hola, Ana!", "Programa finalizado · 5 pasos"}},
      {"mayor", ejemplo_mayor, {"3", "9", "4"}, {"3", "9", "4", "El mayor es 9", "Programa finalizado · 10 pasos"}},
      {"factorial", ejemplo_factorial, {"5"}, {"5", "5! = 120", "Programa finalizado · 31 pasos"}},
      {"factorial fuera", ejemplo_factorial, {"13"}, {"13", "Fuera de rango", "Programa finalizado · 6 pasos"}},
      {"promedio",
       ejemplo_promedio,
       {"3", "8", "", "9.5"},
       {"3", "8", "", "9.5", "Promedio: 5.8333333333", "Programa finalizado · 19 pasos"}},
      {"adivina",
       ejemplo_adivina,
       {"50", "70", "60"},
       {"50", "Más alto ↑", "70", "Más bajo ↓", "60", "¡Correcto en 3 intentos!", "Programa finalizado · 22 pasos"}},
      {"fibonacci", ejemplo_fibonacci, {"7"}, {"7", "0 1 1 2 3 5 8 ", "Programa finalizado · 50 pasos"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The program is built fresh for each case, so one builder can serve two cases, as factorial
    // does.
    SesionEjecucion s = correr(c.construir(), c.respuestas);
    EXPECT_EQ(consola(s), c.consola);
    EXPECT_EQ(s.estado, EstadoSesion::Terminada);
    // Every answer given is recorded, the blank one in promedio included.
    EXPECT_EQ(s.entradas, c.respuestas);
    // A finished run no longer points at any block.
    EXPECT_FALSE(s.lugar.has_value());
    EXPECT_EQ(s.consola.back().tipo, TipoLinea::Sistema);
  }
}

TEST(Ejemplos, FactorialRegistraLlamadasYConteos) {
  Programa p = ejemplo_factorial();
  SesionEjecucion s = correr(p, {"3"});
  // The second function of this program is Factorial; Main is the first.
  const Funcion& fact = p.functions[1];
  // With n = 3 the recursion calls Factorial for 3, 2 and 1, so its start and end blocks each run
  // three times.
  EXPECT_EQ(s.conteo.at(fact.id + ":start"), 3u);
  EXPECT_EQ(s.conteo.at(fact.id + ":end"), 3u);
  EXPECT_EQ(s.conteo.at(p.functions[0].id + ":start"), 1u);
  const V t = traza(s);
  EXPECT_EQ(t.front(), "Declarar Entero n");
  EXPECT_NE(std::find(t.begin(), t.end(), "Retornar r = 6"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "r ← n * Factorial(n - 1)  ⇒  6"), t.end());
  EXPECT_EQ(t.back(), "Escribir n & \"! = \" & Factorial(n)  ⇒  \"3! = 6\"");
  // The record of the return belongs to the called function.
  for (const auto& r : s.traza) {
    // A prefix test: rfind from position 0 matches only at the start of the text.
    if (r.texto.rfind("Retornar", 0) == 0) {
      EXPECT_EQ(r.funcion, "Factorial");
      EXPECT_EQ(r.bloque, fact.id + ":end");
      EXPECT_EQ(r.tipo, TipoTraza::Llamada);
    }
  }
}

TEST(Sesion, ProgramaVacioSeDetieneEnElInicioYTermina) {
  Programa p = programa(ListaBloques{});
  const std::string main = p.functions[0].id;
  // A new run stops before anything runs, at Main's start block, with one step already counted and
  // one frame numbered 1.
  SesionEjecucion s = SesionEjecucion::iniciar(p, 1, std::nullopt);
  EXPECT_EQ(s.estado, EstadoSesion::EnPaso);
  EXPECT_EQ(s.pasos, 1u);
  ASSERT_TRUE(s.lugar);
  EXPECT_EQ(*s.lugar, (LugarEjecucion{main + ":start", main}));
  ASSERT_EQ(s.marcos.size(), 1u);
  EXPECT_EQ(s.marcos[0].nombre, "Main");
  EXPECT_EQ(s.marcos[0].id, 1u);
  // A run that is not waiting for input ignores answers and records none.
  s.responder("ignorada");  // wrong state: nothing happens
  EXPECT_TRUE(s.entradas.empty());
  s.avanzar();
  EXPECT_EQ(s.lugar->bloque, main + ":end");
  // After a step the frames from before that step are kept next to the current ones.
  EXPECT_EQ(s.marcos_previos.size(), 1u);
  s.avanzar();
  EXPECT_EQ(s.estado, EstadoSesion::Terminada);
  // The step count in the closing line matches pasos, which moved from 1 to 2 over the two
  // advances.
  EXPECT_EQ(consola(s), V{"Programa finalizado · 2 pasos"});
  EXPECT_EQ(s.conteo.at(main + ":start"), 1u);
  EXPECT_EQ(s.conteo.at(main + ":end"), 1u);
  // A finished run ignores further advances, so pasos stays at 2.
  s.avanzar();  // final state: nothing happens
  EXPECT_EQ(s.pasos, 2u);
}

TEST(Sesion, UneSalidasSinSaltoYElEcoCortaLaLinea) {
  // The false argument leaves the line open, so the next output joins it: "a" then "b" give "ab".
  Bloque a = escribir("\"a\"", false);
  const std::string id_a = a.id;
  SesionEjecucion s = correr(programa({declarar("x"), std::move(a), escribir("\"b\""), escribir("\"c\"", false),
                                       leer("x"), escribir("\"d\"")}),
                             {"4"});
  // The echo of the answer 4 starts a new line even though "c" left one open; six blocks plus
  // start and end make the 8 steps.
  EXPECT_EQ(consola(s), (V{"ab", "c", "4", "d", "Programa finalizado · 8 pasos"}));
  // A joined line keeps the id of the block that opened it.
  EXPECT_EQ(s.consola[0].bloque, id_a);
  EXPECT_EQ(s.consola[2].tipo, TipoLinea::Entrada);
  ASSERT_TRUE(s.consola[2].entrada);
  EXPECT_EQ(s.consola[2].entrada->etiqueta, "x");
  EXPECT_EQ(s.consola[2].entrada->tipo, TipoDato::Entero);
}

TEST(Sesion, RespuestasRechazadasSePreguntanOtraVez) {
  Bloque pide = leer("n", true, "Edad");
  const std::string id = pide.id;
  // "abc" is not an integer and "  " counts as blank for a required read, so only the third answer
  // is stored and 21 * 2 prints 42.
  SesionEjecucion s = correr(programa({declarar("n"), std::move(pide), escribir("n * 2")}), {"abc", "  ", "21"});
  EXPECT_EQ(consola(s), (V{"abc", "Se esperaba un número Entero (ej. 42)", "  ", "Este dato es requerido", "21", "42",
                           "Programa finalizado · 5 pasos"}));
  EXPECT_EQ(s.consola[1].tipo, TipoLinea::Error);
  EXPECT_EQ(s.consola[1].bloque, id);
  // Each rejected answer adds an error line but asking again does not rerun the block, so its
  // count stays at 1.
  EXPECT_EQ(s.conteo.at(id), 1u);  // asking again is not a new step
}

TEST(Sesion, EsperaEntradaConLaSolicitudCompleta) {
  Programa p = programa({declarar("v", TipoDato::Real), leer("v", false, "Valor"), escribir("v")});
  // The one answer is rejected, so the run is left waiting with the last error in its request.
  SesionEjecucion s = correr(p, {"x"});
  ASSERT_EQ(s.estado, EstadoSesion::EsperandoEntrada);
  ASSERT_TRUE(s.pendiente);
  EXPECT_EQ(s.pendiente->etiqueta, "v");
  EXPECT_EQ(s.pendiente->mensaje, "Valor");
  EXPECT_EQ(s.pendiente->error, "Se esperaba un número Real (ej. 3.14)");
  // The read was built with false as its second argument, so a blank answer is allowed.
  EXPECT_FALSE(s.pendiente->requerido);
  EXPECT_EQ(s.pendiente->tipo, TipoDato::Real);
  EXPECT_FALSE(s.marcos.empty());  // the variables stay visible while the run waits
  // A waiting run ignores advances until it gets an answer.
  s.avanzar();                     // wrong state: nothing happens
  EXPECT_EQ(s.estado, EstadoSesion::EsperandoEntrada);
  s.responder("");
  while (s.estado == EstadoSesion::EnPaso) s.avanzar();
  // Index 3 is past the rejected "x", its error line and the blank echo.
  EXPECT_EQ(consola(s)[3], "0.0");  // a blank optional answer stores the empty value
}

TEST(Sesion, ErrorDeEjecucionNombraElBloque) {
  Bloque malo = asignar("x", "10 / (x - 1)");
  const std::string id = malo.id;
  // x is set to 1 first, so the divisor x - 1 is zero.
  Programa p = programa({declarar("x"), asignar("x", "1"), std::move(malo), escribir("x")});
  SesionEjecucion s = correr(p);
  EXPECT_EQ(s.estado, EstadoSesion::Detenida);
  ASSERT_TRUE(s.error_final);
  EXPECT_EQ(*s.error_final, (ErrorFinal{"División entre cero", id}));
  EXPECT_EQ(s.consola.back().tipo, TipoLinea::Error);
  EXPECT_EQ(s.consola.back().bloque, id);
  // A stopped run stays at the failing block, inside Main.
  EXPECT_EQ(*s.lugar, (LugarEjecucion{id, p.functions[0].id}));
}

TEST(Sesion, LimiteDePasosDetieneUnCicloInfinito) {
  Bloque ciclo = mientras("verdadero", {});
  const std::string id = ciclo.id;
  SesionEjecucion s = correr(programa({std::move(ciclo)}));
  EXPECT_EQ(s.estado, EstadoSesion::Detenida);
  // The run stops at exactly 1000000 steps, and the message names the loop block.
  EXPECT_EQ(s.pasos, 1000000u);
  EXPECT_EQ(*s.error_final, (ErrorFinal{"Se alcanzó el límite de 1000000 pasos (¿ciclo infinito?)", id}));
  // The trace is cut by its oldest 1000 records each time it passes 5000: of 999,998 records there
  // are 995 cuts, at 5001, 6001 and so on, leaving 999,998 - 995,000 = 4998.
  EXPECT_EQ(s.traza.size(), 4998u);  // 999,998 loop tests, trimmed by 1000 at a time
  // The last test of the loop went the true way.
  EXPECT_EQ(s.rama.at(id), true);
}

TEST(Sesion, LaTrazaDescartaLosMilMasViejos) {
  // One Declarar record, then one Para record per test: 5000 tests make 5001 records.
  Bloque ciclo = para("i", "1", "4999", "", {});
  const std::string id = ciclo.id;
  SesionEjecucion s = correr(programa({declarar("i"), std::move(ciclo)}));
  ASSERT_EQ(s.estado, EstadoSesion::Terminada);
  ASSERT_EQ(s.traza.size(), 4001u);
  EXPECT_EQ(s.traza.front().texto, "Para i = 1000 (hasta 4999)  ⇒  continúa");
  EXPECT_EQ(s.traza.back().texto, "Para i = 5000 (hasta 4999)  ⇒  termina");
  // The last test went the false way and stored its text as the block's result.
  EXPECT_EQ(s.rama.at(id), false);
  EXPECT_EQ(s.ultimo_resultado.at(id).texto, "termina");
  EXPECT_EQ(s.conteo.at(id), 5000u);

  // 5999 tests plus the Declarar give 6000 records: one cut at 5001 leaves 4001, and the next 999
  // raise it only to 5000, one short of the next cut.
  SesionEjecucion t = correr(programa({declarar("i"), para("i", "1", "5998", "", {})}));
  EXPECT_EQ(t.traza.size(), 5000u);  // 6000 records
}

TEST(Sesion, ElResultadoYLaRamaNoSeLeenDelTextoDelRegistro) {
  // The arrow inside a condition or a value is no separator: each block's
  // result and branch are what it computed.
  struct Caso {
    const char* que;
    Bloque bloque;
    std::string resultado;
    std::optional<bool> rama;
  };
  // s is set to "⇒" first, so the if test is true, the while test is false at once and the
  // concatenations end in "⇒".
  Caso casos[] = {
      {"if", si("s = \"⇒\"", {}), "Verdadero", true},
      {"while", mientras("s <> \"⇒\"", {}), "Falso (sale)", false},
      {"assignment", asignar("t", "\"a ⇒ b\" & s"), "\"a ⇒ b⇒\"", std::nullopt},
      {"output", escribir("\"⇒\" & \"x\""), "\"⇒x\"", std::nullopt},
  };
  for (Caso& c : casos) {
    const std::string id = c.bloque.id;
    const SesionEjecucion s = correr(
        programa({declarar("s, t", TipoDato::Cadena), asignar("s", "\"⇒\""), std::move(c.bloque)}));
    // The helper error(s) gives the failure text so a bad case shows why it did not finish.
    ASSERT_EQ(s.estado, EstadoSesion::Terminada) << c.que << ": " << error(s);
    ASSERT_TRUE(s.ultimo_resultado.count(id)) << c.que;
    EXPECT_EQ(s.ultimo_resultado.at(id).texto, c.resultado) << c.que;
    // Only the if and the while record a branch; the other blocks must have no entry.
    if (c.rama) EXPECT_EQ(s.rama.at(id), *c.rama) << c.que;
    else EXPECT_FALSE(s.rama.count(id)) << c.que;
  }
  // A call or a return whose texts hold the arrow shows no result.
  Bloque llamada = llamar("F", "\"⇒ x\"");
  const std::string id = llamada.id;
  const SesionEjecucion s =
      correr(programa({funcion("Main", {std::move(llamada)}),
                       funcion("F", {}, {Param{"c", TipoDato::Cadena, false}}, TipoRetorno::Cadena, "c")}));
  ASSERT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
  EXPECT_FALSE(s.ultimo_resultado.count(id));
  // The called function's end block, where its return is recorded, has no result either.
  EXPECT_FALSE(s.ultimo_resultado.count(s.programa.functions[1].id + ":end"));
}

TEST(Sesion, UnHiloQueNoPuedeArrancarTerminaSinMemoria) {
  // In a child whose address space has no room left for the thread's stack.
  ASSERT_TRUE(hilos_terminados());
  const pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    std::size_t paginas = 0;
    // The first field of statm is the process's total size in pages.
    std::ifstream("/proc/self/statm") >> paginas;
    // The cap on the address space is the current size plus 64 MiB, leaving little room for new
    // thread stacks.
    const rlimit tope{paginas * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (std::size_t{64} << 20),
                      RLIM_INFINITY};
    // Exit code 2 marks a child that could not set the cap, which the parent counts as a failure.
    if (setrlimit(RLIMIT_AS, &tope) != 0) _exit(2);
    // Runs that wait for an answer keep their threads (stacks left by threads
    // of earlier tests may serve the first ones): one must find no room.
    std::vector<SesionEjecucion> esperando;
    bool bien = false;
    // At most 16 runs are tried; the loop ends at the first one that could not start its thread.
    for (int i = 0; i < 16 && !bien; ++i) {
      SesionEjecucion s = SesionEjecucion::iniciar(programa({declarar("n"), leer("n")}), 1, std::nullopt);
      // Start, declare and read need only a few steps, so eight advances are enough to reach the
      // request.
      for (int k = 0; k < 8 && s.estado == EstadoSesion::EnPaso; ++k) s.avanzar();
      if (s.estado == EstadoSesion::EsperandoEntrada) {
        esperando.push_back(std::move(s));
        continue;
      }
      // The run must stop with the out-of-memory message and no block id, since no block had run.
      bien = s.estado == EstadoSesion::Detenida && s.error_final && *s.error_final == ErrorFinal{MENSAJE_SIN_MEMORIA, ""};
      if (!bien) break;
    }
    // _exit ends the child without the atexit handlers and static destructors the parent also
    // owns.
    _exit(bien ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado)) << estado;
  // The child reports success only through exit code 0.
  EXPECT_EQ(WEXITSTATUS(estado), 0);
}

TEST(Sesion, SoltarLaSesionTerminaElHilo) {
  ASSERT_TRUE(hilos_terminados());  // the runs of earlier tests may still be winding down
  Programa ciclo = programa({declarar("x"), asignar("x", "0"), mientras("verdadero", {asignar("x", "x + 1")})});
  Programa pide = programa({declarar("x"), leer("x")});
  {
    // Ten steps into an endless loop leave this run's thread alive.
    SesionEjecucion a = SesionEjecucion::iniciar(ciclo, 1, std::nullopt);
    for (int i = 0; i < 10; ++i) a.avanzar();
    SesionEjecucion b = correr(pide);
    ASSERT_EQ(b.estado, EstadoSesion::EsperandoEntrada);
    // This run is only started and asked a condition, yet it too counts as an active thread.
    SesionEjecucion c = SesionEjecucion::iniciar(ciclo, 1, std::nullopt);
    (void)c.evaluar_condicion("x > 3");
    EXPECT_EQ(hilos_interprete_activos(), 3u);
    // The threads carry their name for debuggers and system monitors.
    int con_nombre = 0;
    // Each entry in /proc/self/task is one thread of the process, and its comm file holds the
    // thread's name.
    for (const auto& tarea : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(tarea.path() / "comm");
      std::string nombre;
      std::getline(comm, nombre);
      if (nombre == "interprete") ++con_nombre;
    }
    EXPECT_EQ(con_nombre, 3);
  }
  // Leaving the block destroys the three sessions, and their threads must all have ended by then.
  EXPECT_TRUE(hilos_terminados());
}

TEST(Sesion, CondicionesDeParoSinEfectos) {
  Programa p = programa({declarar("x"), asignar("x", "5"), asignar("x", "random(1000)"), escribir("x")});
  // The same seed is used in the run that evaluates conditions and in the run it is compared with.
  SesionEjecucion s = SesionEjecucion::iniciar(p, 12345, std::nullopt);
  using R = std::variant<bool, std::string>;
  // Before Main's Declarar runs, x does not exist yet.
  EXPECT_EQ(s.evaluar_condicion("x > 3"), R(std::string("La variable 'x' no ha sido declarada")));
  s.avanzar();
  s.avanzar();
  s.avanzar();  // x = 5, paused before the random draw
  EXPECT_EQ(s.evaluar_condicion("x > 3"), R(true));
  // "X" finds x, so names are matched here without regard to letter case.
  EXPECT_EQ(s.evaluar_condicion("X = 4"), R(false));
  EXPECT_EQ(s.evaluar_condicion("x +"), R(std::string("Expresión incompleta")));
  // A condition must give a logical value; an integer is rejected by type.
  EXPECT_EQ(s.evaluar_condicion("x"), R(std::string("debe ser Lógica, se obtuvo Entero")));
  EXPECT_EQ(s.evaluar_condicion("Main()"), R(std::string("En una condición de paro no se pueden llamar funciones propias")));
  // random is allowed in a condition, but its draw must not change the run's own draws.
  EXPECT_EQ(s.evaluar_condicion("random(1000) >= 0"), R(true));
  while (s.en_curso()) s.avanzar();
  SesionEjecucion sin = correr(p);
  // Both runs print the same first value, so the condition's random call drew nothing from the
  // run.
  EXPECT_EQ(consola(s)[0], consola(sin)[0]);  // the draw did not move
  EXPECT_EQ(consola(s)[0], "595");
}

// Everything a front end reads from a session, in comparable form.
void mismo_estado(const SesionEjecucion& a, const SesionEjecucion& b) {
  // Console lines as tuples of their fields, so two sessions compare field by field.
  auto lineas = [](const SesionEjecucion& s) {
    std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<DetalleEntrada>, std::uint64_t,
                           TipoLinea>>
        r;
    for (const auto& l : s.consola) r.emplace_back(l.texto, l.bloque, l.entrada, l.paso, l.tipo);
    return r;
  };
  auto registros = [](const SesionEjecucion& s) {
    std::vector<std::tuple<std::string, std::string, std::string, std::uint64_t, TipoTraza>> r;
    for (const auto& t : s.traza) r.emplace_back(t.funcion, t.texto, t.bloque, t.paso, t.tipo);
    return r;
  };
  // An ordered map of step and text per block, so the comparison does not depend on how the
  // results are stored.
  auto resultados = [](const SesionEjecucion& s) {
    std::map<std::string, std::pair<std::uint64_t, std::string>> r;
    for (const auto& [id, u] : s.ultimo_resultado) r[id] = {u.paso, u.texto};
    return r;
  };
  EXPECT_EQ(a.estado, b.estado);
  EXPECT_EQ(a.pasos, b.pasos);
  EXPECT_EQ(lineas(a), lineas(b));
  EXPECT_EQ(registros(a), registros(b));
  EXPECT_EQ(a.marcos, b.marcos);
  EXPECT_EQ(a.marcos_previos, b.marcos_previos);
  EXPECT_EQ(a.conteo, b.conteo);
  EXPECT_EQ(resultados(a), resultados(b));
  EXPECT_EQ(a.rama, b.rama);
  EXPECT_EQ(a.lugar, b.lugar);
  EXPECT_EQ(a.pendiente, b.pendiente);
  EXPECT_EQ(a.error_final, b.error_final);
  EXPECT_EQ(a.entradas, b.entradas);
  EXPECT_EQ(a.linea_abierta, b.linea_abierta);
}

// Drives two runs of one program side by side: `a` in batches cycling through
// `lotes_a`, `b` to each stop of `a` in batches cycling through `lotes_b`, both
// answering input requests from `respuestas`. Every front-end-visible field must
// match at every stop of `a` (up to `hasta` steps).
void mismo_estado_en_cada_parada(const Programa& p, const V& respuestas, const std::optional<IdBloque>& solo,
                                 const std::vector<std::uint64_t>& lotes_a, const std::vector<std::uint64_t>& lotes_b,
                                 std::uint64_t hasta = LIMITE_PASOS) {
  // Both runs use their own copy of the program and the same seed, so any difference comes from
  // how they were advanced.
  SesionEjecucion a = SesionEjecucion::iniciar(p.clonar(), 12345, solo);
  SesionEjecucion b = SesionEjecucion::iniciar(p.clonar(), 12345, solo);
  mismo_estado(a, b);
  std::size_t i = 0, j = 0, r = 0;
  // Once a check has failed the loop stops, rather than reporting the same difference at every
  // later stop.
  while (!::testing::Test::HasFailure()) {
    if (a.estado == EstadoSesion::EsperandoEntrada) {
      // With no answers left the waiting run ends the comparison.
      if (r == respuestas.size()) return;
      a.responder(respuestas[r]);
      b.responder(respuestas[r]);
      ++r;
    } else if (a.estado == EstadoSesion::EnPaso && a.pasos < hasta) {
      // Batch sizes are used in turn and start again at the first when the list runs out.
      a.avanzar(lotes_a[i++ % lotes_a.size()]);
      const std::uint64_t objetivo = a.pasos;
      while (b.estado == EstadoSesion::EnPaso && b.pasos < objetivo) {
        // Each batch of b is capped at the steps still missing, so b never goes past a's stop.
        b.avanzar(std::min(lotes_b[j++ % lotes_b.size()], objetivo - b.pasos));
      }
      // `a` went past its last block into an input request or the end.
      if (b.estado == EstadoSesion::EnPaso && a.estado != EstadoSesion::EnPaso) b.avanzar(1);
    } else {
      // a has finished, stopped with an error or reached hasta steps.
      return;
    }
    SCOPED_TRACE(a.pasos);
    mismo_estado(a, b);
  }
}

struct CasoEquivalencia {
  std::string nombre;
  Programa programa;
  V respuestas;
  // When set, the run starts with this function alone, as the case built from suma's id does.
  std::optional<IdBloque> solo;
};

// The example programs with their sample answers, and programs whose runs stop
// in every way a run can stop, several of them right after a block changed
// variables or frames.
std::vector<CasoEquivalencia> casos_equivalencia() {
  Param n{"n", TipoDato::Entero, false};
  // The third field marks v as an array parameter, read as v[0] in the body.
  Param v{"v", TipoDato::Entero, true};
  Programa suma = programa({
      funcion("Main", {escribir("\"main\"")}),
      funcion("suma", {declarar("r"), asignar("r", "v[0] + n"), escribir("r", false)}, {v, n}, TipoRetorno::Entero,
              "r"),
  });
  const IdBloque id_suma = suma.functions[1].id;
  Funcion mitad = funcion("mitad", {declarar("r", TipoDato::Real), asignar("r", "n / 2")}, {n}, TipoRetorno::Real, "r");
  Funcion pon = funcion("pon", {asignar("v[0]", "v[0] + 1"), asignar("v[1]", "n")}, {v, n});
  std::vector<CasoEquivalencia> casos;
  casos.push_back({"saludo", ejemplo_saludo(), {"Ana"}, {}});
  casos.push_back({"mayor", ejemplo_mayor(), {"3", "9", "4"}, {}});
  casos.push_back({"factorial", ejemplo_factorial(), {"5"}, {}});
  casos.push_back({"factorial fuera", ejemplo_factorial(), {"13"}, {}});
  casos.push_back({"promedio", ejemplo_promedio(), {"3", "8", "", "9.5"}, {}});
  casos.push_back({"adivina", ejemplo_adivina(), {"50", "70", "60"}, {}});
  casos.push_back({"fibonacci", ejemplo_fibonacci(), {"7"}, {}});
  // The second answer is rejected and no more follow, so this run ends while waiting.
  casos.push_back({"faltan entradas", ejemplo_mayor(), {"3", "x"}, {}});
  // The third pass has i = 3, so 10 / (3 - i) divides by zero partway through the loop.
  casos.push_back({"error a media corrida",
                   programa({declarar("x, i"),
                             para("i", "1", "5", "", {asignar("x", "10 / (3 - i)"), escribir("x", false)})}),
                   {},
                   {}});
  casos.push_back({"recursión sin fin",
                   programa({funcion("Main", {llamar("f", "1")}), funcion("f", {llamar("f", "n + 1")}, {n})}),
                   {},
                   {}});
  casos.push_back({"sólo una función", suma.clonar(), {"2", "4", "5", "6"}, id_suma});
  casos.push_back({"vacío", programa(ListaBloques{}), {}, {}});
  // B differs from b only in case, so the second declaration stops partway through its names.
  casos.push_back({"declaración que falla a la mitad", programa({declarar("a"), declarar("b, c, B")}), {}, {}});
  // The error comes after a call returned: its frame is gone when the run stops.
  casos.push_back({"error tras volver de una llamada",
                   programa({funcion("Main", {declarar("x"), asignar("x", "mitad(4)"), asignar("x", "mitad(3)")}),
                             mitad.clonar()}),
                   {},
                   {}});
  casos.push_back({"error tras cambiar un arreglo en una llamada",
                   programa({funcion("Main", {arreglo("v", TipoDato::Entero, "2"), asignar("v[0]", "1"),
                                              llamar("pon", "v, 5"), asignar("v[1]", "v[0] + mitad(3)")}),
                             pon.clonar(), mitad.clonar()}),
                   {},
                   {}});
  casos.push_back({"entrada dentro de un ciclo",
                   programa({declarar("x, i"), para("i", "1", "3", "", {leer("x"), asignar("x", "x * i")}),
                             escribir("x")}),
                   {"1", "no", "2", "3"},
                   {}});
  casos.push_back({"límite de pasos",
                   programa({declarar("x"), asignar("x", "0"), mientras("verdadero", {asignar("x", "x + 1")})}),
                   {},
                   {}});
  // The benchmark workloads are added as further cases.
  for (const auto& c : cargas::CARGAS) casos.push_back({c.nombre, c.construir(), {}, {}});
  return casos;
}

// The parameter is an index into the list built by casos_equivalencia.
class VariosBloquesSinPausa : public ::testing::TestWithParam<std::size_t> {};

// Runs with batches of blocks give the same reports as step-by-step runs.
TEST_P(VariosBloquesSinPausa, DejanElMismoEstadoQuePasoAPaso) {
  // The list is rebuilt for each test and only the chosen case is kept.
  const CasoEquivalencia c = std::move(casos_equivalencia().at(GetParam()));
  SCOPED_TRACE(c.nombre);
  // Step by step against batches, at every stop, over the first steps.
  mismo_estado_en_cada_parada(c.programa, c.respuestas, c.solo, {2, 3, 7, 64, 1, 250}, {1}, 3000);
  // The long second pass is skipped once the first pass has found a difference.
  if (HasFailure()) return;
  // To the end in batches of many sizes (up to a whole run), each stop reached in other pieces.
  mismo_estado_en_cada_parada(c.programa, c.respuestas, c.solo, {999, 4096, 1, 5000, 2, 77777, LIMITE_PASOS},
                              {1, 333, LIMITE_PASOS});
}

// The case count comes from building the list once at registration, and the cases are named caso0,
// caso1 and so on.
INSTANTIATE_TEST_SUITE_P(Casos, VariosBloquesSinPausa, ::testing::Range<std::size_t>(0, casos_equivalencia().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return "caso" + std::to_string(i.param); });

TEST(Sesion, VariosBloquesSeDetienenDondeSePidieron) {
  Programa p = programa({declarar("x"), asignar("x", "0"), mientras("verdadero", {asignar("x", "x + 1")})});
  SesionEjecucion s = SesionEjecucion::iniciar(p, 1, std::nullopt);
  s.avanzar(10);
  // The step counted when the run started plus ten more give 11.
  EXPECT_EQ(s.pasos, 11u);
  EXPECT_EQ(s.estado, EstadoSesion::EnPaso);
  // Ten blocks run Main's start, the declaration and x = 0, then alternate loop test and
  // increment, leaving x = 3 at the next test.
  EXPECT_EQ(s.evaluar_condicion("x = 3"), (std::optional<std::variant<bool, std::string>>(true)));
  // A batch of zero runs nothing.
  s.avanzar(0);
  EXPECT_EQ(s.pasos, 11u);
  s.avanzar(2);
  // Two more steps run one increment and one test.
  EXPECT_EQ(s.evaluar_condicion("x = 4"), (std::optional<std::variant<bool, std::string>>(true)));
}

}  // namespace
}  // namespace tesmora
