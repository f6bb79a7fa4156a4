// The project-folder sandbox, the program-file listing and the input lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "mcp/proyecto.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A scratch folder holding the project "proj" and a sibling "project2" outside it.
class Proyecto : public ::testing::Test {
 protected:
  // The folder name carries the process id so that concurrent test processes do not share it, and
  // it is cleared first in case an earlier run with the same id left it behind. The sibling
  // "project2" starts with the text "proj", so any check made by string prefix would wrongly take
  // it as inside.
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("tesmora_sandbox_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "proj" / "sub");
    fs::create_directories(base_ / "project2");
    // The expected paths are built from raiz_, and the resolver returns paths with links resolved,
    // so the root must be canonical for the strings to match.
    base_ = fs::canonical(base_);
    raiz_ = base_ / "proj";
  }
  void TearDown() override { fs::remove_all(base_); }

  void crear(const fs::path& relativa, const std::string& contenido = "{}") {
    fs::create_directories((raiz_ / relativa).parent_path());
    std::ofstream(raiz_ / relativa) << contenido;
  }
  // Folds success and failure into one string so that each case compares with a single EXPECT_EQ;
  // failures carry the "ERROR " prefix.
  std::string resolver(const std::string& texto) {
    auto r = tesmora::resolver_ruta_proyecto(raiz_, texto);
    return r ? r->native() : "ERROR " + r.error();
  }
  // The exact refusal text; it quotes the input as given, so " /etc/hosts" keeps its leading
  // space.
  std::string fuera(const std::string& texto) {
    return "ERROR La ruta '" + texto + "' está fuera del proyecto (" + raiz_.native() + ").";
  }

  fs::path base_;
  fs::path raiz_;
};

TEST_F(Proyecto, LexicalResolution) {
  const std::string r = raiz_.native();
  // Spaces around the text are trimmed and "." and ".." are folded. "sub/../../proj/x" climbs to
  // base_ and comes back into proj, giving r + "/x". A text with an embedded NUL is refused as a
  // whole rather than cut at the NUL.
  const std::pair<std::string, std::string> casos[] = {
      {"", r},
      {".", r},
      {"  sub/./a.tesmora ", r + "/sub/a.tesmora"},
      {"sub/../../proj/x", r + "/x"},
      {"nueva/carpeta/x.tesmora", r + "/nueva/carpeta/x.tesmora"},
      {r + "/a.tesmora", r + "/a.tesmora"},
      {"../x", fuera("../x")},
      {"../project2/x", fuera("../project2/x")},
      {base_.native() + "/project2", fuera(base_.native() + "/project2")},
      {" /etc/hosts", fuera(" /etc/hosts")},
      {"/../..", fuera("/../..")},
      {std::string("..\0", 3), fuera(std::string("..\0", 3))},
      {std::string("sub\0/x", 6), fuera(std::string("sub\0/x", 6))},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(resolver(texto), esperado) << texto;
}

TEST_F(Proyecto, LinksAreResolvedBeforeTheCheck) {
  // "afuera" leads outside and "adentro" stays inside. "roto.tesmora" is a dangling link to a
  // file, and "roto_dir" is a dangling link to a folder outside.
  fs::create_directory_symlink(base_ / "project2", raiz_ / "afuera");
  fs::create_symlink(base_ / "project2" / "nada.tesmora", raiz_ / "roto.tesmora");
  fs::create_directory_symlink(base_ / "project2" / "no_existe", raiz_ / "roto_dir");
  fs::create_directory_symlink(raiz_ / "sub", raiz_ / "adentro");
  // A link out of the project is refused, also when the rest of the path does not exist yet.
  EXPECT_EQ(resolver("afuera"), fuera("afuera"));
  EXPECT_EQ(resolver("afuera/x.tesmora"), fuera("afuera/x.tesmora"));
  // The existing part of the path is followed through the link even when the names after it do not
  // exist yet.
  EXPECT_EQ(resolver("afuera/nuevo/hondo/x.tesmora"), fuera("afuera/nuevo/hondo/x.tesmora"));
  // A link that stays inside resolves to its target.
  EXPECT_EQ(resolver("adentro/x.tesmora"), raiz_.native() + "/sub/x.tesmora");
  // A dangling link as the last name is the link itself (never followed); in the middle it is refused.
  EXPECT_EQ(resolver("roto.tesmora"), raiz_.native() + "/roto.tesmora");
  EXPECT_EQ(resolver("roto_dir/x.tesmora"), fuera("roto_dir/x.tesmora"));
}

TEST_F(Proyecto, ExtensionIsCheckedAgain) {
  // Chains the three steps a save goes through: resolve the text, force the extension, then
  // express the result relative to the root.
  auto con = [&](const std::string& texto, const std::string& ext) -> std::string {
    auto r = tesmora::resolver_ruta_proyecto(raiz_, texto);
    if (!r) return "ERROR " + r.error();
    auto c = tesmora::con_extension_en_proyecto(raiz_, *r, ext, texto);
    return c ? tesmora::ruta_relativa_proyecto(raiz_, *c) : "ERROR " + c.error();
  };
  // A name without an extension gets one, and a different extension is replaced, as "x.json" gives
  // "x.tesmora".
  EXPECT_EQ(con("diagramas/nuevo", "tesmora"), "diagramas/nuevo.tesmora");
  EXPECT_EQ(con("x.json", "tesmora"), "x.tesmora");
  EXPECT_EQ(con("a.tesmora", "tesmora"), "a.tesmora");
  EXPECT_EQ(con("dibujo.png", "svg"), "dibujo.svg");
  // The project folder itself plus an extension would land beside it.
  for (const std::string t : {"", ".", "x/..", "sub/.."}) {
    EXPECT_EQ(con(t, "tesmora"), fuera(t)) << t;
  }
  EXPECT_EQ(con("sub/..", "svg"), fuera("sub/.."));
  // A new name that is a link out of the project is refused too.
  fs::create_symlink(base_ / "project2" / "x.tesmora", raiz_ / "trampa.tesmora");
  // The target is written after the link, so when the check runs the new name "trampa.tesmora"
  // leads to an existing file in project2.
  std::ofstream(base_ / "project2" / "x.tesmora") << "{}";
  EXPECT_EQ(con("trampa", "tesmora"), fuera("trampa"));
}

TEST_F(Proyecto, ContainmentIsByComponents) {
  // Containment compares whole components: equal paths count as inside, "/p/project2" does not,
  // and the root's own relative path is "" rather than ".".
  EXPECT_TRUE(tesmora::dentro_de("/p/proj", "/p/proj"));
  EXPECT_TRUE(tesmora::dentro_de("/p/proj", "/p/proj/a/b"));
  EXPECT_FALSE(tesmora::dentro_de("/p/proj", "/p/project2"));
  EXPECT_FALSE(tesmora::dentro_de("/p/proj", "/p"));
  EXPECT_EQ(tesmora::ruta_relativa_proyecto("/p/proj", "/p/proj"), "");
  EXPECT_EQ(tesmora::ruta_relativa_proyecto("/p/proj", "/p/proj/diagramas/login.tesmora"), "diagramas/login.tesmora");
}

TEST_F(Proyecto, ListingSkipsHiddenBuildAndLinkedFolders) {
  // Only three of these are expected. Hidden, "target" and "node_modules" folders are skipped, as
  // are "f.TESMORA", "g.tesmora.bak" and ".tesmora". A file six folders deep is listed, while one
  // seven folders deep is not.
  for (const char* f : {"a/b.tesmora", "a.tesmora", ".oculto/c.tesmora", "target/d.tesmora", "node_modules/e.tesmora",
                        "f.TESMORA", "g.tesmora.bak", ".tesmora", "1/2/3/4/5/6/seis.tesmora",
                        "1/2/3/4/5/6/7/siete.tesmora"}) {
    crear(f);
  }
  fs::create_directories(base_ / "project2" / "otros");
  std::ofstream(base_ / "project2" / "otros" / "ajeno.tesmora") << "{}";
  // A folder link inside the project must not let the listing reach project2/otros/ajeno.tesmora.
  fs::create_directory_symlink(base_ / "project2", raiz_ / "enlace");
  std::vector<fs::path> lista;
  tesmora::listar_programas(raiz_, lista);
  std::vector<std::string> relativas;
  for (const auto& p : lista) relativas.push_back(tesmora::ruta_relativa_proyecto(raiz_, p));
  EXPECT_EQ(relativas, (std::vector<std::string>{"1/2/3/4/5/6/seis.tesmora", "a/b.tesmora", "a.tesmora"}));

  lista.clear();
  // A missing root yields an empty list.
  tesmora::listar_programas(raiz_ / "no_existe", lista);
  EXPECT_TRUE(lista.empty());
}

TEST_F(Proyecto, TheWindowOpensBelowTheProjectFolder) {
  crear("sub/p.tesmora", "dentro");
  std::ofstream(base_ / "project2" / "p.tesmora") << "SECRETO";
  fs::create_directory_symlink(raiz_ / "sub", raiz_ / "adentro");
  // The window gets the folder and the path inside it, links already resolved.
  const std::pair<std::string, std::string> casos[] = {
      {"sub/p.tesmora", "sub/p.tesmora"}, {"adentro/p.tesmora", "sub/p.tesmora"}, {"", "."}};
  for (const auto& [texto, relativa] : casos) {
    const auto r = tesmora::resolver_ruta_proyecto(raiz_, texto);
    ASSERT_TRUE(r) << texto;
    EXPECT_EQ(tesmora::argumentos_ventana_en_proyecto(raiz_, *r),
              (std::vector<std::string>{"--proyecto", raiz_.native(), relativa}));
  }
  const auto r = tesmora::resolver_ruta_proyecto(raiz_, "sub/p.tesmora");
  ASSERT_TRUE(r);
  const auto argumentos = tesmora::argumentos_ventana_en_proyecto(raiz_, *r);
  // Captured before the swap, as a window launched earlier would hold them.
  const fs::path carpeta = argumentos[1], relativa = argumentos[2];

  // After the check the folder is swapped for a link to the outside: the
  // window's read is refused, with openat2 and walking name by name.
  fs::rename(raiz_ / "sub", raiz_ / "sub_real");
  fs::create_directory_symlink(base_ / "project2", raiz_ / "sub");
  // The first pass uses openat2 and the second forces the name-by-name walk.
  for (const bool sin_openat2 : {false, true}) {
    tesmora::prueba::abrir_sin_openat2(sin_openat2);
    std::string datos, error;
    EXPECT_FALSE(tesmora::leer_archivo_en_carpeta(carpeta, relativa, datos, &error)) << datos;
    EXPECT_EQ(error, tesmora::MENSAJE_SALE_DE_CARPETA);
    EXPECT_EQ(datos, "");
    // Put back, the file reads.
    fs::remove(raiz_ / "sub");
    fs::rename(raiz_ / "sub_real", raiz_ / "sub");
    EXPECT_TRUE(tesmora::leer_archivo_en_carpeta(carpeta, relativa, datos, &error)) << error;
    EXPECT_EQ(datos, "dentro");
    // The outside link is put back so that the second pass starts from the same state.
    fs::rename(raiz_ / "sub", raiz_ / "sub_real");
    fs::create_directory_symlink(base_ / "project2", raiz_ / "sub");
  }
  // Restores the default so that later tests use openat2.
  tesmora::prueba::abrir_sin_openat2(false);
}

TEST(EntradasMcp, ArraysBecomeTexts) {
  // Strings are kept as they are; every other element becomes its compact JSON text, so 4 gives
  // "4" and null gives "null".
  EXPECT_EQ(tesmora::lista_de_entradas(json::array({"3", 4, true, nullptr, json::array({1, "a"}), json({{"k", 1}})})),
            (std::vector<std::string>{"3", "4", "true", "null", "[1,\"a\"]", "{\"k\":1}"}));
  // Anything that is not an array gives no entries; "3,4" is not split.
  for (const json& v : {json("3,4"), json(nullptr), json(5), json::object()}) {
    EXPECT_TRUE(tesmora::lista_de_entradas(v).empty()) << v;
  }
}

}  // namespace

namespace {

TEST(ArgumentosMcp, ProgramFromArguments) {
  const fs::path raiz = fs::temp_directory_path();
  // Missing format and version are filled in; an object and its JSON text read the same.
  const json programa = {{"title", "T"}, {"functions", {{{"name", "Main"}}}}};
  // The program may come as an object or as its JSON text; both read alike.
  for (const json& p : {programa, json(programa.dump())}) {
    auto r = tesmora::programa_de_argumentos(raiz, {{"programa", p}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->format, "tesmora");
    EXPECT_EQ(r->version, 1u);
    EXPECT_EQ(r->title, "T");
  }
  // Members that are present are kept, so a wrong format is refused by the reader.
  json otro = programa;
  otro["format"] = "otro";
  EXPECT_EQ(tesmora::programa_de_argumentos(raiz, {{"programa", otro}}).error(),
            "El archivo no es un programa Tesmora válido");
  otro["format"] = "tesmora";
  otro["version"] = 7;
  EXPECT_EQ(tesmora::programa_de_argumentos(raiz, {{"programa", otro}})->version, 7u);
  // Values that are no program object are refused with a text, not a crash.
  for (const json& p : {json(5), json(true), json::array({1}), json("[1]"), json("7")}) {
    EXPECT_FALSE(tesmora::programa_de_argumentos(raiz, {{"programa", p}})) << p;
  }
}

TEST_F(Proyecto, OnlyRegularFilesAreRead) {
  // A named pipe with a program's extension is refused with its own message. A folder's refusal
  // carries the system's text, "Is a directory".
  ASSERT_EQ(::mkfifo((raiz_ / "tubo.tesmora").c_str(), 0600), 0);
  auto r = tesmora::programa_de_argumentos(raiz_, {{"ruta", "tubo.tesmora"}});
  EXPECT_EQ(r.error(), "No se pudo leer " + raiz_.native() + "/tubo.tesmora: No es un archivo regular");
  r = tesmora::programa_de_argumentos(raiz_, {{"ruta", "sub"}});
  EXPECT_EQ(r.error(), "No se pudo leer " + raiz_.native() + "/sub: Is a directory");
}

TEST(ArgumentosMcp, FunctionToRun) {
  const tesmora::Programa p = *tesmora::programa_de_argumentos(
      fs::temp_directory_path(),
      {{"programa", {{"functions", {{{"name", "Main"}}, {{"name", "Factorial"}}, {{"name", "main2"}}}}}}});
  struct Caso {
    json args;
    std::optional<std::string> funcion;
    std::string error;
  };
  // An absent, non-text or blank "funcion", and any spelling of "Main" after trimming, give
  // nullopt. Other names match ignoring case and surrounding spaces, and come back as the program
  // spells them ("factorial" gives "Factorial"). An unknown name is an error quoting the trimmed
  // text.
  const Caso casos[] = {
      {json::object(), std::nullopt, ""},
      {{{"funcion", 5}}, std::nullopt, ""},
      {{{"funcion", "   "}}, std::nullopt, ""},
      {{{"funcion", " Main "}}, std::nullopt, ""},
      {{{"funcion", "mAiN"}}, std::nullopt, ""},
      {{{"funcion", "factorial"}}, "Factorial", ""},
      {{{"funcion", " MAIN2"}}, "main2", ""},
      {{{"funcion", " nada "}}, std::nullopt, "No existe la función 'nada'"},
  };
  for (const auto& c : casos) {
    auto r = tesmora::argumento_funcion(p.functions, c.args);
    // An empty error marks a case that must succeed.
    if (!c.error.empty()) {
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r) << c.args;
      EXPECT_EQ(*r, c.funcion) << c.args;
    }
  }
}

}  // namespace
