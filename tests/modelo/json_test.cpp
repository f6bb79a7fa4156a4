/*
 * Tests the conversion between the program model and nlohmann::json values. It checks the key
 * order and omitted fields on writing, and round trips of every block in the example programs. It
 * also checks the exact error texts the reader gives for wrong types, unknown tags and trees
 * nested too deep. The model is either built by hand or taken from EJEMPLOS, and results are
 * compared as dumps, values or error strings.
 */
#include "modelo/json.hpp"

#include <gtest/gtest.h>

#include "ejemplos/ejemplos.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using json = nlohmann::json;
using C = ContenidoBloque;

TEST(ValorJson, OrdenDeClavesYOmisiones) {
  Funcion f;
  f.id = "f1";
  f.name = "F";
  f.params = {{"a", TipoDato::Cadena, true}};
  f.returnType = TipoRetorno::Logico;
  Bloque b = bloque_con(C::Para{"i", "1", "3", "1", {bloque_con(C::Salida{"i", true})}});
  b.id = "p1";
  b.contenido.como<C::Para>()->body[0].id = "s1";
  f.body = {b};
  // The dump has no breakpoint keys because b has neither a breakpoint nor a condition set; the
  // lines below show they appear only once set.
  EXPECT_EQ(funciones_a_valor({f}).dump(),
            R"([{"body":[{"body":[{"expr":"i","id":"s1","newline":true,"type":"output"}],"from":"1","id":"p1","step":"1","to":"3","type":"for","variable":"i"}],)"
            R"("id":"f1","name":"F","params":[{"isArray":true,"name":"a","type":"String"}],"returnType":"Boolean","returnVar":""}])");

  b.breakpoint = true;
  b.breakpointCondition = "i > 1";
  EXPECT_EQ(bloque_a_valor(b)["breakpoint"], true);
  EXPECT_EQ(bloque_a_valor(b)["breakpointCondition"], "i > 1");

  json o = {{"functions", 1}, {"zeta", 2}};
  // Only the functions entry is replaced; zeta, which sits beside it, keeps its value.
  escribir_funciones_en_mapa(o, {f});
  EXPECT_TRUE(o["functions"].is_array());
  EXPECT_EQ(o["zeta"], 2);

  const Programa p = ejemplo_mayor();
  const json v = programa_a_valor(p);
  std::vector<std::string> claves;
  for (const auto& [k, x] : v.items()) claves.push_back(k);
  // items() on a default nlohmann::json object walks keys in sorted order, so this pins the whole
  // set of top-level keys.
  EXPECT_EQ(claves, (std::vector<std::string>{"author", "description", "format", "functions", "title", "version"}));
  EXPECT_EQ(v["version"], 1);
  EXPECT_EQ(tipo_retorno_a_valor(TipoRetorno::Ninguno), "None");
}

TEST(ValorJson, BloquesIdaYVuelta) {
  for (const auto& e : EJEMPLOS) {
    const Programa p = e.construir();
    // Only the first function's body is visited; each of its blocks must come back equal from its
    // own value.
    visitar_bloques(p.functions[0].body, [](const Bloque& b) {
      const json v = bloque_a_valor(b);
      EXPECT_FALSE(v.contains("breakpoint"));
      EXPECT_FALSE(v.contains("breakpointCondition"));
      const auto de_vuelta = bloque_desde_valor(v);
      ASSERT_TRUE(de_vuelta.ok()) << de_vuelta.error();
      EXPECT_EQ(*de_vuelta, b);
    });
  }
}

TEST(ValorJson, LecturaDeBloquesYTipos) {
  // A block with only a type gets defaults: an empty expr, newline true, and a freshly made
  // 8-character id.
  const auto s = bloque_desde_valor(json{{"type", "output"}});
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->contenido.v, C::Variante(C::Salida{"", true}));
  EXPECT_EQ(s->id.size(), 8u);
  // An integer type is taken as a variant index; 3 gives an output block, within the 0 <= i < 10
  // range named in the errors below.
  EXPECT_TRUE(bloque_desde_valor(json{{"type", 3}})->contenido.es<C::Salida>());
  EXPECT_TRUE(bloque_desde_valor(json::parse(R"({"type": "if", "yes": [{"type": "declare", "varType": {"Real": null}}]})"))
                  ->contenido.como<C::Si>()->yes[0].contenido.como<C::Declarar>()->varType == TipoDato::Real);

  struct Caso {
    json valor;
    std::string error;
  };
  const Caso malos[] = {
      {"x", "tipo inválido: el texto \"x\", se esperaba struct Bloque"},
      {json::object({{"id", "a"}}), "falta el campo `type`"},
      {json{{"type", 3.0}}, "tipo inválido: el número 3.0, se esperaba el tipo de bloque: uno de `declare`, `assign`, "
                            "`input`, `output`, `if`, `while`, `do`, `for`, `call`, `comment` o variant index 0 <= i < 10"},
      {json{{"type", 12}}, "valor inválido: el entero 12, se esperaba variant index 0 <= i < 10"},
      {json{{"type", "if"}, {"yes", {1}}}, "tipo inválido: el número 1, se esperaba struct Bloque"},
      {json{{"type", "if"}, {"id", 1}}, "tipo inválido: el número 1, se esperaba un texto"},
  };
  for (const auto& c : malos) EXPECT_EQ(bloque_desde_valor(c.valor).error(), c.error) << c.valor.dump();

  EXPECT_EQ(*tipo_dato_desde_valor("Real"), TipoDato::Real);
  EXPECT_EQ(*tipo_dato_desde_valor(json{{"Real", nullptr}}), TipoDato::Real);
  EXPECT_EQ(*tipo_retorno_desde_valor("None"), TipoRetorno::Ninguno);
  // Refused: an empty object, an object with two keys, a key with a non-null value, a number, a
  // lowercase name, and "None", which is only read as a return type.
  for (const json& v : {json::object(), json{{"Real", nullptr}, {"String", nullptr}}, json(1), json("real"), json("None"),
                        json{{"Real", 1}}})
    EXPECT_FALSE(tipo_dato_desde_valor(v).ok()) << v.dump();
  // A tree nested deeper than a file may be is refused, not walked.
  // (Built by moving: copying such a tree would recurse in the library itself.)
  json hondo = json::array();
  // 50000 levels, far past the 127 the reader allows. Each level is moved into the next rather
  // than copied.
  for (int i = 0; i < 50000; ++i) {
    json envoltura = json::array();
    envoltura.push_back(std::move(hondo));
    hondo = std::move(envoltura);
  }
  json con_hondo = {{"type", "comment"}};
  con_hondo["x"] = std::move(hondo);
  EXPECT_EQ(bloque_desde_valor(con_hondo).error(), "se excedió el límite de anidamiento de 127 niveles");
  // Two levels of nesting under an unrecognised field are within the limit and accepted.
  EXPECT_TRUE(bloque_desde_valor(json{{"type", "comment"}, {"x", json::array({json::array()})}}).ok());

  EXPECT_EQ(tipo_dato_desde_valor("None").error(),
            "tipo desconocido \"None\", se esperaba uno de `Integer`, `Real`, `String`, `Boolean`");
}

}  // namespace
}  // namespace tesmora
