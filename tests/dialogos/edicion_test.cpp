// What the dialogs do to a program without drawing: the variable names of a
// function, the function dialog's validation, renaming calls, the name
// buttons' append rule and the defaults of new functions and parameters.
#include "dialogos/edicion.hpp"

#include <gtest/gtest.h>

#include "../app/entorno_prueba.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using prueba::funcion;
using C = ContenidoBloque;

TEST(NombresDeFuncion, ParametrosLuegoDeclaradosSinRepetir) {
  Funcion f = funcion("F");
  f.params = {Param{"a"}, Param{"a"}};
  Bloque si = bloque_si("x > 0", {bloque_asignar("x", "1")}, {bloque_declarar("Z", TipoDato::Real)});
  f.body.push_back(bloque_declarar(" b ,, c", TipoDato::Entero));
  f.body.push_back(bloque_declarar("B, a, b", TipoDato::Entero));
  f.body.push_back(std::move(si));  // a declaration in a later "no" branch counts too
  f.body.push_back(bloque_declarar("v[3], \"x,y\"", TipoDato::Entero));
  EXPECT_EQ(nombres_de_funcion(f), (std::vector<std::string>{"a", "a", "b", "c", "B", "Z", "v[3]", "\"x,y\""}));
  EXPECT_TRUE(nombres_de_funcion(funcion("Vacia")).empty());
}

TEST(ValidarFuncion, MensajesEnOrden) {
  Funcion main = funcion("Main");
  Funcion suma = funcion("suma");
  const std::vector<Funcion> programa{main, suma};
  struct Caso {
    std::string nombre;
    std::vector<std::string> params;
    TipoRetorno retorno;
    std::string variable;
    std::optional<std::string> mensaje;
  };
  const Caso casos[] = {
      {"resta", {"a", "a"}, TipoRetorno::Ninguno, "", std::nullopt},  // repeated parameters pass
      {"suma ", {}, TipoRetorno::Ninguno, "", "Nombre de función inválido"},
      {"", {}, TipoRetorno::Ninguno, "", "Nombre de función inválido"},
      {"1x", {}, TipoRetorno::Ninguno, "", "Nombre de función inválido"},
      {"SUMA", {}, TipoRetorno::Ninguno, "", "Ya existe una función con ese nombre"},
      {"main", {}, TipoRetorno::Ninguno, "", "Ya existe una función con ese nombre"},
      {"resta", {"a", "b c"}, TipoRetorno::Ninguno, "", "Hay un parámetro con nombre inválido"},
      {"resta", {"a"}, TipoRetorno::Entero, "", "Indique la variable que se retorna"},
      {"resta", {"a"}, TipoRetorno::Entero, " r", "Indique la variable que se retorna"},
      {"resta", {"a"}, TipoRetorno::Ninguno, "no es nombre", std::nullopt},
      {"Año_2", {"ñ"}, TipoRetorno::Real, "r", std::nullopt},
  };
  for (const Caso& c : casos) {
    Funcion copia = funcion(c.nombre);
    for (const std::string& p : c.params) copia.params.push_back(Param{p});
    copia.returnType = c.retorno;
    copia.returnVar = c.variable;
    EXPECT_EQ(validar_funcion(copia, programa), c.mensaje) << c.nombre;
  }
  // The function's own id is never a duplicate: renaming suma to Suma passes.
  Funcion misma = suma;
  misma.name = "Suma";
  EXPECT_EQ(validar_funcion(misma, programa), std::nullopt);
}

Bloque llamada(std::string nombre, std::string args = "") {
  return bloque_con(C::Llamar{std::move(nombre), std::move(args)});
}

TEST(RenombrarLlamadas, SoloBloquesLlamarSinImportarMayusculas) {
  std::vector<Funcion> fs{funcion("Main", {llamada("SUMA", "suma(1)"), bloque_asignar("x", "suma(1, 2)"),
                                           bloque_si("x", {llamada("suma")}, {llamada("sumas")})}),
                          funcion("suma", {llamada("Suma")})};
  renombrar_llamadas(fs, "suma", "Suma");
  EXPECT_EQ(fs[0].body[0].contenido.como<C::Llamar>()->name, "Suma");
  EXPECT_EQ(fs[0].body[0].contenido.como<C::Llamar>()->args, "suma(1)");  // arguments stay
  EXPECT_EQ(fs[0].body[1].contenido.como<C::Asignar>()->expr, "suma(1, 2)");  // calls in expressions stay
  const auto& si = *fs[0].body[2].contenido.como<C::Si>();
  EXPECT_EQ(si.yes[0].contenido.como<C::Llamar>()->name, "Suma");
  EXPECT_EQ(si.no[0].contenido.como<C::Llamar>()->name, "sumas");
  EXPECT_EQ(fs[1].body[0].contenido.como<C::Llamar>()->name, "Suma");
  EXPECT_EQ(fs[1].name, "suma");  // the function itself is the caller's business
}

TEST(ReemplazarBloque, PrimerBloqueConEseIdONada) {
  Bloque b = bloque_asignar("x", "1");
  std::vector<Funcion> fs{funcion("Main", {b})};
  Bloque nuevo = b;
  nuevo.contenido = C::Asignar{"y", "2"};
  EXPECT_TRUE(reemplazar_bloque(nuevo, fs));
  EXPECT_EQ(fs[0].body[0], nuevo);
  const auto antes = fs;
  EXPECT_FALSE(reemplazar_bloque(bloque_asignar("z", "3"), fs));
  EXPECT_EQ(fs, antes);
}

TEST(Dialogos, AnadirNombreYValoresNuevos) {
  const std::pair<std::string, std::string> casos[] = {{"x", "x b"}, {"x ", "x b"}, {"", "b"}, {"(a +", "(a + b"}};
  for (const auto& [antes, despues] : casos) {
    std::string t = antes;
    anadir_nombre(t, "b");
    EXPECT_EQ(t, despues) << antes;
  }
  std::vector<Funcion> fs{funcion("Main"), funcion("funcion1"), funcion("Funcion3")};
  EXPECT_EQ(nombre_funcion_nueva(fs), "Funcion2");
  fs.push_back(funcion("FUNCION2"));
  EXPECT_EQ(nombre_funcion_nueva(fs), "Funcion4");

  std::vector<Param> ps;
  for (int i = 0; i < 3; ++i) ps.push_back(parametro_nuevo(ps));
  EXPECT_EQ(ps[2], (Param{"p3", TipoDato::Entero, false}));
  ps.erase(ps.begin());
  EXPECT_EQ(parametro_nuevo(ps).name, "p3");  // a second p3, as the count says
}

}  // namespace
}  // namespace tesmora
