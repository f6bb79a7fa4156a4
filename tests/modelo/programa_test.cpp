#include "modelo/programa.hpp"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

TEST(NuevoId, MezclaFija) {
  EXPECT_EQ(id_desde(0, 0), "00000000");
  EXPECT_EQ(id_desde(0, 1), "qfnhd7f2");
}

TEST(NuevoId, LlamadasSeguidasDifieren) {
  const IdBloque a = nuevo_id();
  const IdBloque b = nuevo_id();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 8u);
}

}  // namespace
}  // namespace tesmora
