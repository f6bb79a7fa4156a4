// The MCP tools: their arguments, their error texts, what they write and where.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/json_salida.hpp"
#include "mcp/herramientas_mcp.hpp"
#include "mcp/recursos_mcp.hpp"
#include "modelo/archivo.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const json SUMA = {
    {"title", "Suma"},
    {"functions",
     {{{"name", "Main"},
       {"body",
        {{{"type", "declare"}, {"names", "a, b"}, {"varType", "Integer"}},
         {{"type", "input"}, {"target", "a"}, {"prompt", "a"}},
         {{"type", "input"}, {"target", "b"}, {"prompt", "b"}},
         {{"type", "output"}, {"expr", "a + b"}}}}},
      {{"name", "Doble"},
       {"params", {{{"name", "x"}, {"type", "Integer"}}}},
       {"returnType", "Integer"},
       {"returnVar", "r"},
       {"body",
        {{{"type", "declare"}, {"names", "r"}, {"varType", "Integer"}},
         {{"type", "assign"}, {"target", "r"}, {"expr", "x * 2"}}}}}}}};

// Main holds an if block whose condition is empty.
const json INVALIDO = {{"functions", {{{"name", "Main"}, {"body", {{{"id", "b1"}, {"type", "if"}}}}}}}};

const json CICLO = {
    {"functions",
     {{{"name", "Main"},
       {"body",
        {{{"type", "declare"}, {"names", "i"}, {"varType", "Integer"}},
         {{"type", "assign"}, {"target", "i"}, {"expr", "0"}},
         {{"type", "while"}, {"cond", "verdadero"}, {"body", {{{"type", "assign"}, {"target", "i"}, {"expr", "i + 1"}}}}}}}}}}};

class Herramientas : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("tesmora_herramientas_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "proj");
    fs::create_directories(base_ / "afuera");
    base_ = fs::canonical(base_);
    raiz_ = base_ / "proj";
  }
  void TearDown() override { fs::remove_all(base_); }

  // The tool's value, or the text "ERROR " and its error.
  json llamar(std::string_view herramienta, const json& args) {
    auto r = tesmora::ejecutar_herramienta_mcp(raiz_, herramienta, args);
    return r ? *r : json("ERROR " + r.error());
  }
  std::string error(std::string_view herramienta, const json& args) {
    auto r = tesmora::ejecutar_herramienta_mcp(raiz_, herramienta, args);
    EXPECT_FALSE(r) << herramienta << " " << args;
    return r ? std::string() : r.error();
  }
  void escribir(const fs::path& ruta, const std::string& contenido) {
    fs::create_directories(ruta.parent_path());
    std::ofstream(ruta) << contenido;
  }
  std::string leer(const fs::path& ruta) {
    std::stringstream s;
    s << std::ifstream(ruta).rdbuf();
    return s.str();
  }
  std::string fuera(const std::string& texto) {
    return "La ruta '" + texto + "' está fuera del proyecto (" + raiz_.native() + ").";
  }

  fs::path base_;
  fs::path raiz_;
};

TEST_F(Herramientas, GuideSections) {
  const std::string guia(tesmora::guia_ia());
  ASSERT_FALSE(guia.empty());
  for (const json& args : {json::object(), json({{"seccion", "  "}}), json({{"seccion", 4}}),
                           json({{"seccion", "Bloques "}}), json({{"seccion", "no hay tal"}})}) {
    EXPECT_EQ(llamar("tesmora_guia", args), guia) << args;
  }
  for (const char* s : {"Expresiones", "4. EXPRESIONES", "expresiones"}) {
    const std::string seccion = llamar("tesmora_guia", {{"seccion", s}});
    EXPECT_EQ(seccion.rfind("## 4. Expresiones\n", 0), 0u) << s;
    EXPECT_EQ(seccion.find("\n## "), std::string::npos);
    EXPECT_NE(guia.find(seccion.substr(3) + "\n## 5. "), std::string::npos);
  }
  // A word of the title line gives the part before the first section.
  const std::string titulo = llamar("tesmora_guia", {{"seccion", "guía"}});
  EXPECT_EQ(titulo, "## " + guia.substr(0, guia.find("\n## ")));
}

TEST_F(Herramientas, OpenRefusals) {
  EXPECT_EQ(error("tesmora_abrir", json::object()), "Falta 'ruta'.");
  EXPECT_EQ(error("tesmora_abrir", {{"ruta", "no.tesmora"}}), "No existe " + raiz_.native() + "/no.tesmora");
  EXPECT_EQ(error("tesmora_abrir", {{"ruta", "/etc/hosts"}}), fuera("/etc/hosts"));
  EXPECT_EQ(error("tesmora_nada", json::object()), "Herramienta desconocida: tesmora_nada");
}

TEST_F(Herramientas, ListAndDrawFiles) {
  const std::string suma = tesmora::escribir_programa(*tesmora::leer_programa(tesmora::json_compacto(SUMA)));
  escribir(raiz_ / "a" / "b.tesmora", suma);
  escribir(raiz_ / "roto.tesmora", "{");
  escribir(base_ / "afuera" / "ajeno.tesmora", suma);
  fs::create_symlink(base_ / "afuera" / "ajeno.tesmora", raiz_ / "enlace.tesmora");
  const json lista = llamar("tesmora_listar", json::object())["diagramas"];
  ASSERT_EQ(lista.size(), 3u) << lista;
  EXPECT_EQ(lista[0], json({{"funciones", 2}, {"ruta", "a/b.tesmora"}, {"titulo", "Suma"}, {"valido", true}}));
  EXPECT_EQ(lista[1], json({{"error", fuera("enlace.tesmora")}, {"ruta", "enlace.tesmora"}}));
  EXPECT_EQ(lista[2]["error"].get<std::string>().rfind("El archivo no es un programa Tesmora válido: ", 0), 0u);
  EXPECT_EQ(error("tesmora_listar", {{"carpeta", "../afuera"}}), fuera("../afuera"));

  EXPECT_EQ(llamar("tesmora_svg", {{"ruta", "a/b.tesmora"}, {"salida", "img/dibujo.png"}}),
            json({{"guardado", "img/dibujo.svg"}}));
  EXPECT_NE(leer(raiz_ / "img" / "dibujo.svg").find("Suma — Main"), std::string::npos);
  EXPECT_EQ(error("tesmora_svg", {{"programa", SUMA}, {"funcion", "nada"}}), "No existe la función 'nada'");
  EXPECT_EQ(error("tesmora_svg", {{"programa", SUMA}}), "Falta 'salida'.");
  EXPECT_EQ(error("tesmora_svg", {{"programa", SUMA}, {"salida", "."}}), fuera("."));
}

}  // namespace
