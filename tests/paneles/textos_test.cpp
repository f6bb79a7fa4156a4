// The texts and rules of the run panels: console copy text, counters and
// preview, error captions, the dot grid's hash, variable change markers and
// trace cells.
#include <gtest/gtest.h>

#include <cstdint>

#include "ejemplos/ejemplos.hpp"
#include "marco/paneles.hpp"
#include "marco/paneles_dibujo.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

// The helper takes arguments in the order the tests think of them. The LineaConsola aggregate
// expects text, block, input detail, step and then type.
LineaConsola linea(TipoLinea tipo, std::string texto, std::optional<std::string> bloque = std::nullopt,
                   std::optional<DetalleEntrada> entrada = std::nullopt, std::uint64_t paso = 0) {
  return LineaConsola{std::move(texto), std::move(bloque), std::move(entrada), paso, tipo};
}

// A real run (the fields are then set by each test).
SesionEjecucion una_ejecucion() {
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_declarar("x", TipoDato::Entero));
  // The session starts from a program with a single block, which gives a real SesionEjecucion
  // whose estado and consola the tests then overwrite.
  return SesionEjecucion::iniciar(std::move(p), 1, std::nullopt);
}

TEST(Consola, TextoDeCopiaPorTipoDeLinea) {
  struct Caso {
    LineaConsola linea;
    std::string esperado;
  };
  // Each line type has its own copy form. Output is copied as is. An input line starts with "> ",
  // then the prompt and " · " if there is a prompt, then "var = value". A system line starts with
  // "-- " and an error with "[error] ".
  const Caso casos[] = {
      {linea(TipoLinea::Salida, "Hola mundo"), "Hola mundo"},
      {linea(TipoLinea::Entrada, "15", "b1", DetalleEntrada{"edad", "¿Cuántos años tienes?", TipoDato::Entero}),
       "> ¿Cuántos años tienes? · edad = 15"},
      {linea(TipoLinea::Entrada, "15", "b1", DetalleEntrada{"edad", "", TipoDato::Entero}), "> edad = 15"},
      {linea(TipoLinea::Entrada, "", "b1", DetalleEntrada{"nombre", "", TipoDato::Cadena}), "> nombre = "},
      {linea(TipoLinea::Sistema, "Programa finalizado · 12 pasos"), "-- Programa finalizado · 12 pasos"},
      {linea(TipoLinea::Error, "División entre cero", "b2"), "[error] División entre cero"},
  };
  std::vector<LineaConsola> todas;
  std::string unidas;
  // The expected whole-console text joins the copies with newlines and has no trailing newline; an
  // empty list gives an empty string.
  for (const Caso& c : casos) {
    EXPECT_EQ(texto_copia_linea(c.linea), c.esperado);
    if (!todas.empty()) unidas += "\n";
    unidas += c.esperado;
    todas.push_back(c.linea);
  }
  EXPECT_EQ(texto_copia_consola(todas), unidas);
  EXPECT_EQ(texto_copia_consola({}), "");
}

TEST(Consola, Contadores) {
  const std::vector<LineaConsola> lineas = {
      linea(TipoLinea::Salida, "a"), linea(TipoLinea::Salida, "b"), linea(TipoLinea::Entrada, "1"),
      linea(TipoLinea::Sistema, "fin"), linea(TipoLinea::Sistema, "otro")};
  // Sistema lines are not counted in any of the three totals, so the two here change nothing.
  const CuentaConsola c = contar_lineas(lineas);
  EXPECT_EQ(c.salidas, 2u);
  EXPECT_EQ(c.entradas, 1u);
  EXPECT_EQ(c.errores, 0u);
  struct Caso {
    std::size_t n;
    const char* esperado;
  };
  // texto_contador uses the singular only for exactly 1; zero takes the plural, as in "0 errores".
  for (const Caso& k : {Caso{0, "0 errores"}, Caso{1, "1 error"}, Caso{2, "2 errores"}}) {
    EXPECT_EQ(texto_contador(k.n, "error", "errores"), k.esperado);
  }
  EXPECT_EQ(texto_contador(1, "salida", "salidas"), "1 salida");
  EXPECT_EQ(texto_contador(0, "entrada", "entradas"), "0 entradas");
}

// The preview has a fixed order. With no session, or no lines apart from Sistema ones, it reads
// "sin salida". Otherwise it shows the last output line, and a later error replaces it. A pending
// input request overrides both.
TEST(Consola, VistaPreviaMinimizada) {
  EXPECT_EQ(vista_previa_consola(nullptr).texto, "sin salida");
  SesionEjecucion run = una_ejecucion();
  run.estado = EstadoSesion::EnPaso;
  run.consola.clear();
  EXPECT_EQ(vista_previa_consola(&run).texto, "sin salida");
  run.consola = {linea(TipoLinea::Sistema, "Programa finalizado · 3 pasos")};
  EXPECT_EQ(vista_previa_consola(&run).tono, TonoVistaPrevia::Vacia);
  EXPECT_EQ(vista_previa_consola(&run).texto, "sin salida");
  run.consola = {linea(TipoLinea::Salida, "uno"), linea(TipoLinea::Salida, "dos"),
                 linea(TipoLinea::Sistema, "Programa finalizado · 3 pasos")};
  // The closing Sistema line is skipped, so the preview shows "dos", the last output line.
  EXPECT_EQ(vista_previa_consola(&run).texto, "dos");
  EXPECT_EQ(vista_previa_consola(&run).tono, TonoVistaPrevia::Salida);
  run.consola.push_back(linea(TipoLinea::Error, "Falta un valor"));
  EXPECT_EQ(vista_previa_consola(&run).texto, "Falta un valor");
  EXPECT_EQ(vista_previa_consola(&run).tono, TonoVistaPrevia::Error);
  run.estado = EstadoSesion::EsperandoEntrada;
  EXPECT_EQ(vista_previa_consola(&run).texto, "esperando un dato…");
  EXPECT_EQ(vista_previa_consola(&run).tono, TonoVistaPrevia::Esperando);
}

TEST(Consola, EnlacesYPieDeError) {
  // The driver's "La ejecución se interrumpió" carries an empty block id: no link.
  EXPECT_EQ(enlace_linea(linea(TipoLinea::Error, "La ejecución se interrumpió", "")), std::nullopt);
  EXPECT_EQ(enlace_linea(linea(TipoLinea::Sistema, "Programa finalizado · 1 pasos")), std::nullopt);
  EXPECT_EQ(enlace_linea(linea(TipoLinea::Salida, "hola", "abc")), std::optional<std::string>("abc"));

  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_asignar("x", "1234567890123456789012345678901234567890"));
  const Bloque& b = p.functions[0].body[0];
  // Worked case: "x ← " is 4 characters, plus 29 digits, plus "…" makes 34, so a 40-digit
  // expression is cut there. The step number follows after " · paso ".
  const std::string pie = pie_error(p, linea(TipoLinea::Error, "falla", b.id, std::nullopt, 7));
  ASSERT_FALSE(pie.empty());
  EXPECT_TRUE(pie.starts_with("en «x ← 12345678901234567890123456789…» · paso 7")) << pie;
  // An id not found in the program and an empty id both give an empty caption, so no caption line
  // is drawn.
  EXPECT_EQ(pie_error(p, linea(TipoLinea::Error, "falla", "noexiste")), "");
  EXPECT_EQ(pie_error(p, linea(TipoLinea::Error, "falla", "")), "");

  // A caption of exactly 34 characters is shown whole.
  p.functions[0].body[0] = bloque_asignar("x", "123456789012345678901234567890");
  const std::string entero = pie_error(p, linea(TipoLinea::Error, "falla", p.functions[0].body[0].id, std::nullopt, 2));
  EXPECT_EQ(entero, "en «x ← 123456789012345678901234567890» · paso 2");
}

TEST(Consola, RejillaDePuntos) {
  // Too narrow or too low: no columns or no rows.
  EXPECT_EQ(calcular_rejilla(0, 0, 33, 240).columnas, 0);
  EXPECT_EQ(calcular_rejilla(0, 0, 360, 29).filas, 0);
  const RejillaPuntos g = calcular_rejilla(0, 0, 360, 240);
  EXPECT_EQ(g.columnas, 15);  // ⌊(350 − 180 + 4) / 11⌋
  EXPECT_EQ(g.filas, 12);     // ⌊(230 − 100.8 + 4) / 11⌋
  // The grid is right-aligned at 350. Its width is 11 per column minus one trailing 4, so 15
  // columns give 161, and gx is 189.
  EXPECT_FLOAT_EQ(g.gx, 350 - (11 * 15 - 4));
  EXPECT_FLOAT_EQ(g.gw, 11 * 15 - 4);

  // The hash wraps in unsigned 32-bit arithmetic, as computed here in 64 bits.
  for (std::uint32_t c : {0u, 1u, 7u, 1000u, 0xFFFFFFFFu}) {
    for (std::uint32_t r : {0u, 3u, 99u, 0x80000000u}) {
      // Masking each product to 32 bits before the xor and the final multiply reproduces uint32
      // wraparound, so even c = 0xFFFFFFFF is checked exactly.
      const std::uint64_t a = (19349663ull * c) & 0xFFFFFFFFull, b = (73856093ull * r) & 0xFFFFFFFFull;
      EXPECT_EQ(hash_casilla(c, r), static_cast<std::uint32_t>(((a ^ b) * 0x9E3779B1ull) & 0xFFFFFFFFull));
    }
  }
  // With both inputs zero, both products are zero, and so are the xor and the final product.
  EXPECT_EQ(hash_casilla(0, 0), 0u);
  // Lit: below the closeness threshold, and not on a ninth of the ticks.
  EXPECT_FALSE(casilla_encendida(0, 1.0f, 0));  // (0 + 0) mod 9 == 0
  EXPECT_TRUE(casilla_encendida(0, 1.0f, 1));
  EXPECT_FALSE(casilla_encendida(0, 0.1f, 1));  // ⌊34 · 0.01⌋ = 0
  // For the all-ones hash at tick 0, the expected result is written out in the same terms:
  // 0xFFFFFF mod 100 against 34, and the hash mod 9.
  EXPECT_TRUE(casilla_encendida(0xFFFFFFFFu, 1.0f, 0) == ((0xFFFFFFu % 100) < 34 && 0xFFFFFFFFu % 9 != 0));
  // A time of 1.8 gives tick 2, and negative times give 0 rather than wrapping in the unsigned
  // result.
  EXPECT_EQ(tick_rejilla(0.0), 0u);
  EXPECT_EQ(tick_rejilla(1.8), 2u);
  EXPECT_EQ(tick_rejilla(-3.0), 0u);
}

VariableVisible var(std::string nombre, std::optional<std::string> valor) {
  VariableVisible v;
  v.nombre = std::move(nombre);
  v.valor = std::move(valor);
  return v;
}

MarcoLlamadaVisible marco(std::string nombre, std::uint64_t id, std::vector<VariableVisible> vars) {
  // The helper takes name, serial and variables; the aggregate stores them as name, variables,
  // serial.
  return MarcoLlamadaVisible{std::move(nombre), std::move(vars), id};
}

TEST(Variables, MarcasDeCambio) {
  // The first report: nothing marked although every variable is new.
  const std::vector<MarcoLlamadaVisible> primero = {marco("Main", 1, {var("x", std::nullopt), var("y", "2")})};
  // An empty previous report means there is nothing to compare with, so no flag is set even though
  // x and y are new.
  EXPECT_EQ(cambios_marco_actual(primero, {}), (std::vector<bool>{false, false}));
  // After x ← 5 only x.
  const std::vector<MarcoLlamadaVisible> segundo = {marco("Main", 1, {var("x", "5"), var("y", "2")})};
  // cambios_marco_actual gives one flag per variable of the last frame only. Here x went from no
  // value to "5", while y stayed "2".
  EXPECT_EQ(cambios_marco_actual(segundo, primero), (std::vector<bool>{true, false}));
  // A variable declared in the step is new.
  const std::vector<MarcoLlamadaVisible> tercero = {marco("Main", 1, {var("x", "5"), var("y", "2"), var("z", std::nullopt)})};
  EXPECT_EQ(cambios_marco_actual(tercero, segundo), (std::vector<bool>{false, false, true}));
  // A recursive call: a new serial, so the same names count as new.
  const std::vector<MarcoLlamadaVisible> antes = {marco("Main", 1, {var("n", "3")}), marco("F", 2, {var("n", "3")})};
  const std::vector<MarcoLlamadaVisible> dentro = {marco("Main", 1, {var("n", "3")}), marco("F", 2, {var("n", "3")}),
                                                   marco("F", 3, {var("n", "3")})};
  // Only the innermost frame, serial 3, gets flags. Serial 3 was not in the earlier report, so n
  // is marked even though its "3" equals the caller's.
  EXPECT_EQ(cambios_marco_actual(dentro, antes), (std::vector<bool>{true}));
  // Back in the caller after the return: its unchanged variables are not marked.
  EXPECT_EQ(cambios_marco_actual(antes, dentro), (std::vector<bool>{false}));
  // Arrays: one element changed, an element lost its value, the size changed.
  VariableVisible a = var("v", "[3]");
  a.es_arreglo = true;
  a.elementos = ElementosVisibles({Valor::entero(1), std::nullopt, Valor::entero(3)});
  VariableVisible b = a;
  b.elementos = ElementosVisibles({Valor::entero(1), Valor::entero(9), Valor::entero(3)});
  const std::vector<MarcoLlamadaVisible> con_arreglo = {marco("Main", 1, {a})};
  // valores_previos builds the lookup that variable_cambio compares against. The check works
  // element by element: a missing value becoming 9 counts as a change, and so does growing from 3
  // to 4 elements.
  const ValoresPrevios previos = valores_previos(con_arreglo);
  EXPECT_FALSE(variable_cambio(previos, true, 1, a));
  EXPECT_TRUE(variable_cambio(previos, true, 1, b));
  b = a;
  b.elementos = ElementosVisibles({Valor::entero(1), std::nullopt, Valor::entero(3), std::nullopt});
  EXPECT_TRUE(variable_cambio(previos, true, 1, b));
  EXPECT_TRUE(cambios_marco_actual({}, {}).empty());
}

TEST(Variables, RecursionDeFactorial) {
  // A real run of "Factorial": once a second Factorial frame is on the stack,
  // every variable of that innermost call is marked in the step that entered it.
  SesionEjecucion run = SesionEjecucion::iniciar(ejemplo_factorial(), 7, std::nullopt);
  bool visto = false;
  // Every input request is answered with "4". The loop stops on the first step that goes from two
  // frames to three, or after 400 iterations.
  for (int i = 0; i < 400 && run.en_curso() && !visto; ++i) {
    if (run.estado == EstadoSesion::EsperandoEntrada) {
      run.responder("4");
      continue;
    }
    const std::size_t antes = run.marcos.size();
    run.avanzar();
    // The non-empty check skips a step whose new frame has no variables yet; there, all_of over no
    // flags would pass trivially.
    if (run.marcos.size() == 3 && antes == 2 && !run.marcos.back().variables.empty()) {
      const std::vector<bool> c = cambios_marco_actual(run.marcos, run.marcos_previos);
      EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](bool x) { return x; }));
      // Both frames run Factorial, so only their different serials tell the recursive call apart
      // from its caller.
      EXPECT_NE(run.marcos[1].id, run.marcos[2].id);
      visto = true;
    }
  }
  EXPECT_TRUE(visto);
}

TEST(Variables, EncabezadosYCeldas) {
  // Index 0 is the current scope. Any other index i out of n frames is shown as level n − 1 − i,
  // so with 3 frames index 2 is level 0.
  EXPECT_EQ(encabezado_marco(0, 3), "ámbito actual");
  EXPECT_EQ(encabezado_marco(1, 3), "nivel 1");
  EXPECT_EQ(encabezado_marco(2, 3), "nivel 0");
  VariableVisible v = var("v", "[2]");
  v.tipo = TipoDato::Real;
  EXPECT_EQ(texto_tipo_variable(v), "Real");
  v.es_arreglo = true;
  EXPECT_EQ(texto_tipo_variable(v), "Real[]");
  v.tipo = TipoDato::Logico;
  EXPECT_EQ(texto_tipo_variable(v), "Lógico[]");
  // The index and the value are separated by two spaces; a missing value is shown as a dash.
  EXPECT_EQ(texto_elemento(0, std::string("7")), "0  7");
  EXPECT_EQ(texto_elemento(2, std::nullopt), "2  —");
}

TEST(Traza, PasoYNombreDeFuncion) {
  struct Paso {
    std::uint64_t paso;
    const char* texto;
  };
  // Steps below 1000 are padded to three digits; longer ones are printed as they are.
  for (const Paso& p : {Paso{0, "000"}, Paso{7, "007"}, Paso{42, "042"}, Paso{1000, "1000"}, Paso{1234, "1234"}}) {
    EXPECT_EQ(texto_paso_traza(p.paso), p.texto);
  }
  struct Nombre {
    const char* nombre;
    const char* texto;
    bool recortado;
  };
  // Names of up to 9 characters stay whole, and longer ones keep 8 and get an ellipsis. The count
  // is in characters, not bytes: "ÁrbolBin" keeps all 8 letters even though Á takes two UTF-8
  // bytes.
  for (const Nombre& n : {Nombre{"Main", "Main", false}, Nombre{"Calcular9", "Calcular9", false},
                          Nombre{"Calcular10", "Calcular…", true}, Nombre{"ÁrbolBinario", "ÁrbolBin…", true}}) {
    const NombreTraza r = nombre_funcion_traza(n.nombre);
    EXPECT_EQ(r.texto, n.texto);
    EXPECT_EQ(r.recortado, n.recortado);
  }
  // Trace kinds share colours in groups: declare with assign, and read with write, while a call
  // differs from an assignment.
  EXPECT_NE(color_tipo_traza(TipoTraza::Asignar), color_tipo_traza(TipoTraza::Llamada));
  EXPECT_EQ(color_tipo_traza(TipoTraza::Declarar), color_tipo_traza(TipoTraza::Asignar));
  EXPECT_EQ(color_tipo_traza(TipoTraza::Leer), color_tipo_traza(TipoTraza::Escribir));
}

}  // namespace
}  // namespace tesmora

namespace tesmora {
namespace {

// Nine entries are measured at first and none on a repeat. Adding one and changing one gives 11.
// Dropping three and adding one measures only the new one, for 12. A new width measures all 8
// again, for 20.
TEST(CacheMedidas, MideSoloLoNuevoYSigueAlDescartarElInicio) {
  paneles::CacheMedidas<std::string, float> cache;
  int medidas = 0;
  auto pasar = [&](const std::vector<std::string>& lista, float ancho) {
    // The predicate tells the cache where the list now starts, so it can drop its stale leading
    // entries. The surviving measures then line up with their new indices, which keeps the count
    // at 12 below.
    cache.descartar_inicio([&](const std::string& k) { return !lista.empty() && k == lista[0]; }, 3);
    cache.preparar(ancho, nullptr, lista.size());
    for (std::size_t i = 0; i < lista.size(); ++i) {
      // The last lambda is the measurer, and it runs only when the cached key at i no longer
      // matches lista[i]. The count of calls is kept in medidas.
      const float m = cache.medida(
          i, [&](const std::string& k) { return k == lista[i]; }, [&] { return lista[i]; },
          [&] {
            ++medidas;
            return static_cast<float>(lista[i].size());
          });
      EXPECT_EQ(m, static_cast<float>(lista[i].size()));
    }
  };
  std::vector<std::string> lista;
  for (int i = 0; i < 9; ++i) lista.push_back("registro " + std::to_string(i));
  pasar(lista, 100);
  EXPECT_EQ(medidas, 9);
  pasar(lista, 100);
  EXPECT_EQ(medidas, 9);
  lista.push_back("nuevo");
  lista[4] = "cambiado";
  pasar(lista, 100);
  EXPECT_EQ(medidas, 11);
  // The oldest three dropped, one more added: only the new one is measured.
  lista.erase(lista.begin(), lista.begin() + 3);
  lista.push_back("otro");
  pasar(lista, 100);
  EXPECT_EQ(medidas, 12);
  // Another width measures everything again.
  pasar(lista, 80);
  EXPECT_EQ(medidas, 20);
}

}  // namespace
}  // namespace tesmora
