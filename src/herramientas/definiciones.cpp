// The tool table offered to the model and the program summary it reads.
#include "herramientas/herramientas.hpp"

#include "cli/json_salida.hpp"
#include "modelo/json.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

// Builds {"type": t}, the base that every schema helper below wraps.
json tipo(const char* t) {
  json j = json::object();
  j["type"] = t;
  return j;
}

// Takes the schema by value and returns it, so helpers nest, as in
// con_descripcion(arreglo_de(tipo("object")), …).
json con_descripcion(json esquema, const char* descripcion) {
  esquema["description"] = descripcion;
  return esquema;
}

json con_enum(json esquema, std::initializer_list<const char*> valores) {
  json lista = json::array();
  for (const char* v : valores) lista.push_back(v);
  esquema["enum"] = std::move(lista);
  return esquema;
}

json arreglo_de(json elementos) {
  json j = tipo("array");
  j["items"] = std::move(elementos);
  return j;
}

// {"type": "object", "properties": …} plus "required" when some are.
json objeto(json propiedades, std::initializer_list<const char*> requeridas = {}) {
  json j = tipo("object");
  j["properties"] = std::move(propiedades);
  // With no required names the key is left out, so objeto(json::object()) describes an input with
  // no fields at all, as get_program uses.
  if (requeridas.size() != 0) {
    json r = json::array();
    for (const char* n : requeridas) r.push_back(n);
    j["required"] = std::move(r);
  }
  return j;
}

// Each block is typed only as an object; its fields are checked later by leer_bloques_json and
// bloque_desde_valor, not by this schema.
json lista_de_bloques() {
  return con_descripcion(arreglo_de(tipo("object")),
                         "Lista de bloques Tesmora (formato en las instrucciones). \"id\" es opcional en bloques nuevos.");
}

// Every tool entry has this shape: name, description and input_schema.
json herramienta(const char* nombre, const char* descripcion, json esquema) {
  json j = json::object();
  j["name"] = nombre;
  j["description"] = descripcion;
  j["input_schema"] = std::move(esquema);
  return j;
}

}  // namespace

// The tool names here must match exactly the strings that ejecutar_herramienta compares against,
// or a call falls through to "Herramienta desconocida".
json definir_herramientas() {
  json tools = json::array();

  tools.push_back(herramienta(
      "get_program",
      "Devuelve el programa completo actual (JSON con ids de cada bloque). Úsalo si necesitas releer el estado tras "
      "varios cambios.",
      objeto(json::object())));

  {
    json parametro = json::object();
    parametro["name"] = tipo("string");
    // Parameter types leave out "None", which only returnType allows.
    parametro["type"] = con_enum(tipo("string"), {"Integer", "Real", "String", "Boolean"});
    parametro["isArray"] = tipo("boolean");
    json p = json::object();
    p["name"] = con_descripcion(tipo("string"), "Nombre de la función (Main para la principal).");
    // Each parameter must have name and type; isArray is optional, and only a JSON true makes the
    // parameter an array.
    p["params"] = arreglo_de(objeto(std::move(parametro), {"name", "type"}));
    p["returnType"] = con_enum(tipo("string"), {"None", "Integer", "Real", "String", "Boolean"});
    p["returnVar"] =
        con_descripcion(tipo("string"), "Variable local cuyo valor se retorna (debe declararse en el cuerpo).");
    // Only name and body are required; when params, returnType or returnVar are left out,
    // replace_function keeps the values of the existing function.
    p["body"] = lista_de_bloques();
    tools.push_back(herramienta(
        "replace_function",
        "Crea una función nueva o reemplaza por completo el cuerpo (y opcionalmente la firma) de una existente. Ideal "
        "para cambios grandes o para construir un programa desde cero. Main no puede tener parámetros ni retorno.",
        objeto(std::move(p), {"name", "body"})));
  }

  {
    json p = json::object();
    p["after_id"] = tipo("string");
    p["function"] = tipo("string");
    p["parent_id"] = tipo("string");
    p["branch"] = con_enum(tipo("string"), {"body", "yes", "no"});
    // A negative or non-integer index makes insert_blocks append at the end, and one larger than
    // the list is clamped to its length.
    p["index"] = tipo("integer");
    // Only blocks is required, because the place is given either by after_id or by function,
    // parent_id, branch and index.
    p["blocks"] = lista_de_bloques();
    tools.push_back(herramienta(
        "insert_blocks",
        "Inserta bloques en un punto concreto. Usa after_id para insertar después de un bloque, o function + "
        "(parent_id, branch) + index para insertar en una lista (cuerpo de función, rama yes/no de un Si, o body de "
        "un ciclo).",
        objeto(std::move(p), {"blocks"})));
  }

  {
    json p = json::object();
    p["id"] = tipo("string");
    // Any object is accepted here; update_block merges its keys over the block's current JSON and
    // ignores "id" and "type".
    p["changes"] = tipo("object");
    tools.push_back(herramienta("update_block",
                                "Modifica campos de un bloque existente (expr, cond, target, prompt, required, names, "
                                "varType...). No cambia su tipo. Para hijos usa insert_blocks/delete_blocks.",
                                objeto(std::move(p), {"id", "changes"})));
  }

  {
    json p = json::object();
    p["ids"] = arreglo_de(tipo("string"));
    tools.push_back(herramienta("delete_blocks", "Elimina bloques por id (incluye sus bloques hijos).",
                                objeto(std::move(p), {"ids"})));
  }

  {
    json p = json::object();
    p["name"] = tipo("string");
    tools.push_back(herramienta("delete_function", "Elimina una función definida por el usuario (no Main).",
                                objeto(std::move(p), {"name"})));
  }

  {
    json p = json::object();
    p["title"] = tipo("string");
    p["description"] = tipo("string");
    // Neither field is required; a field left out keeps its current value.
    tools.push_back(
        herramienta("set_program_info", "Cambia el título y/o la descripción del programa.", objeto(std::move(p))));
  }

  {
    json p = json::object();
    p["inputs"] =
        con_descripcion(arreglo_de(tipo("string")), "Lo que se teclearía en cada bloque Entrada, en orden.");
    json t = herramienta("run_program",
                         "Ejecuta el programa actual sin interfaz, alimentando las entradas en orden, y devuelve la "
                         "consola, el estado final y los errores. Úsalo para verificar tus cambios.",
                         objeto(std::move(p), {"inputs"}));
    // Only this last entry carries cache_control, and it is added after the entry is built.
    t["cache_control"] = tipo("ephemeral");
    tools.push_back(std::move(t));
  }

  return tools;
}

// Serializes the title, description and all functions compactly; get_program returns this text and
// replace_function appends it to its reply.
std::string resumir_programa(const Programa& programa) {
  json resumen = json::object();
  resumen["title"] = programa.title;
  resumen["description"] = programa.description;
  resumen["functions"] = funciones_a_valor(programa.functions);
  return json_compacto(resumen);
}

}  // namespace tesmora
