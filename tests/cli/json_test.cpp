// JSON forms of the command line: key order, pretty and compact printing,
// the result and report objects.
#include "cli/json_salida.hpp"
#include "cli/sin_ventana.hpp"
#include "cli/validacion_json.hpp"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

TEST(JsonSalida, ClavesEnOrdenDeBytesBonitoYCompacto) {
  nlohmann::json j = nlohmann::json::object();
  j["valido"] = false;
  j["errores"] = nlohmann::json::array({{{"error", "x"}}});
  j["Zeta"] = nlohmann::json::array();
  j["\xc3\xa1"] = 1;  // "á": bytes above ASCII sort after every ASCII key
  EXPECT_EQ(json_compacto(j), "{\"Zeta\":[],\"errores\":[{\"error\":\"x\"}],\"valido\":false,\"\xc3\xa1\":1}");
  EXPECT_EQ(json_bonito(j),
            "{\n  \"Zeta\": [],\n  \"errores\": [\n    {\n      \"error\": \"x\"\n    }\n  ],\n"
            "  \"valido\": false,\n  \"\xc3\xa1\": 1\n}");
}

TEST(JsonSalida, EscapesYUtf8Invalido) {
  const nlohmann::json j = {{"t", std::string("\"\\\t\n\x01/\xc3\xb1\xe2\x87\x92\x7f", 12)},
                            {"mal\xff", "a\xc3(b"}};
  EXPECT_EQ(json_compacto(j),
            "{\"mal\xef\xbf\xbd\":\"a\xef\xbf\xbd(b\",\"t\":\"\\\"\\\\\\t\\n\\u0001/\xc3\xb1\xe2\x87\x92\x7f\"}");
}

TEST(ResultadoEjecucion, NueveMiembrosEnOrden) {
  ResultadoEjecucion r;
  r.consola = {{"hola", "salida"}, {"Programa finalizado \u00b7 3 pasos", "sistema"}};
  r.entradas_usadas = 1;
  r.estado = "faltan_entradas";
  r.pasos = 3;
  r.pide = ResultadoEjecucion::Pide{"Edad:", "Entero", "edad"};
  r.salida = {"hola"};
  r.traza = {linea_traza(2, "Main", "x = 1")};
  r.variables_finales = {{{}, "x", "1"}, {{"4", std::nullopt}, "v", "[2]"}, {{}, "s", std::nullopt}};
  const nlohmann::json j = r;
  EXPECT_EQ(json_compacto(j),
            "{\"consola\":[{\"texto\":\"hola\",\"tipo\":\"salida\"},{\"texto\":\"Programa finalizado \u00b7 3 "
            "pasos\",\"tipo\":\"sistema\"}],\"entradas_usadas\":1,\"error\":null,\"estado\":\"faltan_entradas\","
            "\"pasos\":3,\"pide\":{\"mensaje\":\"Edad:\",\"tipo\":\"Entero\",\"variable\":\"edad\"},\"salida\":["
            "\"hola\"],\"traza\":[\"002 Main \u00b7 x = 1\"],\"variables_finales\":[{\"elementos\":[],\"nombre\":"
            "\"x\",\"valor\":\"1\"},{\"elementos\":[\"4\",null],\"nombre\":\"v\",\"valor\":\"[2]\"},{"
            "\"elementos\":[],\"nombre\":\"s\",\"valor\":null}]}");
  r.pide.reset();
  r.error = ResultadoEjecucion::Error{"", "La ejecuci\u00f3n se interrumpi\u00f3"};
  EXPECT_EQ(r.a_json()["error"], (nlohmann::json{{"bloque", ""}, {"mensaje", "La ejecuci\u00f3n se interrumpi\u00f3"}}));
  EXPECT_TRUE(r.a_json()["pide"].is_null());
}

TEST(ResultadoEjecucion, LineaDeTraza) {
  struct Caso {
    std::uint64_t paso;
    const char* esperado;
  };
  for (const Caso& c : {Caso{0, "000 F \u00b7 t"}, Caso{7, "007 F \u00b7 t"}, Caso{999, "999 F \u00b7 t"},
                        Caso{1234, "1234 F \u00b7 t"}, Caso{18446744073709551615ull, "18446744073709551615 F \u00b7 t"}}) {
    EXPECT_EQ(linea_traza(c.paso, "F", "t"), c.esperado);
  }
}

TEST(ReporteValidacion, FormaJson) {
  ReporteValidacion r;
  r.errores = {{"abc", "Falta la condici\u00f3n", "Main"}};
  r.funciones = nlohmann::json::array({{{"nombre", "Main"}, {"parametros", 0}, {"retorna", "None"}}});
  r.valido = false;
  EXPECT_EQ(json_compacto(r),
            "{\"errores\":[{\"bloque\":\"abc\",\"error\":\"Falta la condici\u00f3n\",\"funcion\":\"Main\"}],"
            "\"funciones\":[{\"nombre\":\"Main\",\"parametros\":0,\"retorna\":\"None\"}],\"valido\":false}");
}

}  // namespace
}  // namespace tesmora
