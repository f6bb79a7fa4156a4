// The command line as a user meets it: the built executable run with
// arguments, its standard output, standard error and exit status.
#include "cli/linea_comandos.hpp"
#include "exportar/pseudocodigo.hpp"
#include "modelo/archivo.hpp"
#include "proceso.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace tesmora {
namespace {

using prueba::correr;

const std::string P = std::string(TESMORA_FUENTES) + "/tests/cli/programas/";

struct Caso {
  const char* nombre;
  std::vector<std::string> argumentos;
  std::string salida;
  std::string errores;
  int codigo;
};

void comprobar(const std::vector<Caso>& casos) {
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto s = correr(c.argumentos);
    EXPECT_EQ(s.out, c.salida);
    EXPECT_EQ(s.err, c.errores);
    EXPECT_EQ(s.codigo, c.codigo);
  }
}

TEST(LineaComandos, UsoYArchivoFaltante) {
  const std::string uso = TEXTO_USO;
  ASSERT_EQ(uso.size(), 501u);
  std::istringstream lineas(uso);
  std::string linea;
  int n = 0;
  while (std::getline(lineas, linea)) {
    ++n;
    if (n != 3) {
      EXPECT_NE(linea[41], ' ') << linea;  // the description starts at the 42nd character
      EXPECT_EQ(linea[40], ' ') << linea;
    }
  }
  EXPECT_EQ(n, 6);
  const std::string falta = "Falta el archivo .tesmora (tesmora --ayuda)\n";
  comprobar({
      {"--ayuda", {"--ayuda"}, uso, "", 0},
      {"--help con mas argumentos", {"--help", "--validar", "x"}, uso, "", 0},
      {"--validar sin archivo", {"--validar"}, "", falta, 2},
      {"--ejecutar sin archivo", {"--ejecutar"}, "", falta, 2},
      {"--pseudocodigo sin archivo", {"--pseudocodigo"}, "", falta, 2},
  });
}

TEST(LineaComandos, SinOpcionLaVentanaArranca) {
  // The first argument alone chooses: any other text, another letter case, or
  // nothing at all leaves the decision to the window.
  const std::vector<std::vector<std::string>> casos = {
      {}, {"dibujo.tesmora"}, {"--Validar", "x.tesmora"}, {"--HELP"}, {"-h"}, {"notas.txt", "--validar"}, {""}};
  for (const auto& args : casos) {
    std::ostringstream out, err;
    EXPECT_EQ(procesar_argumentos(args, out, err), std::nullopt);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
  }
}

TEST(LineaComandos, ArchivosQueNoSonProgramas) {
  const auto fallo = [](const std::string& mensaje) {
    return nlohmann::json{{"errores", {{{"error", mensaje}}}}, {"valido", false}}.dump() + "\n";
  };
  const std::string invalido = "El archivo no es un programa Tesmora válido";
  for (const char* modo : {"--validar", "--ejecutar", "--pseudocodigo"}) {
    SCOPED_TRACE(modo);
    comprobar({
        {"no existe", {modo, P + "no_existe.tesmora"},
         fallo("No se pudo leer " + P + "no_existe.tesmora: No such file or directory"), "", 1},
        {"carpeta", {modo, P}, fallo("No se pudo leer " + P + ": Is a directory"), "", 1},
        {"formato ajeno", {modo, P + "otro_formato.tesmora"}, fallo(invalido), "", 1},
        {"no es UTF-8", {modo, P + "no_utf8.tesmora"},
         fallo("No se pudo leer " + P + "no_utf8.tesmora: el contenido no es texto UTF-8 válido"), "", 1},
    });
    // Broken JSON: the reader's own detail follows the message.
    const auto s = correr({modo, P + "no_json.tesmora"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err, "");
    const auto doc = nlohmann::json::parse(s.out);
    EXPECT_EQ(doc.dump() + "\n", s.out);  // compact, on one line
    EXPECT_EQ(doc["errores"][0]["error"].get<std::string>().rfind(invalido + ": ", 0), 0u) << s.out;
  }
  // A path that is not UTF-8 is reported with the bad byte replaced.
  const auto s = correr({"--validar", P + "mal\xff.tesmora"});
  EXPECT_EQ(s.out, fallo("No se pudo leer " + P + "mal\xef\xbf\xbd.tesmora: No such file or directory"));
  EXPECT_EQ(s.codigo, 1);
}

TEST(LineaComandos, LecturaAcotadaYTubos) {
  // An endless device is read only up to the largest accepted file.
  const auto cero = correr({"--validar", "/dev/zero"});
  EXPECT_EQ(cero.codigo, 1);
  const nlohmann::json esperado = {
      {"errores", {{{"error", "No se pudo leer /dev/zero: el archivo es demasiado grande (más de 256 MiB)"}}}},
      {"valido", false}};
  EXPECT_EQ(cero.out, esperado.dump() + "\n");
  // A pipe is still a file to read.
  std::ifstream archivo(P + "bucle.tesmora");
  const std::string programa((std::istreambuf_iterator<char>(archivo)), std::istreambuf_iterator<char>());
  const auto tubo = correr({"--validar", "/dev/stdin"}, programa);
  EXPECT_EQ(tubo.codigo, 0) << tubo.out;
  EXPECT_EQ(nlohmann::json::parse(tubo.out)["valido"], true);
}

TEST(LineaComandos, ValidarOrdenaLosErroresPorBloque) {
  const std::string errores =
      "{\n"
      "  \"errores\": [\n"
      "    {\n"
      "      \"bloque\": \"0b\",\n"
      "      \"error\": \"Falta el nombre de la variable\",\n"
      "      \"funcion\": \"Main\"\n"
      "    },\n"
      "    {\n"
      "      \"bloque\": \"a1\",\n"
      "      \"error\": \"Falta la variable destino\",\n"
      "      \"funcion\": \"Otra\"\n"
      "    },\n"
      "    {\n"
      "      \"bloque\": \"m2\",\n"
      "      \"error\": \"Condición: Expresión vacía\",\n"
      "      \"funcion\": \"Main\"\n"
      "    }\n"
      "  ],\n";
  const std::string funciones =
      "  \"funciones\": [\n"
      "    {\n"
      "      \"bloques\": 3,\n"
      "      \"nombre\": \"Main\",\n"
      "      \"parametros\": 0\n"
      "    },\n"
      "    {\n"
      "      \"bloques\": 1,\n"
      "      \"nombre\": \"Otra\",\n"
      "      \"parametros\": 1\n"
      "    }\n"
      "  ],\n";
  const std::string valido = "  \"valido\": false\n}\n";
  comprobar({
      {"--validar", {"--validar", P + "errores.tesmora", "resto", "ignorado"}, errores + funciones + valido, "", 1},
      // A fault in any function refuses the run, even when another one is chosen.
      {"--ejecutar", {"--ejecutar", P + "errores.tesmora", "--funcion", "Main"}, errores + valido, "", 1},
  });
  // Validation errors do not stop the pseudocode.
  std::ifstream f(P + "errores.tesmora", std::ios::binary);
  std::ostringstream texto;
  texto << f.rdbuf();
  const auto programa = leer_programa(texto.str());
  ASSERT_TRUE(programa);
  const auto s = correr({"--pseudocodigo", P + "errores.tesmora", "resto"});
  EXPECT_EQ(s.out, pseudocodigo_programa(*programa) + "\n");
  EXPECT_EQ(s.err, "");
  EXPECT_EQ(s.codigo, 0);
}

TEST(LineaComandos, ServidorMcp) {
  // Further arguments are ignored; the server answers line by line and ends
  // with the input.
  const auto s = correr({"--mcp", "--validar"}, "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
  EXPECT_EQ(s.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  EXPECT_EQ(s.codigo, 0);
  EXPECT_EQ(s.err.find("tesmora-mcp"), 0u) << s.err;  // the one banner line
}

TEST(LineaComandos, SalidaEstandarCerradaOTuboRoto) {
  // A closed descriptor 1 is reopened on the null device, and a pipe nobody
  // reads makes writes fail instead of killing the process.
  const auto cerrada = correr({"--validar", P + "bucle.tesmora"}, "", prueba::Destino::Cerrado);
  EXPECT_EQ(cerrada.codigo, 0);
  EXPECT_EQ(cerrada.err, "");
  const auto rota = correr({"--ayuda"}, "", prueba::Destino::Roto);
  EXPECT_EQ(rota.codigo, 0);
  EXPECT_EQ(rota.err, "");
}

}  // namespace
}  // namespace tesmora
