/*
 * Pins the SVG writer's exact output. A whole reference document is compared with a stored file,
 * and small hand-built Disposicion values are checked line by line. lineas splits on newlines.
 * lineas_de_nodos drops the four header lines (XML declaration, svg element, title, background
 * rect) and the closing tag, leaving only the drawn nodes. Further tests cover rounding of the
 * canvas size, stroke and arrow geometry, node shapes and colors, the REQ badge, and XML escaping.
 */
#include "exportar/svg.hpp"

#include <gtest/gtest.h>

#include "archivo.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using C = ContenidoBloque;

std::vector<std::string> lineas(const std::string& s) {
  std::vector<std::string> r;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

// Fixed block ids keep the laid-out document identical to the stored reference file.
Bloque con_id(std::string id, ContenidoBloque c) {
  Bloque b = bloque_con(std::move(c));
  b.id = std::move(id);
  return b;
}

// Every node gets the same id "n", so only shape, color index, rectangle, text and the flags set
// later differ between cases.
NodoDiagrama nodo(FormaNodo forma, std::uint8_t color, RectDiagrama r, std::string texto = "t") {
  NodoDiagrama n;
  n.id = "n";
  n.texto = std::move(texto);
  n.rect = r;
  n.forma = forma;
  n.color = color;
  return n;
}

// The body lines of a document holding only these nodes (after the background).
std::vector<std::string> lineas_de_nodos(std::vector<NodoDiagrama> nodos) {
  Disposicion d;
  d.nodos = std::move(nodos);
  auto l = lineas(escribir_svg(d, "x"));
  return {l.begin() + 4, l.end() - 1};
}

TEST(Svg, DocumentoDeReferencia) {
  // Input (required) then an if whose no branch writes a text; 7.7 px per character.
  Funcion f;
  f.id = "f1";
  f.name = "Main";
  f.body = {con_id("b1", C::Entrada{"edad", "Edad", true}),
            con_id("b2", C::Si{"edad >= 18", {}, {con_id("b3", C::Salida{"\"<18\"", true})}})};
  // The title holds & and double quotes, so the reference file also pins how the title is escaped.
  const std::string svg = escribir_svg(disponer_funcion(f, medir_texto_sin_fuente), "Edad & \"más\"");
  EXPECT_EQ(svg, prueba::leer_archivo(TESMORA_FUENTES "/tests/exportar/datos/edad.svg"));
}

TEST(Svg, DisposicionVacia) {
  Disposicion d;
  // A layout with no nodes still yields the declaration, the svg element, the title, the
  // background and the closing tag. The width 240.4 is written as 240, and the title escapes < and
  // > but keeps single quotes.
  d.ancho = 240.4f;
  d.alto = 0;
  EXPECT_EQ(escribir_svg(d, "a<b> 'c'"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"0\" viewBox=\"0 0 240 0\" "
            "font-family=\"Arial, 'Liberation Sans', sans-serif\">\n"
            "<title>a&lt;b&gt; 'c'</title>\n"
            "<rect width=\"100%\" height=\"100%\" fill=\"#fafbfa\"/>\n"
            "</svg>\n");
}

TEST(Svg, TamanoEnteroRedondeaMitadesAlPar) {
  // Worked cases: 248.6 rounds to 249, while the halves go to the even integer, so 240.5 gives 240
  // and 241.5 gives 242.
  const std::vector<std::tuple<float, float, std::string>> casos = {
      {240.4f, 248.6f, "width=\"240\" height=\"249\" viewBox=\"0 0 240 249\""},
      {240.5f, 241.5f, "width=\"240\" height=\"242\" viewBox=\"0 0 240 242\""},
  };
  for (const auto& [ancho, alto, esperado] : casos) {
    Disposicion d;
    d.ancho = ancho;
    d.alto = alto;
    EXPECT_NE(escribir_svg(d, "").find(esperado), std::string::npos) << esperado;
  }
}

TEST(Svg, Trazos) {
  Disposicion d;
  // Polyline points print with one decimal each: 120.25 gives 120.2, 146.04 gives 146.0, 0.05f
  // gives 0.1 and 1/3 gives 0.3.
  d.trazos.push_back({TrazoDiagrama::Linea{{{120, 102}, {120.25f, 146.04f}, {0.05f, 1.f / 3}}}});
  d.trazos.push_back({TrazoDiagrama::FlechaAbajo{{120, 146}}});
  d.trazos.push_back({TrazoDiagrama::FlechaDerecha{{60.5f, 100.f / 3}}});
  d.trazos.push_back({TrazoDiagrama::Union{{169, 235}}});
  d.trazos.push_back({TrazoDiagrama::Etiqueta{"s", "Verdadero", {171, 235}, Anclaje::Inicio, Anclaje::Inicio, true}});
  d.trazos.push_back({TrazoDiagrama::Etiqueta{"s", "Falso", {98, 167}, Anclaje::Fin, Anclaje::Fin, false}});
  const auto l = lineas(escribir_svg(d, ""));
  // The total is 4 header lines, one line per trace (6) and the closing tag.
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[4],
            "<polyline points=\"120.0,102.0 120.2,146.0 0.1,0.3\" fill=\"none\" stroke=\"#8d9792\" "
            "stroke-width=\"1.4\" stroke-linejoin=\"round\"/>");
  // The down arrow has its tip on the point (120,146) and its base 8 above, spanning 5 to each
  // side: 115 to 125 at y 138.
  EXPECT_EQ(l[5], "<path d=\"M115 138 L125 138 L120 146 Z\" fill=\"#6b7570\"/>");
  // The right arrow has its tip on (60.5, 100/3) and its base 8 to the left, spanning ±5
  // vertically. Unlike the polyline, these coordinates print at full float precision (33.333332).
  EXPECT_EQ(l[6], "<path d=\"M52.5 28.333332 L52.5 38.333332 L60.5 33.333332 Z\" fill=\"#6b7570\"/>");
  EXPECT_EQ(l[7], "<circle cx=\"169\" cy=\"235\" r=\"3.5\" fill=\"#6b7570\"/>");
  // The label whose last flag is true moves down by 10 (y 235 becomes 245); the other keeps y 167.
  // Anchor Inicio maps to start and Fin to end.
  EXPECT_EQ(l[8], "<text x=\"171\" y=\"245\" font-size=\"11\" fill=\"#5c6660\" text-anchor=\"start\">Verdadero</text>");
  EXPECT_EQ(l[9], "<text x=\"98\" y=\"167\" font-size=\"11\" fill=\"#5c6660\" text-anchor=\"end\">Falso</text>");
}

TEST(Svg, FormasYColores) {
  // The rectangle gives left, top, right and bottom, as the expected x=60, y=60, width=120 and
  // height=42 show.
  const RectDiagrama r{60, 60, 180, 102};
  auto atenuado = nodo(FormaNodo::Proceso, 1, r, "(vacío — doble clic)");
  atenuado.atenuado = true;
  const auto l = lineas_de_nodos({
      nodo(FormaNodo::Terminal, 5, r, "Main"),
      nodo(FormaNodo::Declaracion, 1, r),
      nodo(FormaNodo::Llamada, 4, r),
      nodo(FormaNodo::Nota, 6, r, "nota"),
      nodo(FormaNodo::Datos, 0, r),
      nodo(FormaNodo::Decision, 2, {60, 146, 190, 204}),
      nodo(FormaNodo::Ciclo, 3, r),
      atenuado,
  });
  // The terminal's corner radius is half its height (21). Text y is the vertical middle plus 1 (81
  // gives 82). The decision is a diamond through the edge midpoints, centered at 125,175. Datos
  // slants by 14 and the loop hexagon insets by 18. The dimmed node keeps its shape colors and
  // only turns its text grey.
  const std::vector<std::string> esperado = {
      R"(<rect x="60" y="60" width="120" height="42" rx="21" fill="#000000" stroke="#000000" stroke-width="1.5"/>)",
      R"(<text x="120" y="82" font-size="14" fill="#ffffff" text-anchor="middle" dominant-baseline="middle">Main</text>)",
      R"(<rect x="60" y="60" width="120" height="42" rx="8" fill="#f0f8fc" stroke="#0284c7" stroke-width="1.5"/>)",
      R"(<text x="120" y="82" font-size="14" fill="#0a0d0b" text-anchor="middle" dominant-baseline="middle">t</text>)",
      R"(<rect x="60" y="60" width="120" height="42" rx="8" fill="#fdf2f7" stroke="#db2777" stroke-width="1.5"/>)",
      R"(<text x="120" y="82" font-size="14" fill="#0a0d0b" text-anchor="middle" dominant-baseline="middle">t</text>)",
      R"(<rect x="60" y="60" width="120" height="42" rx="8" fill="#ffffff" stroke="#5c6660" stroke-width="1.5" stroke-dasharray="4 3"/>)",
      R"(<text x="120" y="82" font-size="14" fill="#5c6660" text-anchor="middle" dominant-baseline="middle">nota</text>)",
      R"(<path d="M74 60 H180 L166 102 H60 Z" fill="#f1f9f4" stroke="#16a34a" stroke-width="1.5"/>)",
      R"(<text x="120" y="82" font-size="14" fill="#0a0d0b" text-anchor="middle" dominant-baseline="middle">t</text>)",
      R"(<path d="M125 146 L190 175 L125 204 L60 175 Z" fill="#fcf8f0" stroke="#ca8a04" stroke-width="1.5"/>)",
      R"(<text x="125" y="176" font-size="14" fill="#0a0d0b" text-anchor="middle" dominant-baseline="middle">t</text>)",
      R"(<path d="M78 60 H162 L180 81 L162 102 H78 L60 81 Z" fill="#fef5f0" stroke="#ea580c" stroke-width="1.5"/>)",
      R"(<text x="120" y="82" font-size="14" fill="#0a0d0b" text-anchor="middle" dominant-baseline="middle">t</text>)",
      R"(<rect x="60" y="60" width="120" height="42" rx="8" fill="#f0f8fc" stroke="#0284c7" stroke-width="1.5"/>)",
      R"(<text x="120" y="82" font-size="14" fill="#5c6660" text-anchor="middle" dominant-baseline="middle">(vacío — doble clic)</text>)",
  };
  EXPECT_EQ(l, esperado);
}

TEST(Svg, InsigniaReqSoloEnEntradaRequerida) {
  // The badge sits at the node's top right: x is the right edge minus 36 (164), y is the top minus
  // 8 (52), and the text is centered at 180,60. Rectangle and text share one line.
  auto requerido = nodo(FormaNodo::Datos, 0, {60, 60, 200, 102});
  requerido.requerido = true;
  const auto l = lineas_de_nodos({requerido, nodo(FormaNodo::Datos, 0, {60, 60, 200, 102})});
  // Five lines in total: shape, text and badge for the required node, then shape and text for the
  // plain one.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[2],
            R"(<rect x="164" y="52" width="32" height="15" rx="3" fill="#0a0d0b"/>)"
            R"(<text x="180" y="60" font-size="9" font-weight="bold" fill="#fff" text-anchor="middle" dominant-baseline="middle">REQ</text>)");
  EXPECT_EQ(l[4].find("REQ"), std::string::npos);
}

TEST(Svg, EscaparXml) {
  // &, <, > and " are escaped, while ' and non-ASCII text pass through. NUL is dropped. An invalid
  // byte such as 0xFF becomes U+FFFD, and DEL (0x7f) is kept.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"a<b", "a&lt;b"},
      {"&lt;", "&amp;lt;"},
      {"\"x\" > 'y'", "&quot;x&quot; &gt; 'y'"},
      {"ñandú ←", "ñandú ←"},
      // Characters XML cannot carry are dropped; line breaks and tabs survive as references.
      {std::string("a\x01" "b\x1f" "c\x7f", 7) + "\xef\xbf\xbe", "abc\x7f"},
      {"l1\nl2\tt\r", "l1&#10;l2&#9;t&#13;"},
      {std::string("a\0b", 3), "ab"},
      {"\xff" "x", "\xef\xbf\xbd" "x"},
  };
  for (const auto& [entrada, salida] : casos) EXPECT_EQ(escapar_xml(entrada), salida) << entrada;
}

}  // namespace
}  // namespace tesmora
