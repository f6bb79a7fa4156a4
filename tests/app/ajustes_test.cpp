/*
 * Tests the settings record. A text that can't be parsed gives the no-file defaults, while a valid
 * object or array that lacks keys gives those defaults with velocidad 0. The written text has a
 * fixed layout, and loading and saving go through a folder, with each change to the recent list
 * saved. Speed indices from 4 upward all name the instant speed. Each disk test gets a fresh
 * temporary folder that is removed afterwards.
 */
#include "app/ajustes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "plataforma/archivos.hpp"

namespace fs = std::filesystem;
using namespace tesmora;

namespace {

Ajustes sin_archivo() { return Ajustes{}; }

Ajustes clave_faltante() {
  Ajustes a;
  a.velocidad = 0;
  return a;
}

TEST(Ajustes, ValoresPorDefecto) {
  EXPECT_EQ(Ajustes::desde_texto("{}"), clave_faltante());
  EXPECT_EQ(Ajustes::desde_texto(" \n{ }\t"), clave_faltante());
  const Ajustes d = sin_archivo();
  EXPECT_EQ(d.velocidad, 1u);
  EXPECT_TRUE(d.fijo_izq && d.fijo_der && d.depurar);
  EXPECT_FALSE(d.consola_min || d.oscuro);
  EXPECT_TRUE(d.modelo.empty() && d.recientes.empty());
}

TEST(Ajustes, ArchivosMalformadosDanLosValoresSinArchivo) {
  // Each text is rejected as a whole: a negative, fractional, exponent-written or too-large speed,
  // a speed given as a string, a key repeated within one object, a wrong type for a field,
  // trailing text, an unclosed object, an array with one item more than the eight fields, a bare
  // string or number, and a model string holding a raw byte.
  const char* casos[] = {
      "",
      "nulo",
      "{\"velocidad\": -1}",
      "{\"velocidad\": 1.5}",
      "{\"velocidad\": 1e2}",
      "{\"velocidad\": 18446744073709551616}",
      "{\"velocidad\": \"2\"}",
      "{\"depurar\": true, \"depurar\": false}",
      "{\"modelo\": null}",
      "{\"modelo\": 3}",
      "{\"recientes\": [\"a\", 2]}",
      "{\"recientes\": \"a\"}",
      "{\"oscuro\": 1}",
      "{\"oscuro\": true} x",
      "{\"oscuro\": true",
      "[\"m\", [], 0, true, true, true, false, false, 9]",
      "\"texto\"",
      "3",
      "{\"modelo\": \"\xff\"}",
  };
  for (const char* t : casos) EXPECT_EQ(Ajustes::desde_texto(t), sin_archivo()) << t;
}

TEST(Ajustes, ClavesDesconocidasYFormaDeArreglo) {
  // Unknown keys are skipped whatever they hold, nested objects and arrays included, and the known
  // keys around them are still read.
  Ajustes a = Ajustes::desde_texto(
      "{\"otra\": {\"x\": [1, {\"y\": null}]}, \"velocidad\": 3, \"oscuro\": true, \"recientes\": [\"/a\", \"/b\"],"
      " \"modelo\": \"m1\"}");
  EXPECT_EQ(a.velocidad, 3u);
  EXPECT_TRUE(a.oscuro);
  EXPECT_EQ(a.modelo, "m1");
  EXPECT_EQ(a.recientes, (std::vector<std::string>{"/a", "/b"}));

  // Keys of different objects may repeat; only one object's duplicates count.
  EXPECT_EQ(Ajustes::desde_texto("{\"otra\": {\"oscuro\": 1}, \"oscuro\": true}").oscuro, true);

  // The array form is positional in the written order: model, recents, speed, then the flags.
  // Items left out take their missing-key values, so fijo_der stays true here.
  Ajustes b = Ajustes::desde_texto("[\"m\", [\"/r\"], 2, false]");
  EXPECT_EQ(b.modelo, "m");
  EXPECT_EQ(b.recientes, std::vector<std::string>{"/r"});
  EXPECT_EQ(b.velocidad, 2u);
  EXPECT_FALSE(b.fijo_izq);
  EXPECT_TRUE(b.fijo_der);
  EXPECT_EQ(Ajustes::desde_texto("[]"), clave_faltante());
}

TEST(Ajustes, FormatoDelArchivo) {
  Ajustes a;
  EXPECT_EQ(a.a_texto(),
            "{\n  \"modelo\": \"\",\n  \"recientes\": [],\n  \"velocidad\": 1,\n  \"fijo_izq\": true,\n"
            "  \"fijo_der\": true,\n  \"depurar\": true,\n  \"consola_min\": false,\n  \"oscuro\": false\n}");
  // The quote, backslash and newline are escaped, a non-ASCII letter is written unchanged, and
  // each list item gets its own line.
  a.modelo = "m\"x\\\n";
  a.recientes = {"/uno", "/dós"};
  EXPECT_EQ(a.a_texto(),
            "{\n  \"modelo\": \"m\\\"x\\\\\\n\",\n  \"recientes\": [\n    \"/uno\",\n    \"/dós\"\n  ],\n"
            "  \"velocidad\": 1,\n  \"fijo_izq\": true,\n  \"fijo_der\": true,\n  \"depurar\": true,\n"
            "  \"consola_min\": false,\n  \"oscuro\": false\n}");
}

class AjustesEnDisco : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/tesmora-ajustes-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    dir = plantilla;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(AjustesEnDisco, IdaYVueltaCreandoLaCarpeta) {
  // Two folder levels that don't exist yet: loading gives the defaults and saving must create
  // them.
  const fs::path carpeta = dir / "datos" / "tesmora";
  Ajustes a = Ajustes::cargar(carpeta);
  EXPECT_EQ(a, sin_archivo());
  a.modelo = "claude-x";
  a.velocidad = 7;
  a.fijo_der = false;
  a.consola_min = true;
  a.oscuro = true;
  a.recientes = {"/a.tesmora"};
  ASSERT_TRUE(a.guardar());
  EXPECT_EQ(Ajustes::cargar(carpeta), a);
}

TEST_F(AjustesEnDisco, RecientesSinDuplicadosYConLimite) {
  Ajustes a = Ajustes::cargar(dir);
  // Nine insertions into a list capped at eight. Each goes to the front, so /r0, the oldest, falls
  // off, leaving /r8 first and /r1 last.
  for (int i = 0; i < 9; ++i) a.agregar_reciente("/r" + std::to_string(i));
  ASSERT_EQ(a.recientes.size(), 8u);
  EXPECT_EQ(a.recientes.front(), "/r8");
  EXPECT_EQ(a.recientes.back(), "/r1");
  a.agregar_reciente("/r4");
  EXPECT_EQ(a.recientes.size(), 8u);
  EXPECT_EQ(a.recientes.front(), "/r4");
  EXPECT_EQ(std::count(a.recientes.begin(), a.recientes.end(), "/r4"), 1);
  a.agregar_reciente("/R4");  // exact comparison: another entry
  EXPECT_EQ(a.recientes[1], "/r4");
  // Every change is on disk.
  EXPECT_EQ(Ajustes::cargar(dir).recientes, a.recientes);
}

TEST_F(AjustesEnDisco, CarpetaImposibleNoCambiaNada) {
  // A regular file sits where a folder is needed, so the settings folder can't be created below
  // it.
  ASSERT_TRUE(escribir_atomico(dir / "archivo", "x"));
  Ajustes a = Ajustes::cargar(dir / "archivo" / "sub");
  a.oscuro = true;
  EXPECT_FALSE(a.guardar());
  std::string datos;
  ASSERT_TRUE(leer_archivo(dir / "archivo", datos));
  EXPECT_EQ(datos, "x");
}

TEST(Velocidades, IndiceFueraDeRangoCorreComoInstantaneo) {
  // Index 0 is the slowest speed, with an 1100 ms delay. Indices 4, 7 and the largest 64-bit value
  // all map to Instantáneo.
  EXPECT_EQ(velocidad_de(0).retardo_ms, 1100u);
  EXPECT_EQ(velocidad_de(3).nombre, "Turbo");
  EXPECT_EQ(velocidad_de(4).nombre, "Instantáneo");
  EXPECT_EQ(velocidad_de(7).nombre, "Instantáneo");
  EXPECT_EQ(velocidad_de(UINT64_MAX).nombre, "Instantáneo");
  EXPECT_FALSE(es_instantanea(3));
  EXPECT_TRUE(es_instantanea(1000));
}

}  // namespace
