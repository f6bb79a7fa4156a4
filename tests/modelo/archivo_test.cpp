/*
 * Tests the JSON file format through escribir_programa and leer_programa. It checks the exact
 * indented text for a program using every block kind, the escaping of control characters and
 * invalid UTF-8, round trips of the bundled examples, and the defaults and array or numeric forms
 * accepted when reading. It also checks the exact error messages, with line and column, for
 * malformed files, the shortening of long literals in those messages, and the nesting limits.
 * leer_programa returns a result read through ok(), error() and dereference, and parsed programs
 * are compared with built ones by equality. The helpers cuerpo and anidado wrap fragments into a
 * minimal program.
 */
#include "modelo/archivo.hpp"

#include <gtest/gtest.h>

#include "ejemplos/ejemplos.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;

// Builds from the content, then overwrites the assigned id with a fixed one so the expected text
// can spell it out.
Bloque con_id(ContenidoBloque c, std::string id) {
  Bloque b = bloque_con(std::move(c));
  b.id = std::move(id);
  return b;
}

// One block of every kind, a breakpoint with and without condition, and texts
// that need escapes.
Programa programa_completo() {
  Programa p;
  p.title = "Todo \"junto\"";
  p.author = "a\\b";
  p.description = "tab\there\nnl \x01 / ñ ⇒";
  Funcion main;
  main.id = "m0000000";
  main.name = "Main";
  Bloque decl = con_id(C::Declarar{"v", TipoDato::Real, true, "n"}, "b1");
  decl.breakpoint = true;
  // A breakpoint with a condition, written as both fields.
  decl.breakpointCondition = "v > 1";
  main.body.push_back(std::move(decl));
  main.body.push_back(con_id(C::Asignar{"v[0]", "1.5"}, "b2"));
  Bloque ent = con_id(C::Entrada{"s", "¿?", false}, "b3");
  // A blank condition with no breakpoint is still written, as the expected text for b3 shows.
  ent.breakpointCondition = "   ";
  main.body.push_back(std::move(ent));
  main.body.push_back(
      con_id(C::Si{"x", {con_id(C::Salida{"\"hola\"", false}, "b5")}, {}}, "b4"));
  main.body.push_back(con_id(C::Mientras{"c", {}}, "b6"));
  Bloque hacer = con_id(C::HacerMientras{"d", {con_id(C::Comentario{""}, "b8")}}, "b7");
  hacer.breakpoint = true;
  main.body.push_back(std::move(hacer));
  main.body.push_back(con_id(C::Para{"i", "1", "10", "", {}}, "b9"));
  main.body.push_back(con_id(C::Llamar{"F", "1, 2"}, "b10"));
  Funcion f;
  f.id = "f0000000";
  f.name = "F";
  f.params = {{"a", TipoDato::Entero, false}, {"b", TipoDato::Logico, true}};
  f.returnType = TipoRetorno::Cadena;
  f.returnVar = "r";
  p.functions = {main, f};
  // The largest 32-bit unsigned value, so the version round-trips at its upper bound.
  p.version = 4294967295u;
  return p;
}

constexpr std::string_view TEXTO_COMPLETO = R"({
  "format": "tesmora",
  "version": 4294967295,
  "title": "Todo \"junto\"",
  "author": "a\\b",
  "description": "tab\there\nnl \u0001 / ñ ⇒",
  "functions": [
    {
      "id": "m0000000",
      "name": "Main",
      "params": [],
      "returnType": "None",
      "returnVar": "",
      "body": [
        {
          "id": "b1",
          "breakpoint": true,
          "breakpointCondition": "v > 1",
          "type": "declare",
          "names": "v",
          "varType": "Real",
          "isArray": true,
          "size": "n"
        },
        {
          "id": "b2",
          "type": "assign",
          "target": "v[0]",
          "expr": "1.5"
        },
        {
          "id": "b3",
          "breakpointCondition": "   ",
          "type": "input",
          "target": "s",
          "prompt": "¿?",
          "required": false
        },
        {
          "id": "b4",
          "type": "if",
          "cond": "x",
          "yes": [
            {
              "id": "b5",
              "type": "output",
              "expr": "\"hola\"",
              "newline": false
            }
          ],
          "no": []
        },
        {
          "id": "b6",
          "type": "while",
          "cond": "c",
          "body": []
        },
        {
          "id": "b7",
          "breakpoint": true,
          "type": "do",
          "cond": "d",
          "body": [
            {
              "id": "b8",
              "type": "comment",
              "text": ""
            }
          ]
        },
        {
          "id": "b9",
          "type": "for",
          "variable": "i",
          "from": "1",
          "to": "10",
          "step": "",
          "body": []
        },
        {
          "id": "b10",
          "type": "call",
          "name": "F",
          "args": "1, 2"
        }
      ]
    },
    {
      "id": "f0000000",
      "name": "F",
      "params": [
        {
          "name": "a",
          "type": "Integer",
          "isArray": false
        },
        {
          "name": "b",
          "type": "Boolean",
          "isArray": true
        }
      ],
      "returnType": "String",
      "returnVar": "r",
      "body": []
    }
  ]
})";

TEST(Archivo, EscribeElFormatoFijo) {
  const Programa p = programa_completo();
  // Writing must match byte for byte, and reading the text back must give an equal program.
  EXPECT_EQ(escribir_programa(p), TEXTO_COMPLETO);
  const auto leido = leer_programa(TEXTO_COMPLETO);
  ASSERT_TRUE(leido.ok()) << leido.error();
  EXPECT_EQ(*leido, p);
}

TEST(Archivo, EscapesDeControl) {
  Programa p = Programa::nuevo();
  p.title = std::string("\b\f\r\x1f\x7f", 5) + std::string(1, '\0');
  const std::string t = escribir_programa(p);
  EXPECT_NE(t.find(R"("title": "\b\f\r\u001f)" "\x7f" R"(\u0000",)"), std::string::npos) << t;
  EXPECT_EQ(leer_programa(t)->title, p.title);

  // A text that is not UTF-8 is written with U+FFFD, so the file still reads.
  p.title = "a\xC3" "b";
  const auto leido = leer_programa(escribir_programa(p));
  ASSERT_TRUE(leido.ok()) << leido.error();
  // EF BF BD is the UTF-8 encoding of U+FFFD.
  EXPECT_EQ(leido->title, "a\xEF\xBF\xBD" "b");
}

TEST(Archivo, LosEjemplosSeLeenComoSeEscribieron) {
  for (const auto& e : EJEMPLOS) {
    const Programa p = e.construir();
    const std::string t = escribir_programa(p);
    const auto leido = leer_programa(t);
    ASSERT_TRUE(leido.ok()) << e.id << ": " << leido.error();
    EXPECT_EQ(*leido, p) << e.id;
    // Writing the parsed program again must reproduce the same text, so the output is stable over
    // repeated round trips.
    EXPECT_EQ(escribir_programa(*leido), t) << e.id;
  }
}

TEST(Archivo, ValoresPorOmisionYFormasAlternativas) {
  // Unknown keys such as color and extra are skipped, a for block with no fields gets defaults,
  // and a numeric type is the index into the block kinds: 7 is for, the eighth tag in ETIQUETAS,
  // and 3 is output. varType also accepts the one-key object form with null.
  const auto p = leer_programa(R"( {"functions": [{"name": "Main", "body": [{"type": "for"}, {"type": 7},
      {"color": 1, "cond": "c", "type": "if", "yes": [{"type": 3}]}, {"id": "", "type": "declare", "cond": 1,
       "varType": {"Real": null}}]}], "extra": [[[[{}]]]]} )");
  ASSERT_TRUE(p.ok()) << p.error();
  // A missing format and version default to tesmora and 1.
  EXPECT_EQ(p->format, "tesmora");
  EXPECT_EQ(p->version, 1u);
  EXPECT_EQ(p->title, "");
  const Funcion& f = p->functions[0];
  // A function without an id gets a generated 8-character id.
  EXPECT_EQ(f.id.size(), 8u);
  EXPECT_EQ(f.returnType, TipoRetorno::Ninguno);
  ASSERT_EQ(f.body.size(), 4u);
  EXPECT_EQ(f.body[0].contenido.v, C::Variante(C::Para{"", "1", "10", "1", {}}));
  EXPECT_EQ(f.body[1].contenido.v, f.body[0].contenido.v);
  // Blocks without ids also get generated ids, distinct from each other.
  EXPECT_NE(f.body[0].id, f.body[1].id);
  EXPECT_EQ(f.body[2].contenido.como<C::Si>()->yes[0].contenido.v, C::Variante(C::Salida{"", true}));
  // An id given as the empty text is kept as is.
  EXPECT_EQ(f.body[3].id, "");
  EXPECT_EQ(f.body[3].contenido.como<C::Declarar>()->varType, TipoDato::Real);

  // Array forms of the program, a function and a parameter.
  const auto a = leer_programa(R"(["tesmora", 3, "t", "a", "d", [["f1", "Main", [["x", "Integer"], ["y", "Real", true]], "Real", "r", []]]])");
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(a->version, 3u);
  EXPECT_EQ(a->functions[0].id, "f1");
  EXPECT_EQ(a->functions[0].params, (std::vector<Param>{{"x", TipoDato::Entero, false}, {"y", TipoDato::Real, true}}));
  EXPECT_EQ(a->functions[0].returnType, TipoRetorno::Real);

  // Breakpoint false is left out; a condition without a breakpoint stays.
  const auto b = leer_programa(R"({"functions": [{"name": "Main", "body": [{"type": "comment", "breakpoint": false, "breakpointCondition": "x"}]}]})");
  ASSERT_TRUE(b.ok());
  const std::string t = escribir_programa(*b);
  // No breakpoint key at all is written for a false breakpoint.
  EXPECT_EQ(t.find("\"breakpoint\":"), std::string::npos);
  EXPECT_NE(t.find("\"breakpointCondition\": \"x\""), std::string::npos);
}

// The fixed prefix is 41 characters, so a block placed here begins at column 42 in error messages.
std::string cuerpo(const std::string& bloques) {
  return R"({"functions": [{"name": "Main", "body": [)" + bloques + "]}]}";
}

std::string anidado(int niveles_extra) {
  // A program whose deepest container stands at level 4 + niveles_extra:
  // block lists and while blocks alternate down from the body.
  std::string t = R"({"functions": [{"name": "Main", "body": )";
  // Even steps open a list and odd steps open a while block whose body follows.
  for (int i = 0; i < niveles_extra; ++i) t += i % 2 == 0 ? "[" : R"({"type": "while", "body": )";
  // After an even number of steps the open slot needs a list, after an odd number it needs a
  // block; a comment block fills the latter.
  t += niveles_extra % 2 == 0 ? "[]" : R"({"type": "comment"})";
  // Closes in reverse order of opening, matching each bracket with its opener.
  for (int i = niveles_extra - 1; i >= 0; --i) t += i % 2 == 0 ? "]" : "}";
  return t + "}]}";
}

TEST(Archivo, ArchivosMalos) {
  // Every detailed message starts with this prefix; a few cases give only the bare sentence
  // without detail.
  const std::string P = "El archivo no es un programa Tesmora válido: ";
  const std::string ETIQUETAS = "`declare`, `assign`, `input`, `output`, `if`, `while`, `do`, `for`, `call`, `comment`";
  struct Caso {
    std::string texto;
    std::string mensaje;
  };
  // As the cases show, the column counts the characters read on that line when the error is
  // raised, so empty text gives column 0. An empty function list and a format other than exactly
  // tesmora fail with the bare message; duplicate keys, nulls in typed fields, type indexes
  // outside 0 to 9, a leading byte-order mark, trailing text, trailing commas, raw control
  // characters, bad UTF-8, lone surrogates, bad escapes, leading zeros and partial words all fail.
  const Caso casos[] = {
      {"", P + "el texto terminó antes de un valor en la línea 1, columna 0"},
      {"  \n ", P + "el texto terminó antes de un valor en la línea 2, columna 1"},
      {"{}", P + "falta el campo `functions` en la línea 1, columna 2"},
      {R"({"functions": []})", "El archivo no es un programa Tesmora válido"},
      {R"({"format": "TESMORA", "functions": [{"name": "M"}]})", "El archivo no es un programa Tesmora válido"},
      {R"({"format": "", "functions": [{"name": "M"}]})", "El archivo no es un programa Tesmora válido"},
      {"{\"functions\": [],\n \"functions\": []}", P + "campo `functions` repetido en la línea 2, columna 14"},
      {R"({"title": null, "functions": []})", P + "tipo inválido: null, se esperaba un texto en la línea 1, columna 14"},
      {R"({"functions": [{"name": "M", "params": null}]})",
       P + "tipo inválido: null, se esperaba un arreglo en la línea 1, columna 43"},
      {R"({"functions": [{"id": 5, "name": "M"}]})",
       P + "tipo inválido: el número 5, se esperaba un texto en la línea 1, columna 23"},
      {cuerpo(R"({"type": "if", "cond": true})"),
       P + "tipo inválido: el booleano true, se esperaba un texto en la línea 1, columna 69"},
      {R"({"functions": [{}]})", P + "falta el campo `name` en la línea 1, columna 17"},
      {R"({"functions": [{"name": "M", "params": [{}]}]})", P + "falta el campo `name` en la línea 1, columna 42"},
      {R"({"functions": [{"name": "M", "params": [{"name": "x"}]}]})", P + "falta el campo `type` en la línea 1, columna 53"},
      {cuerpo(R"({"id": "x"})"), P + "falta el campo `type` en la línea 1, columna 52"},
      {cuerpo(R"({"type": "if", "type": "if"})"), P + "campo `type` repetido en la línea 1, columna 69"},
      {cuerpo(R"({"type": "if", "cond": "a", "cond": "b"})"), P + "campo `cond` repetido en la línea 1, columna 81"},
      {cuerpo(R"({"type": "For"})"),
       P + "tipo de bloque desconocido \"For\", se esperaba uno de " + ETIQUETAS + " en la línea 1, columna 56"},
      {cuerpo(R"({"type": 10})"),
       P + "valor inválido: el entero 10, se esperaba variant index 0 <= i < 10 en la línea 1, columna 53"},
      {cuerpo(R"({"type": -1})"),
       P + "valor inválido: el entero -1, se esperaba variant index 0 <= i < 10 en la línea 1, columna 53"},
      {cuerpo(R"({"type": 1.0})"),
       P + "tipo inválido: el número 1.0, se esperaba el tipo de bloque: uno de " + ETIQUETAS +
           " o variant index 0 <= i < 10 en la línea 1, columna 54"},
      {cuerpo(R"({"type": "declare", "varType": "real"})"),
       P + "tipo desconocido \"real\", se esperaba uno de `Integer`, `Real`, `String`, `Boolean` en la línea 1, columna 79"},
      {cuerpo(R"({"type": "declare", "varType": 1})"),
       P + "tipo inválido: el número 1, se esperaba un tipo de dato en la línea 1, columna 74"},
      {cuerpo(R"({"type": "declare", "varType": {"Real": 0}})"),
       P + "tipo inválido: el número 0, se esperaba null en la línea 1, columna 84"},
      {R"({"functions": [{"name": "M", "returnType": "Void"}]})",
       P + "tipo desconocido \"Void\", se esperaba uno de `None`, `Integer`, `Real`, `String`, `Boolean` en la línea 1, columna 49"},
      {R"({"functions": [{"name": "M", "params": [{"name": "x", "type": "None"}]}]})",
       P + "tipo desconocido \"None\", se esperaba uno de `Integer`, `Real`, `String`, `Boolean` en la línea 1, columna 68"},
      {cuerpo("5"), P + "tipo inválido: el número 5, se esperaba struct Bloque en la línea 1, columna 42"},
      {cuerpo("[]"), P + "tipo inválido: un arreglo, se esperaba struct Bloque en la línea 1, columna 42"},
      {R"("tesmora")", P + "tipo inválido: el texto \"tesmora\", se esperaba struct Programa en la línea 1, columna 9"},
      {R"({"functions": [7]})", P + "tipo inválido: el número 7, se esperaba struct Funcion en la línea 1, columna 16"},
      {R"(["tesmora", 1, "", "", ""])", P + "longitud inválida: falta el elemento 5, se esperaba struct Programa with 6 elements en la línea 1, columna 26"},
      {R"(["tesmora", 1, "", "", "", [{"name": "M"}], 7])", P + "longitud inválida: sobran elementos después del 6, se esperaba struct Programa with 6 elements en la línea 1, columna 44"},
      {R"({"functions": [[]]})", P + "longitud inválida: falta el elemento 1, se esperaba struct Funcion with 6 elements en la línea 1, columna 17"},
      {R"({"functions": [["id"]]})", P + "longitud inválida: falta el elemento 1, se esperaba struct Funcion with 6 elements en la línea 1, columna 21"},
      {R"({"functions": [{"name": "M", "params": [["x"]]}]})", P + "longitud inválida: falta el elemento 1, se esperaba struct Param with 3 elements en la línea 1, columna 45"},
      {R"({"functions": [{"name": "M", "params": [["x", "Real", false, 1]]}]})", P + "longitud inválida: sobran elementos después del 3, se esperaba struct Param with 3 elements en la línea 1, columna 61"},
      {R"({"version": 4294967296, "functions": []})", P + "número fuera de rango: 4294967296, se esperaba un entero sin signo de 32 bits (0 a 4294967295) en la línea 1, columna 22"},
      {R"({"version": -1, "functions": []})", P + "número fuera de rango: -1, se esperaba un entero sin signo de 32 bits (0 a 4294967295) en la línea 1, columna 14"},
      {R"({"version": 1.0, "functions": []})", P + "tipo inválido: el número 1.0, se esperaba un entero sin signo de 32 bits (0 a 4294967295) en la línea 1, columna 15"},
      {R"({"version": "1", "functions": []})", P + "tipo inválido: el texto \"1\", se esperaba un entero sin signo de 32 bits (0 a 4294967295) en la línea 1, columna 15"},
      {"\xEF\xBB\xBF{\"functions\": []}", P + "se esperaba un valor en la línea 1, columna 1"},
      {R"({"functions": [{"name": "M"}]} {})", P + "hay texto después del valor JSON en la línea 1, columna 32"},
      {R"({"functions": [{"name": "M"}],})", P + "coma sobrante antes de '}' en la línea 1, columna 31"},
      {R"({"functions": [{"name": "M"},]})", P + "coma sobrante antes de ']' en la línea 1, columna 30"},
      {"{\"title\": \"a\nb\", \"functions\": []}", P + "carácter de control sin escapar dentro de un texto en la línea 2, columna 0"},
      {"{\"title\": \"\xC3\", \"functions\": []}", P + "UTF-8 inválido dentro de un texto en la línea 1, columna 12"},
      {R"({"title": "\ud800", "functions": []})", P + "sustituto UTF-16 sin pareja en un escape \\u en la línea 1, columna 17"},
      {R"({"title": "\q", "functions": []})", P + "escape inválido dentro de un texto en la línea 1, columna 13"},
      {R"({"x": 01, "functions": []})", P + "se esperaba ',' o '}' en la línea 1, columna 8"},
      {R"({"x": tru})", P + "palabra inválida, se esperaba true, false o null en la línea 1, columna 10"},
      {R"({"functions" [})", P + "se esperaba ':' después del nombre de un campo en la línea 1, columna 14"},
      {anidado(124), P + "se excedió el límite de anidamiento de 127 niveles en la línea 1, columna 1715"},
  };
  // Every case must fail, and with exactly the listed message.
  for (const auto& c : casos) {
    const auto r = leer_programa(c.texto);
    EXPECT_FALSE(r.ok()) << c.texto;
    EXPECT_EQ(r.error(), c.mensaje) << c.texto;
  }
}

TEST(Archivo, LosMensajesCortanLiteralesLargos) {
  // Numbers and unknown names are quoted like long texts: 60 characters and "…",
  // however long the literal is in the file.
  const std::string P = "El archivo no es un programa Tesmora válido: ";
  const std::string digitos(1000000, '7');
  // 60 characters followed by the ellipsis character.
  const std::string corto = std::string(60, '7') + "…";
  const std::string letras(5000, 'q');
  const std::string cortas = std::string(60, 'q') + "…";
  struct Caso {
    std::string texto;
    std::string inicio;
  };
  const Caso casos[] = {
      {"{\"version\": " + digitos + ", \"functions\": []}", P + "número fuera de rango: " + corto + ", se esperaba"},
      {"{\"version\": 1" + digitos + ".5, \"functions\": []}", P + "tipo inválido: el número 1" + std::string(59, '7') + "…, se"},
      {cuerpo("{\"type\": " + digitos + "}"), P + "valor inválido: el entero " + corto + ", se esperaba"},
      {cuerpo("{\"type\": \"" + letras + "\"}"), P + "tipo de bloque desconocido \"" + cortas + "\", se esperaba"},
      {cuerpo("{\"type\": \"declare\", \"varType\": \"" + letras + "\"}"), P + "tipo desconocido \"" + cortas + "\", se"},
      {"{\"title\": " + digitos + ", \"functions\": []}", P + "tipo inválido: el número " + corto + ", se esperaba"},
  };
  for (const auto& c : casos) {
    const auto r = leer_programa(c.texto);
    ASSERT_FALSE(r.ok());
    // rfind with position 0 returning 0 is a starts-with check.
    EXPECT_EQ(r.error().rfind(c.inicio, 0), 0u) << r.error().substr(0, 200);
    // The message stays short even when the literal in the file has a million digits.
    EXPECT_LT(r.error().size(), 400u);
  }
}

TEST(Archivo, LimiteDeAnidamiento) {
  // 127 levels read, 128 fail.
  EXPECT_TRUE(leer_programa(anidado(123)).ok()) << leer_programa(anidado(123)).error();
  EXPECT_FALSE(leer_programa(anidado(124)).ok());

  // Unknown keys of programs, functions and parameters are skipped without
  // counting; inside a block every member counts.
  const std::string hondo = std::string(5000, '[') + std::string(5000, ']');
  EXPECT_TRUE(leer_programa(R"({"x": )" + hondo + R"(, "functions": [{"name": "M", "x": )" + hondo + "}]}").ok());
  EXPECT_FALSE(leer_programa(cuerpo(R"({"type": "comment", "x": )" + hondo + "}")).ok());

  // A block with child lists at depth 60 reads, at depth 61 it does not.
  auto a_profundidad = [](int d) {
    ListaBloques l{bloque_con(C::Mientras{"c", {}})};
    for (int i = 0; i < d; ++i) l = {bloque_con(C::Mientras{"c", std::move(l)})};
    // Programa::nuevo gives a program with at least one function, whose body is replaced here.
    Programa p = Programa::nuevo();
    p.functions[0].body = std::move(l);
    return p;
  };
  for (const int d : {60, 61}) {
    const Programa p = a_profundidad(d);
    EXPECT_EQ(leer_programa(escribir_programa(p)).ok(), d == 60) << d;
    // se_puede_releer must predict exactly whether writing and reading back succeeds, on both
    // sides of the limit.
    EXPECT_EQ(se_puede_releer(p), d == 60) << d;
  }
}

}  // namespace
}  // namespace tesmora
