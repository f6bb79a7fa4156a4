// The MCP tools: their arguments, their error texts, what they write and where.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/json_salida.hpp"
#include "cli/validacion_json.hpp"
#include "interprete/memoria.hpp"
#include "mcp/herramientas_mcp.hpp"
#include "mcp/recursos_mcp.hpp"
#include "modelo/archivo.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A valid program used as the known-good input. Main reads two integers and prints their sum, and
// Doble takes one Integer and returns r = x * 2.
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

// The while condition is always true, so a run of this program ends only at the step limit.
const json CICLO = {
    {"functions",
     {{{"name", "Main"},
       {"body",
        {{{"type", "declare"}, {"names", "i"}, {"varType", "Integer"}},
         {{"type", "assign"}, {"target", "i"}, {"expr", "0"}},
         {{"type", "while"}, {"cond", "verdadero"}, {"body", {{{"type", "assign"}, {"target", "i"}, {"expr", "i + 1"}}}}}}}}}}};

// Each test gets a fresh directory named by the process id. proj is the project root and afuera is
// a sibling outside it.
class Herramientas : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("tesmora_herramientas_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "proj");
    fs::create_directories(base_ / "afuera");
    // Canonicalized after creation, so raiz_ and the expected error texts built from it use the
    // resolved path even when the temp directory is reached through a link.
    base_ = fs::canonical(base_);
    raiz_ = base_ / "proj";
  }
  void TearDown() override { fs::remove_all(base_); }

  // The tool's value, or the text "ERROR " and its error.
  json llamar(std::string_view herramienta, const json& args) {
    // Folds a failure into the string "ERROR ..." so one EXPECT_EQ can compare either outcome.
    auto r = tesmora::ejecutar_herramienta_mcp(raiz_, herramienta, args);
    return r ? *r : json("ERROR " + r.error());
  }
  std::string error(std::string_view herramienta, const json& args) {
    auto r = tesmora::ejecutar_herramienta_mcp(raiz_, herramienta, args);
    // Failure is expected here. An unexpected success returns an empty string, so the caller's
    // comparison fails as well.
    EXPECT_FALSE(r) << herramienta << " " << args;
    return r ? std::string() : r.error();
  }
  void escribir(const fs::path& ruta, const std::string& contenido) {
    fs::create_directories(ruta.parent_path());
    // Parent folders are created first. The temporary stream flushes and closes at the end of the
    // statement, before the tool reads the file.
    std::ofstream(ruta) << contenido;
  }
  std::string leer(const fs::path& ruta) {
    std::stringstream s;
    s << std::ifstream(ruta).rdbuf();
    return s.str();
  }
  std::string fuera(const std::string& texto) {
    // The exact refusal text for a path outside the project. It quotes the path as given and names
    // the project root.
    return "La ruta '" + texto + "' está fuera del proyecto (" + raiz_.native() + ").";
  }

  fs::path base_;
  fs::path raiz_;
};

TEST_F(Herramientas, GuideSections) {
  const std::string guia(tesmora::guia_ia());
  ASSERT_FALSE(guia.empty());
  // Each of these returns the whole guide unchanged: no argument, a blank name, a non-string, a
  // name with a trailing space, and an unknown name.
  for (const json& args : {json::object(), json({{"seccion", "  "}}), json({{"seccion", 4}}),
                           json({{"seccion", "Bloques "}}), json({{"seccion", "no hay tal"}})}) {
    EXPECT_EQ(llamar("tesmora_guia", args), guia) << args;
  }
  // The title word, the full heading and a lowercase form all select section 4.
  for (const char* s : {"Expresiones", "4. EXPRESIONES", "expresiones"}) {
    const std::string seccion = llamar("tesmora_guia", {{"seccion", s}});
    // The reply starts at its own heading and contains no other heading. Without its "## " it
    // appears in the guide directly before section 5's heading, so it is one contiguous slice.
    EXPECT_EQ(seccion.rfind("## 4. Expresiones\n", 0), 0u) << s;
    EXPECT_EQ(seccion.find("\n## "), std::string::npos);
    EXPECT_NE(guia.find(seccion.substr(3) + "\n## 5. "), std::string::npos);
  }
  // A word of the title line gives the part before the first section.
  const std::string titulo = llamar("tesmora_guia", {{"seccion", "guía"}});
  // The reply is "## " followed by the guide text up to its first section heading.
  EXPECT_EQ(titulo, "## " + guia.substr(0, guia.find("\n## ")));
}

TEST_F(Herramientas, ProgramSourceErrors) {
  // Both files hold a marker text that error messages must never contain.
  escribir(raiz_ / "datos.env", "CLAVE=SECRETO\n");
  escribir(raiz_ / "malo.tesmora", "{\"functions\": [{\"name\": \"Main\", \"body\": [{\"type\": \"SECRETO\"}]}]}");
  // A valid program written through a read and write round trip, so only its location outside the
  // project makes it refused.
  escribir(base_ / "afuera" / "x.tesmora", tesmora::escribir_programa(*tesmora::leer_programa(tesmora::json_compacto(
                                              json({{"functions", {{{"name", "Main"}}}}})))));
  const std::string falta = "Falta 'programa' (objeto JSON) o 'ruta' (archivo .tesmora).";
  struct Caso {
    json args;
    std::string esperado;
  };
  // Four inputs share the missing-source message: an empty object, an array, a null programa and a
  // non-string ruta. A path that escapes gives the outside text. A missing file gives the absolute
  // path plus the system error. A format other than tesmora is refused.
  const Caso casos[] = {
      {json::object(), falta},
      {json::array(), falta},
      {{{"programa", nullptr}}, falta},
      {{{"ruta", 5}}, falta},
      {{{"ruta", "../afuera/x.tesmora"}}, fuera("../afuera/x.tesmora")},
      {{{"ruta", "no.tesmora"}}, "No se pudo leer " + raiz_.native() + "/no.tesmora: No such file or directory"},
      {{{"programa", {{"format", "otro"}, {"functions", {{{"name", "Main"}}}}}}},
       "El archivo no es un programa Tesmora válido"},
  };
  for (const auto& c : casos) EXPECT_EQ(error("tesmora_validar", c.args), c.esperado) << c.args;

  // A string programa is parsed as JSON, and bad text gets this prefix followed by the parser's
  // detail.
  EXPECT_EQ(error("tesmora_validar", {{"programa", "{no"}}).rfind("'programa' no es JSON: ", 0), 0u);
  // Deeply nested text given as a string is refused before it is parsed.
  EXPECT_EQ(error("tesmora_validar", {{"programa", std::string(100000, '[')}}).rfind("'programa' no es JSON: ", 0), 0u);
  // Files that are not programs are refused without quoting what they hold.
  for (const char* ruta : {"datos.env", "malo.tesmora"}) {
    // The error keeps only the fixed prefix, and the marker text from the file must not appear in
    // it.
    const std::string e = error("tesmora_leer", {{"ruta", ruta}});
    EXPECT_EQ(e.rfind("El archivo no es un programa Tesmora válido: ", 0), 0u) << e;
    EXPECT_EQ(e.find("SECRETO"), std::string::npos) << e;
  }
  // An inline program keeps the reader's full detail: it is the client's own text.
  EXPECT_NE(error("tesmora_validar", {{"programa", {{"functions", {{{"name", "Main"}, {"body", {{{"type", "Para"}}}}}}}}}})
                .find("Para"),
            std::string::npos);
}

TEST_F(Herramientas, ProgramSourceForms) {
  const json reporte = llamar("tesmora_validar", {{"programa", SUMA}});
  // The report gives each function's parameter count and return type, with "None" for Main.
  EXPECT_EQ(reporte["valido"], true);
  EXPECT_EQ(reporte["funciones"], json::parse(R"([{"nombre":"Main","parametros":0,"retorna":"None"},
                                                  {"nombre":"Doble","parametros":1,"retorna":"Integer"}])"));
  // The same program as JSON text, and `programa` winning over a `ruta` that points outside.
  EXPECT_EQ(llamar("tesmora_validar", {{"programa", SUMA.dump()}}), reporte);
  // ruta is not checked at all when programa is present, so pointing outside does not matter.
  EXPECT_EQ(llamar("tesmora_validar", {{"programa", SUMA}, {"ruta", "../afuera/x"}}), reporte);

  const json invalido = llamar("tesmora_validar", {{"programa", INVALIDO}});
  // An invalid program is a successful call whose report lists each error with its block id,
  // function and message.
  EXPECT_EQ(invalido["valido"], false);
  EXPECT_EQ(invalido["errores"], json::parse(R"([{"bloque":"b1","error":"Condición: Expresión vacía","funcion":"Main"}])"));
}

TEST_F(Herramientas, SaveWritesInsideTheProject) {
  // The extension is added and the missing folder is created. The reply gives the path relative to
  // the project.
  EXPECT_EQ(llamar("tesmora_guardar", {{"programa", SUMA}, {"ruta", "diagramas/nuevo"}}),
            json({{"errores", json::array()}, {"guardado", "diagramas/nuevo.tesmora"}, {"valido", true}}));
  const std::string escrito = leer(raiz_ / "diagramas" / "nuevo.tesmora");
  auto releido = tesmora::leer_programa(escrito);
  ASSERT_TRUE(releido) << releido.error();
  EXPECT_EQ(releido->title, "Suma");
  // Re-serializing the re-read program gives identical text, so the file is written exactly as
  // escribir_programa formats it.
  EXPECT_EQ(escrito, tesmora::escribir_programa(*releido));

  // Another extension is replaced rather than kept, so x.json becomes x.tesmora.
  EXPECT_EQ(llamar("tesmora_guardar", {{"programa", SUMA}, {"ruta", "x.json"}})["guardado"], "x.tesmora");
  // Saving over a file replaces it, and no temporary file stays behind.
  json otro = SUMA;
  otro["title"] = "Otra";
  llamar("tesmora_guardar", {{"programa", otro}, {"ruta", "x.tesmora"}});
  EXPECT_EQ(tesmora::leer_programa(leer(raiz_ / "x.tesmora"))->title, "Otra");
  std::size_t archivos = 0;
  // diagramas is a directory and is not counted, so exactly one regular file means the overwrite
  // left no sibling behind.
  for (const auto& e : fs::directory_iterator(raiz_)) archivos += e.is_regular_file();
  EXPECT_EQ(archivos, 1u);

  // With no `programa`, the file named by `ruta` is read and written back.
  EXPECT_EQ(llamar("tesmora_guardar", {{"ruta", "x.tesmora"}})["guardado"], "x.tesmora");
}

TEST_F(Herramientas, SaveRefusals) {
  EXPECT_EQ(error("tesmora_guardar", {{"programa", SUMA}}), "Falta 'ruta'.");
  // A non-string ruta counts as missing.
  EXPECT_EQ(error("tesmora_guardar", {{"programa", SUMA}, {"ruta", 3}}), "Falta 'ruta'.");
  // A link inside the project that points to afuera.
  fs::create_directory_symlink(base_ / "afuera", raiz_ / "enlace");
  // "", "." and "x/.." name the root itself, and saving there would create proj.tesmora beside it.
  // Through the link, even a subfolder that does not exist yet is outside.
  for (const std::string ruta : {"", ".", "x/..", "../afuera/y", "enlace/y", "enlace/nueva/y"}) {
    EXPECT_EQ(error("tesmora_guardar", {{"programa", SUMA}, {"ruta", ruta}}), fuera(ruta)) << ruta;
  }
  // Nothing was written next to the project or into afuera.
  EXPECT_FALSE(fs::exists(base_ / "proj.tesmora"));
  EXPECT_TRUE(fs::is_empty(base_ / "afuera"));

  // The expected refusal is the fixed sentence, a newline, then the pretty-printed validation
  // report of the same invalid program.
  const std::string reporte = tesmora::json_bonito(tesmora::reporte_validacion(
      *tesmora::leer_programa(R"({"functions":[{"name":"Main","body":[{"id":"b1","type":"if"}]}]})")).a_json());
  const std::string rechazo =
      "No se guardó: el diagrama tiene errores (usa forzar=true para guardarlo de todos modos).\n" + reporte;
  EXPECT_EQ(error("tesmora_guardar", {{"programa", INVALIDO}, {"ruta", "r"}}), rechazo);
  // forzar must be the boolean true; the string "true" is still refused.
  EXPECT_EQ(error("tesmora_guardar", {{"programa", INVALIDO}, {"ruta", "r"}, {"forzar", "true"}}), rechazo);
  EXPECT_FALSE(fs::exists(raiz_ / "r.tesmora"));
  // A forced save writes the file and still reports its errors.
  const json forzado = llamar("tesmora_guardar", {{"programa", INVALIDO}, {"ruta", "r"}, {"forzar", true}});
  EXPECT_EQ(forzado["valido"], false);
  EXPECT_EQ(forzado["errores"].size(), 1u);
  EXPECT_TRUE(fs::exists(raiz_ / "r.tesmora"));

  // A folder cannot be created where a file stands.
  escribir(raiz_ / "archivo", "x");
  // The error is the bare system message, with no path.
  EXPECT_EQ(error("tesmora_guardar", {{"programa", SUMA}, {"ruta", "archivo/x"}}), "Not a directory");
}

TEST_F(Herramientas, ReadAndList) {
  // Sets up a valid a/b.tesmora, an invalid a.tesmora saved by force, an unparsable roto.tesmora,
  // and a link to a copy placed outside.
  llamar("tesmora_guardar", {{"programa", SUMA}, {"ruta", "a/b"}});
  llamar("tesmora_guardar", {{"programa", INVALIDO}, {"ruta", "a"}, {"forzar", true}});
  escribir(raiz_ / "roto.tesmora", "{");
  escribir(base_ / "afuera" / "ajeno.tesmora", leer(raiz_ / "a" / "b.tesmora"));
  fs::create_symlink(base_ / "afuera" / "ajeno.tesmora", raiz_ / "enlace.tesmora");

  const json leido = llamar("tesmora_leer", {{"ruta", "a/b.tesmora"}});
  EXPECT_EQ(leido["programa"]["title"], "Suma");
  // The read program includes the format field.
  EXPECT_EQ(leido["programa"]["format"], "tesmora");
  EXPECT_EQ(leido["programa"]["functions"][1]["returnVar"], "r");
  // SUMA's blocks had no ids; the saved file gives them generated ids of eight characters.
  EXPECT_EQ(leido["programa"]["functions"][0]["body"][0]["id"].get<std::string>().size(), 8u);
  EXPECT_EQ(leido["validacion"]["valido"], true);
  EXPECT_EQ(llamar("tesmora_leer", {{"ruta", "a.tesmora"}})["validacion"]["valido"], false);

  // The listing covers the whole project tree. a/b.tesmora sorting before a.tesmora matches
  // comparing paths component by component rather than as raw text.
  const json lista = llamar("tesmora_listar", json::object())["diagramas"];
  ASSERT_EQ(lista.size(), 4u) << lista;
  EXPECT_EQ(lista[0], json({{"funciones", 2}, {"ruta", "a/b.tesmora"}, {"titulo", "Suma"}, {"valido", true}}));
  // A program with no title is listed with an empty one.
  EXPECT_EQ(lista[1], json({{"funciones", 1}, {"ruta", "a.tesmora"}, {"titulo", ""}, {"valido", false}}));
  // A link to a file outside is listed with a refusal and never read.
  EXPECT_EQ(lista[2], json({{"error", fuera("enlace.tesmora")}, {"ruta", "enlace.tesmora"}}));
  // An unparsable file appears in the listing with its error instead of failing the whole call.
  EXPECT_EQ(lista[3]["ruta"], "roto.tesmora");
  EXPECT_EQ(lista[3]["error"].get<std::string>().rfind("El archivo no es un programa Tesmora válido: ", 0), 0u);

  // The folder narrows the search; paths stay relative to the project.
  EXPECT_EQ(llamar("tesmora_listar", {{"carpeta", "a"}})["diagramas"].size(), 1u);
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_EQ(llamar("tesmora_listar", {{"carpeta", "vacia"}}), json({{"diagramas", json::array()}}));
  EXPECT_EQ(error("tesmora_listar", {{"carpeta", "../afuera"}}), fuera("../afuera"));
}

TEST_F(Herramientas, DrawAndPseudocode) {
  // The extension becomes .svg and the img folder is created. The default function is Main, whose
  // name appears in the drawing's title.
  EXPECT_EQ(llamar("tesmora_svg", {{"programa", SUMA}, {"salida", "img/dibujo.png"}}),
            json({{"guardado", "img/dibujo.svg"}}));
  const std::string svg = leer(raiz_ / "img" / "dibujo.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("Suma — Main"), std::string::npos);
  // The function name is trimmed and matched ignoring case, so " doble " draws Doble.
  llamar("tesmora_svg", {{"programa", SUMA}, {"salida", "doble"}, {"funcion", " doble "}});
  EXPECT_NE(leer(raiz_ / "doble.svg").find("Suma — Doble"), std::string::npos);

  // Faults are reported in order: program, function, output path.
  EXPECT_EQ(error("tesmora_svg", json::object()), "Falta 'programa' (objeto JSON) o 'ruta' (archivo .tesmora).");
  // The bad function is reported even though salida is also missing.
  EXPECT_EQ(error("tesmora_svg", {{"programa", SUMA}, {"funcion", "nada"}}), "No existe la función 'nada'");
  // An empty function name is an error, not a request for the default.
  EXPECT_EQ(error("tesmora_svg", {{"programa", SUMA}, {"funcion", ""}, {"salida", "x"}}), "No existe la función ''");
  EXPECT_EQ(error("tesmora_svg", {{"programa", SUMA}}), "Falta 'salida'.");
  // "." names the root itself, which cannot be an output file.
  EXPECT_EQ(error("tesmora_svg", {{"programa", SUMA}, {"salida", "."}}), fuera("."));

  // Pseudocode is produced even for a program that fails validation, and the reply is a plain
  // string.
  const json pseudo = llamar("tesmora_pseudocodigo", {{"programa", INVALIDO}});
  ASSERT_TRUE(pseudo.is_string());
  EXPECT_NE(pseudo.get<std::string>().find("Main"), std::string::npos);
}

TEST_F(Herramientas, OpenRefusals) {
  EXPECT_EQ(error("tesmora_abrir", json::object()), "Falta 'ruta'.");
  // A missing file here gives "No existe" and the absolute path, not the system error that reading
  // gives.
  EXPECT_EQ(error("tesmora_abrir", {{"ruta", "no.tesmora"}}), "No existe " + raiz_.native() + "/no.tesmora");
  // An absolute path outside the project is refused like a relative one.
  EXPECT_EQ(error("tesmora_abrir", {{"ruta", "/etc/hosts"}}), fuera("/etc/hosts"));
  // What the window would refuse is refused before anything starts, with the
  // description the window gives.
  fs::create_directories(raiz_ / "sub" / "carpeta.tesmora");
  std::ofstream(raiz_ / "notas.txt") << "{}";
  // A file named "tesmora" with no extension.
  std::ofstream(raiz_ / "sub" / "tesmora") << "{}";
  // A named pipe is neither a regular file nor a directory.
  ASSERT_EQ(::mkfifo((raiz_ / "tubo.tesmora").c_str(), 0600), 0);
  // Every reason starts with the absolute path. "" and "." name the root, a directory is refused
  // before its extension is checked, and a name must end in ".tesmora".
  const std::pair<std::string, std::string> casos[] = {
      {"", raiz_.native() + ": Is a directory"},
      {".", raiz_.native() + ": Is a directory"},
      {"sub", raiz_.native() + "/sub: Is a directory"},
      {"sub/carpeta.tesmora", raiz_.native() + "/sub/carpeta.tesmora: Is a directory"},
      {"tubo.tesmora", raiz_.native() + "/tubo.tesmora: No es un archivo regular"},
      {"notas.txt", raiz_.native() + "/notas.txt: no es un archivo .tesmora"},
      {"sub/tesmora", raiz_.native() + "/sub/tesmora: no es un archivo .tesmora"},
  };
  for (const auto& [ruta, motivo] : casos) {
    EXPECT_EQ(error("tesmora_abrir", {{"ruta", ruta}}), "No se pudo abrir " + motivo) << ruta;
  }
  // An unknown tool called directly gives the same text that dispatch returns.
  EXPECT_EQ(error("tesmora_nada", json::object()), "Herramienta desconocida: tesmora_nada");
}

TEST_F(Herramientas, RunArguments) {
  // The reported name is trimmed.
  EXPECT_EQ(error("tesmora_ejecutar", {{"programa", SUMA}, {"funcion", " nada "}}), "No existe la función 'nada'");
  // An invalid program is refused before it runs, with the pretty report that validar returns as
  // the error.
  EXPECT_EQ(error("tesmora_ejecutar", {{"programa", INVALIDO}}),
            tesmora::json_bonito(llamar("tesmora_validar", {{"programa", INVALIDO}})));

  // Inputs may be strings or numbers.
  json r = llamar("tesmora_ejecutar", {{"programa", SUMA}, {"entradas", {"2", 3}}});
  EXPECT_EQ(r["estado"], "terminado");
  EXPECT_EQ(r["salida"], json({"5"}));
  // "main" in any case, or blank, runs the whole program; other names find the stored spelling.
  for (const char* f : {" MAIN ", "", "main"}) {
    EXPECT_EQ(llamar("tesmora_ejecutar", {{"programa", SUMA}, {"entradas", {"1", "1"}}, {"funcion", f}})["salida"],
              json({"2"}));
  }
  // Running one function takes its parameter from the inputs and prints one line in the form
  // "Doble(4) = 8".
  r = llamar("tesmora_ejecutar", {{"programa", SUMA}, {"entradas", {"4"}}, {"funcion", "doble"}});
  EXPECT_EQ(r["salida"], json({"Doble(4) = 8"}));

  // The step limit: a number of zero or more (capped), anything else the default.
  for (const auto& [max, pasos] : std::vector<std::pair<json, int>>{{0, -1}, {7, 7}, {-1, 20000}, {2.5, 20000}, {"100", 20000}}) {
    r = llamar("tesmora_ejecutar", {{"programa", CICLO}, {"max_pasos", max}});
    if (pasos >= 0) {
      EXPECT_EQ(r["estado"], "limite_de_pasos") << max;
      EXPECT_EQ(r["pasos"], pasos) << max;
    } else {
      // A limit of zero stops the run before it can count more than one step. Its state is not
      // checked.
      EXPECT_LE(r["pasos"].get<int>(), 1) << max;
    }
  }
}

TEST_F(Herramientas, ARunOutOfMemoryIsAResultAndTheServerGoesOn) {
  std::string nombres;
  // Builds the names a0,a1,...,a99 without a leading comma.
  for (int i = 0; i < 100; ++i) nombres += (i ? ",a" : "a") + std::to_string(i);
  // One block declares 100 Integer arrays of 100000 elements each, which is far more than the
  // budget set below.
  const json arreglos = {
      {"functions",
       {{{"name", "Main"},
         {"body",
          {{{"id", "d"}, {"type", "declare"}, {"names", nombres}, {"varType", "Integer"}, {"isArray", true},
            {"size", "100000"}},
           {{"type", "output"}, {"expr", "\"fin\""}}}}}}}};
  // A budget of 16 MiB (16 << 20). It is reset to 0 before any assertion runs, so a failing check
  // cannot leave the budget set for later tests.
  tesmora::fijar_presupuesto_memoria(std::size_t{16} << 20);
  const json r = llamar("tesmora_ejecutar", {{"programa", arreglos}});
  tesmora::fijar_presupuesto_memoria(0);
  EXPECT_EQ(r["estado"], "error");
  // Running out of memory is an ordinary run error tied to block d.
  EXPECT_EQ(r["error"], json({{"bloque", "d"}, {"mensaje", "No hay memoria suficiente para continuar la ejecución"}}));
  // The next run behaves normally.
  EXPECT_EQ(llamar("tesmora_ejecutar", {{"programa", SUMA}, {"entradas", {"2", 3}}})["salida"], json({"5"}));
}

TEST_F(Herramientas, TestCases) {
  EXPECT_EQ(error("tesmora_probar_casos", {{"programa", SUMA}}), "Falta 'casos'.");
  // An empty casos array counts as missing.
  EXPECT_EQ(error("tesmora_probar_casos", {{"programa", SUMA}, {"casos", json::array()}}), "Falta 'casos'.");
  // The function is checked before the cases, so the malformed item {1} is never looked at.
  EXPECT_EQ(error("tesmora_probar_casos", {{"programa", SUMA}, {"casos", {1}}, {"funcion", "x"}}),
            "No existe la función 'x'");

  // "bien" passes, and an empty substring is always contained. "falta" expects faltan_entradas.
  // "sin estado" defaults to expecting terminado. The fourth case fails on output, contains and
  // state. The non-object item runs with no inputs.
  const json casos = json::parse(R"([
    {"nombre": "bien", "entradas": ["1", "2"], "salida_esperada": ["3"], "contiene": ["3", ""]},
    {"nombre": "falta", "entradas": ["1"], "estado_esperado": "faltan_entradas"},
    {"nombre": "sin estado", "entradas": ["1"]},
    {"nombre": 7, "entradas": ["1", "2"], "salida_esperada": ["4", "a\"b\n"], "contiene": ["x\ty"],
     "estado_esperado": "error"},
    "no es objeto"
  ])");
  const json r = llamar("tesmora_probar_casos", {{"programa", SUMA}, {"casos", casos}});
  // The total counts all five items, including the non-object one.
  EXPECT_EQ(r["total"], 5);
  EXPECT_EQ(r["pasan"], 2);
  const json& res = r["resultados"];
  EXPECT_EQ(res[0], json({{"caso", "bien"}, {"estado", "terminado"}, {"fallas", json::array()}, {"pasa", true},
                          {"pasos", res[0]["pasos"]}, {"salida", {"3"}}}));
  EXPECT_EQ(res[1]["pasa"], true);
  EXPECT_EQ(res[2]["fallas"], json({"estado 'faltan_entradas' ≠ esperado 'terminado'"}));
  EXPECT_EQ(res[3]["caso"], 7);
  // Outputs and substrings are quoted as JSON with escapes. The failures are listed in the order
  // output, contains, state.
  EXPECT_EQ(res[3]["fallas"], json({"salida [\"3\"] ≠ esperada [\"4\", \"a\\\"b\\n\"]", "la salida no contiene \"x\\ty\"",
                                    "estado 'terminado' ≠ esperado 'error'"}));
  // A case without a usable name reports null.
  EXPECT_EQ(res[4]["caso"], nullptr);
  EXPECT_EQ(res[4]["fallas"], json({"estado 'faltan_entradas' ≠ esperado 'terminado'"}));

  // A run that stops on an error shows its message between the states.
  const json division = {{"functions",
                          {{{"name", "Main"}, {"body", {{{"id", "d1"}, {"type", "output"}, {"expr", "1 div 0"}}}}}}}};
  const json e = llamar("tesmora_probar_casos", {{"programa", division}, {"casos", {{{"nombre", "x"}}}}});
  // The run's error message appears in parentheses after the actual state.
  EXPECT_EQ(e["resultados"][0]["fallas"], json({"estado 'error' (División entre cero) ≠ esperado 'terminado'"}));
  // The output is empty because the run stopped at the first block.
  EXPECT_EQ(e["resultados"][0]["salida"], json::array());
}

// The results of a table's cases are kept until the reply: together they
// share one run's budget, and a table that passes it is refused.
TEST_F(Herramientas, CaseResultsKeptTogetherCountAgainstTheBudget) {
  // Each run prints 1000 empty lines.
  const json lineas = {{"functions",
                        {{{"name", "Main"},
                          {"body",
                           {{{"type", "declare"}, {"names", "i"}, {"varType", "Integer"}},
                            {{"type", "for"}, {"variable", "i"}, {"from", "1"}, {"to", "1000"},
                             {"body", {{{"type", "output"}, {"expr", "\"\""}}}}}}}}}}};
  // A budget of 1 MiB: four cases fit in it and forty do not. The oversized table fails as a whole
  // with MENSAJE_SIN_MEMORIA instead of returning partial results.
  tesmora::fijar_presupuesto_memoria(std::size_t{1} << 20);
  for (const auto& [n, cabe] : {std::pair{4, true}, std::pair{40, false}}) {
    json todos = json::array();
    for (int i = 0; i < n; ++i) todos.push_back(json::object());
    const auto r = tesmora::ejecutar_herramienta_mcp(raiz_, "tesmora_probar_casos", {{"programa", lineas}, {"casos", todos}});
    if (cabe) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ((*r)["pasan"], n);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), tesmora::MENSAJE_SIN_MEMORIA);
    }
  }
  // Restored for later tests. The earlier ASSERTs can skip this line when they fail.
  tesmora::fijar_presupuesto_memoria(0);
}

}  // namespace

namespace {

// The login audit of the guide is a real program whose case table holds.
TEST_F(Herramientas, GuideLoginExampleMatchesItsCases) {
  const std::string guia(tesmora::guia_ia());
  // The first json fence after section 7's heading. The offset 8 skips the length of "```json\n".
  const auto inicio = guia.find("```json\n", guia.find("## 7. "));
  ASSERT_NE(inicio, std::string::npos);
  const auto fin = guia.find("```", inicio + 8);
  // The text between the fences is parsed as the program.
  const json programa = json::parse(guia.substr(inicio + 8, fin - inicio - 8));
  // Five cases covering the happy path, missing data, an unknown user, a wrong password and a
  // third attempt. Every one must pass.
  const json casos = json::parse(R"J([
    {"nombre": "Feliz", "entradas": ["ana@x.mx", "s3creta", "verdadero", "0", "verdadero"],
     "salida_esperada": ["200 Token emitido"]},
    {"nombre": "Faltan datos", "entradas": ["ana@x.mx", ""], "salida_esperada": ["400 Faltan datos"]},
    {"nombre": "No existe", "entradas": ["ana@x.mx", "s3creta", "falso"],
     "salida_esperada": ["401 Credenciales inválidas"]},
    {"nombre": "Contraseña mal", "entradas": ["ana@x.mx", "mala", "verdadero", "1", "falso"],
     "salida_esperada": ["401 Credenciales inválidas (intentos: 2)"]},
    {"nombre": "Tercer intento", "entradas": ["ana@x.mx", "s3creta", "verdadero", "3", "verdadero"],
     "salida_esperada": ["HALLAZGO: 3 intentos fallidos y la cuenta sigue abierta", "200 Token emitido"]}
  ])J");
  const json r = llamar("tesmora_probar_casos", {{"programa", programa}, {"casos", casos}});
  EXPECT_EQ(r["pasan"], 5) << r.dump(2);
  // The guide's first json block anywhere, which doubles its input: 21 gives 42.
  const json ejemplo2 = json::parse(guia.substr(guia.find("```json\n") + 8, guia.find("```", guia.find("```json\n") + 8) -
                                                                             guia.find("```json\n") - 8));
  EXPECT_EQ(llamar("tesmora_ejecutar", {{"programa", ejemplo2}, {"entradas", {"21"}}})["salida"],
            json({"El doble es 42"}));
}

}  // namespace
