// Reading the options of --ejecutar and the list given to --entradas.
#include "cli/linea_comandos.hpp"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using Lista = std::vector<std::string>;

TEST(OpcionesEjecucion, Entradas) {
  struct Caso {
    std::string texto;
    Lista esperado;
  };
  const std::vector<Caso> casos = {
      {"ana,'a,b',\"\", x", {"ana", "a,b", "", "x"}},
      {"", {""}},
      {"1,2,", {"1", "2", ""}},
      {"  7 ,\t8\u00a0", {"7", "8"}},                          // White_Space trimmed, also no-break space
      {"f(1,2),[3,4],\"5,6\"", {"f(1,2)", "[3,4]", "5,6"}},   // commas inside are kept
      {"'a\",\"'", {"a\",\""}},                               // the other quote stays inside
      {"\"", {"\""}},                                          // one quote alone is no pair
      {"'x\"", {"'x\""}},                                      // quotes that do not match stay
      {"\" dentro \"", {" dentro "}},                          // the inside is not trimmed
  };
  for (const Caso& c : casos) EXPECT_EQ(separar_entradas(c.texto), c.esperado) << c.texto;
}

TEST(OpcionesEjecucion, LecturaDeArgumentos) {
  const Lista base = {"--ejecutar", "p.tesmora"};
  const auto leer = [&](Lista resto) {
    Lista a = base;
    a.insert(a.end(), resto.begin(), resto.end());
    return leer_opciones_ejecucion(a);
  };
  EXPECT_EQ(leer({}).max_pasos, 20000u);
  EXPECT_TRUE(leer({}).entradas.empty());
  EXPECT_EQ(leer({}).funcion, std::nullopt);

  struct Pasos {
    std::string valor;
    std::uint64_t esperado;
  };
  for (const Pasos& p : {Pasos{"-5", 20000}, Pasos{"+", 20000}, Pasos{"1e3", 20000}, Pasos{"+30", 30}, Pasos{"0", 0},
                         Pasos{"", 20000}, Pasos{" 5", 20000}, Pasos{"18446744073709551615", 18446744073709551615ull},
                         Pasos{"18446744073709551616", 20000}}) {
    EXPECT_EQ(leer({"--max-pasos", p.valor}).max_pasos, p.esperado) << p.valor;
  }
  EXPECT_EQ(leer({"--max-pasos", "10", "--max-pasos", "x"}).max_pasos, 10u);
  EXPECT_EQ(leer({"--max-pasos"}).max_pasos, 20000u);

  EXPECT_EQ(leer({"--entradas", "a,b", "--entradas"}).entradas, Lista{});
  EXPECT_EQ(leer({"--entradas", ""}).entradas, Lista{""});
  EXPECT_EQ(leer({"--entradas", "a", "--entradas", "b,c"}).entradas, (Lista{"b", "c"}));

  EXPECT_EQ(leer({"--funcion", "f", "--funcion"}).funcion, std::nullopt);
  EXPECT_EQ(leer({"--funcion", " Fact "}).funcion, " Fact ");
  // The value after an option is taken even when it looks like an option; an
  // unknown argument moves on one place.
  const auto o = leer({"--funcion", "--max-pasos", "7", "--entradas", "--funcion", "suelto", "--max-pasos", "+3"});
  EXPECT_EQ(o.funcion, "--max-pasos");
  EXPECT_EQ(o.entradas, Lista{"--funcion"});
  EXPECT_EQ(o.max_pasos, 3u);
  // Options before the third argument are not options.
  EXPECT_EQ(leer_opciones_ejecucion({"--ejecutar", "--max-pasos", "5"}).max_pasos, 20000u);
}

}  // namespace
}  // namespace tesmora
