#include "plataforma/archivos.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tesmora;

namespace {

class CarpetaTemporal : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/tesmora-prueba-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    dir = plantilla;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  std::string leer(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(leer_archivo(p, s));
    return s;
  }
  fs::path dir;
};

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
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CarpetaTemporal, EscrituraFallidaConservaElArchivoAnterior) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const fs::path f = dir / "a.txt";
  ASSERT_TRUE(escribir_atomico(f, "original"));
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
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CarpetaTemporal, ModoExplicitoSeAplicaAunqueElArchivoExistiera) {
  const fs::path f = dir / "ia.key";
  ASSERT_TRUE(escribir_atomico(f, "viejo"));
  fs::permissions(f, fs::perms::all);
  ASSERT_TRUE(escribir_atomico(f, "clave", nullptr, 0600));
  EXPECT_EQ(modo_de(f), 0600u);
  // Without a mode an existing file keeps its bits.
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(escribir_atomico(f, "otra"));
  EXPECT_EQ(modo_de(f), 0640u);
}

TEST_F(CarpetaTemporal, LecturaDeArchivoFaltanteDaElErrorDelSistema) {
  std::string datos, error;
  EXPECT_FALSE(leer_archivo(dir / "nada", datos, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(leer_archivo(dir, datos, &error));
  // A named pipe with no writer is refused at once instead of blocking.
  ASSERT_EQ(::mkfifo((dir / "tubo").c_str(), 0600), 0);
  error.clear();
  EXPECT_FALSE(leer_archivo(dir / "tubo", datos, &error));
  EXPECT_EQ(error, "No es un archivo regular");
}

TEST_F(CarpetaTemporal, CrearDirectoriosConPadresYModo) {
  const fs::path c = dir / "a" / "b" / "c";
  ASSERT_TRUE(crear_directorios(c, 0700));
  EXPECT_TRUE(fs::is_directory(c));
  EXPECT_EQ(modo_de(c), 0700u);
  EXPECT_TRUE(crear_directorios(c));  // already there
  ASSERT_TRUE(escribir_atomico(dir / "f", "x"));
  EXPECT_FALSE(crear_directorios(dir / "f"));
}

struct CasoDatos {
  std::map<std::string, std::string> variables;
  std::optional<std::string> home_bd;
  std::string esperado;  // "" = temporary fallback
};

TEST_F(CarpetaTemporal, DirectorioDatosSegunElEntorno) {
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
    EXPECT_EQ(directorio_datos(var, [&] { return c.home_bd; }), fs::path(c.esperado));
  }
}

TEST_F(CarpetaTemporal, SinHomeUsaUnaCarpetaPrivadaDelTemporal) {
  auto var = [&](const char* n) -> std::optional<std::string> {
    if (std::string(n) == "TMPDIR") return dir.string();
    return std::nullopt;
  };
  auto sin_home = [] { return std::optional<std::string>(); };
  const fs::path d = directorio_datos(var, sin_home);
  EXPECT_EQ(d, dir / "tesmora");
  EXPECT_EQ(modo_de(d), 0700u);

  // A symbolic link planted there is not trusted.
  fs::remove(d);
  fs::create_directory(dir / "otra");
  fs::create_directory_symlink(dir / "otra", dir / "tesmora");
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
  EXPECT_EQ(nombre_de_archivo(std::string("/x/a\xff.txt")), "a\xEF\xBF\xBD.txt");
}

}  // namespace
