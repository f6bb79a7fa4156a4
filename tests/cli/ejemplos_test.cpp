// The six example programs run headless through the executable, with inputs,
// compared whole with the expected result documents.
#include "ejemplos/ejemplos.hpp"
#include "exportar/pseudocodigo.hpp"
#include "modelo/archivo.hpp"
#include "proceso.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tesmora {
namespace {

// Opens in binary mode so the bytes, line endings included, reach the comparison exactly as stored
// in the expected-result file.
std::string leer_archivo(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// One headless run: an index into EJEMPLOS, the options placed after the file argument, the name
// of the expected JSON document, and the exit status the run must give.
struct Caso {
  std::size_t ejemplo;
  std::vector<std::string> opciones;  // after the file argument
  const char* esperado;               // file under tests/cli/esperado
  int codigo;
};

TEST(EjemplosSinVentana, ResultadosCompletos) {
  // Each run rewrites the program files in this folder under the build directory, so nothing is
  // left over from a previous run.
  const std::filesystem::path carpeta = std::filesystem::path(TESMORA_COMPILACION) / "pruebas_cli";
  std::filesystem::create_directories(carpeta);
  // Two cases expect exit status 1: the greeting with no inputs, and Fibonacci of 100000 stopped
  // after 40 steps by --max-pasos.
  const std::vector<Caso> casos = {
      {0, {"--entradas", "Ana"}, "saludo.json", 0},
      {0, {}, "saludo_sin_entradas.json", 1},
      {1, {"--entradas", "3, 9, 4"}, "mayor.json", 0},
      {2, {"--entradas", "5"}, "factorial.json", 0},
      {2, {"--entradas", "5", "--funcion", "FACTORIAL"}, "factorial_sola.json", 0},
      {3, {"--entradas", "3,8,,x,9.5"}, "promedio.json", 0},
      {4, {"--entradas", "50,75,60,99"}, "adivina.json", 0},
      {5, {"--entradas", "7"}, "fibonacci.json", 0},
      {5, {"--entradas", "100000", "--max-pasos", "40"}, "fibonacci_limite.json", 1},
  };
  for (const Caso& c : casos) {
    const auto& ejemplo = EJEMPLOS.at(c.ejemplo);
    // Names the failing case in the output, since every case shares this one test.
    SCOPED_TRACE(std::string(ejemplo.id) + " " + c.esperado);
    const auto archivo = carpeta / (std::string(ejemplo.id) + ".tesmora");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the executable reads it.
    std::ofstream(archivo, std::ios::binary) << escribir_programa(ejemplo.construir());
    std::vector<std::string> argumentos = {"--ejecutar", archivo.string()};
    argumentos.insert(argumentos.end(), c.opciones.begin(), c.opciones.end());
    const auto s = prueba::correr(argumentos);
    // The whole output document must match byte for byte, not just some of its fields.
    EXPECT_EQ(s.out, leer_archivo(std::filesystem::path(TESMORA_FUENTES) / "tests/cli/esperado" / c.esperado));
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(s.codigo, c.codigo);
  }
}

// The README runs the example file the repository ships: it is the built-in
// «Hola, nombre» and gives exactly the results the README shows.
TEST(EjemplosSinVentana, ArchivoDelRepositorio) {
  const auto archivo = std::filesystem::path(TESMORA_FUENTES) / "ejemplos/saludo.tesmora";
  // Parses the shipped file with the same reader the executable uses.
  const auto leido = leer_programa(leer_archivo(archivo));
  // valor() is only read after this check; a failed read ends the test here.
  ASSERT_TRUE(leido.ok());
  // Compares the pseudocode text of the two programs.
  EXPECT_EQ(pseudocodigo_programa(leido.valor()), pseudocodigo_programa(ejemplo_saludo()));

  const auto corrida = prueba::correr({"--ejecutar", archivo.string(), "--entradas", "Ana"});
  EXPECT_EQ(corrida.out, leer_archivo(std::filesystem::path(TESMORA_FUENTES) / "tests/cli/esperado/saludo.json"));
  EXPECT_EQ(corrida.codigo, 0);
  // With no --entradas, the run must stop with status 1 and print the same document as the first
  // test's no-input case.
  const auto sin_entradas = prueba::correr({"--ejecutar", archivo.string()});
  EXPECT_EQ(sin_entradas.out,
            leer_archivo(std::filesystem::path(TESMORA_FUENTES) / "tests/cli/esperado/saludo_sin_entradas.json"));
  EXPECT_EQ(sin_entradas.codigo, 1);
  const auto validar = prueba::correr({"--validar", archivo.string()});
  // Only checks that the key appears in the printed report, not its full layout.
  EXPECT_NE(validar.out.find("\"valido\": true"), std::string::npos) << validar.out;
  EXPECT_EQ(validar.codigo, 0);
}

}  // namespace
}  // namespace tesmora
