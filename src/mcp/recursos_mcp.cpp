/*
 * Serves the MCP server's fixed resources and prompts from two constant tables. Listing walks a
 * table in order, while reading a resource or getting a prompt looks up an entry by exact address
 * or name; a miss gives an empty optional, which the caller must turn into its own error. Each
 * resource's text comes from the embedded core resources through the entry's function, called on
 * every read. The guide can also be cut down to one section by searching its heading lines.
 */
#include "mcp/recursos_mcp.hpp"

#include <vector>

#include "plataforma/recursos.hpp"
#include "texto/texto.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

// One entry of resources/list and resources/read; `texto` is a function called at each read, so
// the entry holds no copy of the text.
struct Recurso {
  std::string_view uri;
  std::string_view nombre;
  std::string_view titulo;
  std::string_view tipo;
  std::string_view (*texto)();
};

const Recurso RECURSOS[] = {
    {URI_GUIA, "guia", "Guía de Tesmora para IA", "text/markdown", guia_ia},
    {URI_ESQUEMA, "esquema", "JSON Schema de .tesmora", "application/schema+json", esquema_tesmora},
};

struct Prompt {
  std::string_view nombre;
  std::string_view titulo;
  std::string_view descripcion;
  std::string_view argumento;
  std::string_view descripcion_argumento;
  std::string_view descripcion_resultado;
  std::string_view antes;    // the message text up to the placeholder
  std::string_view despues;  // the message text after it
  std::string_view por_omision;
};

// Each prompt message is `antes`, then the client's argument or `por_omision`, then `despues`; an
// empty `por_omision` leaves the two pieces directly joined.
const Prompt PROMPTS[] = {
    {"auditar", "Auditar código con Tesmora",
     "Convierte la lógica de un archivo o función en diagramas Tesmora, los prueba con casos y reporta hallazgos.",
     "objetivo", "Archivo, función o endpoint a auditar (p. ej. backend/carrito.js calcularTotal).",
     "Auditoría con Tesmora", "Audita ",
     " con Tesmora. 1) Lee la guía con tesmora_guia (sección 6 y 9). 2) Lee el código y genera un .tesmora con "
     "trazabilidad archivo:línea y marcas HALLAZGO:. 3) Valida con tesmora_validar. 4) Ejecuta una tabla de casos con "
     "tesmora_probar_casos (feliz, cada error, límites) y compárala con lo que el código realmente hace. 5) Guarda en "
     "diagramas/ con tesmora_guardar. 6) Entrega un reporte de hallazgos: archivo:línea, qué pasa, impacto y el caso "
     "que lo demuestra.",
     "el código indicado"},
    {"diagramar", "Crear un diagrama", "Genera un diagrama Tesmora a partir de una descripción en lenguaje natural.",
     "descripcion", "Qué debe hacer el programa.", "Diagrama con Tesmora", "Crea un diagrama Tesmora para: ",
     ". Lee tesmora_guia, genera el programa, valídalo, pruébalo con tesmora_probar_casos y guárdalo en diagramas/.",
     ""},
};

// A '\r' just before the newline is dropped so CRLF text matches like LF text; a piece with no
// newline keeps any trailing '\r'.
std::string primera_linea_minusculas(std::string_view pieza) {
  auto fin = pieza.find('\n');
  std::string_view linea = pieza.substr(0, fin);
  if (fin != std::string_view::npos && !linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
  return texto::minusculas(linea);
}

}  // namespace

std::string_view guia_ia() { return recursos_nucleo("guia_ia.md"); }
std::string_view esquema_tesmora() { return recursos_nucleo("tesmora.schema.json"); }

// Example: for "Intro\n## Uso\ntexto\n## Casos\nx" the pieces are "Intro", "Uso\ntexto" and
// "Casos\nx", and searching "CASO" gives "## Casos\nx". Only the heading line of each piece is
// searched, never the section body.
std::string seccion_guia(std::string_view busqueda) {
  const std::string_view guia = guia_ia();
  if (texto::recortar(busqueda).empty()) return std::string(guia);
  const std::string buscado = texto::minusculas(busqueda);
  // Pieces: the text before the first "\n## ", then each heading with its section.
  std::vector<std::string_view> piezas;
  std::size_t inicio = 0;
  for (;;) {
    const auto corte = guia.find("\n## ", inicio);
    if (corte == std::string_view::npos) {
      piezas.push_back(guia.substr(inicio));
      break;
    }
    piezas.push_back(guia.substr(inicio, corte - inicio));
    // Skipping all four characters of "\n## " drops the marker from the piece, which is why a
    // match gets "## " put back; the first piece, before any heading, is tested on its own first
    // line and gets the same prefix.
    inicio = corte + 4;
  }
  for (std::string_view pieza : piezas) {
    if (primera_linea_minusculas(pieza).find(buscado) != std::string::npos) return "## " + std::string(pieza);
  }
  return std::string(guia);
}

json lista_recursos_mcp() {
  json lista = json::array();
  for (const auto& r : RECURSOS) {
    lista.push_back({{"uri", r.uri}, {"name", r.nombre}, {"title", r.titulo}, {"mimeType", r.tipo}});
  }
  return {{"resources", lista}};
}

std::optional<json> leer_recurso_mcp(std::string_view uri) {
  for (const auto& r : RECURSOS) {
    if (uri == r.uri) {
      json item = {{"uri", r.uri}, {"mimeType", r.tipo}, {"text", r.texto()}};
      return json{{"contents", json::array({item})}};
    }
  }
  return std::nullopt;
}

json lista_prompts_mcp() {
  json lista = json::array();
  for (const auto& p : PROMPTS) {
    // Every prompt declares its single argument as required, although obtener_prompt_mcp falls
    // back to `por_omision` when it is absent.
    json argumento = {{"name", p.argumento}, {"description", p.descripcion_argumento}, {"required", true}};
    lista.push_back(
        {{"name", p.nombre}, {"title", p.titulo}, {"description", p.descripcion}, {"arguments", json::array({argumento})}});
  }
  return {{"prompts", lista}};
}

std::optional<json> obtener_prompt_mcp(std::string_view nombre, const json& argumentos) {
  for (const auto& p : PROMPTS) {
    if (nombre != p.nombre) continue;
    std::string relleno(p.por_omision);
    // A missing argument, a non-object `argumentos` or a non-string value all leave the default
    // text.
    if (argumentos.is_object()) {
      const auto it = argumentos.find(std::string(p.argumento));
      if (it != argumentos.end() && it->is_string()) relleno = it->get<std::string>();
    }
    const std::string texto = std::string(p.antes) + relleno + std::string(p.despues);
    json mensaje = {{"role", "user"}, {"content", {{"type", "text"}, {"text", texto}}}};
    return json{{"description", p.descripcion_resultado}, {"messages", json::array({mensaje})}};
  }
  return std::nullopt;
}

}  // namespace tesmora
