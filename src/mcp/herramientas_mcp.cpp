// Execution of the MCP tools inside the project folder.
#include "mcp/herramientas_mcp.hpp"

#include <sys/stat.h>

#include "cli/json_salida.hpp"
#include "exportar/svg.hpp"
#include "lienzo/disposicion.hpp"
#include "mcp/json_limitado.hpp"
#include "mcp/recursos_mcp.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"
#include "modelo/validacion.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/proceso.hpp"
#include "texto/texto.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace tesmora {

namespace {



// Creates the folder of `ruta` and writes `contenido` whole, or gives the error.
std::optional<std::string> crear_y_escribir(const fs::path& ruta, std::string_view contenido, bool prefijo_escritura) {
  std::string error;
  if (!crear_directorios(ruta.parent_path(), 0777, &error)) return error;
  if (!escribir_atomico(ruta, contenido, &error)) return prefijo_escritura ? "No se pudo escribir: " + error : error;
  return std::nullopt;
}




Resultado<json> guia(const json& args) {
  const std::string* seccion = texto_json(args, "seccion");
  return json(seccion_guia(seccion != nullptr ? *seccion : std::string()));
}







Resultado<json> listar(const fs::path& raiz, const json& args) {
  fs::path carpeta = raiz;
  if (const std::string* texto = texto_json(args, "carpeta")) {
    auto resuelta = resolver_ruta_proyecto(raiz, *texto);
    if (!resuelta) return ErrorTexto{resuelta.error()};
    carpeta = *resuelta;
  }
  std::vector<fs::path> archivos;
  listar_programas(carpeta, archivos);
  json diagramas = json::array();
  for (const fs::path& archivo : archivos) {
    const std::string relativa = ruta_relativa_proyecto(raiz, archivo);
    // A linked file is read only when its target lies inside the project too.
    std::error_code ec;
    const fs::path real = fs::canonical(archivo, ec);
    if (!ec && !dentro_de(raiz, real)) {
      diagramas.push_back({{"ruta", relativa},
                           {"error", "La ruta '" + relativa + "' está fuera del proyecto (" + texto_de_ruta(raiz) + ")."}});
      continue;
    }
    auto programa = programa_de_archivo(archivo);
    if (!programa) {
      std::string error = programa.error();
      // The reader's message names the full path; the entry already names the file.
      const std::string prefijo = "No se pudo leer " + texto_de_ruta(archivo) + ": ";
      if (error.rfind(prefijo, 0) == 0) error.erase(0, prefijo.size());
      diagramas.push_back({{"ruta", relativa}, {"error", error}});
      continue;
    }
    diagramas.push_back({{"ruta", relativa},
                         {"titulo", programa->title},
                         {"funciones", programa->functions.size()},
                         {"valido", validar_programa(*programa).empty()}});
  }
  return json{{"diagramas", std::move(diagramas)}};
}


Resultado<json> svg(const fs::path& raiz, const json& args) {
  auto programa = programa_de_argumentos(raiz, args);
  if (!programa) return ErrorTexto{programa.error()};
  const Funcion* funcion = &programa->functions.front();
  if (const std::string* nombre = texto_json(args, "funcion")) {
    funcion = buscar_funcion(programa->functions, *nombre);
    if (funcion == nullptr) return ErrorTexto{"No existe la función '" + *nombre + "'"};
  }
  const Disposicion disposicion = disponer_funcion(*funcion, medir_texto_sin_fuente);
  const std::string* salida = texto_json(args, "salida");
  if (salida == nullptr) return ErrorTexto{"Falta 'salida'."};
  auto resuelta = resolver_ruta_proyecto(raiz, *salida);
  if (!resuelta) return ErrorTexto{resuelta.error()};
  auto destino = con_extension_en_proyecto(raiz, *resuelta, "svg", *salida);
  if (!destino) return ErrorTexto{destino.error()};
  const std::string imagen = escribir_svg(disposicion, programa->title + " — " + funcion->name);
  if (auto error = crear_y_escribir(*destino, imagen, false)) return ErrorTexto{*error};
  return json{{"guardado", ruta_relativa_proyecto(raiz, *destino)}};
}

Resultado<json> abrir(const fs::path& raiz, const json& args) {
  const std::string* ruta = texto_json(args, "ruta");
  if (ruta == nullptr) return ErrorTexto{"Falta 'ruta'."};
  auto resuelta = resolver_ruta_proyecto(raiz, *ruta);
  if (!resuelta) return ErrorTexto{resuelta.error()};
  const fs::path& archivo = *resuelta;
  struct stat info {};
  if (::stat(archivo.c_str(), &info) != 0) return ErrorTexto{"No existe " + texto_de_ruta(archivo)};
  std::string error;
  const auto ejecutable = ruta_ejecutable_propia(error);
  if (!ejecutable) return ErrorTexto{error};
  // A new instance of this same program opens the file in its window.
  if (auto fallo = lanzar_independiente(*ejecutable, {archivo.native()})) {
    return ErrorTexto{"No se pudo abrir Tesmora: " + *fallo};
  }
  return json{{"abierto", ruta_relativa_proyecto(raiz, archivo)}};
}

}  // namespace

Resultado<json> ejecutar_herramienta_mcp(const fs::path& raiz, std::string_view nombre, const json& argumentos) {
  if (nombre == "tesmora_guia") return guia(argumentos);
  if (nombre == "tesmora_listar") return listar(raiz, argumentos);
  if (nombre == "tesmora_svg") return svg(raiz, argumentos);
  if (nombre == "tesmora_abrir") return abrir(raiz, argumentos);
  for (std::string_view pendiente : {"tesmora_validar", "tesmora_ejecutar", "tesmora_probar_casos", "tesmora_guardar",
                                     "tesmora_leer", "tesmora_pseudocodigo"}) {
    if (nombre == pendiente) return ErrorTexto{"Herramienta no disponible todavía: " + std::string(nombre)};
  }
  return ErrorTexto{"Herramienta desconocida: " + std::string(nombre)};
}

}  // namespace tesmora
