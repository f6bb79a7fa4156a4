// Snapshots of the call frames share the run's arrays: an array passed to
// many parameters is held once, a snapshot never sees a later change, and a
// stop costs the same whatever the size of the arrays that did not change.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ayuda.hpp"
#include "interprete/memoria.hpp"
#include "interprete/valor.hpp"

namespace tesmora {
namespace {

using namespace prueba;

TEST(Elementos, UnaInstantaneaNoVeLosCambiosPosteriores) {
  // Three pieces and a bit; changes land in the first and the last piece.
  const std::size_t n = 3 * ElementosVisibles::TROZO + 5;
  Elementos e(n);
  e.poner(0, Valor::entero(1));
  e.poner(n - 1, Valor::cadena("fin"));
  const ElementosVisibles antes = e.instantanea();
  // Nothing changed since: the next snapshot is the same one.
  EXPECT_TRUE(e.instantanea().mismas_piezas(antes));

  EXPECT_EQ(e.poner(0, Valor::entero(2)), Valor::entero(1));
  e.poner(1, Valor::entero(3));
  e.poner(n - 1, std::nullopt);
  EXPECT_EQ(antes[0], "1");
  EXPECT_EQ(antes[1], std::nullopt);
  EXPECT_EQ(antes[n - 1], "\"fin\"");
  EXPECT_EQ(antes.size(), n);

  const ElementosVisibles despues = e.instantanea();
  EXPECT_EQ(despues[0], "2");
  EXPECT_EQ(despues[1], "3");
  EXPECT_EQ(despues[n - 1], std::nullopt);
  EXPECT_FALSE(despues == antes);
  // A change after this snapshot again leaves it alone, in a piece already copied once.
  e.poner(1, Valor::entero(4));
  EXPECT_EQ(despues[1], "3");
  EXPECT_EQ(e[1], Valor::entero(4));
  // Equal contents in other pieces compare equal.
  EXPECT_EQ(ElementosVisibles({Valor::entero(2), Valor::entero(4)}),
            ElementosVisibles({Valor::entero(2), Valor::entero(4)}));
}

TEST(Elementos, UnTextoCuentaUnaVezYVuelveCuandoSuUltimoDuenoLoSuelta) {
  fijar_presupuesto_memoria(std::size_t{1} << 20);
  CuentaMemoria cuenta;
  Valor t = Valor::cadena(std::string(1000, 'x'));
  Valor copia = t;
  Elementos e(10);
  e.poner(2, t);
  // The text is kept in three places and counted once.
  for (const Valor* v : std::initializer_list<const Valor*>{&t, &copia, &*e[2]}) cuenta.contar(*v);
  EXPECT_EQ(cuenta.usados(), 1000u);
  // Two holders let go: the element still holds it.
  t = Valor{};
  copia = Valor::entero(1);
  cuenta.comprobar();
  EXPECT_EQ(cuenta.usados(), 1000u);
  // The last holder lets go on another thread (a snapshot's driver).
  std::optional<Valor> ultimo = e.poner(2, std::nullopt);
  std::thread([u = std::move(ultimo)]() mutable { u.reset(); }).join();
  cuenta.comprobar();
  EXPECT_EQ(cuenta.usados(), 0u);
  // An array holds its slots of its own.
  EXPECT_EQ(bytes_de(Dato::arreglo(10)), 10 * sizeof(std::optional<Valor>));
  fijar_presupuesto_memoria(0);
}

TEST(Instantaneas, ParametrosPorReferenciaCompartenElArregloDelLlamador) {
  // F gets Main's array in two parameters; each stop's snapshot holds the
  // one array three times, sharing it, and a step's change shows in all
  // three while the previous stop's snapshot keeps what it saw.
  const std::size_t n = 2 * ElementosVisibles::TROZO + 1;
  Programa p = programa({funcion("Main", {arreglo("a", TipoDato::Entero, std::to_string(n)), asignar("a[2000]", "7"),
                                          llamar("F", "a, a")}),
                         funcion("F", {asignar("p[0]", "1"), asignar("q[2048]", "2"), escribir("p[2048]")},
                                 {Param{"p", TipoDato::Entero, true}, Param{"q", TipoDato::Entero, true}})});
  SesionEjecucion s = SesionEjecucion::iniciar(p, 1, std::nullopt);
  // Up to the stop at F's second assignment, the first one done.
  while (s.estado == EstadoSesion::EnPaso && !(s.marcos.size() == 2 && s.marcos[1].variables.size() == 2 &&
                                               s.marcos[1].variables[0].elementos.tiene_valor(0)))
    s.avanzar(1);
  ASSERT_EQ(s.marcos.size(), 2u) << error(s);
  const VariableVisible a = s.marcos[0].variables[0];
  const VariableVisible pv = s.marcos[1].variables[0];
  const VariableVisible qv = s.marcos[1].variables[1];
  EXPECT_TRUE(pv.elementos.mismas_piezas(a.elementos));
  EXPECT_TRUE(qv.elementos.mismas_piezas(a.elementos));
  EXPECT_EQ(a.elementos[0], "1");
  EXPECT_EQ(a.elementos[2000], "7");
  EXPECT_EQ(a.valor, "[" + std::to_string(n) + "]");

  s.avanzar(1);
  ASSERT_EQ(s.marcos.size(), 2u) << error(s);
  EXPECT_EQ(s.marcos[0].variables[0].elementos[2048], "2");
  EXPECT_EQ(s.marcos[1].variables[0].elementos[2048], "2");
  // What earlier snapshots saw is left as it was.
  EXPECT_EQ(a.elementos[2048], std::nullopt);
  EXPECT_EQ(s.marcos_previos[1].variables[1].elementos[2048], std::nullopt);
  s.avanzar(LIMITE_PASOS);
  EXPECT_EQ(s.estado, EstadoSesion::Terminada) << error(s);
  ASSERT_FALSE(s.consola.empty());
  EXPECT_EQ(s.consola[0].texto, "2");
}

TEST(Instantaneas, LasVariablesDeTextoCompartenSuTextoConLaEjecucion) {
  // Three variables hold one 1 MiB text across two stops: every snapshot
  // shows it from the one text, quoted once, never from copies of its own.
  Programa p = programa({declarar("s, t, u", TipoDato::Cadena), declarar("i, n"), asignar("s", "\"x\""),
                         para("i", "1", "20", "1", {asignar("s", "s & s")}), asignar("t", "s"), asignar("u", "t"),
                         leer("n"), leer("n")});
  SesionEjecucion s = correr(p);
  ASSERT_EQ(s.estado, EstadoSesion::EsperandoEntrada) << error(s);
  const std::vector<MarcoLlamadaVisible> primera = s.marcos;
  s.responder("1");
  while (s.estado == EstadoSesion::EnPaso) s.avanzar(LIMITE_PASOS);
  ASSERT_EQ(s.estado, EstadoSesion::EsperandoEntrada) << error(s);
  const auto& a = primera.back().variables;
  const auto& b = s.marcos.back().variables;
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), 5u);
  const std::string* texto = &*a[0].valor;
  EXPECT_EQ(texto->size(), (std::size_t{1} << 20) + 2);
  EXPECT_EQ(texto->substr(0, 3), "\"xx");
  for (const auto* vars : {&a, &b}) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(&*(*vars)[i].valor, texto) << (*vars)[i].nombre;
  }
  EXPECT_EQ(b[3].valor, "21");
}

}  // namespace
}  // namespace tesmora
