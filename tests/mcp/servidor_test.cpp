// The stdio loop: framing, parse errors, batches, notifications and the banner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/servidor_mcp.hpp"

using nlohmann::json;

namespace {

struct Sesion {
  std::vector<json> respuestas;
  std::string salida;
  std::string errores;
};

Sesion servir(const std::string& entrada) {
  std::istringstream in(entrada);
  std::ostringstream out, err;
  EXPECT_EQ(tesmora::servir_mcp(in, out, err), 0);
  Sesion s{{}, out.str(), err.str()};
  std::istringstream lineas(s.salida);
  for (std::string linea; std::getline(lineas, linea);) s.respuestas.push_back(json::parse(linea));
  return s;
}

TEST(ServidorMcp, FramingAndBlankLines) {
  // A last line without "\n", CRLF endings, and blank lines that get no reply.
  const auto s = servir("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r\n\n   \n\t\r\n{\"id\":2,\"method\":\"ping\"}");
  ASSERT_EQ(s.respuestas.size(), 2u);
  EXPECT_EQ(s.salida, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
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

  // 128 levels are accepted (an array of notifications gives no output); 129 are not.
  s = servir(std::string(128, '[') + std::string(128, ']') + "\n");
  EXPECT_TRUE(s.respuestas.empty());
  s = servir(std::string(129, '[') + std::string(129, ']') + "\n");
  ASSERT_EQ(s.respuestas.size(), 1u);
  EXPECT_EQ(s.respuestas[0]["error"]["code"], -32700);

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

  s = servir("[]\n[{\"method\":\"ping\"}]\n{\"method\":\"tools/call\",\"params\":{\"name\":\"x\"}}\n7\n");
  EXPECT_EQ(s.salida, "");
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

}  // namespace
