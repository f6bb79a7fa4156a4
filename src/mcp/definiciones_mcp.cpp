// Descriptors of the MCP tools: names, titles, descriptions, input schemas and
// behaviour hints, which are all a client learns about each tool.
#include "mcp/herramientas_mcp.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

// String-typed schema property with a description. Most of the properties below are built through
// it, so every entry has the same shape.
json texto(std::string_view descripcion) { return {{"type", "string"}, {"description", descripcion}}; }
// Used where the tool's own description already says what the string holds, such as a case name or
// a path to read.
json texto_sin_descripcion() { return {{"type", "string"}}; }
// An empty description leaves the "description" key out. So lista_textos("") gives just
// {"type":"array","items":{"type":"string"}}, as a test case's "entradas" uses.
json lista_textos(std::string_view descripcion) {
  json l = {{"type", "array"}, {"items", {{"type", "string"}}}};
  if (!descripcion.empty()) l["description"] = descripcion;
  return l;
}

// The inline program is typed here only as an object. Its fields are checked when a tool reads and
// validates it, not by this schema.
json propiedad_programa() {
  return {{"type", "object"},
          {"description", "Programa Tesmora completo (JSON con format, version, title, functions). Ver tesmora_guia."}};
}
json propiedad_ruta_fuente() { return texto("Ruta de un .tesmora dentro del proyecto (alternativa a 'programa')."); }

// The two ways of giving a program: inline or as a project file.
json fuente_programa() { return {{"programa", propiedad_programa()}, {"ruta", propiedad_ruta_fuente()}}; }

// Annotation object for tools that only read. It is built once per list as `lectura` and passed by
// pointer to each read tool.
json solo_lectura() { return {{"readOnlyHint", true}}; }

// Assembles one tool descriptor. A null `anotaciones` leaves the "annotations" key out entirely,
// which is how tesmora_abrir ends up with no behaviour hints.
json herramienta(std::string_view nombre, std::string_view titulo, std::string_view descripcion, json esquema,
                 const json* anotaciones) {
  json h = {{"name", nombre}, {"title", titulo}, {"description", descripcion}, {"inputSchema", std::move(esquema)}};
  if (anotaciones != nullptr) h["annotations"] = *anotaciones;
  return h;
}

}  // namespace

// Object schema with its property map and required-name list. Unlike the helpers above, it sits
// outside the anonymous namespace.
json esquema_objeto(json propiedades, json requeridas) {
  return {{"type", "object"}, {"properties", std::move(propiedades)}, {"required", std::move(requeridas)}};
}

// Builds the whole list anew on each call. despacho calls it for tools/list and again to check a
// tools/call name, so the names pushed here are exactly the tools the server accepts. A name here
// with no branch in ejecutar_herramienta_mcp would be accepted and then fail with "Herramienta
// desconocida".
json definiciones_herramientas_mcp() {
  const json lectura = solo_lectura();
  // Empty required list, for tools whose arguments are all optional.
  const json vacio = json::array();

  // Starts from the two program sources. Neither is required, since either may be given.
  json ejecutar = fuente_programa();
  ejecutar["entradas"] = lista_textos("Lo que se teclearía en cada bloque Entrada, en orden. \"\" = vacío.");
  // The executor clips this to LIMITE_PASOS_MCP. A negative or non-integer value falls back to the
  // default (see limite_de_pasos).
  ejecutar["max_pasos"] = {{"type", "integer"}, {"description", "Límite de pasos (por omisión 20000)."}};
  ejecutar["funcion"] =
      texto("Ejecutar sólo esta función (no Main). Sus parámetros son las primeras entradas, en orden; un arreglo se da "
            "como tamaño y luego sus elementos. La salida termina con 'Funcion(args) = resultado'.");

  // Schema of one test case. Only "nombre" and "entradas" are required. When "estado_esperado" is
  // left out, probar_caso expects "terminado".
  json caso = esquema_objeto(
      {{"nombre", texto_sin_descripcion()},
       {"entradas", lista_textos("")},
       {"salida_esperada", lista_textos("Líneas exactas de salida esperadas, en orden.")},
       {"contiene", lista_textos("Textos que deben aparecer en la salida (alternativa flexible).")},
       {"estado_esperado",
        {{"type", "string"}, {"enum", {"terminado", "error", "faltan_entradas", "limite_de_pasos"}}}}},
      {"nombre", "entradas"});
  // tesmora_probar_casos requires "casos" but, like ejecutar, leaves both program sources
  // optional.
  json probar = fuente_programa();
  probar["casos"] = {{"type", "array"}, {"description", "Casos de prueba."}, {"items", std::move(caso)}};
  probar["funcion"] = texto("Probar sólo esta función (sus parámetros son las primeras entradas de cada caso).");

  // The save tool writes files, so it gets no readOnlyHint. These hints mark it as non-destructive
  // and repeatable with the same effect.
  const json guardar_hints = {{"destructiveHint", false}, {"idempotentHint", true}};
  // Built by hand rather than from fuente_programa, because here "ruta" is described as the
  // destination rather than as a source.
  json guardar = {{"programa", propiedad_programa()},
                  {"ruta", texto("Destino dentro del proyecto, p. ej. diagramas/login.tesmora.")},
                  {"forzar", {{"type", "boolean"},
                              {"description", "Guardar aunque tenga errores de validación (por omisión false)."}}}};

  // Only "salida" is required; "funcion" defaults as described.
  json svg = fuente_programa();
  svg["salida"] = texto("Ruta del .svg dentro del proyecto.");
  svg["funcion"] = texto("Función a dibujar (por omisión Main).");
  // The SVG export writes a file, so it is marked non-destructive but not read-only.
  const json svg_hints = {{"destructiveHint", false}};

  // Pushed in the order clients see them in tools/list.
  json lista = json::array();
  lista.push_back(herramienta(
      "tesmora_guia", "Guía de Tesmora",
      "Devuelve la guía completa de Tesmora: formato .tesmora, bloques, expresiones, reglas y cómo auditar "
      "código (front y back) con diagramas. Léela antes de generar diagramas.",
      esquema_objeto({{"seccion", texto("Opcional: texto del título de una sección (p. ej. 'Expresiones').")}}, vacio),
      &lectura));
  lista.push_back(herramienta(
      "tesmora_validar", "Validar diagrama",
      "Revisa un programa Tesmora (estructura, nombres, expresiones). Devuelve {valido, errores:[{bloque, funcion, "
      "error}], funciones}.",
      esquema_objeto(fuente_programa(), vacio), &lectura));
  lista.push_back(herramienta(
      "tesmora_ejecutar", "Ejecutar diagrama",
      "Ejecuta el programa sin ventana alimentando las entradas en orden. Devuelve estado, salida, error, variables "
      "finales y la traza paso a paso.",
      esquema_objeto(std::move(ejecutar), vacio), &lectura));
  lista.push_back(herramienta(
      "tesmora_probar_casos", "Probar casos",
      "Corre una tabla de casos de prueba contra el programa y dice cuáles pasan (salida exacta, textos contenidos y/o "
      "estado). Úsalo para auditar: cada rama del código debe tener un caso.",
      esquema_objeto(std::move(probar), {"casos"}), &lectura));
  lista.push_back(herramienta(
      "tesmora_guardar", "Guardar .tesmora",
      "Valida y guarda el programa como .tesmora dentro del proyecto (crea carpetas). No guarda si hay errores, salvo "
      "forzar=true.",
      esquema_objeto(std::move(guardar), {"programa", "ruta"}), &guardar_hints));
  lista.push_back(herramienta("tesmora_leer", "Leer .tesmora",
                              "Lee un .tesmora del proyecto y devuelve el programa (JSON con ids) y su validación.",
                              esquema_objeto({{"ruta", texto_sin_descripcion()}}, {"ruta"}), &lectura));
  lista.push_back(herramienta("tesmora_listar", "Listar diagramas",
                              "Lista los .tesmora de una carpeta del proyecto (recursivo) con su título y si son válidos.",
                              esquema_objeto({{"carpeta", texto("Por omisión, todo el proyecto.")}}, vacio), &lectura));
  lista.push_back(herramienta("tesmora_pseudocodigo", "Pseudocódigo",
                              "Devuelve el programa en pseudocódigo (estilo PSeInt), útil para explicarlo o revisarlo.",
                              esquema_objeto(fuente_programa(), vacio), &lectura));
  lista.push_back(herramienta("tesmora_svg", "Exportar imagen",
                              "Dibuja una función del programa como imagen SVG dentro del proyecto (para documentación o "
                              "el reporte de auditoría).",
                              esquema_objeto(std::move(svg), {"salida"}), &svg_hints));
  // Passes no annotations at all. The tool starts a separate application instance.
  lista.push_back(herramienta("tesmora_abrir", "Abrir en Tesmora",
                              "Abre un .tesmora del proyecto en la aplicación Tesmora para que una persona lo ejecute paso "
                              "a paso con el modo depuración.",
                              esquema_objeto({{"ruta", texto_sin_descripcion()}}, {"ruta"}), nullptr));
  return lista;
}

}  // namespace tesmora
