// The executable and its window module: the command line starts without the
// window's libraries, and a window that cannot be loaded is reported, not a
// crash.
#include "proceso.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tesmora {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> LIBRERIAS_VENTANA = {"libglfw", "libgtk-3", "libgdk-3", "libGL", "libimgui", "libX11"};

TEST(ModuloVentana, LaLineaDeComandosNoCargaLaVentana) {
  // The dynamic loader lists what the executable brings in and stops there.
  const auto s = prueba::correr_programa(TESMORA_EJECUTABLE, {"--validar", "x"}, {"LD_TRACE_LOADED_OBJECTS=1"});
  ASSERT_EQ(s.codigo, 0) << s.err;
  ASSERT_NE(s.out.find("libc.so"), std::string::npos) << s.out;
  for (const std::string& libreria : LIBRERIAS_VENTANA) EXPECT_EQ(s.out.find(libreria), std::string::npos) << s.out;
}

#ifdef TESMORA_MODULO_VENTANA

// The path of a library the executable itself loads, from the loader's list.
std::string libreria_cargada(const std::string& nombre) {
  const auto s = prueba::correr_programa(TESMORA_EJECUTABLE, {}, {"LD_TRACE_LOADED_OBJECTS=1"});
  std::istringstream lineas(s.out);
  std::string linea;
  while (std::getline(lineas, linea)) {
    const auto flecha = linea.find("=> ");
    if (linea.find(nombre) == std::string::npos || flecha == std::string::npos) continue;
    const auto inicio = flecha + 3;
    return linea.substr(inicio, linea.find(' ', inicio) - inicio);
  }
  return {};
}

TEST(ModuloVentana, ModuloAusenteRotoOAjeno) {
  EXPECT_TRUE(fs::exists(fs::path(TESMORA_EJECUTABLE).parent_path() / fs::path(TESMORA_MODULO_VENTANA).filename()));

  // The executable alone in a folder of its own.
  const fs::path carpeta = fs::path(TESMORA_COMPILACION) / "pruebas_modulo_ventana";
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  const fs::path ejecutable = carpeta / "tesmora";
  std::error_code ec;
  fs::create_hard_link(TESMORA_EJECUTABLE, ejecutable, ec);
  if (ec) fs::copy_file(TESMORA_EJECUTABLE, ejecutable);
  const fs::path modulo = carpeta / fs::path(TESMORA_MODULO_VENTANA).filename();

  auto s = prueba::correr_programa(ejecutable, {"dibujo.tesmora"});
  EXPECT_EQ(s.err, "Error: no se encontró el módulo de la ventana " + modulo.string() + "\n");
  EXPECT_EQ(s.out, "");
  EXPECT_EQ(s.codigo, 1);

  std::ofstream(modulo) << "no es un módulo\n";
  s = prueba::correr_programa(ejecutable, {});
  const std::string prefijo = "Error: no se pudo cargar el módulo de la ventana " + modulo.string() + ": ";
  EXPECT_EQ(s.err.substr(0, prefijo.size()), prefijo) << s.err;
  EXPECT_EQ(s.codigo, 1);

  // A library that loads but is not the window module.
  const std::string ajena = libreria_cargada("libm.so");
  ASSERT_FALSE(ajena.empty());
  fs::copy_file(ajena, modulo, fs::copy_options::overwrite_existing);
  s = prueba::correr_programa(ejecutable, {});
  EXPECT_EQ(s.err, "Error: el módulo de la ventana " + modulo.string() + " no es de esta versión de Tesmora\n");
  EXPECT_EQ(s.codigo, 1);

  // The command line does not need the module at all.
  s = prueba::correr_programa(ejecutable, {"--ayuda"});
  EXPECT_EQ(s.codigo, 0);
  EXPECT_EQ(s.err, "");
  fs::remove_all(carpeta);
}

#endif

}  // namespace
}  // namespace tesmora
