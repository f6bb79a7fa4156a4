/*
 * Turns one decoded JSON-RPC 2.0 message of the MCP server into its reply. atender_peticion_mcp
 * drops notifications (no "id") and hands the method and params to realizar. realizar routes each
 * method name to the initialize, tool, resource or prompt handlers and returns either a result or
 * a Falla, which becomes a "result" or an "error" reply carrying the same id. Tool calls go
 * through llamar_herramienta: an unknown name is a protocol error, but every failure or exception
 * of a known tool becomes a result with isError set. respuesta_en_flujo_mcp is a separate path for
 * tools whose text is written as it is produced; for anything else it gives nothing.
 */
#include "mcp/despacho.hpp"

#include <string>

#include "mcp/herramientas_mcp.hpp"
#include "cli/json_salida.hpp"
#include "interprete/memoria.hpp"
#include "mcp/json_limitado.hpp"
#include "modelo/json.hpp"
#include "mcp/recursos_mcp.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

// JSON-RPC error codes sent as "error.code": method not found, invalid params, and the code used
// here for an unknown resource URI.
constexpr int METODO_NO_SOPORTADO = -32601;
constexpr int PARAMETROS_INVALIDOS = -32602;
constexpr int RECURSO_NO_ENCONTRADO = -32002;

// Supported protocol versions. The first entry is answered whenever the client's request matches
// none of them.
constexpr std::string_view VERSIONES_PROTOCOLO[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

// Sent once, in the initialize reply's "instructions".
constexpr std::string_view INSTRUCCIONES =
    "Tesmora convierte lógica en diagramas de flujo estructurados (.tesmora) que una persona ejecuta paso a paso. "
    "Antes de generar tu primer diagrama, llama a tesmora_guia (o lee el recurso tesmora://guia): explica el formato, "
    "los bloques, las expresiones y cómo auditar código. Flujo recomendado: generar el programa → tesmora_validar → "
    "tesmora_probar_casos con casos felices, de error y de límite → tesmora_guardar en la carpeta diagramas/ → "
    "tesmora_abrir si la persona quiere verlo. Los archivos sólo se leen y escriben dentro de la carpeta del proyecto.";

// A protocol-level failure, turned into the reply's "error" object. Tool failures never use it;
// they become isError results.
struct Falla {
  int codigo;
  std::string mensaje;
};

// Gives an empty string when texto_json finds no string. An absent "method" or "name" therefore
// falls through to the unknown-method or unknown-tool branches.
std::string texto_de(const json& valor, const char* nombre) {
  const std::string* t = texto_json(valor, nombre);
  return t != nullptr ? *t : std::string();
}

// A missing "protocolVersion" is passed on as JSON null, which version_protocolo_mcp answers with
// the first supported version.
json inicializar(const json& params) {
  const json capacidad = {{"listChanged", false}};
  const json* version = miembro_json(params, "protocolVersion");
  return {{"capabilities", {{"prompts", capacidad}, {"resources", capacidad}, {"tools", capacidad}}},
          {"instructions", INSTRUCCIONES},
          {"protocolVersion", version_protocolo_mcp(version != nullptr ? *version : json())},
          {"serverInfo", {{"name", "tesmora"}, {"title", "Tesmora"}, {"version", "0.2.0"}}}};
}

// Checks the name against the descriptor list before running anything. An unknown tool is an
// invalid-params protocol error; a known tool's failure is a normal result with isError true.
std::variant<json, Falla> llamar_herramienta(const std::filesystem::path& raiz, const json& params) {
  const std::string nombre = texto_de(params, "name");
  const json* argumentos = miembro_json(params, "arguments");
  bool conocida = false;
  for (const auto& definicion : definiciones_herramientas_mcp()) {
    if (definicion["name"] == nombre) conocida = true;
  }
  if (!conocida) return Falla{PARAMETROS_INVALIDOS, "Herramienta desconocida: " + nombre};
  try {
    // Absent arguments become an empty object, so tools can look up members without a null check.
    auto resultado = ejecutar_herramienta_mcp(raiz, nombre, argumentos != nullptr ? *argumentos : json::object());
    if (!resultado) return resultado_herramienta(resultado.error(), true);
    return resultado_herramienta(std::move(*resultado), false);
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, from which bad_alloc derives. The reply is a fixed message.
    return resultado_herramienta(std::string(MENSAJE_SIN_MEMORIA), true);
  } catch (const std::exception& e) {
    // A tool must never take the server down; report the fault as the tool's failure.
    return resultado_herramienta(std::string("Error interno: ") + e.what(), true);
  }
}

// Maps each method name to its handler. Anything unlisted gets the method-not-found error.
std::variant<json, Falla> realizar(const std::filesystem::path& raiz, const std::string& metodo, const json& params) {
  if (metodo == "initialize") return inicializar(params);
  if (metodo == "ping") return json::object();
  if (metodo == "tools/list") return json{{"tools", definiciones_herramientas_mcp()}};
  if (metodo == "tools/call") return llamar_herramienta(raiz, params);
  if (metodo == "resources/list") return lista_recursos_mcp();
  // There are no resource templates; the list is always empty.
  if (metodo == "resources/templates/list") return json{{"resourceTemplates", json::array()}};
  if (metodo == "resources/read") {
    if (auto contenido = leer_recurso_mcp(texto_de(params, "uri"))) return *contenido;
    return Falla{RECURSO_NO_ENCONTRADO, "Recurso no encontrado"};
  }
  if (metodo == "prompts/list") return lista_prompts_mcp();
  if (metodo == "prompts/get") {
    const json* argumentos = miembro_json(params, "arguments");
    // Unlike tools/call, absent prompt arguments are passed as JSON null, not as an empty object.
    if (auto prompt = obtener_prompt_mcp(texto_de(params, "name"), argumentos ? *argumentos : json()))
      return *prompt;
    return Falla{PARAMETROS_INVALIDOS, "Prompt desconocido"};
  }
  return Falla{METODO_NO_SOPORTADO, "Método no soportado: " + metodo};
}

}  // namespace

// Echoes the client's version when it is one of VERSIONES_PROTOCOLO. Otherwise, for example a
// number or an unlisted string, it answers VERSIONES_PROTOCOLO[0].
std::string version_protocolo_mcp(const json& pedida) {
  if (pedida.is_string()) {
    const auto& texto = pedida.get_ref<const std::string&>();
    for (std::string_view v : VERSIONES_PROTOCOLO) {
      if (texto == v) return texto;
    }
  }
  return std::string(VERSIONES_PROTOCOLO[0]);
}

std::optional<RespuestaEnFlujoMcp> respuesta_en_flujo_mcp(const std::filesystem::path& raiz, const json& peticion) {
  // Only requests with an id that call tools/call qualify. Notifications and every other method
  // return nothing, leaving them to atender_peticion_mcp.
  if (miembro_json(peticion, "id") == nullptr || texto_de(peticion, "method") != "tools/call") return std::nullopt;
  const json* params = miembro_json(peticion, "params");
  if (params == nullptr) return std::nullopt;
  const json* argumentos = miembro_json(*params, "arguments");
  // Failures become the tool's error result, as llamar_herramienta makes them.
  try {
    auto escritor = herramienta_en_flujo_mcp(raiz, texto_de(*params, "name"),
                                             argumentos != nullptr ? *argumentos : json::object());
    // No value means the tool does not stream, so the caller answers through the normal path.
    if (!escritor) return std::nullopt;
    // Preparation failed: the error becomes the isError result now, so the work is not repeated
    // through the normal path.
    if (!*escritor) return RespuestaEnFlujoMcp(resultado_herramienta(escritor->error(), true));
    return RespuestaEnFlujoMcp(std::move(**escritor));
  } catch (const std::bad_alloc&) {
  } catch (const std::exception& e) {
    return RespuestaEnFlujoMcp(resultado_herramienta(std::string("Error interno: ") + e.what(), true));
  }
  // Reached only from the empty bad_alloc handler above. The reply is built after the handler has
  // been left.
  return RespuestaEnFlujoMcp(resultado_herramienta(std::string(MENSAJE_SIN_MEMORIA), true));
}

// A JSON string becomes the text as is, and any other value is pretty-printed. So "hola" gives the
// text hola, while {"a":1} gives its indented JSON.
json resultado_herramienta(json valor, bool es_error) {
  std::string texto = valor.is_string() ? std::move(valor.get_ref<std::string&>()) : json_bonito(valor);
  valor = nullptr;  // a long result is not held as a tree and as its text at once
  json elemento = json::object();
  elemento["type"] = "text";
  elemento["text"] = std::move(texto);
  json r = json::object();
  r["content"] = json::array();
  r["content"].push_back(std::move(elemento));
  r["isError"] = es_error;
  return r;
}

// Notifications get no reply. A missing "params" is treated as an empty object, and the id is
// copied back unchanged, whatever its type.
std::optional<json> atender_peticion_mcp(const std::filesystem::path& raiz, const json& peticion) {
  const json* id = miembro_json(peticion, "id");
  if (id == nullptr) return std::nullopt;
  const std::string metodo = texto_de(peticion, "method");
  const json* params = miembro_json(peticion, "params");
  auto resultado = realizar(raiz, metodo, params != nullptr ? *params : json::object());
  json respuesta = {{"id", *id}, {"jsonrpc", "2.0"}};
  if (const auto* falla = std::get_if<Falla>(&resultado)) {
    respuesta["error"] = {{"code", falla->codigo}, {"message", falla->mensaje}};
  } else {
    respuesta["result"] = std::move(std::get<json>(resultado));
  }
  return respuesta;
}

}  // namespace tesmora
