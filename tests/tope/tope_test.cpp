// The cap itself: allocations past it fail as the language says (the throwing
// forms throw, the others give null), and a child that dies is seen to die.
#include "tope.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <new>
#include <ostream>
#include <vector>

namespace tesmora::prueba {
namespace {

TEST(Tope, AllocationsPastTheCapFail) {
  const std::size_t antes = bytes_vivos();
  fijar_tope(1 << 20);
  EXPECT_THROW(std::vector<char>(2 << 20), std::bad_alloc);
  EXPECT_THROW(delete[] new char[2 << 20], std::bad_alloc);
  EXPECT_EQ(std::unique_ptr<char[]>(new (std::nothrow) char[2 << 20]), nullptr);
  EXPECT_NE(std::unique_ptr<char>(new (std::nothrow) char), nullptr);
  {
    // Below the cap everything goes on, up to it.
    std::vector<char> pequeno(512 << 10);
    EXPECT_GE(bytes_vivos(), antes + (512 << 10));
    EXPECT_THROW(std::vector<char>(768 << 10), std::bad_alloc);
  }
  fijar_tope(0);
  EXPECT_EQ(std::vector<char>(2 << 20).size(), std::size_t{2} << 20);
  EXPECT_EQ(bytes_vivos(), antes);
}

TEST(Tope, AChildsEndIsSeen) {
  const Desenlace bien = en_hijo(1 << 20, 0, [](std::ostream& salida, std::ostream& errores) {
    salida << "hola";
    errores << "adios";
    return 3;
  });
  EXPECT_TRUE(bien.normal);
  EXPECT_EQ(bien.codigo, 3);
  EXPECT_EQ(bien.salida, "hola");
  EXPECT_EQ(bien.errores, "adios");
  // An allocation failure nobody catches ends the child with a signal.
  const Desenlace mal = en_hijo(
      1 << 20, 0, [](std::ostream&, std::ostream&) { return static_cast<int>(std::vector<char>(2 << 20).size()); });
  EXPECT_FALSE(mal.normal);
  EXPECT_EQ(mal.codigo, SIGABRT);
}

}  // namespace
}  // namespace tesmora::prueba
