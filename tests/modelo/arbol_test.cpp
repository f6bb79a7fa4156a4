/*
 * Tests the block-tree helpers against small hand-built programs: preorder walks and counts,
 * lookup by id, finding a block's parent list and index, inserting and removing blocks, renewing
 * and deduplicating ids, function lookup by name, and compact text output. The helpers con_id,
 * hoja, si and mientras build blocks with chosen ids, so an expected tree shape can be written as
 * a list of ids. ids_en_orden turns any list into that form through visitar_bloques. Each test
 * builds its own program from programa_de_prueba, so no test sees another's changes.
 */
#include "modelo/arbol.hpp"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace tesmora {
namespace {

using C = ContenidoBloque;

// Replaces whatever id the builder assigned, so every id in a test tree is one the test picked.
Bloque con_id(Bloque b, std::string id) {
  b.id = std::move(id);
  return b;
}
// The assignment content never matters here; only the id is checked.
Bloque hoja(std::string id) { return con_id(bloque_asignar("x", "1"), std::move(id)); }
Bloque si(std::string id, ListaBloques yes, ListaBloques no) {
  return con_id(bloque_si("c", std::move(yes), std::move(no)), std::move(id));
}
Bloque mientras(std::string id, ListaBloques body) {
  return con_id(bloque_con(C::Mientras{"c", std::move(body)}), std::move(id));
}

// The order of this vector is the walk order of visitar_bloques, which the first test pins down as
// preorder with the yes list before the no list.
std::vector<std::string> ids_en_orden(const ListaBloques& l) {
  std::vector<std::string> r;
  visitar_bloques(l, [&r](const Bloque& b) { r.push_back(b.id); });
  return r;
}

// Main: [p (if: yes [q], no [r, r2]), w (while: [m]), s]; Otra: [o]
std::vector<Funcion> programa_de_prueba() {
  Funcion main;
  main.id = "fmain";
  main.name = "Main";
  // Positions matter to later tests: p is index 0, w index 1 and s index 2 of the Main body, which
  // is why "s" is located at index 2.
  main.body.push_back(si("p", {hoja("q")}, {hoja("r"), hoja("r2")}));
  main.body.push_back(mientras("w", {hoja("m")}));
  main.body.push_back(hoja("s"));
  Funcion otra;
  otra.id = "fotra";
  otra.name = "Otra";
  otra.body.push_back(hoja("o"));
  // Returned by value, so each caller gets its own program to mutate.
  return {main, otra};
}

TEST(Arbol, RecorridoEnPreordenConSiAntesQueNo) {
  const auto f = programa_de_prueba();
  // A parent comes before its children and the whole yes list before the no list; the count of 7
  // includes every nested block.
  EXPECT_EQ(ids_en_orden(f[0].body), (std::vector<std::string>{"p", "q", "r", "r2", "w", "m", "s"}));
  EXPECT_EQ(contar_bloques(f[0].body), 7u);

  // Count traced: a, its yes children b and c, its no child d, then e, giving 5.
  ListaBloques l{si("a", {hoja("b"), hoja("c")}, {hoja("d")}), hoja("e")};
  EXPECT_EQ(contar_bloques(l), 5u);
  ListaBloques copia = l;
  // The mutable walk reaches nested blocks as well; working on a copy leaves l untouched.
  visitar_bloques_mut(copia, [](Bloque& b) { b.id += "!"; });
  EXPECT_EQ(ids_en_orden(copia), (std::vector<std::string>{"a!", "b!", "c!", "d!", "e!"}));
}

TEST(Arbol, BuscarYContener) {
  auto f = programa_de_prueba();
  ASSERT_NE(buscar_bloque(f[0].body, "m"), nullptr);
  EXPECT_EQ(buscar_bloque(f[0].body, "m")->id, "m");
  EXPECT_EQ(buscar_bloque(f[0].body, "o"), nullptr);
  // The search runs across every function and returns a pointer into the vector, so it can be
  // compared with the address of the block itself.
  EXPECT_EQ(buscar_bloque_en_funciones(f, "o"), &f[1].body[0]);
  // The pointer refers into the tree, so setting the flag through it changes the nested block in
  // place.
  buscar_bloque_mut(f[0].body, "q")->breakpoint = true;
  EXPECT_TRUE(f[0].body[0].contenido.como<C::Si>()->yes[0].breakpoint);

  const Bloque& p = f[0].body[0];
  EXPECT_TRUE(contiene_bloque(p, "p"));
  EXPECT_TRUE(contiene_bloque(p, "r2"));
  // Only the block itself and its descendants count; w is a sibling of p, so its child m is not
  // contained.
  EXPECT_FALSE(contiene_bloque(p, "m"));  // in a sibling's list

  // With repeated ids the first in walk order wins.
  ListaBloques rep{si("z", {hoja("dup")}, {}), con_id(bloque_entrada("dup", "", true), "dup")};
  // The walk reaches z's yes child, an assignment, before the top-level input block that has the
  // same id.
  EXPECT_TRUE(buscar_bloque(rep, "dup")->contenido.es<C::Asignar>());
}

TEST(Arbol, Ubicar) {
  const auto f = programa_de_prueba();
  struct Caso {
    const char* id;
    std::optional<Ubicacion> esperado;
  };
  // The index is the position inside the parent's list; a parent of nullopt means the function
  // body itself, and an unknown id gives nullopt.
  const Caso casos[] = {
      {"s", Ubicacion{"fmain", std::nullopt, Rama::Cuerpo, 2}},
      {"q", Ubicacion{"fmain", "p", Rama::Si, 0}},
      {"r2", Ubicacion{"fmain", "p", Rama::No, 1}},
      {"m", Ubicacion{"fmain", "w", Rama::Cuerpo, 0}},
      {"o", Ubicacion{"fotra", std::nullopt, Rama::Cuerpo, 0}},
      {"nada", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(ubicar_bloque(f, c.id), c.esperado) << c.id;
}

TEST(Arbol, ListasPorUbicacion) {
  auto f = programa_de_prueba();
  EXPECT_EQ(lista_de_bloques_mut(f, "fmain", std::nullopt, Rama::No), &f[0].body);  // rama ignored at top
  // For an if parent, Rama::No selects its no list inside the block's content.
  EXPECT_EQ(lista_de_bloques_mut(f, "fmain", IdBloque("p"), Rama::No), &f[0].body[0].contenido.como<C::Si>()->no);
  // An if has no Cuerpo list and an assignment has no child list at all, so both give null; the
  // parent is also only searched inside the named function.
  EXPECT_EQ(lista_de_bloques_mut(f, "fmain", IdBloque("p"), Rama::Cuerpo), nullptr);
  EXPECT_EQ(lista_de_bloques_mut(f, "fmain", IdBloque("s"), Rama::Cuerpo), nullptr);
  EXPECT_EQ(lista_de_bloques_mut(f, "fmain", IdBloque("o"), Rama::Cuerpo), nullptr);  // parent in another function
  EXPECT_EQ(lista_de_bloques_mut(f, "nofn", std::nullopt, Rama::Cuerpo), nullptr);
}

TEST(Arbol, InsertarEnPosicionesYListasQueFaltan) {
  struct Caso {
    const char* nombre;
    Ubicacion donde;
    bool colocado;
    std::vector<std::string> main_despues;
  };
  // An index past the end appends: 99 on Main's body goes after s, and 5 on w's one-block body
  // goes after m. A failed insertion must leave the tree exactly as built.
  const Caso casos[] = {
      {"al frente", {"fmain", std::nullopt, Rama::Cuerpo, 0}, true, {"n1", "n2", "p", "q", "r", "r2", "w", "m", "s"}},
      {"indice pasado el final", {"fmain", std::nullopt, Rama::Cuerpo, 99}, true,
       {"p", "q", "r", "r2", "w", "m", "s", "n1", "n2"}},
      {"en medio de la rama no", {"fmain", "p", Rama::No, 1}, true, {"p", "q", "r", "n1", "n2", "r2", "w", "m", "s"}},
      {"cuerpo de un ciclo", {"fmain", "w", Rama::Cuerpo, 5}, true, {"p", "q", "r", "r2", "w", "m", "n1", "n2", "s"}},
      {"Cuerpo de un si", {"fmain", "p", Rama::Cuerpo, 0}, false, {"p", "q", "r", "r2", "w", "m", "s"}},
      {"lista de una asignacion", {"fmain", "s", Rama::Si, 0}, false, {"p", "q", "r", "r2", "w", "m", "s"}},
      {"padre inexistente", {"fmain", "zz", Rama::Cuerpo, 0}, false, {"p", "q", "r", "r2", "w", "m", "s"}},
      {"funcion inexistente", {"zz", std::nullopt, Rama::Cuerpo, 0}, false, {"p", "q", "r", "r2", "w", "m", "s"}},
  };
  for (const auto& c : casos) {
    auto f = programa_de_prueba();
    EXPECT_EQ(insertar_bloques(f, c.donde, {hoja("n1"), hoja("n2")}), c.colocado) << c.nombre;
    EXPECT_EQ(ids_en_orden(f[0].body), c.main_despues) << c.nombre;
    // Whatever happens in Main, the other function keeps its single block.
    EXPECT_EQ(contar_bloques(f[1].body), 1u) << c.nombre;
  }
}

TEST(Arbol, Quitar) {
  auto f = programa_de_prueba();
  // Kept to show that a failed removal changes nothing.
  const auto original = f;
  EXPECT_FALSE(quitar_bloque(f, "nada").has_value());
  EXPECT_EQ(f, original);

  const auto w = quitar_bloque(f, "w");
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->id, "w");
  // The removed block is returned with its subtree: w plus its child m gives 2.
  EXPECT_EQ(contar_bloques({*w}), 2u);  // the body goes with it
  EXPECT_EQ(ids_en_orden(f[0].body), (std::vector<std::string>{"p", "q", "r", "r2", "s"}));

  EXPECT_EQ(quitar_bloque(f, "r")->id, "r");
  EXPECT_EQ(ids_en_orden(f[0].body), (std::vector<std::string>{"p", "q", "r2", "s"}));
  EXPECT_EQ(quitar_bloque(f, "o")->id, "o");
  EXPECT_TRUE(f[1].body.empty());
}

// Each id in the subtree gets a new 8-character value; putting the old ids back in the same walk
// order must give a block equal to the original, so nothing but the ids changed.
TEST(Arbol, RenovarIdsCambiaSoloLosIds) {
  Bloque b = si("a", {mientras("b", {hoja("c")})}, {hoja("d")});
  Bloque copia = b;
  renovar_ids(copia);
  const auto antes = ids_en_orden({b});
  const auto despues = ids_en_orden({copia});
  ASSERT_EQ(despues.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NE(antes[i], despues[i]);
    EXPECT_EQ(despues[i].size(), 8u);
  }
  // Same structure and fields once the ids are put back.
  ListaBloques l{copia};
  std::size_t i = 0;
  // The counter follows the same preorder that produced antes, so each block gets its own old id
  // back.
  visitar_bloques_mut(l, [&](Bloque& x) { x.id = antes[i++]; });
  EXPECT_EQ(l[0], b);
}

// Ids not yet seen are kept and recorded; repeated or empty ids are replaced. Traced: uno keeps x
// and y and gets a new id for its empty leaf; dos finds x and y taken and replaces them, while z
// is new and kept. Six ids end up in vistos.
TEST(Arbol, AsegurarIdsUnicos) {
  std::unordered_set<IdBloque> vistos;
  Bloque uno = si("x", {hoja("y")}, {hoja("")});
  Bloque dos = si("x", {hoja("y")}, {hoja("z")});
  asegurar_ids_unicos(uno, vistos);
  asegurar_ids_unicos(dos, vistos);
  EXPECT_EQ(uno.id, "x");
  EXPECT_EQ(ids_en_orden({uno})[1], "y");
  EXPECT_FALSE(ids_en_orden({uno})[2].empty());
  EXPECT_NE(dos.id, "x");
  EXPECT_NE(ids_en_orden({dos})[1], "y");
  EXPECT_EQ(ids_en_orden({dos})[2], "z");
  EXPECT_EQ(vistos.size(), 6u);

  // A std::set works as the record of seen ids too, and an id already in it is replaced.
  std::set<IdBloque> otro{"z"};
  Bloque tres = hoja("z");
  asegurar_ids_unicos(tres, otro);
  EXPECT_NE(tres.id, "z");
}

// The query is trimmed and compared without regard to case, including the non-ASCII letter in
// ÁREA, while stored names are compared as stored.
TEST(Arbol, BuscarFuncionPorNombre) {
  std::vector<Funcion> f(3);
  f[0].name = "Main";
  f[1].name = " Suma";
  f[2].name = "ÁREA";
  EXPECT_EQ(buscar_funcion(f, "  main\t"), &f[0]);
  EXPECT_EQ(buscar_funcion(f, "MAIN"), &f[0]);
  EXPECT_EQ(buscar_funcion(f, "Suma"), nullptr);  // stored names are not trimmed
  EXPECT_EQ(buscar_funcion(f, "área"), &f[2]);
  EXPECT_EQ(buscar_funcion(f, "otra"), nullptr);
}

// Each block in walk order is appended as a space followed by its compact JSON without id.
// Children written inside a parent keep their id and breakpoint, and the nested output block is
// then written again on its own without them; the quote in the expression is escaped.
TEST(Arbol, TextoDeBloquesCompacto) {
  std::string t;
  texto_de_bloques({con_id(bloque_si("x", {}, {}), "i")}, t);
  EXPECT_EQ(t, R"( {"type":"if","cond":"x","yes":[],"no":[]})");
  EXPECT_EQ(t.size(), 42u);

  t.clear();
  Bloque sal = con_id(bloque_con(C::Salida{"a\"b", false}), "s1");
  sal.breakpoint = true;
  texto_de_bloques({con_id(bloque_si("x", {sal}, {}), "i")}, t);
  EXPECT_EQ(t,
            R"( {"type":"if","cond":"x","yes":[{"id":"s1","breakpoint":true,"type":"output","expr":"a\"b","newline":false}],"no":[]})"
            R"( {"type":"output","expr":"a\"b","newline":false})");
}

}  // namespace
}  // namespace tesmora
