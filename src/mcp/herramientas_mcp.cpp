// Execution of the MCP tools inside the project folder.
#include "mcp/herramientas_mcp.hpp"

#include <sys/stat.h>

#include "mcp/recursos_mcp.hpp"
#include "plataforma/proceso.hpp"
#include "texto/texto.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace tesmora {

namespace {

const json* miembro(const json& valor, const char* nombre) {
  if (!valor.is_object()) return nullptr;
  const auto it = valor.find(nombre);
  return it == valor.end() ? nullptr : &*it;
}

const std::string* texto_miembro(const json& valor, const char* nombre) {
  const json* m = miembro(valor, nombre);
  return m != nullptr && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

Resultado<json> guia(const json& args) {
  const std::string* seccion = texto_miembro(args, "seccion");
  return json(seccion_guia(seccion != nullptr ? *seccion : std::string()));
}

Resultado<json> abrir(const fs::path& raiz, const json& args) {
  const std::string* ruta = texto_miembro(args, "ruta");
  if (ruta == nullptr) return ErrorTexto{"Falta 'ruta'."};
  auto resuelta = resolver_ruta_proyecto(raiz, *ruta);
  if (!resuelta) return ErrorTexto{resuelta.error()};
  const fs::path& archivo = *resuelta;
  struct stat info {};
  if (::stat(archivo.c_str(), &info) != 0) return ErrorTexto{"No existe " + texto::sanear_utf8(archivo.native())};
  std::string error;
  const auto ejecutable = ruta_ejecutable_propia(error);
  if (!ejecutable) return ErrorTexto{error};
  // A new instance of this same program opens the file in its window.
  if (auto fallo = lanzar_independiente(*ejecutable, {archivo.native()})) return ErrorTexto{"No se pudo abrir Tesmora: " + *fallo};
  return json{{"abierto", ruta_relativa_proyecto(raiz, archivo)}};
}

}  // namespace

Resultado<json> ejecutar_herramienta_mcp(const fs::path& raiz, std::string_view nombre, const json& argumentos) {
  if (nombre == "tesmora_guia") return guia(argumentos);
  if (nombre == "tesmora_abrir") return abrir(raiz, argumentos);
  return ErrorTexto{"Herramienta desconocida: " + std::string(nombre)};
}

}  // namespace tesmora
