/*
 * Tests the file helpers of plataforma/archivos.hpp, each against a fresh folder under /tmp. They
 * cover atomic writes that replace a target through a temporary file, bounded reads of files,
 * pipes and devices, and nested folders made with a mode. They also cover reads and writes kept
 * under a folder, the choice of the data folder from the environment, and the last name of a path.
 * CarpetaTemporal makes the folder in SetUp and, in TearDown, gives the owner full rights back
 * before removing it, so tests that strip permissions still clean up. Debajo adds a tree of inside
 * and outward links and runs each of its tests once for each value of the openat2 switch.
 */
#include "plataforma/archivos.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tesmora;

namespace {

class CarpetaTemporal : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X's in place and creates the folder with owner-only rights; on
  // failure the ASSERT ends SetUp and dir stays empty.
  void SetUp() override {
    char plantilla[] = "/tmp/tesmora-prueba-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    dir = plantilla;
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights are added back first because a test may leave the folder read-only, and
    // remove_all could not delete its entries; the error_code overloads keep TearDown from
    // throwing.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  // Returns s as leer_archivo left it, recording a non-fatal failure when the read fails.
  std::string leer(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(leer_archivo(p, s));
    return s;
  }
  fs::path dir;
};

// Keeps the permission bits plus setuid, setgid and sticky and drops the file type: a regular file
// made 0600 gives 0600, not 0100600.
mode_t modo_de(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST_F(CarpetaTemporal, EscrituraAtomicaReemplazaYNoDejaTemporales) {
  const fs::path f = dir / "a.txt";
  ASSERT_TRUE(escribir_atomico(f, "uno"));
  ASSERT_TRUE(escribir_atomico(f, "dos"));
  EXPECT_EQ(leer(f), "dos");
  // Exactly one entry means the successful rename left no temporary file beside a.txt.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CarpetaTemporal, EscrituraFallidaConservaElArchivoAnterior) {
  // Root bypasses folder permissions, so the read-only folder would not make the write fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const fs::path f = dir / "a.txt";
  ASSERT_TRUE(escribir_atomico(f, "original"));
  // With only read and search rights the folder refuses new entries, so the temporary file cannot
  // be made and "original" must survive.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(escribir_atomico(f, "nuevo", &error));
  EXPECT_FALSE(error.empty());
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(leer(f), "original");
}

TEST_F(CarpetaTemporal, EscrituraSobreCarpetaOFaltanteFallaConMensaje) {
  std::string error;
  fs::create_directory(dir / "carpeta");
  EXPECT_FALSE(escribir_atomico(dir / "carpeta", "x", &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(escribir_atomico(dir / "no" / "existe.txt", "x", &error));
  EXPECT_FALSE(error.empty());
  // A failure at the rename (a folder with content stands there): the
  // temporary file is gone and the folder untouched.
  ASSERT_TRUE(escribir_atomico(dir / "carpeta" / "dentro", "y"));
  error.clear();
  EXPECT_FALSE(escribir_atomico(dir / "carpeta", "x", &error, 0600));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(leer(dir / "carpeta" / "dentro"), "y");
  // Only carpeta is left in dir: the failed rename removed its temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CarpetaTemporal, ModoExplicitoSeAplicaAunqueElArchivoExistiera) {
  const fs::path f = dir / "ia.key";
  ASSERT_TRUE(escribir_atomico(f, "viejo"));
  // fs::perms::all is 0777, looser than the 0600 asked for next.
  fs::permissions(f, fs::perms::all);
  ASSERT_TRUE(escribir_atomico(f, "clave", nullptr, 0600));
  EXPECT_EQ(modo_de(f), 0600u);
  // Without a mode an existing file keeps its bits.
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(escribir_atomico(f, "otra"));
  // The 0640 set before the write is still 0640 after it.
  EXPECT_EQ(modo_de(f), 0640u);
}

TEST_F(CarpetaTemporal, LecturaDeArchivoFaltanteDaElErrorDelSistema) {
  std::string datos, error;
  EXPECT_FALSE(leer_archivo(dir / "nada", datos, &error));
  EXPECT_FALSE(error.empty());
  // The folder itself is also refused as a read target.
  EXPECT_FALSE(leer_archivo(dir, datos, &error));
  // A named pipe with no writer is refused at once instead of blocking.
  ASSERT_EQ(::mkfifo((dir / "tubo").c_str(), 0600), 0);
  error.clear();
  EXPECT_FALSE(leer_archivo(dir / "tubo", datos, &error));
  EXPECT_EQ(error, "No es un archivo regular");
}

TEST_F(CarpetaTemporal, CrearDirectoriosConPadresYModo) {
  const fs::path c = dir / "a" / "b" / "c";
  // Every missing parent is made; only the mode of the last component c is checked.
  ASSERT_TRUE(crear_directorios(c, 0700));
  EXPECT_TRUE(fs::is_directory(c));
  EXPECT_EQ(modo_de(c), 0700u);
  EXPECT_TRUE(crear_directorios(c));  // already there
  ASSERT_TRUE(escribir_atomico(dir / "f", "x"));
  // A path held by a regular file does not count as an existing folder.
  EXPECT_FALSE(crear_directorios(dir / "f"));
}

TEST_F(CarpetaTemporal, LecturasAcotadas) {
  // A file over the limit is refused from its size, without reading it.
  const fs::path grande = dir / "grande";
  {
    // ftruncate makes the file one byte over TAMANO_MAXIMO_ARCHIVO without writing its data; the
    // block ends the Descriptor's scope before the reads.
    const Descriptor fd(::open(grande.c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(TAMANO_MAXIMO_ARCHIVO) + 1), 0);
  }
  std::string datos, error;
  EXPECT_FALSE(leer_archivo(grande, datos, &error));
  EXPECT_EQ(error, MENSAJE_ARCHIVO_GRANDE);
  error.clear();
  // leer_flujo gives the same refusal for the oversized regular file.
  EXPECT_FALSE(leer_flujo(grande, datos, &error));
  EXPECT_EQ(error, MENSAJE_ARCHIVO_GRANDE);

  // An endless device is read only up to the limit.
  error.clear();
  // /dev/zero never ends; with a limit of 1 << 20 = 1,048,576 bytes the read stops with the size
  // message and leaves datos empty rather than partly filled.
  EXPECT_FALSE(leer_flujo("/dev/zero", datos, &error, 1 << 20));
  EXPECT_EQ(error, MENSAJE_ARCHIVO_GRANDE);
  EXPECT_TRUE(datos.empty());

  // A pipe is read whole, waiting for its writer.
  const fs::path tubo = dir / "tubo";
  ASSERT_EQ(::mkfifo(tubo.c_str(), 0600), 0);
  // Opening a pipe for writing waits for a reader, so the writer runs on its own thread; its
  // 100,000 bytes exceed the 65,536-byte default Linux pipe buffer, so the read must take several
  // chunks before end of file.
  std::thread escritor([&] {
    const Descriptor fd(::open(tubo.c_str(), O_WRONLY));
    const std::string texto(100000, 'x');
    EXPECT_EQ(::write(fd.get(), texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
  });
  EXPECT_TRUE(leer_flujo(tubo, datos, &error));
  // Joined only after leer_flujo returns, since the writer cannot finish before the read end
  // drains the pipe.
  escritor.join();
  EXPECT_EQ(datos, std::string(100000, 'x'));
}

TEST_F(CarpetaTemporal, EscrituraQuitaTemporalesDeEscritoresMuertos) {
  // A process that has ended: its id names no live writer.
  const pid_t hijo = ::fork();
  // The child exits at once and waitpid reaps it, so its pid names no running process.
  if (hijo == 0) ::_exit(0);
  ASSERT_GT(hijo, 0);
  ASSERT_EQ(::waitpid(hijo, nullptr, 0), hijo);
  const std::string muerto = std::to_string(hijo);
  // The parent of the test process is alive for the whole test.
  const std::string vivo = std::to_string(::getppid());
  const std::string propio = std::to_string(::getpid());
  // Six leftovers: the dead writer's for a.txt, a live parent's, this process's own, a dead
  // writer's for another target b.txt, one with no numeric id, and one whose last field has three
  // characters rather than six.
  for (const std::string& nombre : {".a.txt." + muerto + ".abcdef", ".a.txt." + vivo + ".abcdef",
                                   ".a.txt." + propio + ".qwerty", ".b.txt." + muerto + ".abcdef",
                                   std::string(".a.txt.XXXXXX"), ".a.txt." + muerto + ".abc"}) {
    ASSERT_TRUE(escribir_atomico(dir / nombre, "resto"));
  }
  ASSERT_TRUE(escribir_atomico(dir / "a.txt", "nuevo"));
  EXPECT_EQ(leer(dir / "a.txt"), "nuevo");
  // Only the dead writer's file of this same target is gone.
  EXPECT_FALSE(fs::exists(dir / (".a.txt." + muerto + ".abcdef")));
  for (const std::string& nombre : {".a.txt." + vivo + ".abcdef", ".a.txt." + propio + ".qwerty",
                                   ".b.txt." + muerto + ".abcdef", std::string(".a.txt.XXXXXX"),
                                   ".a.txt." + muerto + ".abc"}) {
    EXPECT_TRUE(fs::exists(dir / nombre)) << nombre;
  }
  // This process's own temporary files carry its id.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6);
}

class Debajo : public CarpetaTemporal, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CarpetaTemporal::SetUp();
    // The test parameter chooses whether the openat2 path is used; TearDown sets it back to false
    // so it does not carry into later tests.
    prueba::abrir_sin_openat2(GetParam());
    fs::create_directories(dir / "base" / "dentro");
    fs::create_directories(dir / "otra");
    // dentro/f holds "dentro" and otra/f holds "fuera", so a read shows which side it reached.
    escribir_atomico(dir / "base" / "dentro" / "f", "dentro");
    escribir_atomico(dir / "otra" / "f", "fuera");
    // Four links in base: enlace is relative and stays inside, absoluto is absolute yet points
    // inside, fuera leaves to otra, and archivo_fuera is a file link to otra/f.
    fs::create_directory_symlink("dentro", dir / "base" / "enlace");
    fs::create_directory_symlink(dir / "base" / "dentro", dir / "base" / "absoluto");
    fs::create_directory_symlink("../otra", dir / "base" / "fuera");
    fs::create_symlink("../otra/f", dir / "base" / "archivo_fuera");
    // O_PATH | O_DIRECTORY opens base only as an anchor for the calls below, without read access
    // to its contents.
    base = Descriptor(::open((dir / "base").c_str(), O_PATH | O_DIRECTORY));
  }
  void TearDown() override {
    prueba::abrir_sin_openat2(false);
    CarpetaTemporal::TearDown();
  }
  Descriptor base;
};

TEST_P(Debajo, LecturasNoSalenDeLaCarpeta) {
  const bool sin_openat2 = GetParam();
  std::string datos, error;
  EXPECT_TRUE(leer_archivo_debajo(base.get(), "dentro/f", datos, &error)) << error;
  EXPECT_EQ(datos, "dentro");
  // A relative link that stays inside is followed where the system can check it.
  EXPECT_EQ(leer_archivo_debajo(base.get(), "enlace/f", datos, &error), !sin_openat2) << error;
  // Each way out is refused with the same message: a folder link outward, a file link outward, an
  // absolute link even to an inside folder, a .. step and an absolute path.
  for (const char* ruta : {"fuera/f", "archivo_fuera", "absoluto/f", "../otra/f", "/etc/hostname"}) {
    datos.clear();
    error.clear();
    EXPECT_FALSE(leer_archivo_debajo(base.get(), ruta, datos, &error)) << ruta;
    EXPECT_EQ(error, MENSAJE_SALE_DE_CARPETA) << ruta;
    EXPECT_TRUE(datos.empty());
  }
  EXPECT_FALSE(leer_archivo_debajo(base.get(), "dentro/nada", datos, &error));
  // A missing entry inside reports the system's ENOENT text.
  EXPECT_EQ(error, std::strerror(ENOENT));
}

TEST_P(Debajo, CarpetasYEscriturasNoSalenDeLaCarpeta) {
  std::string error;
  Descriptor nueva = carpeta_debajo(base.get(), "n1/n2", true, 0700, &error);
  ASSERT_TRUE(nueva.valido()) << error;
  EXPECT_TRUE(fs::is_directory(dir / "base" / "n1" / "n2"));
  ASSERT_TRUE(escribir_atomico_en(nueva.get(), "x.tesmora", "hola", &error)) << error;
  EXPECT_EQ(leer(dir / "base" / "n1" / "n2" / "x.tesmora"), "hola");
  EXPECT_FALSE(carpeta_debajo(base.get(), "nada", false, 0777, &error).valido());

  // Creation through an outward link is refused before anything is made, so otra/nueva never
  // appears.
  for (const char* ruta : {"fuera", "fuera/nueva", "absoluto/nueva"}) {
    error.clear();
    EXPECT_FALSE(carpeta_debajo(base.get(), ruta, true, 0777, &error).valido()) << ruta;
    EXPECT_EQ(error, MENSAJE_SALE_DE_CARPETA) << ruta;
  }
  EXPECT_FALSE(fs::exists(dir / "otra" / "nueva"));
  // A write over a link replaces the link, never the file it points to.
  const Descriptor raiz = carpeta_debajo(base.get(), "", false, 0777, &error);
  ASSERT_TRUE(escribir_atomico_en(raiz.get(), "archivo_fuera", "nuevo", &error)) << error;
  EXPECT_EQ(leer(dir / "otra" / "f"), "fuera");
  // archivo_fuera is now a regular file in base, holding "nuevo".
  EXPECT_FALSE(fs::is_symlink(dir / "base" / "archivo_fuera"));
}

// revisar_archivo_en_carpeta must give nullopt exactly when leer_archivo_en_carpeta succeeds, and
// the same error text otherwise.
TEST_P(Debajo, RevisarDaLoQueLeerDiria) {
  ASSERT_EQ(::mkfifo((dir / "base" / "tubo").c_str(), 0600), 0);
  const std::pair<const char*, std::optional<std::string>> casos[] = {
      {"dentro/f", std::nullopt},
      {"", std::strerror(EISDIR)},            // the folder itself
      {"dentro", std::strerror(EISDIR)},
      {"tubo", "No es un archivo regular"},   // answered at once, without waiting for a writer
      {"dentro/nada", std::strerror(ENOENT)},
      {"fuera/f", MENSAJE_SALE_DE_CARPETA},
      {"archivo_fuera", MENSAJE_SALE_DE_CARPETA},
  };
  for (const auto& [ruta, esperado] : casos) {
    EXPECT_EQ(revisar_archivo_en_carpeta(dir / "base", ruta), esperado) << ruta;
    std::string datos, error;
    const bool leido = leer_archivo_en_carpeta(dir / "base", ruta, datos, &error);
    EXPECT_EQ(leido ? std::nullopt : std::optional(error), esperado) << ruta;
  }
  // A missing base folder gives ENOENT too.
  EXPECT_EQ(revisar_archivo_en_carpeta(dir / "nada", "f"), std::strerror(ENOENT));
}

TEST_P(Debajo, EscrituraPorRutaEnCarpetaSigueLasReglasDeLaLectura) {
  const bool sin_openat2 = GetParam();
  const fs::path carpeta = dir / "base";
  std::string error;
  ASSERT_TRUE(escribir_atomico_en_carpeta(carpeta, "dentro/f", "nuevo", &error)) << error;
  EXPECT_EQ(leer(carpeta / "dentro" / "f"), "nuevo");
  ASSERT_TRUE(escribir_atomico_en_carpeta(carpeta, "dentro/g.tesmora", "g", &error)) << error;
  EXPECT_EQ(leer(carpeta / "dentro" / "g.tesmora"), "g");
  // Where the read refuses, so does the write, and nothing outside changes.
  for (const char* ruta : {"fuera/f", "fuera/nuevo", "archivo_fuera", "absoluto/f", "../otra/f"}) {
    error.clear();
    EXPECT_FALSE(escribir_atomico_en_carpeta(carpeta, ruta, "x", &error)) << ruta;
    EXPECT_EQ(error, MENSAJE_SALE_DE_CARPETA) << ruta;
  }
  EXPECT_EQ(leer(dir / "otra" / "f"), "fuera");
  EXPECT_FALSE(fs::exists(dir / "otra" / "nuevo"));
  EXPECT_TRUE(fs::is_symlink(carpeta / "archivo_fuera"));
  // A link that stays inside is followed where the system can check it.
  EXPECT_EQ(escribir_atomico_en_carpeta(carpeta, "enlace/f", "por enlace", &error), !sin_openat2) << error;
  // Without openat2 the inside link is refused, so dentro/f keeps "nuevo" from the first write.
  EXPECT_EQ(leer(carpeta / "dentro" / "f"), sin_openat2 ? "nuevo" : "por enlace");
  // A missing folder is not made; a folder is not a file name.
  EXPECT_FALSE(escribir_atomico_en_carpeta(carpeta, "nada/f", "x", &error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  // "dentro/.." resolves to a folder, not a file name.
  EXPECT_FALSE(escribir_atomico_en_carpeta(carpeta, "dentro/..", "x", &error));
  EXPECT_FALSE(escribir_atomico_en_carpeta(dir / "no-existe", "f", "x", &error));
}

// testing::Bool() yields false then true, so each Debajo test runs twice.
INSTANTIATE_TEST_SUITE_P(ConYSinOpenat2, Debajo, ::testing::Bool());

struct CasoDatos {
  std::map<std::string, std::string> variables;
  // The value the second callback of directorio_datos returns for the case.
  std::optional<std::string> home_bd;
  std::string esperado;  // "" = temporary fallback
};

TEST_F(CarpetaTemporal, DirectorioDatosSegunElEntorno) {
  // An absolute XDG_DATA_HOME wins; a relative one is ignored in favour of HOME; an empty or
  // missing HOME falls to home_bd.
  const std::vector<CasoDatos> casos = {
      {{{"XDG_DATA_HOME", "/x/datos"}, {"HOME", "/h"}}, "/bd", "/x/datos/tesmora"},
      {{{"XDG_DATA_HOME", "relativo"}, {"HOME", "/h"}}, "/bd", "/h/.local/share/tesmora"},
      {{{"HOME", "/h"}}, "/bd", "/h/.local/share/tesmora"},
      {{{"HOME", ""}}, "/bd", "/bd/.local/share/tesmora"},
      {{}, "/bd", "/bd/.local/share/tesmora"},
  };
  for (const auto& c : casos) {
    auto var = [&](const char* n) -> std::optional<std::string> {
      auto it = c.variables.find(n);
      if (it == c.variables.end()) return std::nullopt;
      return it->second;
    };
    // var answers from the case's map and gives nullopt for any absent variable.
    EXPECT_EQ(directorio_datos(var, [&] { return c.home_bd; }), fs::path(c.esperado));
  }
}

TEST_F(CarpetaTemporal, SinHomeUsaUnaCarpetaPrivadaDelTemporal) {
  auto var = [&](const char* n) -> std::optional<std::string> {
    if (std::string(n) == "TMPDIR") return dir.string();
    return std::nullopt;
  };
  auto sin_home = [] { return std::optional<std::string>(); };
  // With no HOME from either source, the folder is made as tesmora under TMPDIR with mode 0700.
  const fs::path d = directorio_datos(var, sin_home);
  EXPECT_EQ(d, dir / "tesmora");
  EXPECT_EQ(modo_de(d), 0700u);

  // A symbolic link planted there is not trusted.
  fs::remove(d);
  fs::create_directory(dir / "otra");
  fs::create_directory_symlink(dir / "otra", dir / "tesmora");
  // When tesmora is a link to a folder, an empty path comes back.
  EXPECT_EQ(directorio_datos(var, sin_home), fs::path());
}

TEST(NombreDeArchivo, UltimoComponente) {
  const std::pair<const char*, const char*> casos[] = {
      {"/a/b/Mayor de tres.tesmora", "Mayor de tres.tesmora"},
      {"datos", "datos"},
      {"/a/b/", "b"},
      {"/", ""},
      {"", ""},
      {"/a/..", ""},
      {"..", ""},
      {"/a/b/.", "b"},
  };
  for (const auto& [ruta, nombre] : casos) EXPECT_EQ(nombre_de_archivo(ruta), nombre) << ruta;
  // The invalid byte 0xFF becomes U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(nombre_de_archivo(std::string("/x/a\xff.txt")), "a\xEF\xBF\xBD.txt");
}

}  // namespace
