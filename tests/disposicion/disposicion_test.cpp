/*
 * Tests for the flowchart layout. disponer_funcion turns a Funcion into a Disposicion of nodes,
 * empty insertion slots (huecos) and traces (lines, arrows, joins and labels), and medir_bloques
 * measures how far each block reaches left and right of the centre line. Every test injects the
 * caption measure as a MedirTexto callback, so widths are fixed numbers and each coordinate can be
 * checked exactly. The traced numbers share one pattern: a 60 px margin, 42 px terminals and 44 px
 * gaps between blocks. The remaining tests pin caption text from rotulo_bloque and acortar_rotulo,
 * and the order in which nodes, slots and measure calls are produced.
 */
#include "lienzo/disposicion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include <string>
#include <vector>

namespace tesmora {
namespace {

using C = ContenidoBloque;

// A measure that gives every caption the same width.
MedirTexto fijo(float ancho) {
  // The text is ignored, so a node's width depends only on its kind and this one number.
  return [ancho](std::string_view) { return ancho; };
}

// Tests look nodes up by this id; everything else comes from bloque_con.
Bloque con_id(std::string id, ContenidoBloque c) {
  Bloque b = bloque_con(std::move(c));
  b.id = std::move(id);
  return b;
}

// The id "f1" prefixes the start and end node ids and is the function part of every Ubicacion the
// layout reports.
Funcion funcion_con(ListaBloques cuerpo, std::string nombre = "Main") {
  Funcion f;
  f.id = "f1";
  f.name = std::move(nombre);
  f.body = std::move(cuerpo);
  return f;
}

// Copies the span into a vector so EXPECT_EQ can compare it and print it on failure.
std::vector<PuntoDiagrama> puntos(std::span<const PuntoDiagrama> p) { return {p.begin(), p.end()}; }

// Keeps only Etiqueta traces, in emission order, and skips lines, arrows and joins.
std::vector<TrazoDiagrama::Etiqueta> etiquetas(const Disposicion& d) {
  std::vector<TrazoDiagrama::Etiqueta> r;
  for (const auto& t : d.trazos)
    if (const auto* e = t.como<TrazoDiagrama::Etiqueta>()) r.push_back(*e);
  return r;
}

// Start node 60..180 by 60..102 puts the centre at x 120; the end node sits one 44 px gap lower at
// 146. The body slot is halfway down that gap at 124. Size is 180 + 60 by 188 + 60.
TEST(Disposicion, FuncionVaciaConMedidaSinFuente) {
  const Disposicion d = disponer_funcion(funcion_con({}), medir_texto_sin_fuente);
  ASSERT_EQ(d.nodos.size(), 2u);
  EXPECT_EQ(d.nodos[0].id, "f1:start");
  EXPECT_EQ(d.nodos[0].texto, "Main");
  EXPECT_EQ(d.nodos[0].rect, (RectDiagrama{60, 60, 180, 102}));
  EXPECT_EQ(d.nodos[0].forma, FormaNodo::Terminal);
  EXPECT_EQ(d.nodos[0].color, 5);
  EXPECT_EQ(d.nodos[1].id, "f1:end");
  EXPECT_EQ(d.nodos[1].texto, "Fin");
  EXPECT_EQ(d.nodos[1].rect, (RectDiagrama{60, 146, 180, 188}));
  ASSERT_EQ(d.huecos.size(), 1u);
  EXPECT_EQ(d.huecos[0].ubicacion, (Ubicacion{"f1", std::nullopt, Rama::Cuerpo, 0}));
  EXPECT_EQ(d.huecos[0].pos, (PuntoDiagrama{120, 124}));
  // Only one connector and the arrow head at the top of the end node.
  ASSERT_EQ(d.trazos.size(), 2u);
  EXPECT_EQ(puntos(d.trazos[0].como<TrazoDiagrama::Linea>()->puntos()),
            (std::vector<PuntoDiagrama>{{120, 102}, {120, 146}}));
  EXPECT_EQ(d.trazos[1].como<TrazoDiagrama::FlechaAbajo>()->pos, (PuntoDiagrama{120, 146}));
  EXPECT_FLOAT_EQ(d.ancho, 240);
  EXPECT_FLOAT_EQ(d.alto, 248);
}

TEST(Disposicion, TamanoDeNodoPorTipo) {
  struct Caso {
    ContenidoBloque contenido;
    float medida;
    float ancho, alto;
    std::uint8_t color;
    FormaNodo forma;
  };
  // Measure 100 yields 136 for leaves (100 + 36), 152 for input, 181 for decisions and 156 for
  // Para. Measure 10 hits a floor of 130, 140 or 150 depending on kind. Heights are 42 for leaves,
  // 58 for decisions and 46 for Para.
  const std::vector<Caso> casos = {
      {C::Declarar{"x", TipoDato::Entero}, 100, 136, 42, 1, FormaNodo::Declaracion},
      {C::Declarar{"x", TipoDato::Entero}, 10, 130, 42, 1, FormaNodo::Declaracion},
      {C::Asignar{"x", "1"}, 100, 136, 42, 1, FormaNodo::Proceso},
      {C::Llamar{"f", ""}, 100, 136, 42, 4, FormaNodo::Llamada},
      {C::Comentario{"nota"}, 100, 136, 42, 6, FormaNodo::Nota},
      {C::Entrada{"x", "", true}, 100, 152, 42, 0, FormaNodo::Datos},
      {C::Salida{"x", true}, 10, 140, 42, 0, FormaNodo::Datos},
      {C::Si{"x > 0", {}, {}}, 100, 181, 58, 2, FormaNodo::Decision},
      {C::Si{"x > 0", {}, {}}, 10, 130, 58, 2, FormaNodo::Decision},
      {C::Mientras{"x > 0", {}}, 100, 181, 58, 3, FormaNodo::Decision},
      {C::HacerMientras{"x > 0", {}}, 100, 181, 58, 3, FormaNodo::Decision},
      {C::Para{"i", "1", "10", "1", {}}, 100, 156, 46, 3, FormaNodo::Ciclo},
      {C::Para{"i", "1", "10", "1", {}}, 10, 150, 46, 3, FormaNodo::Ciclo},
  };
  for (const auto& c : casos) {
    // The start node comes first, so the block's node is found by its id "b" rather than by index.
    const Disposicion d = disponer_funcion(funcion_con({con_id("b", c.contenido)}), fijo(c.medida));
    const auto it = std::find_if(d.nodos.begin(), d.nodos.end(), [](const auto& n) { return n.id == "b"; });
    ASSERT_NE(it, d.nodos.end());
    SCOPED_TRACE(std::string(c.contenido.etiqueta()) + " medida " + std::to_string(c.medida));
    EXPECT_FLOAT_EQ(it->rect.x1 - it->rect.x0, c.ancho);
    EXPECT_FLOAT_EQ(it->rect.y1 - it->rect.y0, c.alto);
    EXPECT_EQ(it->color, c.color);
    EXPECT_EQ(it->forma, c.forma);
  }
}

TEST(Disposicion, ExtensionesDeBloques) {
  struct Caso {
    const char* nombre;
    Bloque bloque;
    float izquierda, derecha, alto_total;
  };
  // On an Asignar, a breakpoint moves izquierda from 65 to 87. In the Si and Mientras cases below
  // it changes nothing.
  auto con_punto = [](Bloque b) {
    b.breakpoint = true;
    return b;
  };
  // With every caption 10 px wide: leaves 130 wide (for 150), nodes 42, 58 or 46 high.
  const std::vector<Caso> casos = {
      {"asignar", con_id("a", C::Asignar{"x", "1"}), 65, 99, 42},
      {"asignar con punto", con_punto(con_id("a", C::Asignar{"x", "1"})), 87, 99, 42},
      {"si vacio", con_id("s", C::Si{"c", {}, {}}), 109, 109, 89},
      {"si con punto", con_punto(con_id("s", C::Si{"c", {}, {}})), 109, 109, 89},
      {"mientras vacio", con_id("m", C::Mientras{"c", {}}), 101, 121, 164},
      {"mientras con punto", con_punto(con_id("m", C::Mientras{"c", {}})), 101, 121, 164},
      {"para vacio", con_id("p", C::Para{"i", "1", "10", "1", {}}), 111, 131, 152},
      {"hacer vacio", con_id("h", C::HacerMientras{"c", {}}), 151, 69, 148},
      // A no branch holding a breakpointed leaf: its right extent is 99, so desvio_no = 121.
      {"si con rama no", con_id("s", C::Si{"c", {}, {con_punto(con_id("a", C::Asignar{"x", "1"}))}}), 208, 109,
       29 + 2 * 44 + 42 + 16},
      // A body wider than the loop's node pushes the return line and the exit line out.
      {"mientras ancho", con_id("m", C::Mientras{"c", {con_id("s", C::Si{"c", {}, {}})}}), 139, 139,
       58 + 28 + 2 * 44 + 89 + 16 + 18},
      {"hacer ancho", con_id("h", C::HacerMientras{"c", {con_id("s", C::Si{"c", {}, {}})}}), 151, 113,
       2 * 44 + 89 + 28 + 58 + 18},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const ListaBloques lista{c.bloque};
    // One block with no parent in the Cuerpo branch, every caption 10 px wide.
    const MedidaLista m = medir_bloques(lista, std::nullopt, Rama::Cuerpo, fijo(10));
    ASSERT_EQ(m.medidas.size(), 1u);
    EXPECT_FLOAT_EQ(m.medidas[0].izquierda, c.izquierda);
    EXPECT_FLOAT_EQ(m.medidas[0].derecha, c.derecha);
    EXPECT_FLOAT_EQ(m.medidas[0].alto_total, c.alto_total);
    // A list is its blocks plus one 44 px gap above and below. Assignment: 88 + 42 = 130.
    EXPECT_FLOAT_EQ(m.alto, 2 * 44 + c.alto_total);
  }
  // An empty list is still one 44 px gap, reaching 20 px to each side.
  const MedidaLista vacia = medir_bloques({}, std::nullopt, Rama::Cuerpo, fijo(10));
  EXPECT_FLOAT_EQ(vacia.izquierda, 20);
  EXPECT_FLOAT_EQ(vacia.derecha, 20);
  EXPECT_FLOAT_EQ(vacia.alto, 44);
}

TEST(Disposicion, MedidaNaNSeIgnora) {
  const MedirTexto nan = [](std::string_view) { return std::nanf(""); };
  // Every caption measures NaN, including the terminals.
  const Disposicion d = disponer_funcion(funcion_con({con_id("a", C::Asignar{"x", "1"})}), nan);
  // The assignment node falls back to the 130 px floor, as with a tiny measure.
  EXPECT_FLOAT_EQ(d.nodos[1].rect.x1 - d.nodos[1].rect.x0, 130);
  // Width is the centre x (60 + left extent 65 = 125), plus the right extent 99, plus the 60
  // margin.
  EXPECT_FLOAT_EQ(d.ancho, 125 + 99 + 60);
}

TEST(Disposicion, SiEtiquetasYHuecosDeRamas) {
  const Disposicion d = disponer_funcion(funcion_con({con_id("s", C::Si{"c", {}, {}})}), fijo(10));
  // cx = 109 + 60; the node's top at 146, its middle at 175.
  const auto e = etiquetas(d);
  // The false label comes first, left of the node and anchored at its end. The true label goes
  // right, anchored at its start.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].texto, "Falso");
  EXPECT_FALSE(e[0].verdadero);
  EXPECT_EQ(e[0].bloque, "s");
  // The 130 px node spans x 104..234, so the labels sit 6 px outside each side and 8 px above the
  // middle at 175.
  EXPECT_EQ(e[0].pos, (PuntoDiagrama{98, 167}));
  EXPECT_EQ(e[0].anclaje_h, Anclaje::Fin);
  EXPECT_EQ(e[0].anclaje_v, Anclaje::Fin);
  EXPECT_EQ(e[1].texto, "Verdadero");
  EXPECT_TRUE(e[1].verdadero);
  EXPECT_EQ(e[1].pos, (PuntoDiagrama{240, 167}));
  EXPECT_EQ(e[1].anclaje_h, Anclaje::Inicio);
  EXPECT_EQ(e[1].anclaje_v, Anclaje::Fin);

  // Branch lists begin at the node's middle 175, so their slots sit at 175 + 22 = 197. They are
  // offset 89 to each side of 169. The block ends at 146 + 89 = 235, and the next body slot is at
  // 235 + 22.
  ASSERT_EQ(d.huecos.size(), 4u);
  const std::vector<std::pair<Ubicacion, PuntoDiagrama>> esperado = {
      {{"f1", std::nullopt, Rama::Cuerpo, 0}, {169, 124}},
      {{"f1", "s", Rama::No, 0}, {80, 197}},
      {{"f1", "s", Rama::Si, 0}, {258, 197}},
      {{"f1", std::nullopt, Rama::Cuerpo, 1}, {169, 257}},
  };
  for (std::size_t i = 0; i < esperado.size(); ++i) {
    EXPECT_EQ(d.huecos[i].ubicacion, esperado[i].first) << i;
    EXPECT_EQ(d.huecos[i].pos, esperado[i].second) << i;
  }
  // The branches rejoin below both lists.
  const auto* union_ = d.trazos[d.trazos.size() - 4].como<TrazoDiagrama::Union>();
  ASSERT_NE(union_, nullptr);
  EXPECT_EQ(union_->pos, (PuntoDiagrama{169, 235}));
  EXPECT_EQ(puntos(d.trazos[d.trazos.size() - 5].como<TrazoDiagrama::Linea>()->puntos()),
            (std::vector<PuntoDiagrama>{{80, 219}, {80, 235}, {258, 235}, {258, 219}}));
}

TEST(Disposicion, MientrasTrazosEnOrden) {
  const Disposicion d = disponer_funcion(funcion_con({con_id("m", C::Mientras{"c", {}})}), fijo(10));
  // cx = 101 + 60; block top t = 146; node 174..232, middle 203; body 232..276; end 310.
  using P = std::vector<PuntoDiagrama>;
  // Twelve traces in a fixed order; the indexes below depend on it.
  ASSERT_EQ(d.trazos.size(), 12u);
  EXPECT_EQ(puntos(d.trazos[0].como<TrazoDiagrama::Linea>()->puntos()), (P{{161, 102}, {161, 146}}));
  EXPECT_EQ(puntos(d.trazos[1].como<TrazoDiagrama::Linea>()->puntos()), (P{{161, 146}, {161, 174}}));
  EXPECT_EQ(puntos(d.trazos[2].como<TrazoDiagrama::Linea>()->puntos()), (P{{161, 232}, {161, 276}}));
  // Loop back: 16 px below the body, out to x 64, up to 160 (between block top and node), then
  // right into the centre.
  EXPECT_EQ(puntos(d.trazos[3].como<TrazoDiagrama::Linea>()->puntos()),
            (P{{161, 276}, {161, 292}, {64, 292}, {64, 160}, {161, 160}}));
  EXPECT_EQ(d.trazos[4].como<TrazoDiagrama::FlechaDerecha>()->pos, (PuntoDiagrama{161, 160}));
  // Exit: from the node's right corner at 226 to x 278, down, and back to the centre at 308 before
  // the block end at 310.
  EXPECT_EQ(puntos(d.trazos[5].como<TrazoDiagrama::Linea>()->puntos()),
            (P{{226, 203}, {278, 203}, {278, 308}, {161, 308}, {161, 310}}));
  EXPECT_EQ(d.trazos[6].como<TrazoDiagrama::Union>()->pos, (PuntoDiagrama{161, 308}));
  const auto* v = d.trazos[7].como<TrazoDiagrama::Etiqueta>();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->verdadero);
  // The labels repeat a pattern: true sits 10 px right of the centre and 3 px below the node;
  // false sits 8 px past the right corner and 7 px above the middle.
  EXPECT_EQ(v->pos, (PuntoDiagrama{171, 235}));
  EXPECT_EQ(v->anclaje_h, Anclaje::Inicio);
  EXPECT_EQ(v->anclaje_v, Anclaje::Inicio);
  const auto* f = d.trazos[8].como<TrazoDiagrama::Etiqueta>();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->verdadero);
  EXPECT_EQ(f->pos, (PuntoDiagrama{234, 196}));
  EXPECT_EQ(f->anclaje_h, Anclaje::Inicio);
  EXPECT_EQ(f->anclaje_v, Anclaje::Fin);
  EXPECT_EQ(d.trazos[9].como<TrazoDiagrama::FlechaAbajo>()->pos, (PuntoDiagrama{161, 174}));
  EXPECT_EQ(puntos(d.trazos[10].como<TrazoDiagrama::Linea>()->puntos()), (P{{161, 310}, {161, 354}}));
  // 130 px wide centred on 161; its top is 28 px below the block top, leaving room for the
  // loop-back entry at 160.
  EXPECT_EQ(d.nodos[1].rect, (RectDiagrama{96, 174, 226, 232}));
  EXPECT_EQ(d.huecos[1].ubicacion, (Ubicacion{"f1", "m", Rama::Cuerpo, 0}));
  EXPECT_EQ(d.huecos[1].pos, (PuntoDiagrama{161, 254}));
  EXPECT_FLOAT_EQ(d.ancho, 161 + 121 + 60);
  // 144 is the 60 px top margin plus the two 42 px terminals; the loop block and its two gaps
  // follow, then the bottom margin.
  EXPECT_FLOAT_EQ(d.alto, 144 + 2 * 44 + 164 + 60);
}

TEST(Disposicion, EtiquetasDeParaYHacer) {
  {
    const Disposicion d = disponer_funcion(funcion_con({con_id("p", C::Para{"i", "1", "9", "1", {}})}), fijo(10));
    // cx = 111 + 60; node 174..220, middle 197.
    const auto e = etiquetas(d);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e[0].verdadero);
    // The Para node is 150 wide (96..246), so its labels follow the Mientras pattern: true at 171
    // + 10 and 220 + 3, false at 246 + 8 and 197 − 7.
    EXPECT_EQ(e[0].pos, (PuntoDiagrama{181, 223}));
    EXPECT_FALSE(e[1].verdadero);
    EXPECT_EQ(e[1].pos, (PuntoDiagrama{254, 190}));
  }
  {
    const Disposicion d = disponer_funcion(funcion_con({con_id("h", C::HacerMientras{"c", {}})}), fijo(10));
    // cx = 151 + 60; body 174..218; node 218..276, middle 247; block end 294.
    const auto e = etiquetas(d);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].texto, "Verdadero");
    // Here the body comes first and the node sits below it. True sits 8 px left of the node's left
    // edge and 7 px above its middle; false sits below the node beside the centre.
    EXPECT_EQ(e[0].pos, (PuntoDiagrama{138, 240}));
    EXPECT_EQ(e[0].anclaje_h, Anclaje::Fin);
    EXPECT_EQ(e[0].anclaje_v, Anclaje::Fin);
    EXPECT_EQ(e[1].texto, "Falso");
    EXPECT_EQ(e[1].pos, (PuntoDiagrama{221, 279}));
    EXPECT_EQ(e[1].anclaje_h, Anclaje::Inicio);
    EXPECT_EQ(e[1].anclaje_v, Anclaje::Inicio);
    EXPECT_EQ(d.nodos[1].rect, (RectDiagrama{146, 218, 276, 276}));
    EXPECT_EQ(d.huecos[1].pos, (PuntoDiagrama{211, 196}));
    // The loop-back line leaves the node's left corner.
    EXPECT_EQ(puntos(d.trazos[3].como<TrazoDiagrama::Linea>()->puntos()),
              (std::vector<PuntoDiagrama>{{146, 247}, {64, 247}, {64, 160}, {211, 160}}));
    EXPECT_EQ(puntos(d.trazos[5].como<TrazoDiagrama::Linea>()->puntos()),
              (std::vector<PuntoDiagrama>{{211, 276}, {211, 294}}));
  }
}

TEST(Disposicion, RotulosDeBloques) {
  // Blank or whitespace-only names give an empty caption, but a blank input variable still prints
  // after "Leer". A step of "1", trimmed, or an empty step is left out. Any other step is appended
  // after two spaces.
  const std::vector<std::pair<ContenidoBloque, std::string>> casos = {
      {C::Declarar{"a, b", TipoDato::Logico}, "Lógico a, b"},
      {C::Declarar{"v", TipoDato::Real, true, "n + 1"}, "Real v[n + 1]"},
      {C::Declarar{" \t", TipoDato::Entero}, ""},
      {C::Asignar{"x", "1"}, "x ← 1"},
      {C::Asignar{"", "1"}, " ← 1"},
      {C::Asignar{"", ""}, ""},
      {C::Entrada{"edad", "¿Edad?", true}, "Leer edad"},
      {C::Entrada{"  ", "", true}, "Leer   "},
      {C::Salida{"\"hola\"", false}, "Escribir \"hola\""},
      {C::Salida{"", true}, ""},
      {C::Si{"a > b", {}, {}}, "a > b"},
      {C::Mientras{"", {}}, ""},
      {C::HacerMientras{"k < 3", {}}, "k < 3"},
      {C::Para{"i", "1", "10", "1", {}}, "i ← 1 → 10"},
      {C::Para{"i", "1", "10", " 1 ", {}}, "i ← 1 → 10"},
      {C::Para{"i", "1", "10", "", {}}, "i ← 1 → 10"},
      {C::Para{"i", "1", "10", "2", {}}, "i ← 1 → 10  paso 2"},
      {C::Para{"", "1", "10", "2", {}}, ""},
      {C::Llamar{"mostrar", "a, b"}, "mostrar(a, b)"},
      {C::Llamar{"", "a"}, ""},
      {C::Comentario{"hola"}, "hola"},
  };
  for (const auto& [contenido, esperado] : casos) {
    EXPECT_EQ(rotulo_bloque(con_id("b", contenido)), esperado) << contenido.etiqueta();
  }
}

// Lengths are counted in characters, not bytes. Forty-six two-byte "é" stay whole; forty-seven
// become 45 plus an ellipsis.
TEST(Disposicion, AcortarRotuloCuentaCaracteres) {
  std::string de46, de47;
  for (int i = 0; i < 46; ++i) de46 += "é";
  de47 = de46 + "x";
  EXPECT_EQ(acortar_rotulo(de46), de46);
  std::string de45;
  for (int i = 0; i < 45; ++i) de45 += "é";
  EXPECT_EQ(acortar_rotulo(de47), de45 + "…");

  const std::string cond(47, 'c');
  // Decision captions go through the same shortening.
  const Disposicion d = disponer_funcion(funcion_con({con_id("s", C::Si{cond, {}, {}})}), medir_texto_sin_fuente);
  EXPECT_EQ(d.nodos[1].texto, std::string(45, 'c') + "…");
}

TEST(Disposicion, RotulosDeInicioYFin) {
  struct Caso {
    std::string nombre;
    std::vector<Param> params;
    TipoRetorno retorno;
    std::string var;
    std::string inicio, fin;
  };
  // Only "Main" with no parameters appears bare; other names gain parentheses, and array
  // parameters gain "[]". The end caption is "Fin" without a return type, and "Retornar ?" when
  // the return variable is empty. A long start name is shortened, but the end caption is not.
  const std::vector<Caso> casos = {
      {"Main", {}, TipoRetorno::Ninguno, "", "Main", "Fin"},
      {"main", {}, TipoRetorno::Ninguno, "", "main()", "Fin"},
      {"Main", {{"x", TipoDato::Entero, false}}, TipoRetorno::Ninguno, "", "Main(x)", "Fin"},
      {"suma", {{"a", TipoDato::Entero, false}, {"v", TipoDato::Real, true}}, TipoRetorno::Real, "r",
       "suma(a, v[])", "Retornar r"},
      {"f", {}, TipoRetorno::Entero, "", "f()", "Retornar ?"},
      {std::string(50, 'n'), {}, TipoRetorno::Cadena, std::string(50, 'r'), std::string(45, 'n') + "…",
       "Retornar " + std::string(50, 'r')},
  };
  for (const auto& c : casos) {
    Funcion f = funcion_con({}, c.nombre);
    f.params = c.params;
    f.returnType = c.retorno;
    f.returnVar = c.var;
    std::vector<std::string> medidos;
    const Disposicion d = disponer_funcion(f, [&](std::string_view t) {
      medidos.emplace_back(t);
      return 0.f;
    });
    EXPECT_EQ(d.nodos.front().texto, c.inicio);
    EXPECT_EQ(d.nodos.back().texto, c.fin);
    // The measure is called exactly twice, start caption first.
    EXPECT_EQ(medidos, (std::vector<std::string>{c.inicio, c.fin}));
  }
  // A wide end caption widens the end node and centres the diagram on it.
  Funcion f = funcion_con({});
  f.returnType = TipoRetorno::Entero;
  f.returnVar = "resultado";
  const Disposicion d = disponer_funcion(f, fijo(200));
  // With a 200 px measure both terminals are 240 wide, so the start node matches the end node and
  // the width becomes 300 + 60.
  EXPECT_EQ(d.nodos.back().rect, (RectDiagrama{60, 146, 300, 188}));
  EXPECT_EQ(d.nodos.front().rect, (RectDiagrama{60, 60, 300, 102}));
  EXPECT_FLOAT_EQ(d.ancho, 360);
}

TEST(Disposicion, CamposDeNodos) {
  Bloque entrada = con_id("e", C::Entrada{"", "", true});
  Bloque opcional = con_id("o", C::Entrada{"x", "", false});
  Bloque nota = con_id("n", C::Comentario{""});
  Bloque punto = con_id("p", C::Asignar{"x", "1"});
  punto.breakpoint = true;
  Bloque condicion = con_id("c", C::Salida{"x", true});
  condicion.breakpoint = true;
  condicion.breakpointCondition = "x > 2";
  Bloque sin_punto = con_id("s", C::Salida{"x", true});
  sin_punto.breakpointCondition = "x > 2";

  std::vector<std::string> medidos;
  const Disposicion d = disponer_funcion(funcion_con({entrada, opcional, nota, punto, condicion, sin_punto}),
                                         [&](std::string_view t) {
                                           medidos.emplace_back(t);
                                           return 7.f;
                                         });
  // Six blocks plus start and end.
  ASSERT_EQ(d.nodos.size(), 8u);
  // An empty required input shows a dimmed placeholder. The input built with false is not
  // required.
  EXPECT_EQ(d.nodos[1].texto, "(vacío — doble clic)");
  EXPECT_TRUE(d.nodos[1].atenuado);
  EXPECT_TRUE(d.nodos[1].requerido);
  EXPECT_FALSE(d.nodos[2].requerido);
  EXPECT_FALSE(d.nodos[2].atenuado);
  EXPECT_EQ(d.nodos[3].texto, "// comentario");
  EXPECT_TRUE(d.nodos[3].atenuado);
  EXPECT_TRUE(d.nodos[4].punto);
  EXPECT_EQ(d.nodos[4].condicion, "");
  EXPECT_TRUE(d.nodos[5].punto);
  EXPECT_EQ(d.nodos[5].condicion, "x > 2");
  // The breakpoint condition is dropped when the breakpoint flag is off.
  EXPECT_FALSE(d.nodos[6].punto);
  EXPECT_EQ(d.nodos[6].condicion, "");
  // Placeholders are measured like captions; start and end come first.
  EXPECT_EQ(medidos, (std::vector<std::string>{"Main", "Fin", "(vacío — doble clic)", "Leer x", "// comentario",
                                               "x ← 1", "Escribir x", "Escribir x"}));
}

TEST(Disposicion, OrdenDeEmisionAnidado) {
  Bloque si = con_id("si", C::Si{"c",
                                 {con_id("y1", C::Asignar{"a", "1"})},
                                 {con_id("n1", C::Mientras{"c", {con_id("n2", C::Asignar{"b", "2"})}})}});
  const Disposicion d = disponer_funcion(funcion_con({si, con_id("z", C::Salida{"a", true})}), fijo(30));
  std::vector<std::string> ids;
  for (const auto& n : d.nodos) ids.push_back(n.id);
  // Nodes come out children first: n2 before its loop n1, the No branch before the Si branch, and
  // the Si block after both.
  EXPECT_EQ(ids, (std::vector<std::string>{"f1:start", "n2", "n1", "y1", "si", "z", "f1:end"}));

  std::vector<std::tuple<std::optional<IdBloque>, Rama, std::size_t>> huecos;
  for (const auto& h : d.huecos) huecos.emplace_back(h.ubicacion.padre, h.ubicacion.rama, h.ubicacion.indice);
  using T = std::tuple<std::optional<IdBloque>, Rama, std::size_t>;
  // Slots follow the same walk. Each list yields one slot per position, 0 to its length, with the
  // No branch visited before the Si branch.
  EXPECT_EQ(huecos, (std::vector<T>{T{std::nullopt, Rama::Cuerpo, 0}, T{"si", Rama::No, 0},
                                    T{"n1", Rama::Cuerpo, 0}, T{"n1", Rama::Cuerpo, 1}, T{"si", Rama::No, 1},
                                    T{"si", Rama::Si, 0}, T{"si", Rama::Si, 1}, T{std::nullopt, Rama::Cuerpo, 1},
                                    T{std::nullopt, Rama::Cuerpo, 2}}));
  // Every node lies inside the diagram with its 60-px margin.
  for (const auto& n : d.nodos) {
    EXPECT_GE(n.rect.x0, 60) << n.id;
    EXPECT_LE(n.rect.x1, d.ancho - 60) << n.id;
    EXPECT_LE(n.rect.y1, d.alto - 60) << n.id;
  }
}

}  // namespace
}  // namespace tesmora
