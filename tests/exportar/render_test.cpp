// Every SVG we write must be well-formed XML that a standard renderer draws:
// checked with xmllint and rsvg-convert on the examples and on a program that
// nests every block kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ejemplos/ejemplos.hpp"
#include "exportar/svg.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;
namespace fs = std::filesystem;

// Runs `command -v` through the shell with all output silenced; the exit status is 0 only when the
// tool can be found.
bool hay_herramienta(const char* nombre) {
  return std::system(("command -v " + std::string(nombre) + " >/dev/null 2>&1").c_str()) == 0;
}

// A program that uses every block kind, nested several levels deep, with
// empty captions, breakpoints, long captions and texts that need escaping.
Programa programa_completo() {
  // A breakpoint with a condition holding && and < exercises breakpoint drawing and escaping
  // together.
  Bloque punto = bloque_asignar("total", "total + v[i] * 2");
  punto.breakpoint = true;
  punto.breakpointCondition = "i > 2 && total < 10";
  // Quotes, ampersands and angle brackets in conditions, call arguments and comments must all be
  // escaped. The empty comment and the empty Salida add captions with no text.
  Bloque profundo = bloque_con(C::HacerMientras{
      "k < 3 or s = \"<&>\"",
      {bloque_con(C::Llamar{"mostrar", "v, \"a & b\""}), bloque_con(C::Comentario{"nota con 'comillas' y \"dobles\""}),
       bloque_con(C::Comentario{""}), bloque_con(C::Salida{"", true})}});
  Bloque para = bloque_con(C::Para{"i", "0", "n - 1", "2", {bloque_entrada("v[i]", "Valor", false), punto, profundo}});
  Bloque mientras = bloque_con(C::Mientras{"n > 0", {para, bloque_asignar("n", "n - 1")}});
  // The 60-character condition gives a long caption. The inner if has an empty condition and an
  // empty yes branch, and its output carries a tab and a \x01 control character that XML cannot
  // hold.
  Bloque si = bloque_si(std::string(60, 'x') + " > 0",
                        {mientras, bloque_si("", {}, {bloque_con(C::Salida{"\"sin salto\tni\x01 control\"", false})})},
                        {bloque_con(C::Para{"", "1", "10", "1", {}}), bloque_entrada("", "", true)});
  Funcion main;
  main.id = "principal";
  main.name = "Main";
  main.body = {bloque_declarar("n, total, k", TipoDato::Entero),
               bloque_con(C::Declarar{"v", TipoDato::Real, true, "10"}),
               bloque_entrada("n", "¿Cuántos?", true),
               si,
               bloque_con(C::Llamar{"", ""}),
               bloque_con(C::Salida{"\"Total: \" & total", true})};
  Funcion mostrar;
  mostrar.id = "mostrar";
  mostrar.name = "mostrar";
  mostrar.params = {{"v", TipoDato::Real, true}, {"s", TipoDato::Cadena, false}};
  mostrar.returnType = TipoRetorno::Entero;
  mostrar.body = {bloque_con(C::Salida{"s", true})};
  // The title's <&> must come out escaped in the document title.
  return programa_ejemplo("Todos los bloques <&>", "", {main, mostrar});
}

TEST(SvgDibujable, EjemplosYProgramaCompleto) {
  // Missing tools make the test fail instead of skipping it, so a machine without them cannot pass
  // silently.
  if (!hay_herramienta("xmllint") || !hay_herramienta("rsvg-convert")) {
    FAIL() << "faltan xmllint o rsvg-convert (./scripts/instalar --pruebas los instala)";
  }
  // Files go under the build directory. The counter n numbers files across all programs, so each
  // diagram gets a distinct name.
  const fs::path dir = fs::path(TESMORA_COMPILACION) / "pruebas_svg";
  fs::create_directories(dir);

  std::vector<Programa> programas;
  for (const auto& e : EJEMPLOS) programas.push_back(e.construir());
  programas.push_back(programa_completo());

  int n = 0;
  for (const Programa& p : programas) {
    for (const Funcion& f : p.functions) {
      // Each function is laid out with medir_texto_sin_fuente, the same measure the reference SVG
      // test uses. The caption joins the program title and the function name.
      const std::string svg = escribir_svg(disponer_funcion(f, medir_texto_sin_fuente), p.title + " — " + f.name);
      const fs::path ruta = dir / ("diagrama" + std::to_string(n++) + ".svg");
      const fs::path png = fs::path(ruta).replace_extension(".png");
      std::ofstream(ruta, std::ios::binary) << svg;
      // Tags every failure below with the program, the function and the file path.
      SCOPED_TRACE(p.title + " / " + f.name + " en " + ruta.string());
      EXPECT_EQ(std::system(("xmllint --noout '" + ruta.string() + "'").c_str()), 0);
      // Removing any earlier PNG first means the exists check proves that this run's rsvg-convert
      // wrote the file.
      fs::remove(png);
      EXPECT_EQ(std::system(("rsvg-convert -o '" + png.string() + "' '" + ruta.string() + "'").c_str()), 0);
      ASSERT_TRUE(fs::exists(png));
      // More than 1000 bytes is a rough sign that something was drawn, rather than an empty image.
      EXPECT_GT(fs::file_size(png), 1000u);
    }
  }
}

}  // namespace
}  // namespace tesmora
