// The stdio loop: framing, parse errors, batches, notifications and the banner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/json_salida.hpp"
#include "cli/servidor_mcp.hpp"
#include "interprete/memoria.hpp"
#include "mcp/despacho.hpp"
#include "mcp/json_limitado.hpp"
#include "mcp/proyecto.hpp"

using nlohmann::json;

namespace {

struct Sesion {
  std::vector<json> respuestas;
  std::string salida;
  std::string errores;
};

Sesion servir(const std::string& entrada, std::size_t limite_linea = tesmora::TAMANO_MAXIMO_LINEA_MCP) {
  std::istringstream in(entrada);
  std::ostringstream out, err;
  EXPECT_EQ(tesmora::servir_mcp(in, out, err, limite_linea), 0);
  Sesion s{{}, out.str(), err.str()};
  std::istringstream lineas(s.salida);
  for (std::string linea; std::getline(lineas, linea);) s.respuestas.push_back(json::parse(linea));
  return s;
}

// A stream that cannot tell how much has arrived, like an unbuffered pipe.
class SinBufer : public std::streambuf {
 public:
  explicit SinBufer(std::string t) : t_(std::move(t)) {}

 protected:
  int_type underflow() override { return i_ < t_.size() ? traits_type::to_int_type(t_[i_]) : traits_type::eof(); }
  int_type uflow() override { return i_ < t_.size() ? traits_type::to_int_type(t_[i_++]) : traits_type::eof(); }

 private:
  std::string t_;
  std::size_t i_ = 0;
};

TEST(ServidorMcp, FramingAndBlankLines) {
  // A last line without "\n", CRLF endings, and blank lines that get no reply.
  const std::string entrada = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r\n\n   \n\t\r\n{\"id\":2,\"method\":\"ping\"}";
  const std::string esperada = "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n";
  EXPECT_EQ(servir(entrada).salida, esperada);
  SinBufer bufer(entrada);
  std::istream in(&bufer);
  std::ostringstream out, err;
  EXPECT_EQ(tesmora::servir_mcp(in, out, err), 0);
  EXPECT_EQ(out.str(), esperada);
}

TEST(ServidorMcp, ParseErrorsAnsweredWithNullId) {
  const std::string casos[] = {
      "{\"id\":1,\"method\":\"ping\"} {\"id\":2}",  // trailing value
      "{\"id\":1,",                                  // truncated
      "no es json",
  };
  for (const auto& linea : casos) {
    const auto s = servir(linea + "\n{\"id\":9,\"method\":\"ping\"}\n");
    ASSERT_EQ(s.respuestas.size(), 2u) << linea;
    EXPECT_EQ(s.respuestas[0]["id"], nullptr);
    EXPECT_EQ(s.respuestas[0]["error"]["code"], -32700);
    const std::string mensaje = s.respuestas[0]["error"]["message"];
    EXPECT_EQ(mensaje.rfind("JSON inválido: ", 0), 0u) << mensaje;
    EXPECT_NE(mensaje.find("line 1"), std::string::npos) << mensaje;
    // The loop goes on after the error.
    EXPECT_EQ(s.respuestas[1]["id"], 9);
  }
}

TEST(ServidorMcp, DeepNestingRefusedWithoutRecursion) {
  const std::string profundo = std::string(100000, '[') + std::string(100000, ']');
  auto s = servir(profundo + "\n");
  ASSERT_EQ(s.respuestas.size(), 1u);
  EXPECT_EQ(s.respuestas[0]["error"]["code"], -32700);

  // The line's limit is accepted (an array of notifications gives no output); one level more is not.
  const std::size_t limite = tesmora::PROFUNDIDAD_LINEA_MCP;
  s = servir(std::string(limite, '[') + std::string(limite, ']') + "\n");
  EXPECT_TRUE(s.respuestas.empty());
  s = servir(std::string(limite + 1, '[') + std::string(limite + 1, ']') + "\n");
  ASSERT_EQ(s.respuestas.size(), 1u);
  EXPECT_EQ(s.respuestas[0]["error"]["code"], -32700);
  EXPECT_NE(s.respuestas[0]["error"]["message"].get<std::string>().find("more than " + std::to_string(limite) + " nested"),
            std::string::npos);

  // Brackets inside strings do not count.
  s = servir("{\"id\":1,\"method\":\"ping\",\"x\":\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"}\n");
  ASSERT_EQ(s.respuestas.size(), 1u);
  EXPECT_EQ(s.respuestas[0]["result"], json::object());
}

TEST(ServidorMcp, BatchesKeepOrderAndSkipNotifications) {
  auto s = servir(
      "[{\"id\":1,\"method\":\"ping\"},{\"method\":\"notifications/initialized\"},{\"id\":2,\"method\":\"ping\"}]\n");
  ASSERT_EQ(s.respuestas.size(), 2u);
  EXPECT_EQ(s.respuestas[0]["id"], 1);
  EXPECT_EQ(s.respuestas[1]["id"], 2);

  s = servir("[{\"method\":\"ping\"}]\n{\"method\":\"tools/call\",\"params\":{\"name\":\"x\"}}\n7\n");
  EXPECT_EQ(s.salida, "");

  // An empty batch is one invalid request, answered with a null id.
  const std::string lote_vacio =
      "{\"error\":{\"code\":-32600,\"message\":\"Petición inválida: el lote está vacío\"},\"id\":null,"
      "\"jsonrpc\":\"2.0\"}\n";
  for (const std::string linea : {"[]", " [ \t] ", "\xEF\xBB\xBF[]"}) {
    EXPECT_EQ(servir(linea + "\n{\"id\":1,\"method\":\"ping\"}\n").salida,
              lote_vacio + "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n")
        << linea;
  }
}

TEST(ServidorMcp, InvalidUtf8AndNulBytesAreParseErrors) {
  // Neither ends the session nor is silently cut: the line gets -32700 and the
  // next request is served.
  const std::string casos[] = {
      "\xff\xfe",
      "{\"id\":1,\"method\":\"ping\xff\"}",
      std::string("{\"id\":1,\"method\":\"ping\"}") + '\0' + "{\"id\":3}",
      std::string("{\"id\":1,") + '\0' + "\"method\":\"ping\"}",
  };
  for (const auto& linea : casos) {
    const auto s = servir(linea + "\n{\"id\":2,\"method\":\"ping\"}\n");
    ASSERT_EQ(s.respuestas.size(), 2u) << s.salida;
    EXPECT_EQ(s.respuestas[0]["id"], nullptr);
    EXPECT_EQ(s.respuestas[0]["error"]["code"], -32700);
    const std::string mensaje = s.respuestas[0]["error"]["message"];
    EXPECT_EQ(mensaje.rfind("JSON inválido: parse error at line 1, column ", 0), 0u) << mensaje;
    EXPECT_EQ(s.respuestas[1]["id"], 2);
  }
}

TEST(ServidorMcp, BannerNamesTheProjectFolder) {
  const auto carpeta = std::filesystem::temp_directory_path() / "tesmora_banner";
  std::filesystem::create_directories(carpeta);
  const auto canonica = std::filesystem::canonical(carpeta);
  ::setenv("TESMORA_RAIZ", carpeta.c_str(), 1);
  auto s = servir("");
  EXPECT_EQ(s.errores, "tesmora-mcp 0.2.0 · proyecto: " + canonica.native() + "\n");
  EXPECT_EQ(s.salida, "");

  // An empty TESMORA_RAIZ counts as unset: the current folder is the project.
  ::setenv("TESMORA_RAIZ", "", 1);
  const auto antes = std::filesystem::current_path();
  std::filesystem::current_path(carpeta);
  s = servir("");
  std::filesystem::current_path(antes);
  ::unsetenv("TESMORA_RAIZ");
  EXPECT_EQ(s.errores, "tesmora-mcp 0.2.0 · proyecto: " + canonica.native() + "\n");
  std::filesystem::remove_all(carpeta);
}

TEST(ServidorMcp, LinesOverTheLimitAreRefusedAndSkipped) {
  // Lines cross the reader's 64 KiB pieces; the limit is scaled down.
  const std::string ping = "{\"id\":1,\"method\":\"ping\"}";
  auto numeros = [](std::size_t n) {
    std::string t = "[0";
    while (t.size() + 3 <= n) t += ",0";
    return t + std::string(n - t.size() - 1, ' ') + "]";
  };
  struct Caso {
    std::string linea;
    std::size_t limite;
    bool cabe;
  };
  const Caso casos[] = {
      {ping + std::string(1000 - ping.size(), ' '), 1000, true},  // exactly the limit
      {ping + std::string(1001 - ping.size(), ' '), 1000, false},
      {numeros(5000), 1000, false},
      {ping + std::string(200000, ' '), 300000, true},
      {numeros(300001), 300000, false},
      {ping + std::string((1 << 20) - ping.size(), ' '), 1 << 20, true},
      {numeros((1 << 20) + 1), 1 << 20, false},
  };
  for (const Caso& c : casos) {
    const auto s = servir(c.linea + "\n{\"id\":2,\"method\":\"ping\"}\n", c.limite);
    ASSERT_EQ(s.respuestas.size(), 2u) << c.linea.size();
    EXPECT_EQ(s.respuestas[1], json::parse("{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}"));
    if (c.cabe) {
      EXPECT_FALSE(s.respuestas[0].contains("error")) << s.respuestas[0].dump().substr(0, 200);
      continue;
    }
    const std::string medida = c.limite == (1u << 20) ? "1 MiB" : std::to_string(c.limite) + " bytes";
    EXPECT_EQ(s.respuestas[0], json({{"error", {{"code", -32700},
                                                {"message", "JSON inválido: la línea es demasiado larga (más de " + medida + ")"}}},
                                     {"id", nullptr},
                                     {"jsonrpc", "2.0"}}));
  }
  // A long last line without its line break is refused the same way.
  const auto s = servir(ping + "\n" + numeros(5000), 1000);
  ASSERT_EQ(s.respuestas.size(), 2u);
  EXPECT_EQ(s.respuestas[1]["error"]["code"], -32700);
  EXPECT_EQ(tesmora::TAMANO_MAXIMO_LINEA_MCP, std::size_t{256} << 20);
}

TEST(ServidorMcp, IdsAreEchoedAsTheClientWroteThem) {
  const std::string ids[] = {
      "18446744073709551617", "123456789012345678901234567890", "-5", "-0", "1.50", "1e2", "-2.5E-3",
      "9007199254740993",     "\"\\u0061b\\/\\u00e9\"",           "\"é\"", "null", "[1, 2.0]", "{ \"a\" : 1e0 }",
  };
  for (const std::string& id : ids) {
    // Success and error replies, alone and in a batch, with the key written with
    // an escape, and after a byte-order mark.
    const auto s = servir("{\"id\": " + id + " ,\"method\":\"ping\"}\n{\"method\":\"x\",\"id\":" + id + "}\n" +
                          "[7, {\"\\u0069d\":" + id + ",\"method\":\"ping\"}, {\"id\":3,\"method\":\"ping\"}]\n" +
                          "\xEF\xBB\xBF{\"id\":" + id + ",\"method\":\"ping\"}\n" +
                          "\xEF\xBB\xBF [{\"method\":\"x\",\"id\":" + id + "}]\n");
    EXPECT_EQ(s.salida, "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":{}}\n" +
                            "{\"error\":{\"code\":-32601,\"message\":\"Método no soportado: x\"},\"id\":" + id +
                            ",\"jsonrpc\":\"2.0\"}\n" + "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":{}}\n" +
                            "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{}}\n" +
                            "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":{}}\n" +
                            "{\"error\":{\"code\":-32601,\"message\":\"Método no soportado: x\"},\"id\":" + id +
                            ",\"jsonrpc\":\"2.0\"}\n");
  }
  // Of repeated ids the last counts, as in the parsed request; an "id" inside params is not the request's.
  const auto s = servir("{\"id\":1,\"params\":{\"id\":5},\"id\":2.0,\"method\":\"ping\"}\n");
  EXPECT_EQ(s.salida, "{\"id\":2.0,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

// When a line cannot be parsed for lack of memory, its ids are read from the
// text alone, which may then be cut or broken anywhere: a reply carries only
// an id that stands whole, and the walk ends on any text.
TEST(ServidorMcp, IdsReadWithoutParsingAreCheckedBeforeTheyAreEchoed) {
  for (const char* id : {"1", "-0", "1.50", "-2.5E-3", "18446744073709551617", "null", "\"\"", "\"a\\u00e9\\\"\\/\"",
                         "\"é\""}) {
    EXPECT_TRUE(tesmora::id_escribible(id)) << id;
  }
  for (const char* id : {"", "01", "1.", "-", "1e", "+1", "1 ", "\"abc", "\"", "\"a\\x\"", "\"a\\u12\"", "\"\\\"",
                         "\"\x01\"", "\"\xff\"", "[1]", "nul", "true", "\"a\"b\""}) {
    EXPECT_FALSE(tesmora::id_escribible(id)) << id;
  }
  // The first entry of each line, and the walk's end.
  const std::pair<std::string, std::optional<std::string>> lineas[] = {
      {"{\"id\":7,\"method\":\"ping\"", "7"}, {"[{\"id\":1}, ,,, }", "1"}, {"[{\"id\":", ""},
      {"[\"\\", std::nullopt},              {"x", std::nullopt},          {"", std::nullopt},
  };
  for (const auto& [linea, primero] : lineas) {
    tesmora::IdsDeLinea ids(linea);
    std::optional<std::string_view> id;
    ASSERT_TRUE(ids.siguiente(id)) << linea;
    EXPECT_EQ(id ? std::optional<std::string>(*id) : std::nullopt, primero) << linea;
    int resto = 0;
    while (ids.siguiente(id)) ASSERT_LT(++resto, 10) << linea;
  }
  // A batch: one entry per element, an id or none.
  std::vector<std::optional<std::string>> hallados;
  tesmora::IdsDeLinea ids("[{\"id\":1},5,\"x\",{\"method\":\"m\"},{\"id\":\"b\"}]");
  for (std::optional<std::string_view> id; ids.siguiente(id);) {
    hallados.push_back(id ? std::optional<std::string>(*id) : std::nullopt);
  }
  EXPECT_EQ(hallados, (std::vector<std::optional<std::string>>{"1", std::nullopt, std::nullopt, std::nullopt, "\"b\""}));
}

// A program whose deepest container stands at level 4 + niveles_extra (block
// lists and while blocks alternating down from the body); a file with it reads
// up to the reader's limit.
json anidado(int niveles_extra) {
  std::string t = R"({"functions": [{"name": "Main", "body": )";
  for (int i = 0; i < niveles_extra; ++i) t += i % 2 == 0 ? "[" : R"({"type": "while", "cond": "1 < 0", "body": )";
  t += niveles_extra % 2 == 0 ? "[]" : R"({"type": "comment"})";
  for (int i = niveles_extra - 1; i >= 0; --i) t += i % 2 == 0 ? "]" : "}";
  return json::parse(t + "}]}");
}

TEST(ServidorMcp, AProgramSentNestsAsDeepAsAFile) {
  const json hondo = anidado(static_cast<int>(tesmora::LIMITE_ANIDAMIENTO) - 4);
  const json demasiado = anidado(static_cast<int>(tesmora::LIMITE_ANIDAMIENTO) - 3);
  auto validar = [](int id, const json& programa) {
    return json({{"id", id},
                 {"method", "tools/call"},
                 {"params", {{"name", "tesmora_validar"}, {"arguments", {{"programa", programa}}}}}});
  };
  // Alone and in a batch the program at the file's limit is read; one level more is
  // refused by the program reader (alone) or by the line's limit (in a batch).
  const auto s = servir(validar(1, hondo).dump() + "\n" + json::array({validar(2, hondo)}).dump() + "\n" +
                        validar(3, demasiado).dump() + "\n" + json::array({validar(4, demasiado)}).dump() + "\n");
  ASSERT_EQ(s.respuestas.size(), 4u) << s.salida.substr(0, 500);
  for (int i : {0, 1}) {
    ASSERT_TRUE(s.respuestas[i].contains("result")) << s.respuestas[i].dump().substr(0, 300);
    EXPECT_EQ(s.respuestas[i]["result"]["isError"], false);
    EXPECT_EQ(json::parse(s.respuestas[i]["result"]["content"][0]["text"].get<std::string>())["valido"], true);
  }
  EXPECT_EQ(s.respuestas[2]["result"]["isError"], true);
  EXPECT_NE(s.respuestas[2]["result"]["content"][0]["text"].get<std::string>().find("límite de anidamiento de 127"),
            std::string::npos);
  EXPECT_EQ(s.respuestas[3]["error"]["code"], -32700);
}

}  // namespace

namespace {

// Writes its output, then asks for a number and writes it back.
const json ECO = {{"functions",
                   {{{"name", "Main"},
                     {"body",
                      {{{"type", "declare"}, {"names", "n"}, {"varType", "Integer"}},
                       {{"type", "output"}, {"expr", "\"a é\""}},
                       {{"type", "input"}, {"target", "n"}, {"prompt", "n"}},
                       {{"type", "output"}, {"expr", "n"}}}}}}}};

TEST(ServidorMcp, LongToolResultsAreWrittenAsTheirTreeWouldBe) {
  // The tools whose results the server writes as it makes them give the same
  // bytes as the dispatcher's tree, failures included.
  const json casos = json::array({{{"nombre", "bien"}, {"entradas", {"4"}}, {"salida_esperada", {"a é", "4"}}},
                                  {{"nombre", "mal"}, {"entradas", json::array()}, {"contiene", {"x"}}}});
  const std::vector<json> llamadas = {
      {{"name", "tesmora_probar_casos"}, {"arguments", {{"programa", ECO}, {"casos", casos}}}},
      {{"name", "tesmora_probar_casos"}, {"arguments", {{"programa", ECO}}}},
      {{"name", "tesmora_probar_casos"}, {"arguments", {{"programa", ECO}, {"casos", casos}, {"funcion", "nadie"}}}},
      {{"name", "tesmora_ejecutar"}, {"arguments", {{"programa", ECO}, {"entradas", {"5"}}}}},
      {{"name", "tesmora_ejecutar"}, {"arguments", {{"programa", 3}}}},
  };
  for (const json& params : llamadas) {
    const json peticion = {{"jsonrpc", "2.0"}, {"id", 9}, {"method", "tools/call"}, {"params", params}};
    const auto esperada = tesmora::atender_peticion_mcp(tesmora::raiz_proyecto_mcp(), peticion);
    ASSERT_TRUE(esperada);
    EXPECT_EQ(servir(peticion.dump() + "\n").salida, tesmora::json_compacto(*esperada) + "\n") << params.dump();
  }
  // Twenty cases of 128 KiB of output each pass a 2 MiB budget together: the
  // tool's error, once.
  tesmora::fijar_presupuesto_memoria(std::size_t{2} << 20);
  const json largo = {{"functions",
                       {{{"name", "Main"},
                         {"body",
                          {{{"type", "declare"}, {"names", "s"}, {"varType", "String"}},
                           {{"type", "assign"}, {"target", "s"}, {"expr", "\"xxxxxxxxxxxxxxxx\""}},
                           {{"type", "while"},
                            {"cond", "len(s) < 100000"},
                            {"body", {{{"type", "assign"}, {"target", "s"}, {"expr", "s & s"}}}}},
                           {{"type", "output"}, {"expr", "s"}}}}}}}};
  json peticion = {{"jsonrpc", "2.0"},
                   {"id", 1},
                   {"method", "tools/call"},
                   {"params", {{"name", "tesmora_probar_casos"}, {"arguments", {{"programa", largo}}}}}};
  json& casos_largos = peticion["params"]["arguments"]["casos"];
  for (int i = 0; i < 20; ++i) casos_largos.push_back(json::object());
  const auto s = servir(peticion.dump() + "\n");
  tesmora::fijar_presupuesto_memoria(0);
  ASSERT_EQ(s.respuestas.size(), 1u);
  EXPECT_EQ(s.respuestas[0]["result"]["isError"], true);
  EXPECT_EQ(s.respuestas[0]["result"]["content"][0]["text"], tesmora::MENSAJE_SIN_MEMORIA);
}

}  // namespace
