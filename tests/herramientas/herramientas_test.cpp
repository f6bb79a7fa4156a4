// The agent's tools: the table offered to the model, the program summary and
// each tool's results and error texts on a program copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/json_salida.hpp"
#include "herramientas/herramientas.hpp"
#include "modelo/archivo.hpp"
#include "modelo/arbol.hpp"

using nlohmann::json;

namespace tesmora {
namespace {

// Main reads two numbers and shows their sum inside an if; Doble returns twice its parameter.
const char* const PROGRAMA = R"({
  "title": "Suma", "description": "Suma dos números",
  "functions": [
    {"id": "main0001", "name": "Main", "body": [
      {"id": "dec00001", "type": "declare", "names": "a, b", "varType": "Integer"},
      {"id": "ent00001", "type": "input", "target": "a", "prompt": "Primero"},
      {"id": "ent00002", "type": "input", "target": "b", "prompt": "Segundo"},
      {"id": "si000001", "type": "if", "cond": "a > b",
       "yes": [{"id": "sal00001", "type": "output", "expr": "a + b"}], "no": []},
      {"id": "mie00001", "type": "while", "cond": "falso", "body": []}
    ]},
    {"id": "doble001", "name": "Doble", "params": [{"name": "x", "type": "Integer"}],
     "returnType": "Integer", "returnVar": "r", "body": [
      {"id": "dec00002", "type": "declare", "names": "r", "varType": "Integer"},
      {"id": "asi00001", "type": "assign", "target": "r", "expr": "x * 2"},
      {"id": "mie00002", "type": "while", "cond": "falso", "body": []}
    ]}
  ]})";

// Parses PROGRAMA by default. A failed parse is reported with its error text.
Programa programa(const char* texto = PROGRAMA) {
  auto p = leer_programa(texto);
  EXPECT_TRUE(p.ok()) << p.error();
  return std::move(p).valor();
}

// Parses the JSON input text and runs the named tool, which changes p in place.
ResultadoHerramienta correr(Programa& p, const char* nombre, const char* entrada) {
  return ejecutar_herramienta(nombre, json::parse(entrada), p);
}

// Only the list's own blocks are collected, not the blocks nested inside them.
std::vector<std::string> ids_de(const ListaBloques& lista) {
  std::vector<std::string> ids;
  for (const Bloque& b : lista) ids.push_back(b.id);
  return ids;
}

TEST(DefinicionHerramientas, OchoHerramientasEnOrdenYSoloLaUltimaConMarcaDeCache) {
  // The table holds eight tools in a fixed order, and only the last carries the cache_control
  // marker.
  const json t = definir_herramientas();
  ASSERT_TRUE(t.is_array());
  const std::vector<std::string> nombres = {"get_program",   "replace_function", "insert_blocks",    "update_block",
                                            "delete_blocks", "delete_function",  "set_program_info", "run_program"};
  ASSERT_EQ(t.size(), nombres.size());
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    EXPECT_EQ(t[i]["name"], nombres[i]);
    EXPECT_EQ(t[i].contains("cache_control"), i == 7) << nombres[i];
  }
  // json_compacto prints keys in sorted order, so cache_control comes before description.
  EXPECT_EQ(json_compacto(t[7]).rfind(R"({"cache_control":{"type":"ephemeral"},"description":"Ejecuta el programa actual)", 0), 0u);
  EXPECT_EQ(json_compacto(t[7]["input_schema"]),
            R"({"properties":{"inputs":{"description":"Lo que se teclearía en cada bloque Entrada, en orden.",)"
            R"("items":{"type":"string"},"type":"array"}},"required":["inputs"],"type":"object"})");
  EXPECT_EQ(json_compacto(t[0]["input_schema"]), R"({"properties":{},"type":"object"})");
  EXPECT_FALSE(t[6]["input_schema"].contains("required"));
  // replace_function's body and insert_blocks' blocks share one block-list schema.
  EXPECT_EQ(json_compacto(t[1]["input_schema"]["properties"]["body"]),
            json_compacto(t[2]["input_schema"]["properties"]["blocks"]));
  EXPECT_EQ(t[1]["input_schema"]["required"], json::parse(R"(["name","body"])"));
  EXPECT_EQ(json_compacto(t[1]["input_schema"]["properties"]["params"]),
            R"({"items":{"properties":{"isArray":{"type":"boolean"},"name":{"type":"string"},)"
            R"("type":{"enum":["Integer","Real","String","Boolean"],"type":"string"}},)"
            R"("required":["name","type"],"type":"object"},"type":"array"})");
  // The branch names an insert may target are body, yes and no.
  EXPECT_EQ(t[2]["input_schema"]["properties"]["branch"]["enum"], json::parse(R"(["body","yes","no"])"));
  EXPECT_EQ(t[3]["input_schema"]["required"], json::parse(R"(["id","changes"])"));
}

TEST(ResumenPrograma, FormaCompactaOrdenadaYEstable) {
  // Even an empty program summarizes every function field with its default value: no params,
  // returnType "None" and an empty returnVar.
  Programa vacio = Programa::nuevo();
  vacio.title.clear();
  vacio.description.clear();
  vacio.functions.resize(1);
  vacio.functions[0].body.clear();
  const std::string id = vacio.functions[0].id;
  EXPECT_EQ(resumir_programa(vacio), R"({"description":"","functions":[{"body":[],"id":")" + id +
                                         R"(","name":"Main","params":[],"returnType":"None","returnVar":""}],"title":""})");

  Programa p = programa();
  p.title = "Dijo \"hola\"\ny adiós";
  // In the summary below, breakpoint appears on this block only, an output gains newline:true, and
  // no "format" key appears. Quotes and newlines in the title are escaped, keeping the text on one
  // line.
  buscar_bloque_en_funciones_mut(p.functions, "asi00001")->breakpoint = true;
  const std::string r = resumir_programa(p);
  EXPECT_EQ(r, resumir_programa(p));
  EXPECT_NE(r.find(R"("title":"Dijo \"hola\"\ny adiós"})"), std::string::npos) << r;
  EXPECT_NE(r.find(R"({"breakpoint":true,"expr":"x * 2","id":"asi00001","target":"r","type":"assign"})"),
            std::string::npos);
  EXPECT_NE(r.find(R"({"expr":"a + b","id":"sal00001","newline":true,"type":"output"})"), std::string::npos);
  EXPECT_EQ(r.find("format"), std::string::npos);
  EXPECT_EQ(r.find("\": "), std::string::npos);
  EXPECT_EQ(r.find('\n'), std::string::npos);
}

TEST(ValidacionHerramientas, LineasOrdenadasPorId) {
  Programa p = programa();
  EXPECT_EQ(texto_validacion(p), "Validación: sin errores.");
  buscar_bloque_en_funciones_mut(p.functions, "sal00001")->contenido = ContenidoBloque::Salida{"", true};
  // "((" makes the assignment invalid, and an empty expr makes the output invalid.
  buscar_bloque_en_funciones_mut(p.functions, "asi00001")->contenido = ContenidoBloque::Asignar{"r", "(("};
  const std::string t = texto_validacion(p);
  // Lines are ordered by id, so asi00001 comes first even though sal00001 sits earlier in the
  // program.
  EXPECT_EQ(t.rfind("Validación: 2 bloque(s) con error:\n- asi00001: ", 0), 0u) << t;
  EXPECT_NE(t.find("\n- sal00001: "), std::string::npos) << t;
}

TEST(EjecutarHerramienta, NombreDesconocidoYLecturaDelPrograma) {
  Programa p = programa();
  const Programa antes = p;
  // Tool names must match exactly: a case variant is unknown. contenido is the text the model
  // gets, and resumen is a short label.
  const auto r = correr(p, "Get_program", "{}");
  EXPECT_EQ(r.contenido, "Error: Herramienta desconocida 'Get_program'");
  EXPECT_EQ(r.resumen, "Error en Get_program");
  EXPECT_TRUE(r.es_error);
  EXPECT_FALSE(r.cambio);

  // get_program accepts even a null input, returns the summary and leaves the program unchanged.
  const auto g = correr(p, "get_program", "null");
  EXPECT_EQ(g.contenido, resumir_programa(p));
  EXPECT_EQ(g.resumen, "Leyó el diagrama");
  EXPECT_FALSE(g.es_error || g.cambio);
  EXPECT_EQ(p, antes);
}

// Failed calls: the text the model gets, and the copy stays as it was.
TEST(EjecutarHerramienta, ErroresDejanLaCopiaIntacta) {
  struct Caso {
    const char* herramienta;
    const char* entrada;
    const char* contenido;
  };
  // Main is matched without regard to case and may have no parameters or return. Parameter types
  // must be the English names, and a missing type is reported as null. The function name is
  // trimmed before it is checked. delete_function does not trim, so " Doble" is not found. An
  // empty update id reports the block ''.
  const Caso casos[] = {
      {"replace_function", R"({"name":"main","params":[{"name":"x","type":"Integer"}],"body":[]})",
       "Error: Main no puede tener parámetros ni valor de retorno"},
      {"replace_function", R"({"name":"Main","returnType":"Real","returnVar":"r","body":[]})",
       "Error: Main no puede tener parámetros ni valor de retorno"},
      {"replace_function", R"({"name":"F","params":[{"name":"x","type":"Entero"}],"body":[]})",
       "Error: Tipo inválido \"Entero\". Usa Integer, Real, String o Boolean."},
      {"replace_function", R"({"name":"F","params":[{"name":"x"}],"body":[]})",
       "Error: Tipo inválido null. Usa Integer, Real, String o Boolean."},
      {"replace_function", R"({"name":"F","params":[{"name":"2x","type":"Real"}],"body":[]})",
       "Error: Parámetro inválido '2x'"},
      {"replace_function", R"({"name":" 1abc ","body":[]})", "Error: Nombre de función inválido '1abc'"},
      {"replace_function", R"({"name":"F","body":{}})", "Error: 'blocks'/'body' debe ser una lista de bloques"},
      {"replace_function", R"({"name":"F"})", "Error: 'blocks'/'body' debe ser una lista de bloques"},
      {"replace_function", R"({"name":"F","returnType":"Integer","body":[]})",
       "Error: Falta returnVar para una función con retorno"},
      {"replace_function", R"({"name":"F","returnType":"Entero","returnVar":"r","body":[]})",
       "Error: returnType inválido"},
      {"insert_blocks", R"({"after_id":"nada","blocks":[]})", "Error: No existe el bloque 'nada'"},
      {"insert_blocks", R"({"function":"Otra","blocks":[]})", "Error: No existe la función 'Otra'"},
      {"insert_blocks", R"({"parent_id":"nada","blocks":[]})", "Error: No existe el bloque padre 'nada'"},
      {"insert_blocks", R"({"parent_id":"mie00001","branch":"yes","blocks":[]})",
       "Error: El bloque 'mie00001' sólo tiene la rama 'body'"},
      {"insert_blocks", R"({"parent_id":"mie00002","blocks":[]})",
       "Error: El bloque padre no es un contenedor (if/while/do/for)"},
      {"insert_blocks", R"({"parent_id":"dec00001","blocks":[]})",
       "Error: El bloque padre no es un contenedor (if/while/do/for)"},
      {"insert_blocks", R"({"blocks":"x"})", "Error: 'blocks'/'body' debe ser una lista de bloques"},
      {"update_block", R"({"changes":{}})", "Error: No existe el bloque ''"},
      {"delete_function", R"({"name":"MAIN"})", "Error: No se puede eliminar Main"},
      {"delete_function", R"({"name":" Doble"})", "Error: No existe la función ' Doble'"},
  };
  for (const Caso& c : casos) {
    // Each case runs on a fresh copy and is compared with an untouched one.
    Programa p = programa();
    const Programa antes = p;
    const auto r = correr(p, c.herramienta, c.entrada);
    EXPECT_EQ(r.contenido, c.contenido) << c.entrada;
    EXPECT_EQ(r.resumen, std::string("Error en ") + c.herramienta);
    EXPECT_TRUE(r.es_error);
    EXPECT_FALSE(r.cambio);
    EXPECT_EQ(p, antes) << c.entrada;
  }

  Programa p = programa();
  // One bad block fails the whole insert: the valid output before it is not kept either, as the
  // comparison with a fresh copy shows.
  const auto malo = correr(p, "insert_blocks", R"({"blocks":[{"type":"output","expr":"1"},{"type":"loop"}]})");
  EXPECT_EQ(malo.contenido.rfind("Error: Bloque inválido (", 0), 0u) << malo.contenido;
  EXPECT_NE(malo.contenido.find("). Tipos válidos: declare, assign, input, output, if, while, do, for, call, comment"),
            std::string::npos);
  // required must be a boolean; the string "si" is refused.
  const auto cambio = correr(p, "update_block", R"({"id":"ent00001","changes":{"required":"si"}})");
  EXPECT_EQ(cambio.contenido.rfind("Error: Cambios inválidos: ", 0), 0u) << cambio.contenido;
  EXPECT_EQ(p, programa());
}

TEST(EjecutarHerramienta, ReemplazarFuncion) {
  Programa p = programa();
  // "main" matches Main. The given id asi00001 is already used in Doble, so the inserted block
  // gets another id.
  auto r = correr(p, "replace_function", R"({"name":"main","body":[{"id":"asi00001","type":"output","expr":"\"hola\""}]})");
  ASSERT_FALSE(r.es_error) << r.contenido;
  EXPECT_TRUE(r.cambio);
  EXPECT_EQ(r.resumen, "Reescribió la función main");
  EXPECT_EQ(r.contenido, "OK. Función 'main' con 1 bloque(s) de primer nivel.\nValidación: sin errores.\nPrograma: " +
                             resumir_programa(p));
  // Main keeps its stored name and id even though the input spelled it "main".
  EXPECT_EQ(p.functions[0].name, "Main");
  EXPECT_EQ(p.functions[0].id, "main0001");
  ASSERT_EQ(p.functions[0].body.size(), 1u);
  EXPECT_NE(p.functions[0].body[0].id, "asi00001");  // the id is taken elsewhere

  // Creating: signature from the input, a new id, at the end.
  r = correr(p, "replace_function",
             R"({"name":"Suma","params":[{"name":" a ","type":"Integer","isArray":true},{"name":"b","type":"Real","isArray":1}],)"
             R"("returnType":"Real","returnVar":"s","body":[{"id":"nuevo001","type":"declare","names":"s","varType":"Real"}]})");
  ASSERT_FALSE(r.es_error) << r.contenido;
  EXPECT_EQ(r.resumen, "Creó la función Suma");
  ASSERT_EQ(p.functions.size(), 3u);
  const Funcion& f = p.functions[2];
  EXPECT_EQ(f.name, "Suma");
  EXPECT_EQ(f.id.size(), 8u);
  ASSERT_EQ(f.params.size(), 2u);
  EXPECT_EQ(f.params[0], (Param{"a", TipoDato::Entero, true}));
  EXPECT_EQ(f.params[1], (Param{"b", TipoDato::Real, false}));
  EXPECT_EQ(f.returnType, TipoRetorno::Real);
  EXPECT_EQ(f.returnVar, "s");
  EXPECT_EQ(f.body[0].id, "nuevo001");

  // Replacing keeps the signature not given and takes the new letter case.
  r = correr(p, "replace_function", R"({"name":"DOBLE","body":[]})");
  EXPECT_EQ(r.resumen, "Reescribió la función DOBLE");
  EXPECT_EQ(p.functions[1].name, "DOBLE");
  EXPECT_EQ(p.functions[1].returnVar, "r");
  EXPECT_EQ(p.functions[1].params.size(), 1u);
  EXPECT_NE(r.contenido.find("Validación: sin errores."), std::string::npos);
}

TEST(EjecutarHerramienta, InsertarBloques) {
  Programa p = programa();
  // after_id wins over function; repeated ids get new ones and are listed as used.
  auto r = correr(p, "insert_blocks",
                  R"({"after_id":"dec00002","function":"Main","blocks":[{"id":"sal00001","type":"comment","text":"x"},)"
                  R"({"id":"libre001","type":"comment","text":"y"},{"id":"libre001","type":"comment","text":"z"}]})");
  ASSERT_FALSE(r.es_error) << r.contenido;
  EXPECT_EQ(r.resumen, "Insertó 3 bloque(s)");
  const auto& cuerpo = p.functions[1].body;
  ASSERT_EQ(cuerpo.size(), 6u);
  EXPECT_EQ(cuerpo[0].id, "dec00002");
  EXPECT_NE(cuerpo[1].id, "sal00001");
  EXPECT_EQ(cuerpo[2].id, "libre001");
  EXPECT_NE(cuerpo[3].id, "libre001");
  EXPECT_EQ(r.contenido, "OK. Insertados 3 bloque(s) con ids: " + cuerpo[1].id + ", libre001, " + cuerpo[3].id +
                             ".\nValidación: sin errores.");

  // Index: 0 at the start, 999 and -1 at the end.
  correr(p, "insert_blocks", R"({"index":0,"blocks":[{"id":"ini00001","type":"comment"}]})");
  correr(p, "insert_blocks", R"({"index":999,"blocks":[{"id":"fin00001","type":"comment"}]})");
  correr(p, "insert_blocks", R"({"index":-1,"blocks":[{"id":"fin00002","type":"comment"}]})");
  // The function name is trimmed and matched without regard to case.
  correr(p, "insert_blocks", R"({"index":1,"function":" doble ","blocks":[{"id":"uno00001","type":"comment"}]})");
  EXPECT_EQ(ids_de(p.functions[0].body), (std::vector<std::string>{"ini00001", "dec00001", "ent00001", "ent00002",
                                                                  "si000001", "mie00001", "fin00001", "fin00002"}));
  EXPECT_EQ(p.functions[1].body[1].id, "uno00001");

  // An if without branch takes the yes list; "no" and a while's body by parent.
  correr(p, "insert_blocks", R"({"parent_id":"si000001","index":0,"blocks":[{"id":"yes00001","type":"comment"}]})");
  correr(p, "insert_blocks", R"({"parent_id":"si000001","branch":"no","blocks":[{"id":"no000001","type":"comment"}]})");
  correr(p, "insert_blocks", R"({"parent_id":"mie00001","branch":"body","blocks":[{"id":"cue00001","type":"comment"}]})");
  const auto& si = *buscar_bloque_en_funciones(p.functions, "si000001")->contenido.como<ContenidoBloque::Si>();
  EXPECT_EQ(ids_de(si.yes), (std::vector<std::string>{"yes00001", "sal00001"}));
  EXPECT_EQ(ids_de(si.no), (std::vector<std::string>{"no000001"}));
  EXPECT_EQ(ids_de(buscar_bloque_en_funciones(p.functions, "mie00001")->contenido.como<ContenidoBloque::Mientras>()->body),
            (std::vector<std::string>{"cue00001"}));

  // A parent in another function needs that function named.
  r = correr(p, "insert_blocks", R"({"function":"Doble","parent_id":"mie00002","blocks":[{"type":"comment"}]})");
  EXPECT_FALSE(r.es_error) << r.contenido;
}

TEST(EjecutarHerramienta, ActualizarBloqueFusionaLosCambios) {
  Programa p = programa();
  // The changes are merged: id and type inside them are ignored, cond is replaced, the given no
  // list replaces the old one, yes carries over, and the block keeps its place.
  auto r = correr(p, "update_block",
                  R"({"id":"si000001","changes":{"cond":"a >= b","type":"while","id":"otro0001","no":[{"type":"output","expr":"b"}]}})");
  ASSERT_FALSE(r.es_error) << r.contenido;
  EXPECT_TRUE(r.cambio);
  EXPECT_EQ(r.resumen, "Editó un bloque Si");
  EXPECT_EQ(r.contenido, "OK. Bloque si000001 actualizado.\nValidación: sin errores.");
  const Bloque* b = buscar_bloque_en_funciones(p.functions, "si000001");
  ASSERT_NE(b, nullptr);
  const auto* si = b->contenido.como<ContenidoBloque::Si>();
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->cond, "a >= b");
  EXPECT_EQ(ids_de(si->yes), (std::vector<std::string>{"sal00001"}));  // carried over
  ASSERT_EQ(si->no.size(), 1u);
  EXPECT_EQ(p.functions[0].body[3].id, "si000001");

  // Only id and type: nothing changes, still a success that reports a change.
  Programa q = programa();
  // Changes holding only id and type alter nothing but still report a change, and the summary
  // names the block's real kind.
  r = correr(q, "update_block", R"({"id":"dec00002","changes":{"type":"output","id":"x"}})");
  EXPECT_FALSE(r.es_error);
  EXPECT_TRUE(r.cambio);
  EXPECT_EQ(r.resumen, "Editó un bloque Declarar");
  EXPECT_EQ(q, programa());
  // A changes value that is not an object also leaves the program as it was.
  r = correr(q, "update_block", R"({"id":"mie00002","changes":"cond"})");
  EXPECT_EQ(r.resumen, "Editó un bloque Mientras");
  EXPECT_EQ(q, programa());
}

// Every block id of the program, in tree order.
std::vector<std::string> todos_los_ids(const Programa& p) {
  std::vector<std::string> ids;
  // visitar_bloques reaches nested blocks too, so ids inside branches and loops are included.
  for (const Funcion& f : p.functions) visitar_bloques(f.body, [&](const Bloque& b) { ids.push_back(b.id); });
  return ids;
}

// Nested blocks given in `changes` keep their ids only where no other block has them.
TEST(EjecutarHerramienta, ActualizarBloqueDaIdsNuevosALosRepetidos) {
  Programa p = programa();
  // The given ids test the cases: dec00001, mie00002 and asi00001 are taken elsewhere, sal00001 is
  // the replaced yes block's own id, libre001 is repeated, and si000001 is the updated block's id.
  auto r = correr(p, "update_block", R"({"id":"si000001","changes":{
      "yes":[{"id":"dec00001","type":"comment"},{"id":"sal00001","type":"comment"},{"id":"libre001","type":"comment"},
             {"id":"libre001","type":"comment"},{"id":"si000001","type":"comment"}],
      "no":[{"id":"mie00002","type":"while","cond":"falso","body":[{"id":"asi00001","type":"comment"},
                                                                {"id":"nuevo001","type":"comment"}]}]}})");
  ASSERT_FALSE(r.es_error) << r.contenido;
  const auto& si = *buscar_bloque_en_funciones(p.functions, "si000001")->contenido.como<ContenidoBloque::Si>();
  const std::vector<std::string> si_ids = ids_de(si.yes);
  ASSERT_EQ(si_ids.size(), 5u);
  EXPECT_NE(si_ids[0], "dec00001");  // used in Main
  EXPECT_EQ(si_ids[1], "sal00001");  // the replaced nested block's own id
  EXPECT_EQ(si_ids[2], "libre001");
  EXPECT_NE(si_ids[3], "libre001");  // repeated in the list
  EXPECT_NE(si_ids[4], "si000001");  // the updated block's id
  ASSERT_EQ(si.no.size(), 1u);
  EXPECT_NE(si.no[0].id, "mie00002");  // used in Doble
  const auto& anidados = si.no[0].contenido.como<ContenidoBloque::Mientras>()->body;
  EXPECT_NE(anidados[0].id, "asi00001");
  EXPECT_EQ(anidados[1].id, "nuevo001");
  // mie00002 still resolves to Doble's original while, so the nested copy did not take that id.
  EXPECT_EQ(buscar_bloque_en_funciones(p.functions, "mie00002"), &p.functions[1].body[2]);

  // A list carried over keeps its ids; a given list that repeats one yields.
  Programa q = programa();
  // yes is carried over and still holds sal00001, so the given no block with that id yields and
  // gets a new one.
  r = correr(q, "update_block", R"({"id":"si000001","changes":{"no":[{"id":"sal00001","type":"comment"}]}})");
  ASSERT_FALSE(r.es_error) << r.contenido;
  const auto& si2 = *buscar_bloque_en_funciones(q.functions, "si000001")->contenido.como<ContenidoBloque::Si>();
  EXPECT_EQ(ids_de(si2.yes), (std::vector<std::string>{"sal00001"}));
  ASSERT_EQ(si2.no.size(), 1u);
  EXPECT_NE(si2.no[0].id, "sal00001");

  // After both updates, no id occurs twice anywhere in either program.
  for (const Programa* x : {&p, &q}) {
    std::vector<std::string> ids = todos_los_ids(*x);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  }
}

TEST(EjecutarHerramienta, EliminarBloquesFuncionesYTitulo) {
  Programa p = programa();
  // The non-string 7 is skipped silently and the unknown id is listed. Deleting the if also
  // removes the sal00001 nested inside it.
  auto r = correr(p, "delete_blocks", R"({"ids":["si000001",7,"nada0001"]})");
  EXPECT_EQ(r.contenido, "OK. Eliminados 1 bloque(s). No encontrados: nada0001\nValidación: sin errores.");
  EXPECT_EQ(r.resumen, "Eliminó 1 bloque(s)");
  EXPECT_TRUE(r.cambio);
  EXPECT_EQ(buscar_bloque_en_funciones(p.functions, "sal00001"), nullptr);
  // Deleting nothing is not an error, but it reports no change.
  r = correr(p, "delete_blocks", R"({"ids":["nada0001"]})");
  EXPECT_FALSE(r.cambio);
  EXPECT_FALSE(r.es_error);
  // Without an ids list, zero blocks are deleted.
  EXPECT_EQ(correr(p, "delete_blocks", "{}").contenido, "OK. Eliminados 0 bloque(s).\nValidación: sin errores.");

  // Deleting a called function leaves the call, which validation reports.
  Programa q = programa();
  correr(q, "insert_blocks", R"({"blocks":[{"id":"lla00001","type":"call","name":"Doble","args":"1"}]})");
  // The name is matched without regard to case, and the reply uses the stored name Doble. The call
  // left behind fails validation.
  r = correr(q, "delete_function", R"({"name":"doble"})");
  EXPECT_EQ(r.contenido.rfind("OK. Función 'Doble' eliminada.\nValidación: 1 bloque(s) con error:\n- lla00001: ", 0), 0u)
      << r.contenido;
  EXPECT_EQ(r.resumen, "Eliminó la función Doble");
  EXPECT_EQ(q.functions.size(), 1u);

  // A non-string title is ignored, so the title stays "Suma" while the description changes.
  r = correr(q, "set_program_info", R"({"description":"Otra","title":7})");
  EXPECT_EQ(r.contenido, "OK.");
  EXPECT_EQ(r.resumen, "Actualizó el título");
  EXPECT_TRUE(r.cambio);
  EXPECT_EQ(q.title, "Suma");
  EXPECT_EQ(q.description, "Otra");
}

TEST(EjecutarHerramienta, ProbarElPrograma) {
  Programa p = programa();
  // Inputs may be numbers or strings. The console transcript tags each line as [entrada], [salida]
  // or [sistema]; here 5 > 3, so the sum 8 is shown.
  auto r = correr(p, "run_program", R"({"inputs":[5,"3"]})");
  EXPECT_FALSE(r.es_error);
  EXPECT_FALSE(r.cambio);
  EXPECT_EQ(r.resumen, "Probó el programa (OK)");
  EXPECT_EQ(r.contenido.rfind("Resultado: terminó correctamente. Pasos: ", 0), 0u) << r.contenido;
  EXPECT_NE(r.contenido.find("\nConsola:\n[entrada] 5\n[entrada] 3\n[salida] 8\n[sistema] Programa finalizado"),
            std::string::npos)
      << r.contenido;
  EXPECT_NE(r.contenido.find("\nVariables finales: a=5, b=3"), std::string::npos) << r.contenido;

  // Too few inputs stop the run as incomplete, naming the variable still wanted; a variable never
  // assigned shows "sin valor".
  r = correr(p, "run_program", R"({"inputs":["1"]})");
  EXPECT_EQ(r.resumen, "Probó el programa (incompleto)");
  EXPECT_EQ(r.contenido.rfind("Resultado: se detuvo esperando más entradas (pide: b); se usaron 1. Pasos: ", 0), 0u)
      << r.contenido;
  EXPECT_NE(r.contenido.find("Variables finales: a=1, b=sin valor"), std::string::npos) << r.contenido;

  r = correr(p, "run_program", R"({"inputs":["x"]})");  // a rejected answer asks again: still incomplete
  EXPECT_EQ(r.resumen, "Probó el programa (incompleto)");

  Programa ciclo = programa(R"({"functions":[{"name":"Main","body":[
      {"id":"mie00009","type":"while","cond":"verdadero","body":[]}]}]})");
  // An endless loop stops at the 20000-step limit. An empty console prints "(vacía)", and no
  // variables leave nothing after the colon.
  r = correr(ciclo, "run_program", R"({"inputs":[]})");
  EXPECT_EQ(r.contenido, "Resultado: se detuvo tras 20000 pasos (límite de la prueba). Pasos: 20000.\nConsola:\n(vacía)\n"
                         "Variables finales: ");
  EXPECT_EQ(r.resumen, "Probó el programa (incompleto)");

  Programa division = programa(R"({"functions":[{"name":"Main","body":[
      {"id":"dec00009","type":"declare","names":"x","varType":"Integer"},
      {"id":"asi00009","type":"assign","target":"x","expr":"1 div 0"}]}]})");
  // A missing inputs key is accepted. A runtime error such as division by zero is not a tool
  // error: the result names the failing block and adds an [error] console line.
  r = correr(division, "run_program", "{}");
  EXPECT_FALSE(r.es_error);
  EXPECT_EQ(r.resumen, "Probó el programa (error)");
  EXPECT_EQ(r.contenido.rfind("Resultado: error en bloque asi00009: ", 0), 0u) << r.contenido;
  EXPECT_NE(r.contenido.find("\n[error] "), std::string::npos) << r.contenido;

  // Validation errors block the run entirely: this is a tool error, and the text is the validation
  // report after "No se puede ejecutar. ".
  buscar_bloque_en_funciones_mut(p.functions, "sal00001")->contenido = ContenidoBloque::Salida{"", true};
  r = correr(p, "run_program", R"({"inputs":[]})");
  EXPECT_TRUE(r.es_error);
  EXPECT_FALSE(r.cambio);
  EXPECT_EQ(r.resumen, "Ejecución bloqueada por errores");
  EXPECT_EQ(r.contenido, "No se puede ejecutar. " + texto_validacion(p));
}

}  // namespace
}  // namespace tesmora
