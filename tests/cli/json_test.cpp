// JSON forms of the command line: key order, pretty and compact printing,
// the result and report objects.
#include "cli/json_salida.hpp"
#include "cli/sin_ventana.hpp"
#include "cli/validacion_json.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace tesmora {
namespace {

TEST(JsonSalida, ClavesEnOrdenDeBytesBonitoYCompacto) {
  nlohmann::json j = nlohmann::json::object();
  j["valido"] = false;
  j["errores"] = nlohmann::json::array({{{"error", "x"}}});
  j["Zeta"] = nlohmann::json::array();
  j["\xc3\xa1"] = 1;  // "á": bytes above ASCII sort after every ASCII key
  // Keys come out in byte order, not insertion order: "Zeta" sorts first because 'Z' (0x5A) comes
  // before 'e' (0x65).
  EXPECT_EQ(json_compacto(j), "{\"Zeta\":[],\"errores\":[{\"error\":\"x\"}],\"valido\":false,\"\xc3\xa1\":1}");
  // The pretty form indents by two spaces, writes ": " between key and value, and has no trailing
  // newline.
  EXPECT_EQ(json_bonito(j),
            "{\n  \"Zeta\": [],\n  \"errores\": [\n    {\n      \"error\": \"x\"\n    }\n  ],\n"
            "  \"valido\": false,\n  \"\xc3\xa1\": 1\n}");
}

TEST(JsonSalida, EscapesYUtf8Invalido) {
  // The length of 12 is passed explicitly so every byte is kept, up to the final DEL.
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
  // Shows the three shapes of a final variable: a value with no elements, an element list that
  // contains null, and a null value.
  r.variables_finales = {{{}, "x", "1"}, {{"4", std::nullopt}, "v", "[2]"}, {{}, "s", std::nullopt}};
  const nlohmann::json j = r;
  // All nine members appear in byte order; error is null because it was never set.
  EXPECT_EQ(json_compacto(j),
            "{\"consola\":[{\"texto\":\"hola\",\"tipo\":\"salida\"},{\"texto\":\"Programa finalizado \u00b7 3 "
            "pasos\",\"tipo\":\"sistema\"}],\"entradas_usadas\":1,\"error\":null,\"estado\":\"faltan_entradas\","
            "\"pasos\":3,\"pide\":{\"mensaje\":\"Edad:\",\"tipo\":\"Entero\",\"variable\":\"edad\"},\"salida\":["
            "\"hola\"],\"traza\":[\"002 Main \u00b7 x = 1\"],\"variables_finales\":[{\"elementos\":[],\"nombre\":"
            "\"x\",\"valor\":\"1\"},{\"elementos\":[\"4\",null],\"nombre\":\"v\",\"valor\":\"[2]\"},{"
            "\"elementos\":[],\"nombre\":\"s\",\"valor\":null}]}");
  r.pide.reset();
  r.error = ResultadoEjecucion::Error{"", "La ejecuci\u00f3n se interrumpi\u00f3"};
  // a_json() builds the same tree that the conversion above prints. An empty bloque is still
  // written as a text.
  EXPECT_EQ(r.a_json()["error"], (nlohmann::json{{"bloque", ""}, {"mensaje", "La ejecuci\u00f3n se interrumpi\u00f3"}}));
  EXPECT_TRUE(r.a_json()["pide"].is_null());
}

// The piecewise writer must give the bytes of the tree's dump, invalid UTF-8
// included: the texts of a run are whatever the program built.
TEST(JsonSalida, TextosComoLosDelArbol) {
  // Includes truncated sequences, stray continuation bytes, overlong forms (C0 AF, E0 80 80), an
  // encoded surrogate (ED A0 80), code points above U+10FFFF (F4 90) and bytes that are never
  // valid (F5, FF).
  std::vector<std::string> textos = {
      "", "llano", "\"\\/\b\f\n\r\t", std::string("\0\x01\x1f\x7f", 4), "\xc3\xb1\xe2\x87\x92\xf0\x9f\x98\x80",
      "\xff", "\x80x", "a\xc3(b", "\xc3", "\xe2\x87", "\xf0\x9f\x98", "\xe0\x80\x80", "\xed\xa0\x80",
      "\xf4\x90\x80\x80", "\xc0\xaf", "\xf5\x80", "\xe2\x87x\xe2", "\xf0\x9f\x98\xe2\x87\x92"};
  // A fixed seed of 7 makes the 3000 random texts the same on every run.
  std::mt19937 azar(7);
  // The pieces mix escaped ASCII with lead and continuation bytes, so random strings hit both
  // valid and broken sequences.
  const char piezas[] = {'a', '"', '\\', '\n', '\x01', '\x7f', '\x80', '\xbf', '\xc2', '\xe0', '\xed', '\xf0', '\xf4', '\xff'};
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    // Each random text is between 0 and 11 bytes long.
    const int largo = static_cast<int>(azar() % 12);
    for (int j = 0; j < largo; ++j) t += piezas[azar() % sizeof piezas];
    textos.push_back(t);
  }
  for (const std::string& t : textos) {
    std::string escrito;
    agregar_texto_json(escrito, t);
    // Stops at the first mismatch and prints the bytes of the text that caused it.
    ASSERT_EQ(escrito, json_compacto(t)) << ::testing::PrintToString(t);
  }
}

// Nesting, empty containers and every kind of value, in both forms; a
// document far larger than the writer's buffer comes out whole.
TEST(JsonSalida, EscritorPorPartesComoElArbol) {
  // The text ends in a multibyte character and a quote, so these must still come out right after
  // 70000 plain bytes.
  const std::string largo = std::string(70000, 'x') + "\xc3\xb1\"";
  // The keys a, b, c and d are already in sorted order, so the tree's dump lists them in the same
  // order the calls below write them.
  nlohmann::json arbol = {{"a", nlohmann::json::array()},
                          {"b", nlohmann::json::object()},
                          {"c", {nullptr, true, false, 0, 18446744073709551615ull, "t", nlohmann::json::array()}},
                          {"d", {{"x", {{"y", nlohmann::json::array({largo, largo})}}}}}};
  // Every open call has a matching close, and each object member starts with clave().
  const auto escribir = [&](EscritorFlujoJson& e) {
    e.abrir_objeto();
    e.clave("a");
    e.abrir_arreglo();
    e.cerrar_arreglo();
    e.clave("b");
    e.abrir_objeto();
    e.cerrar_objeto();
    e.clave("c");
    e.abrir_arreglo();
    e.nulo();
    e.booleano(true);
    e.booleano(false);
    e.entero(0);
    // The largest unsigned 64-bit value must print in full, not as a negative or floating-point
    // number.
    e.entero(18446744073709551615ull);
    e.texto("t");
    e.abrir_arreglo();
    e.cerrar_arreglo();
    e.cerrar_arreglo();
    e.clave("d");
    e.abrir_objeto();
    e.clave("x");
    e.abrir_objeto();
    e.clave("y");
    e.abrir_arreglo();
    e.texto(largo);
    e.texto(largo);
    e.cerrar_arreglo();
    e.cerrar_objeto();
    e.cerrar_objeto();
    e.cerrar_objeto();
  };
  for (const bool compacto : {false, true}) {
    std::ostringstream flujo;
    {
      EscritorFlujoJson e(flujo, compacto);
      escribir(e);
    }
    EXPECT_EQ(flujo.str(), compacto ? json_compacto(arbol) : json_bonito(arbol));
  }
  // A whole tree written at once, inside an array and alone, with numbers of
  // every kind and an invalid byte in a key and a text.
  arbol["e"] = {-7, 2.5, -0.0, 1e300, std::int64_t{-9223372036854775807 - 1}};
  // The literal is split because "\xffb" would read the 'b' as part of the hex escape.
  arbol["z\xff"] = "a\xff" "b";
  for (const bool compacto : {false, true}) {
    std::ostringstream flujo;
    {
      EscritorFlujoJson e(flujo, compacto);
      e.abrir_arreglo();
      // arbol() writes a whole tree as one array element, first an object and then a bare number.
      e.arbol(arbol);
      e.arbol(7);
      e.cerrar_arreglo();
    }
    // A braced list that is not all key-value pairs becomes a two-element array in nlohmann::json.
    const nlohmann::json envuelto = {arbol, 7};
    EXPECT_EQ(flujo.str(), compacto ? json_compacto(envuelto) : json_bonito(envuelto));
  }
}

TEST(ResultadoEjecucion, LineaDeTraza) {
  struct Caso {
    std::uint64_t paso;
    const char* esperado;
  };
  // Step numbers are padded with zeros to three digits, and wider numbers are written in full, up
  // to the uint64 maximum.
  for (const Caso& c : {Caso{0, "000 F \u00b7 t"}, Caso{7, "007 F \u00b7 t"}, Caso{999, "999 F \u00b7 t"},
                        Caso{1234, "1234 F \u00b7 t"}, Caso{18446744073709551615ull, "18446744073709551615 F \u00b7 t"}}) {
    EXPECT_EQ(linea_traza(c.paso, "F", "t"), c.esperado);
  }
}

TEST(ReporteValidacion, FormaJson) {
  ReporteValidacion r;
  r.errores = {{"abc", "Falta la condici\u00f3n", "Main"}};
  // funciones is passed as a ready-made tree and must print unchanged, with its keys in sorted
  // order.
  r.funciones = nlohmann::json::array({{{"nombre", "Main"}, {"parametros", 0}, {"retorna", "None"}}});
  r.valido = false;
  EXPECT_EQ(json_compacto(r),
            "{\"errores\":[{\"bloque\":\"abc\",\"error\":\"Falta la condici\u00f3n\",\"funcion\":\"Main\"}],"
            "\"funciones\":[{\"nombre\":\"Main\",\"parametros\":0,\"retorna\":\"None\"}],\"valido\":false}");
}

}  // namespace
}  // namespace tesmora
