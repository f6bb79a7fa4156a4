// JSON-RPC dispatch: methods, error codes, tool descriptors, resources and prompts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp/despacho.hpp"
#include "mcp/herramientas_mcp.hpp"
#include "mcp/recursos_mcp.hpp"

using nlohmann::json;

namespace {

// Builds a JSON-RPC 2.0 request and adds "params" only when it is not null, so callers can also
// test a request that has no params. It runs the request with the temp directory as project root
// and expects a reply. If there is none it returns an empty json, so the failed expectation is
// reported and the caller can still index the result.
json pedir(const std::string& metodo, json params = nullptr, json id = 1) {
  json peticion = {{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}};
  if (!params.is_null()) peticion["params"] = std::move(params);
  auto r = tesmora::atender_peticion_mcp(std::filesystem::temp_directory_path(), peticion);
  EXPECT_TRUE(r.has_value());
  return r.value_or(json());
}

// A request with no "id" gets no reply. So do a non-object request, whether an array or a bare
// string, and so does a tools/call that would otherwise run a tool.
TEST(DespachoMcp, NotificationsAreNeverPerformed) {
  const auto raiz = std::filesystem::temp_directory_path();
  EXPECT_FALSE(tesmora::atender_peticion_mcp(raiz, {{"method", "ping"}}));
  EXPECT_FALSE(tesmora::atender_peticion_mcp(raiz, {{"method", "tools/call"}, {"params", {{"name", "tesmora_guia"}}}}));
  EXPECT_FALSE(tesmora::atender_peticion_mcp(raiz, json::array()));
  EXPECT_FALSE(tesmora::atender_peticion_mcp(raiz, "ping"));
}

TEST(DespachoMcp, IdIsEchoedWhateverItIs) {
  // Null, a string, an object and a non-integer number all come back unchanged. A ping reply holds
  // exactly id, jsonrpc and an empty-object result.
  for (const json& id : {json(nullptr), json("abc"), json({{"a", 1}}), json(3.5)}) {
    const json r = pedir("ping", nullptr, id);
    EXPECT_EQ(r, json({{"id", id}, {"jsonrpc", "2.0"}, {"result", json::object()}}));
  }
}

TEST(DespachoMcp, ErrorCodes) {
  struct Caso {
    json peticion;
    int codigo;
    std::string mensaje;
  };
  // Each case pairs a request with its exact error reply. A missing or non-string method reports
  // an empty name. Method names are case-sensitive, so "Ping" is refused. An unknown tool gives
  // -32602 with its name appended, or nothing appended when params is absent. An unknown prompt's
  // name is not quoted. An unknown resource gives -32002 even when params is not an object.
  const Caso casos[] = {
      {{{"id", 1}}, -32601, "Método no soportado: "},
      {{{"id", 1}, {"method", 5}}, -32601, "Método no soportado: "},
      {{{"id", 1}, {"method", "Ping"}}, -32601, "Método no soportado: Ping"},
      {{{"id", 1}, {"method", "tools/call"}, {"params", {{"name", "borrar_todo"}}}}, -32602,
       "Herramienta desconocida: borrar_todo"},
      {{{"id", 1}, {"method", "tools/call"}}, -32602, "Herramienta desconocida: "},
      {{{"id", 1}, {"method", "prompts/get"}, {"params", {{"name", "otro"}}}}, -32602, "Prompt desconocido"},
      {{{"id", 1}, {"method", "resources/read"}, {"params", {{"uri", "tesmora://otra"}}}}, -32002, "Recurso no encontrado"},
      {{{"id", 1}, {"method", "resources/read"}, {"params", 7}}, -32002, "Recurso no encontrado"},
  };
  // Every case must get a reply, and that reply holds only error, id and jsonrpc. The streamed
  // request identifies the failing case.
  for (const auto& c : casos) {
    const auto r = tesmora::atender_peticion_mcp(std::filesystem::temp_directory_path(), c.peticion);
    ASSERT_TRUE(r) << c.peticion;
    EXPECT_EQ(*r, json({{"error", {{"code", c.codigo}, {"message", c.mensaje}}}, {"id", 1}, {"jsonrpc", "2.0"}}))
        << c.peticion;
  }
}

TEST(DespachoMcp, InitializeNegotiatesTheProtocolVersion) {
  // Each pair is a requested protocolVersion and the one expected back. The three known strings
  // are echoed. An unknown string, a number and a missing value all get the same fallback version.
  const std::pair<json, std::string> casos[] = {
      {"2025-06-18", "2025-06-18"}, {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"},
      {"2099-01-01", "2025-11-25"}, {20250618, "2025-11-25"},     {nullptr, "2025-11-25"},
  };
  for (const auto& [pedida, esperada] : casos) {
    json params = json::object();
    // A null request value means the params object has no protocolVersion key at all, not a null
    // one.
    if (!pedida.is_null()) params["protocolVersion"] = pedida;
    const json r = pedir("initialize", params)["result"];
    EXPECT_EQ(r["protocolVersion"], esperada) << pedida;
    EXPECT_EQ(r["serverInfo"], json({{"name", "tesmora"}, {"title", "Tesmora"}, {"version", "0.2.0"}}));
    EXPECT_EQ(r["capabilities"]["tools"], json({{"listChanged", false}}));
    EXPECT_EQ(r["capabilities"]["prompts"], json({{"listChanged", false}}));
    EXPECT_EQ(r["capabilities"]["resources"], json({{"listChanged", false}}));
    // The instructions text must point clients at the guide resource URI.
    EXPECT_NE(r["instructions"].get<std::string>().find("tesmora://guia"), std::string::npos);
  }
}

TEST(DespachoMcp, ToolDescriptors) {
  const json herramientas = pedir("tools/list")["result"]["tools"];
  // The count is fixed at ten, and the order matters: the checks below pick tools by position.
  ASSERT_EQ(herramientas.size(), 10u);
  const char* nombres[] = {"tesmora_guia",    "tesmora_validar", "tesmora_ejecutar",     "tesmora_probar_casos",
                           "tesmora_guardar", "tesmora_leer",    "tesmora_listar",       "tesmora_pseudocodigo",
                           "tesmora_svg",     "tesmora_abrir"};
  const json solo_lectura = {{"readOnlyHint", true}};
  for (std::size_t i = 0; i < 10; ++i) {
    const json& h = herramientas[i];
    EXPECT_EQ(h["name"], nombres[i]);
    EXPECT_EQ(h["inputSchema"]["type"], "object");
    EXPECT_TRUE(h["inputSchema"]["required"].is_array()) << h["name"];
    const std::string nombre = nombres[i];
    // Annotations differ by tool. abrir has none at all, guardar is non-destructive and
    // idempotent, and svg is only non-destructive. Every other tool is marked read-only.
    if (nombre == "tesmora_abrir") {
      EXPECT_FALSE(h.contains("annotations"));
    } else if (nombre == "tesmora_guardar") {
      EXPECT_EQ(h["annotations"], json({{"destructiveHint", false}, {"idempotentHint", true}}));
    } else if (nombre == "tesmora_svg") {
      EXPECT_EQ(h["annotations"], json({{"destructiveHint", false}}));
    } else {
      EXPECT_EQ(h["annotations"], solo_lectura) << nombre;
    }
  }
  // These positions are guia, validar, ejecutar, listar and pseudocodigo, and none of them
  // requires any argument. validar and ejecutar accept either programa or ruta, so neither can be
  // required.
  for (int i : {0, 1, 2, 6, 7}) EXPECT_EQ(herramientas[i]["inputSchema"]["required"], json::array());
  // probar_casos requires casos, guardar requires both programa and ruta, and svg requires salida.
  EXPECT_EQ(herramientas[3]["inputSchema"]["required"], json({"casos"}));
  EXPECT_EQ(herramientas[4]["inputSchema"]["required"], json({"programa", "ruta"}));
  EXPECT_EQ(herramientas[8]["inputSchema"]["required"], json({"salida"}));
  // ruta: bare for leer and abrir, described as a program source elsewhere, its own text for guardar.
  EXPECT_EQ(herramientas[5]["inputSchema"]["properties"]["ruta"], json({{"type", "string"}}));
  EXPECT_EQ(herramientas[9]["inputSchema"]["properties"]["ruta"], json({{"type", "string"}}));
  EXPECT_EQ(herramientas[1]["inputSchema"]["properties"]["ruta"]["description"],
            "Ruta de un .tesmora dentro del proyecto (alternativa a 'programa').");
  EXPECT_EQ(herramientas[4]["inputSchema"]["properties"]["ruta"]["description"],
            "Destino dentro del proyecto, p. ej. diagramas/login.tesmora.");
  EXPECT_EQ(herramientas[0]["description"],
            "Devuelve la guía completa de Tesmora: formato .tesmora, bloques, expresiones, reglas y cómo "
            "auditar código (front y back) con diagramas. Léela antes de generar diagramas.");
  // Schema of one test case: each item must give a name and its inputs, and the expected state is
  // limited to four run states.
  const json caso = herramientas[3]["inputSchema"]["properties"]["casos"]["items"];
  EXPECT_EQ(caso["required"], json({"nombre", "entradas"}));
  EXPECT_EQ(caso["properties"]["estado_esperado"]["enum"],
            json({"terminado", "error", "faltan_entradas", "limite_de_pasos"}));
  EXPECT_EQ(herramientas[2]["inputSchema"]["properties"]["entradas"]["items"], json({{"type", "string"}}));
}

TEST(DespachoMcp, ToolResultWrapping) {
  // A string is wrapped as-is in one text content item. A JSON value is pretty-printed with a
  // two-space indent and keys in sorted order, so the input {b, a} comes out with "a" first.
  EXPECT_EQ(tesmora::resultado_herramienta("hola", false),
            json({{"content", {{{"type", "text"}, {"text", "hola"}}}}, {"isError", false}}));
  EXPECT_EQ(tesmora::resultado_herramienta({{"b", 1}, {"a", true}}, true)["content"][0]["text"],
            "{\n  \"a\": true,\n  \"b\": 1\n}");
  // A failing tool still gets a success reply, flagged as an error.
  const json r = pedir("tools/call", {{"name", "tesmora_abrir"}, {"arguments", json::object()}});
  EXPECT_EQ(r["result"], json({{"content", {{{"type", "text"}, {"text", "Falta 'ruta'."}}}}, {"isError", true}}));
}

TEST(DespachoMcp, FixedLists) {
  // There are no resource templates. Of the two resources, the first is the markdown guide and the
  // second is a JSON schema.
  EXPECT_EQ(pedir("resources/templates/list")["result"], json({{"resourceTemplates", json::array()}}));
  const json recursos = pedir("resources/list")["result"]["resources"];
  ASSERT_EQ(recursos.size(), 2u);
  EXPECT_EQ(recursos[0], json({{"mimeType", "text/markdown"},
                               {"name", "guia"},
                               {"title", "Guía de Tesmora para IA"},
                               {"uri", "tesmora://guia"}}));
  EXPECT_EQ(recursos[1]["mimeType"], "application/schema+json");
  const json prompts = pedir("prompts/list")["result"]["prompts"];
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0]["name"], "auditar");
  // The auditar prompt takes one required argument, objetivo.
  EXPECT_EQ(prompts[0]["arguments"],
            json::array({{{"description", "Archivo, función o endpoint a auditar (p. ej. backend/carrito.js calcularTotal)."},
                          {"name", "objetivo"},
                          {"required", true}}}));
  EXPECT_EQ(prompts[1]["name"], "diagramar");
  EXPECT_EQ(prompts[1]["title"], "Crear un diagrama");
}

TEST(DespachoMcp, PromptsFillTheirPlaceholder) {
  // Returns the text of the first message in a prompts/get reply.
  auto texto = [](const json& params) {
    return pedir("prompts/get", params)["result"]["messages"][0]["content"]["text"].get<std::string>();
  };
  // A missing argument leaves the placeholder empty, which produces "para: ." followed by the
  // fixed instructions.
  EXPECT_EQ(texto({{"name", "diagramar"}}),
            "Crea un diagrama Tesmora para: . Lee tesmora_guia, genera el programa, valídalo, pruébalo con "
            "tesmora_probar_casos y guárdalo en diagramas/.");
  // A non-string argument is treated as missing, giving the same empty placeholder.
  EXPECT_EQ(texto({{"name", "diagramar"}, {"arguments", {{"descripcion", 42}}}}).substr(0, 32),
            "Crea un diagrama Tesmora para: .");
  // rfind with position 0 tests a prefix. Without objetivo a generic phrase is used; with it, the
  // target's name takes that phrase's place.
  EXPECT_EQ(texto({{"name", "auditar"}}).rfind("Audita el código indicado con Tesmora. 1) ", 0), 0u);
  EXPECT_EQ(texto({{"name", "auditar"}, {"arguments", {{"objetivo", "api/login.js"}}}}).rfind(
                "Audita api/login.js con Tesmora. 1) ", 0),
            0u);
  const json r = pedir("prompts/get", {{"name", "auditar"}})["result"];
  // The reply carries a fixed description and a single user message of type text.
  EXPECT_EQ(r["description"], "Auditoría con Tesmora");
  EXPECT_EQ(r["messages"][0]["role"], "user");
  EXPECT_EQ(r["messages"][0]["content"]["type"], "text");
}

}  // namespace
