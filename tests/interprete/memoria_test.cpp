// The memory budget of a run: variables, console lines and trace texts
// together. A run that would pass it ends at that block with the lack-of-memory
// message; one that stays under it (memory given back) is not stopped.
#include <gtest/gtest.h>

#include <string>

#include "ayuda.hpp"
#include "interprete/memoria.hpp"

namespace tesmora {
namespace {

using namespace prueba;

class Presupuesto : public ::testing::Test {
 protected:
  void SetUp() override { fijar_presupuesto_memoria(std::size_t{16} << 20); }
  void TearDown() override { fijar_presupuesto_memoria(0); }

  // The run ended for lack of memory at `bloque`.
  static void sin_memoria_en(const SesionEjecucion& s, const std::string& bloque) {
    EXPECT_EQ(s.estado, EstadoSesion::Detenida);
    ASSERT_TRUE(s.error_final);
    EXPECT_EQ(*s.error_final, (ErrorFinal{MENSAJE_SIN_MEMORIA, bloque}));
    EXPECT_TRUE(hilos_terminados());
  }
};

TEST_F(Presupuesto, ElPorDefectoEsUnGiB) {
  fijar_presupuesto_memoria(0);
  EXPECT_EQ(presupuesto_memoria(), std::size_t{1} << 30);
}

TEST_F(Presupuesto, MuchosArreglosTerminanEnSuDeclaracion) {
  // 100 arrays of 100,000 elements: several MiB each, far more together.
  std::string nombres;
  for (int i = 0; i < 100; ++i) nombres += (i ? ",a" : "a") + std::to_string(i);
  Bloque muchos = arreglo(nombres, TipoDato::Entero, "100000");
  const std::string id = muchos.id;
  const SesionEjecucion s = correr(programa({std::move(muchos), escribir("\"fin\"")}));
  sin_memoria_en(s, id);
  EXPECT_TRUE(s.marcos.empty() || s.marcos.back().variables.size() < 100);
}

TEST_F(Presupuesto, UnTextoEscritoSinFinTerminaEnLaSalida) {
  // A 1 MiB text written over and over: console lines and trace texts hold it.
  Bloque salida = escribir("s");
  const std::string id = salida.id;
  const SesionEjecucion s = correr(programa({declarar("s", TipoDato::Cadena), declarar("i"), asignar("s", "\"x\""),
                                             para("i", "1", "20", "1", {asignar("s", "s & s")}),
                                             mientras("verdadero", {std::move(salida)})}));
  sin_memoria_en(s, id);
  std::size_t consola = 0;
  for (const auto& l : s.consola) consola += l.texto.size();
  EXPECT_LT(consola, std::size_t{16} << 20);
  EXPECT_GT(consola, std::size_t{4} << 20);
}

TEST_F(Presupuesto, UnArregloPorLlamadaRecursivaTerminaAntesDeLaPila) {
  Bloque local = arreglo("a", TipoDato::Real, "100000");
  const std::string id = local.id;
  Programa p = programa({funcion("Main", {llamar("R", "1")}),
                         funcion("R", {std::move(local), llamar("R", "n + 1")}, {Param{"n", TipoDato::Entero, false}})});
  sin_memoria_en(correr(p), id);
}

TEST_F(Presupuesto, LoQueSeSueltaVuelveAlPresupuesto) {
  // 300 calls, each with its own array of 10,000 elements: each call's array
  // goes back when the call ends, so together they never hold more than one.
  Programa p = programa({funcion("Main", {declarar("i"), para("i", "1", "300", "1", {llamar("F", "")})}),
                         funcion("F", {arreglo("a", TipoDato::Entero, "10000"), asignar("a[0]", "1")})});
  SesionEjecucion s = correr(p);
  EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);

  // Texts replaced in a variable give back the old one; the trace keeps only
  // its latest records and gives back the dropped ones: 12,000 records of
  // 2 KiB pass through it, never more than 5000 at once.
  const std::string largo = "\"" + std::string(2048, 'x') + "\"";
  s = correr(programa({declarar("t", TipoDato::Cadena), declarar("i"),
                       para("i", "1", "12000", "1", {asignar("t", largo)})}));
  EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
}

TEST_F(Presupuesto, LosArgumentosDeUnaLlamadaCuentanMientrasSePreparan) {
  // Twenty copies of a 1 MiB text are made before the call binds any: the
  // budget sees them as they are made, before the last argument's own error.
  std::vector<Param> params;
  std::string argumentos;
  for (int i = 0; i < 20; ++i) {
    params.push_back(Param{"c" + std::to_string(i), TipoDato::Cadena, false});
    argumentos += (i ? ", s & \"" : "s & \"") + std::to_string(i) + "\"";
  }
  params.push_back(Param{"n", TipoDato::Entero, false});
  argumentos += ", 1 div 0";
  Bloque llamada = llamar("G", argumentos);
  const std::string id = llamada.id;
  Programa p = programa({funcion("Main", {declarar("s", TipoDato::Cadena), declarar("i"), asignar("s", "\"x\""),
                                          para("i", "1", "20", "1", {asignar("s", "s & s")}), std::move(llamada)}),
                         funcion("G", {}, std::move(params))});
  sin_memoria_en(correr(p), id);

  // Arguments that fit are given back when the call ends: calls in a loop go on.
  Programa q = programa({funcion("Main", {declarar("s", TipoDato::Cadena), declarar("i"), asignar("s", "\"x\""),
                                          para("i", "1", "20", "1", {asignar("s", "s & s")}),
                                          para("i", "1", "50", "1", {llamar("H", "s & \"a\", s & \"b\"")})}),
                         funcion("H", {}, {Param{"x", TipoDato::Cadena, false}, Param{"y", TipoDato::Cadena, false}})});
  const SesionEjecucion s = correr(q);
  EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
}

TEST_F(Presupuesto, UnTextoCompartidoCuentaUnaVez) {
  // t holds one long text for the whole run. Each pass copies it into s, waits
  // for an answer (a stop whose snapshot shows both) and puts "x" in s; or each
  // element of an array takes it. However many places and snapshots share the
  // text and let go of it, it counts once. (Each record "s ← t  ⇒  ..." of
  // the trace keeps a whole copy of its own: 45 passes of 16 MiB stay under
  // the 1 GiB budget with them.)
  fijar_presupuesto_memoria(0);
  const auto texto = [](std::size_t bytes) { return "\"" + std::string(bytes, 'a') + "\""; };
  struct Caso {
    const char* que;
    std::size_t bytes;
    std::size_t respuestas;
  };
  for (const Caso& c : {Caso{"64 KiB", 64 << 10, 20000}, Caso{"16 MiB", 16 << 20, 45}}) {
    const Programa p =
        programa({declarar("t, s", TipoDato::Cadena), declarar("k"), asignar("t", texto(c.bytes)),
                  mientras("verdadero", {asignar("s", "t"), leer("k"), asignar("s", "\"x\"")})});
    const SesionEjecucion s = correr(p, std::vector<std::string>(c.respuestas, "1"));
    EXPECT_EQ(s.estado, EstadoSesion::EsperandoEntrada) << c.que << ": " << error(s);
    EXPECT_EQ(s.entradas.size(), c.respuestas) << c.que;
  }
  const SesionEjecucion s =
      correr(programa({declarar("t", TipoDato::Cadena), arreglo("a", TipoDato::Cadena, "20000"), declarar("i"),
                       asignar("t", texto(64 << 10)), para("i", "0", "19999", "1", {asignar("a[i]", "t")})}));
  EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
}

TEST_F(Presupuesto, UnArregloLocalDevueltoVuelveAlPresupuesto) {
  // Each call's array (3 MiB of slots) is its return value, which nobody
  // keeps: 30 calls hold 90 MiB only if the calls never give it back.
  Programa p = programa({funcion("Main", {declarar("i"), para("i", "1", "30", "1", {llamar("F", "")})}),
                         funcion("F", {arreglo("r", TipoDato::Entero, "100000"), asignar("r[0]", "1")}, {},
                                 TipoRetorno::Entero, "r")});
  const SesionEjecucion s = correr(p);
  EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
}

// A change to an array piece that a stop's snapshot shows copies the piece;
// the original lives on as long as the snapshot does. Each pass below writes
// one element of every piece of a 9.6 MB array and then waits for an answer.
class PiezasVistas : public Presupuesto {
 protected:
  // Runs the program to its end, answering every request; `soltar` drops the
  // session's snapshots at each stop, as a driver that keeps none would.
  static SesionEjecucion correr_pasadas(const Programa& p, bool soltar) {
    SesionEjecucion s = SesionEjecucion::iniciar(p, 1, std::nullopt);
    while (s.en_curso()) {
      if (soltar) {
        s.marcos.clear();
        s.marcos_previos.clear();
      }
      if (s.estado == EstadoSesion::EnPaso) s.avanzar(LIMITE_PASOS);
      else s.responder("1");
    }
    return s;
  }

  // Kept, what the snapshots hold passes the budget; let go of, the run ends normally.
  static void basta_si_se_sueltan(const Programa& p) {
    const SesionEjecucion guardada = correr_pasadas(p, false);
    EXPECT_EQ(guardada.estado, EstadoSesion::Detenida);
    EXPECT_EQ(error(guardada), MENSAJE_SIN_MEMORIA);
    const SesionEjecucion s = correr_pasadas(p, true);
    EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
  }
};

TEST_F(PiezasVistas, CuentanMientrasUnaParadaLasMuestra) {
  Bloque escribe = asignar("a[i]", "k");
  const std::string id = escribe.id;
  std::vector<Funcion> funciones = {
      funcion("Main", {arreglo("a", TipoDato::Entero, "300000"), declarar("i, k, n"),
                       para("k", "1", "3", "1", {para("i", "0", "299999", "1024", {std::move(escribe)}), leer("n")})})};
  const Programa p = programa(std::move(funciones));
  // Kept: the second pass holds the array twice over, past the 16 MiB budget.
  sin_memoria_en(correr_pasadas(p, false), id);
  // Let go: every copy's original goes at once and the run ends normally.
  const SesionEjecucion s = correr_pasadas(p, true);
  EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
}

TEST_F(PiezasVistas, LasDeUnaFuncionTerminadaCuentanMientrasSeMuestran) {
  // Each call fills a local array seen by the stop inside it; once the call
  // ends only the snapshot holds the array.
  std::vector<Funcion> funciones = {
      funcion("Main", {declarar("k"), para("k", "1", "3", "1", {llamar("F", "")})}),
      funcion("F", {arreglo("r", TipoDato::Entero, "300000"), declarar("i, n"),
                    para("i", "0", "299999", "1024", {asignar("r[i]", "i")}), leer("n")})};
  basta_si_se_sueltan(programa(std::move(funciones)));
}

TEST_F(PiezasVistas, LosTextosQueUnaVariableSoltoCuentanMientrasUnaParadaLosMuestra) {
  // Eight variables take new 1 MiB texts in each pass, then the run waits:
  // kept, the stop's snapshot holds the first pass's texts through the second.
  fijar_presupuesto_memoria(std::size_t{31} << 20);
  ListaBloques pasada;
  for (int j = 0; j < 8; ++j) pasada.push_back(asignar("s" + std::to_string(j), "t & k"));
  pasada.push_back(leer("n"));
  basta_si_se_sueltan(programa({declarar("s0, s1, s2, s3, s4, s5, s6, s7, t", TipoDato::Cadena), declarar("k, n"),
                                 asignar("t", "\"xxxxxxxxxxxxxxxx\""),
                                 mientras("len(t) < 1000000", {asignar("t", "t & t")}),
                                 para("k", "1", "2", "1", std::move(pasada))}));
}

TEST_F(Presupuesto, UnaRespuestaMasLargaQueElMayorTextoSeRechaza) {
  fijar_presupuesto_memoria(0);
  const std::size_t mayor = std::size_t{1} << 24;
  for (const auto& [largo, rechazada] : {std::pair{mayor, false}, std::pair{mayor + 1, true}}) {
    Bloque entrada = leer("s");
    const std::string id = entrada.id;
    const SesionEjecucion s = correr(programa({declarar("s", TipoDato::Cadena), std::move(entrada)}),
                                     {std::string(largo, 'x')});
    if (rechazada) {
      sin_memoria_en(s, id);
    } else {
      EXPECT_EQ(s.estado, EstadoSesion::Terminada) << largo << ": " << error(s);
    }
  }
}

TEST_F(Presupuesto, LosIdsYNombresQueGuardaCadaLineaYRegistroCuentan) {
  // Each console line, echo and trace record holds its own copy of a long
  // block id, function name or prompt: 20,000 of them pass the 16 MiB budget.
  const std::string largo(4096, 'k');
  struct Caso {
    const char* que;
    Programa programa;
    std::vector<std::string> respuestas;
  };
  Bloque salida = escribir("\"\"");
  salida.id = largo;
  Programa larga = programa({funcion("Main", {declarar("i"), para("i", "1", "20000", "1", {llamar(largo, "")})}),
                            funcion(largo, {declarar("a"), declarar("b"), declarar("c")})});
  Caso casos[] = {
      {"output block id", programa({declarar("i"), para("i", "1", "20000", "1", {std::move(salida)})}), {}},
      {"function name in trace records", std::move(larga), {}},
      {"prompt in echo lines", programa({declarar("i, n"), para("i", "1", "20000", "1", {leer("n", true, largo)})}),
       std::vector<std::string>(20000, "1")},
  };
  for (Caso& c : casos) {
    const SesionEjecucion s = correr(c.programa, c.respuestas);
    EXPECT_EQ(s.estado, EstadoSesion::Detenida) << c.que;
    EXPECT_EQ(error(s), MENSAJE_SIN_MEMORIA) << c.que;
  }
}

TEST_F(Presupuesto, UnLiteralMasLargoQueElMayorTextoSeRechaza) {
  fijar_presupuesto_memoria(0);
  const std::size_t mayor = std::size_t{1} << 24;
  for (const auto& [largo, rechazado] : {std::pair{mayor, false}, std::pair{mayor + 1, true}}) {
    Bloque salida = escribir("\"" + std::string(largo, 'x') + "\"");
    const std::string id = salida.id;
    const SesionEjecucion s = correr(programa({std::move(salida)}));
    if (rechazado) {
      sin_memoria_en(s, id);
    } else {
      EXPECT_EQ(s.estado, EstadoSesion::Terminada) << largo;
      ASSERT_FALSE(s.consola.empty());
      EXPECT_EQ(s.consola[0].texto.size(), largo);
    }
  }
}

TEST_F(Presupuesto, ElUltimoResultadoDeUnBloqueGuardaSoloSuPrincipio) {
  // 200 blocks each showing a 128 KiB text as their latest result would hold
  // 25 MiB outside the budget; each keeps only the start the canvas shows.
  // (The trace's texts of those blocks count: the budget is raised for them.)
  fijar_presupuesto_memoria(std::size_t{64} << 20);
  ListaBloques main = {declarar("s, t", TipoDato::Cadena), declarar("i"), asignar("s", "\"ñ\""),
                       para("i", "1", "16", "1", {asignar("s", "s & s")})};
  for (int i = 0; i < 200; ++i) main.push_back(asignar("t", "s"));
  const std::string ultimo = main.back().id;
  const SesionEjecucion s = correr(programa(std::move(main)));
  ASSERT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
  std::size_t total = 0;
  for (const auto& [id, r] : s.ultimo_resultado) total += r.texto.size();
  EXPECT_LT(total, std::size_t{1} << 20);
  const std::string& t = s.ultimo_resultado.at(ultimo).texto;
  EXPECT_EQ(t.substr(0, 5), "\"ññ");
  EXPECT_EQ(t.substr(t.size() - 3), "…");
  // Cut between characters: "ñ" takes two bytes.
  EXPECT_EQ((t.size() - 1 - 3) % 2, 0u);
}

}  // namespace
}  // namespace tesmora
