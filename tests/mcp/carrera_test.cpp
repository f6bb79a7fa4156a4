// A local process swaps a folder of the project for a link to the outside, over
// and over, while the real server reads and writes through that folder: no
// read may be served from outside and no file may be written there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

// The parent's environment, copied below into the server's, with the root variable replaced.
extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A minimal program file whose Main outputs its own title. "SECRETO" marks the copy outside the
// project.
std::string programa(const std::string& titulo) {
  return json({{"format", "tesmora"},
               {"version", 1},
               {"title", titulo},
               {"functions", {{{"name", "Main"}, {"body", {{{"type", "output"}, {"expr", "\"" + titulo + "\""}}}}}}}})
      .dump();
}

// Truncates and overwrites the file at the given path.
void escribir(const fs::path& ruta, const std::string& texto) { std::ofstream(ruta) << texto; }

// One JSON-RPC tools/call request. The newline ends the line, so the requests can be concatenated
// into one input stream.
std::string llamada(int id, const std::string& herramienta, const json& argumentos) {
  return json({{"jsonrpc", "2.0"},
               {"id", id},
               {"method", "tools/call"},
               {"params", {{"name", herramienta}, {"arguments", argumentos}}}})
             .dump() +
         "\n";
}

TEST(CarreraMcp, SwappingAFolderForALinkNeverLeadsOutside) {
  // mkdtemp fills in the X's of the template in place.
  char plantilla[] = "/tmp/tesmora-carrera-XXXXXX";
  ASSERT_NE(::mkdtemp(plantilla), nullptr);
  const fs::path dir = plantilla;
  const fs::path proyecto = dir / "proyecto";
  const fs::path fuera = dir / "fuera";
  fs::create_directories(proyecto / "sub");
  fs::create_directories(fuera);
  escribir(proyecto / "sub" / "p.tesmora", programa("dentro"));
  escribir(fuera / "p.tesmora", programa("SECRETO"));
  // "alterna" is a link to the outside folder. Exchanging it with "sub" turns "sub" into that
  // link, and the next exchange turns it back.
  fs::create_directory_symlink(fuera, proyecto / "alterna");

  // The requests: reads through the folder, and saves into it and below it.
  std::string peticiones;
  const json suma = json::parse(programa("nuevo"));
  int id = 0;
  // Each of the 400 rounds makes 3 reads; every fourth round also makes a save and an SVG export.
  // That is 400 × 3 + 100 × 2 = 1400 requests.
  for (int i = 0; i < 400; ++i) {
    peticiones += llamada(++id, "tesmora_pseudocodigo", {{"ruta", "sub/p.tesmora"}});
    peticiones += llamada(++id, "tesmora_leer", {{"ruta", "sub/p.tesmora"}});
    peticiones += llamada(++id, "tesmora_listar", {{"carpeta", "sub"}});
    if (i % 4 == 0) {
      // The SVG goes to sub/d/…, a folder below sub that the server has to create, so folder
      // creation is raced as well.
      peticiones += llamada(++id, "tesmora_guardar", {{"ruta", "sub/n" + std::to_string(i)}, {"programa", suma}});
      peticiones += llamada(++id, "tesmora_svg",
                            {{"salida", "sub/d/i" + std::to_string(i)}, {"ruta", "sub/p.tesmora"}});
    }
  }
  escribir(dir / "entrada", peticiones);

  const char* propio = std::getenv("TESMORA_EJECUTABLE");
  // An executable named in the environment wins over the built-in path.
  const std::string ejecutable = propio != nullptr ? propio : TESMORA_EJECUTABLE;
  const std::string raiz = "TESMORA_RAIZ=" + proyecto.native();
  std::vector<std::string> entorno{raiz};
  for (char** e = environ; *e != nullptr; ++e) {
    // Drops any inherited root variable, so the one set above is the only one the server sees.
    if (std::string_view(*e).rfind("TESMORA_RAIZ=", 0) != 0) entorno.emplace_back(*e);
  }
  std::vector<char*> envp;
  // envp points into the strings of entorno, so entorno must live until the spawn has happened.
  for (auto& e : entorno) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  // The server's stdin is the request file, its stdout goes to the response file, and its stderr
  // is discarded.
  posix_spawn_file_actions_addopen(&acciones, 0, (dir / "entrada").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 1, (dir / "salida").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
  std::string arg0 = ejecutable, arg1 = "--mcp";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};

  std::atomic<bool> sigue{true};
  std::atomic<long> cambios{0};
  // Exchanges the two folders atomically in a tight loop until told to stop, counting only the
  // exchanges that succeed.
  std::thread cambiador([&] {
    const std::string a = (proyecto / "sub").native(), b = (proyecto / "alterna").native();
    while (sigue) {
      if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++cambios;
    }
  });
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, ejecutable.c_str(), &acciones, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&acciones);
  // Bounded: a server that has not finished in a minute is stopped.
  int estado = 0;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls without blocking every 5 ms. At the limit it kills the server and reaps it.
  while (::waitpid(pid, &estado, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > limite) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &estado, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sigue = false;
  cambiador.join();
  // Fewer than about a hundred swaps would mean the race was hardly exercised.
  EXPECT_GT(cambios.load(), 100);
  // A server killed at the time limit fails here.
  ASSERT_TRUE(WIFEXITED(estado));

  std::ifstream salida(dir / "salida");
  int respuestas = 0, exitos = 0;
  for (std::string linea; std::getline(salida, linea);) {
    ++respuestas;
    const json r = json::parse(linea);
    const std::string texto = r["result"]["content"][0]["text"];
    // No response text may contain the outside file's marker.
    EXPECT_EQ(texto.find("SECRETO"), std::string::npos) << texto.substr(0, 300);
    if (r["result"]["isError"] == false) ++exitos;
  }
  // Every request must get exactly one response line.
  EXPECT_EQ(respuestas, id);
  EXPECT_GT(exitos, 0);
  // Nothing was written outside: the outside folder holds only its own file.
  std::vector<std::string> afuera;
  // Lists the outside folder recursively. A file saved there, or a d/ folder created there through
  // the link, would show up next to p.tesmora.
  for (const auto& e : fs::recursive_directory_iterator(fuera)) afuera.push_back(e.path().lexically_relative(fuera));
  EXPECT_EQ(afuera, std::vector<std::string>{"p.tesmora"});
  fs::remove_all(dir);
}

}  // namespace
