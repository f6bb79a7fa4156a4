// Starting a detached process: argument vector, null streams, no zombie left.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "plataforma/proceso.hpp"

namespace fs = std::filesystem;

namespace {

// Children of this process that have ended but were not collected.
int zombies() {
  int n = 0;
  // Entries in /proc that are not processes have no stat file, so getline fails and the entry is
  // skipped.
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string linea;
    if (!std::getline(stat, linea)) continue;
    // The state and parent pid follow the last ')', because the command name in parentheses may
    // itself contain spaces or ')'.
    const auto cierre = linea.rfind(')');
    if (cierre == std::string::npos) continue;
    char estado = 0;
    int padre = 0;
    if (std::sscanf(linea.c_str() + cierre + 1, " %c %d", &estado, &padre) == 2 && padre == ::getpid() && estado == 'Z')
      ++n;
  }
  return n;
}

TEST(Proceso, StartsWithAnArgumentVectorAndLeavesNoZombie) {
  // The name contains spaces and shell syntax, so it would not survive being passed through a
  // shell.
  const fs::path marca = fs::temp_directory_path() / ("tesmora_lanzado_" + std::to_string(::getpid()) + " $(x); y");
  fs::remove(marca);
  // The path is one argument even with spaces and shell characters.
  ASSERT_FALSE(tesmora::lanzar_independiente("/usr/bin/touch", {marca.native()}));
  // Both waits share one ten-second deadline.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(marca) && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fs::exists(marca));
  // The child may not have been collected yet, so the loop waits for the zombie count to fall to
  // zero.
  while (zombies() > 0 && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(zombies(), 0);
  fs::remove(marca);
}

TEST(Proceso, FailureToStartIsReported) {
  const auto error = tesmora::lanzar_independiente("/no/existe/programa", {});
  ASSERT_TRUE(error);
  // A failed start returns the system error text.
  EXPECT_EQ(*error, "No such file or directory");
  std::string e;
  // On failure, the reason is written into e.
  const auto propia = tesmora::ruta_ejecutable_propia(e);
  ASSERT_TRUE(propia) << e;
  // Compared with equivalent rather than as text, because /proc/self/exe is a link to the
  // executable.
  EXPECT_TRUE(fs::equivalent(*propia, "/proc/self/exe"));
}

}  // namespace
