/*
 * Checks the built-in example table EJEMPLOS: six entries in a fixed order with known titles and
 * shared metadata, fresh ids on each build with otherwise equal content, and no repeated id within
 * a program. It also checks details that set individual examples apart, through ejemplo_factorial,
 * ejemplo_promedio and ejemplo_adivina.
 */
#include "ejemplos/ejemplos.hpp"

#include <gtest/gtest.h>

#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;

// Blanks every id so two builds can be compared field by field.
Programa sin_ids(Programa p) {
  for (Funcion& f : p.functions) {
    f.id.clear();
    visitar_bloques_mut(f.body, [](Bloque& b) { b.id.clear(); });
  }
  return p;
}

TEST(Ejemplos, TablaYDatosComunes) {
  const char* titulos[] = {"Hola nombre", "Mayor de tres", "Factorial", "Promedio", "Adivina el número", "Fibonacci"};
  ASSERT_EQ(EJEMPLOS.size(), 6u);
  EXPECT_EQ(EJEMPLOS[1].id, "mayor");
  EXPECT_EQ(EJEMPLOS[2].titulo, "Factorial (función recursiva)");
  for (std::size_t i = 0; i < EJEMPLOS.size(); ++i) {
    const Programa a = EJEMPLOS[i].construir();
    const Programa b = EJEMPLOS[i].construir();
    EXPECT_EQ(a.title, titulos[i]);
    EXPECT_EQ(a.format, "tesmora");
    EXPECT_EQ(a.version, 1u);
    EXPECT_EQ(a.author, "QUENLAR");
    ASSERT_FALSE(a.functions.empty());
    EXPECT_EQ(a.functions[0].name, "Main");
    // Two builds of the same example differ in their ids, so the ids are generated anew on each
    // call.
    EXPECT_NE(a.functions[0].id, b.functions[0].id);
    EXPECT_EQ(sin_ids(a), sin_ids(b)) << a.title;

    // Counts functions and blocks together; the set size equals the count only if no id repeats
    // anywhere in the program, across functions as well.
    std::set<IdBloque> ids;
    std::size_t n = 0;
    for (const Funcion& f : a.functions) {
      ids.insert(f.id);
      ++n;
      visitar_bloques(f.body, [&](const Bloque& bl) {
        ids.insert(bl.id);
        ++n;
        // No example ships with a breakpoint or a call block.
        EXPECT_FALSE(bl.breakpoint);
        EXPECT_FALSE(bl.contenido.es<C::Llamar>());
      });
    }
    EXPECT_EQ(ids.size(), n) << "ids repetidos en " << a.title;
  }
}

TEST(Ejemplos, DetallesQueDistinguenACadaUno) {
  const Programa fact = ejemplo_factorial();
  ASSERT_EQ(fact.functions.size(), 2u);
  const Funcion& f = fact.functions[1];
  EXPECT_EQ(f.name, "Factorial");
  EXPECT_EQ(f.params, (std::vector<Param>{{"n", TipoDato::Entero, false}}));
  EXPECT_EQ(f.returnType, TipoRetorno::Entero);
  EXPECT_EQ(f.returnVar, "r");
  // body[1] is an if whose no list holds the recursive assignment.
  EXPECT_EQ(f.body[1].contenido.como<C::Si>()->no[0].contenido.como<C::Asignar>()->expr, "n * Factorial(n - 1)");

  // The only optional input and the only output without a line break.
  std::vector<std::string> opcionales, sin_salto;
  // Across all examples there is exactly one optional input and one output without a line break.
  for (const auto& e : EJEMPLOS) {
    const Programa p = e.construir();
    for (const Funcion& fn : p.functions)
      visitar_bloques(fn.body, [&](const Bloque& b) {
        if (auto* en = b.contenido.como<C::Entrada>(); en && !en->required) opcionales.push_back(en->target);
        if (auto* s = b.contenido.como<C::Salida>(); s && !s->newline) sin_salto.push_back(s->expr);
      });
  }
  EXPECT_EQ(opcionales, std::vector<std::string>{"cal[i]"});
  EXPECT_EQ(sin_salto, std::vector<std::string>{"a & \" \""});

  const Programa prom = ejemplo_promedio();
  const auto* cal = prom.functions[0].body[3].contenido.como<C::Declarar>();
  ASSERT_NE(cal, nullptr);
  EXPECT_TRUE(cal->isArray);
  EXPECT_EQ(cal->size, "n");
  EXPECT_EQ(cal->varType, TipoDato::Real);

  const Programa adiv = ejemplo_adivina();
  EXPECT_TRUE(adiv.functions[0].body[4].contenido.es<C::HacerMientras>());
  // The count of 12 includes the blocks nested inside the do-while.
  EXPECT_EQ(contar_bloques(adiv.functions[0].body), 12u);
}

}  // namespace
}  // namespace tesmora
