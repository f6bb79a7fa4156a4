// What the dialogs do to a program without drawing: the variable names of a
// function, the function dialog's validation, renaming calls, the name
// buttons' append rule and the defaults of new functions and parameters.
#include "dialogos/edicion.hpp"

#include <gtest/gtest.h>

#include "../app/entorno_prueba.hpp"
#include "expr/expresion.hpp"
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

TEST(RenombrarLlamadas, CadaLlamadaComoLaLeeLaGramatica) {
  // Renaming Factorial to Fact: each block, then what it becomes.
  struct Caso {
    Bloque antes;
    ContenidoBloque despues;
  };
  auto arreglo = [](std::string size) {
    return C::Declarar{"v", TipoDato::Entero, true, std::move(size)};
  };
  const Caso casos[] = {
      {llamada("FACTORIAL", "factorial(n) , \"Factorial(n)\""), C::Llamar{"Fact", "Fact(n) , \"Factorial(n)\""}},
      {llamada("Factoriales", "Factorial"), C::Llamar{"Factoriales", "Factorial"}},  // another name; a variable
      {llamada(" factorial\t"), C::Llamar{"Fact", ""}},  // blanks around, as validation reads it
      {bloque_asignar("r", "n * Factorial(n - 1)"), C::Asignar{"r", "n * Fact(n - 1)"}},
      {bloque_asignar("v[Factorial (2)]", "Factorial+factorial ( 3 )*2"),
       C::Asignar{"v[Fact (2)]", "Factorial+Fact ( 3 )*2"}},
      {bloque_con(C::Salida{"n & \"! = \" & Factorial(n)", false}), C::Salida{"n & \"! = \" & Fact(n)", false}},
      {bloque_con(C::Salida{"'Factorial(' & Factorial('x(')", true}), C::Salida{"'Factorial(' & Fact('x(')", true}},
      {bloque_si("Factorial(3)>5", {}, {}), C::Si{"Fact(3)>5", {}, {}}},
      {bloque_con(C::Mientras{"not Factorial(i)", {}}), C::Mientras{"not Fact(i)", {}}},
      {bloque_con(C::HacerMientras{"Factorial(Factorial(2)) < m", {}}), C::HacerMientras{"Fact(Fact(2)) < m", {}}},
      {bloque_con(C::Para{"i", "Factorial(1)", "factorial(n)", "Factorial( 1 )", {}}),
       C::Para{"i", "Fact(1)", "Fact(n)", "Fact( 1 )", {}}},
      {bloque_con(arreglo("Factorial(4)")), arreglo("Fact(4)")},
      {bloque_con(C::Comentario{"Factorial(n) calcula n!"}), C::Comentario{"Factorial(n) calcula n!"}},
      {bloque_entrada("v[Factorial(1)]", "Factorial(n)?", true), C::Entrada{"v[Fact(1)]", "Factorial(n)?", true}},
      // After a lexical error the rest is not read, so it is left alone.
      {bloque_asignar("x", "Factorial(1) $ Factorial(2)"), C::Asignar{"x", "Fact(1) $ Factorial(2)"}},
  };
  for (const Caso& c : casos) {
    std::vector<Funcion> fs{funcion("Main", {c.antes})};
    renombrar_llamadas(fs, "Factorial", "Fact");
    EXPECT_EQ(fs[0].body[0].contenido, c.despues) << c.antes.contenido.etiqueta();
  }

  // Nested blocks in every function, breakpoint conditions included; the
  // function itself is the caller's business.
  Bloque con_punto = bloque_asignar("x", "1");
  con_punto.breakpoint = true;
  con_punto.breakpointCondition = "Factorial(x) = 6 and factorial > 1";
  std::vector<Funcion> fs{funcion("Main", {bloque_si("x", {llamada("factorial")}, {con_punto})}),
                          funcion("Factorial", {bloque_asignar("r", "n * Factorial(n - 1)")})};
  renombrar_llamadas(fs, "Factorial", "Fact");
  const auto& si = *fs[0].body[0].contenido.como<C::Si>();
  EXPECT_EQ(si.yes[0].contenido.como<C::Llamar>()->name, "Fact");
  EXPECT_EQ(si.no[0].breakpointCondition, "Fact(x) = 6 and factorial > 1");
  EXPECT_EQ(fs[1].body[0].contenido.como<C::Asignar>()->expr, "n * Fact(n - 1)");
  EXPECT_EQ(fs[1].name, "Factorial");
}

TEST(RenombrarLlamadas, SoloNombresQueLaGramaticaLeeComoLlamada) {
  const std::pair<std::string, std::string> casos[] = {
      {"", ""},
      {"suma", "suma"},                            // a variable
      {"suma [1]", "suma [1]"},                    // an index, not a call
      {"sumas(1) + asuma(2)", "sumas(1) + asuma(2)"},
      {"SUMA(1)+Suma(2)", "Total(1)+Total(2)"},    // without regard to case
      {"\"suma(1)\" & suma(\"suma(\")", "\"suma(1)\" & Total(\"suma(\")"},
      {"\"sin cerrar suma(1)", "\"sin cerrar suma(1)"},  // nothing read, nothing renamed
      {"año & suma(ñ)", "año & Total(ñ)"},        // byte offsets past multi-byte letters
  };
  for (const auto& [antes, despues] : casos) EXPECT_EQ(renombrar_llamadas_en(antes, "suma", "Total"), despues) << antes;
  // Operator words and truth values are never calls, whatever a function is called.
  EXPECT_EQ(renombrar_llamadas_en("not(x) or Verdadero(1)", "not", "f"), "not(x) or Verdadero(1)");
  EXPECT_EQ(renombrar_llamadas_en("Verdadero(1)", "verdadero", "f"), "Verdadero(1)");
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
