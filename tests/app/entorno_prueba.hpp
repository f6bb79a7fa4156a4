/*
 * Builds the application's outside world for a test: the constructor makes a unique folder under
 * /tmp and the destructor deletes it with all its contents. entorno() returns callbacks that hold
 * the same shared clock and variable map, so later calls to avanzar or edits to variables reach an
 * app already built. escribir and leer go through the data subfolder. The free helpers build
 * functions and programs, each function getting a fresh id.
 */
#pragma once
// A temporary data folder, a fake clock and a fake environment for building
// the application state in tests.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/app.hpp"

namespace tesmora::prueba {

struct EntornoPrueba {
  std::filesystem::path raiz;
  std::filesystem::path datos;
  std::shared_ptr<Instante> reloj = std::make_shared<Instante>(Instante{} + std::chrono::hours(1));
  std::shared_ptr<std::map<std::string, std::string>> variables = std::make_shared<std::map<std::string, std::string>>();

  EntornoPrueba() {
    char plantilla[] = "/tmp/tesmora-app-XXXXXX";
    // mkdtemp fills in the XXXXXX and creates the folder; on failure the test process aborts.
    if (!mkdtemp(plantilla)) std::abort();
    raiz = plantilla;
    datos = raiz / "datos";
  }
  ~EntornoPrueba() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(raiz, ec);
  }
  // Copies are deleted so that two objects never remove the same folder.
  EntornoPrueba(const EntornoPrueba&) = delete;
  EntornoPrueba& operator=(const EntornoPrueba&) = delete;

  EntornoApp entorno() const {
    EntornoApp e;
    e.datos = datos;
    // The lambdas capture copies of the shared pointers, so the map and clock outlive this object
    // and the app sees later changes.
    auto vars = variables;
    e.variable = [vars](const char* n) -> std::optional<std::string> {
      auto it = vars->find(n);
      if (it == vars->end()) return std::nullopt;
      return it->second;
    };
    auto r = reloj;
    e.ahora = [r] { return *r; };
    e.reloj_pared_ns = [] { return std::optional<std::uint64_t>(42); };
    return e;
  }
  // This is const yet still moves time, because it writes through the shared pointer.
  void avanzar(std::chrono::milliseconds ms) const { *reloj += ms; }
  void escribir(const std::string& nombre, const std::string& contenido) const {
    // The data folder is created on first write, not in the constructor.
    std::filesystem::create_directories(datos);
    if (!escribir_atomico(datos / nombre, contenido)) std::abort();
  }
  std::optional<std::string> leer(const std::string& nombre) const {
    std::string s;
    if (!leer_archivo(datos / nombre, s)) return std::nullopt;
    return s;
  }
};


using C = ContenidoBloque;

inline Funcion funcion(std::string nombre, ListaBloques cuerpo = {}) {
  Funcion f;
  f.id = nuevo_id();
  f.name = std::move(nombre);
  f.body = std::move(cuerpo);
  return f;
}

inline Programa programa_con(std::vector<Funcion> funciones, std::string titulo = "Prueba") {
  Programa p = Programa::nuevo();
  p.title = std::move(titulo);
  p.functions = std::move(funciones);
  return p;
}

inline Bloque salida(std::string expr) { return bloque_con(C::Salida{std::move(expr), true}); }

}  // namespace tesmora::prueba
