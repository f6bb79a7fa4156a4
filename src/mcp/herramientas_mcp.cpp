// Execution of the MCP tools inside the project folder.
#include "mcp/herramientas_mcp.hpp"

#include <cstdio>
#include <sys/stat.h>

#include "cli/json_salida.hpp"
#include "cli/sin_ventana.hpp"
#include "cli/validacion_json.hpp"
#include "exportar/pseudocodigo.hpp"
#include "interprete/memoria.hpp"
#include "exportar/svg.hpp"
#include "lienzo/disposicion.hpp"
#include "mcp/json_limitado.hpp"
#include "mcp/recursos_mcp.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"
#include "modelo/json.hpp"
#include "modelo/validacion.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/proceso.hpp"
#include "texto/texto.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace tesmora {

namespace {

// Ceiling on a client's "max_pasos"; any larger request is clipped to it.
constexpr std::uint64_t LIMITE_PASOS_MCP = 1000000;

// Copies the member, or gives JSON null when it is absent, so callers such as lista_de_entradas
// always get a value.
json miembro_o_nulo(const json& valor, const char* nombre) {
  const json* m = miembro_json(valor, nombre);
  return m != nullptr ? *m : json();
}

// The program, valid: else the validation report as pretty JSON is the error.
Resultado<Programa> programa_valido(const fs::path& raiz, const json& args) {
  // A reading failure is passed on as it came.
  auto programa = programa_de_argumentos(raiz, args);
  if (!programa) return programa;
  const ReporteValidacion reporte = reporte_validacion(*programa);
  // An invalid program fails with the whole validation report as pretty JSON, so the client sees
  // every error at once.
  if (!reporte.valido) return ErrorTexto{json_bonito(reporte.a_json())};
  return programa;
}

// Creates the folder of `ruta` and writes `contenido` whole, or gives the
// error; both through the project folder's descriptor.
std::optional<std::string> crear_y_escribir(const fs::path& raiz, const fs::path& ruta, std::string_view contenido,
                                            bool prefijo_escritura) {
  std::string error;
  const Descriptor carpeta = carpeta_en_proyecto(raiz, ruta.parent_path(), true, error);
  if (!carpeta.valido()) return error;
  // The file is written by name relative to the opened folder's descriptor, so it lands in the
  // folder that was just checked.
  if (!escribir_atomico_en(carpeta.get(), ruta.filename().native(), contenido, &error)) {
    // guardar asks for the prefix; svg passes false and gets the bare error.
    return prefijo_escritura ? "No se pudo escribir: " + error : error;
  }
  return std::nullopt;
}

// Appends a text between double quotes, escaped as a string literal.
void agregar_entre_comillas(std::string& s, std::string_view t) {
  s += '"';
  std::size_t pos = 0;
  while (pos < t.size()) {
    const std::size_t inicio = pos;
    const char32_t c = texto::siguiente(t, pos);
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      // NUL gets its own short form before the control-character check below.
      case 0: s += "\\0"; break;
      default:
        if (texto::es_control(c)) {
          char hex[16];
          std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
          s += hex;
        } else {
          // Copies the character's original bytes, from `inicio` up to the position siguiente
          // advanced to.
          s.append(t.substr(inicio, pos - inicio));
        }
    }
  }
  s += '"';
}

std::string entre_comillas(std::string_view t) {
  std::string s;
  agregar_entre_comillas(s, t);
  return s;
}

// Appends ["a", "b"].
void agregar_lista_entre_comillas(std::string& s, const std::vector<std::string>& textos) {
  // Items are separated by ", ", with no trailing separator.
  s += '[';
  for (std::size_t i = 0; i < textos.size(); ++i) {
    if (i > 0) s += ", ";
    agregar_entre_comillas(s, textos[i]);
  }
  s += ']';
}

// About what agregar_lista_entre_comillas adds (escapes aside).
std::size_t largo_lista_entre_comillas(const std::vector<std::string>& textos) {
  // Counts 2 for the brackets plus each text's size and 4 for its quotes and separator. For
  // ["ab","c"] that gives 2+6+5 = 13 against the 11 characters of ["ab", "c"]; escapes can make
  // the real text longer.
  std::size_t n = 2;
  for (const auto& t : textos) n += t.size() + 4;
  return n;
}

// Absent, negative, fractional or non-numeric values give MAX_PASOS_POR_DEFECTO, and non-negative
// integers are clipped to LIMITE_PASOS_MCP. For example, 5000000 becomes 1000000, and -3 becomes
// the default.
std::uint64_t limite_de_pasos(const json& args) {
  const json* m = miembro_json(args, "max_pasos");
  if (m == nullptr) return MAX_PASOS_POR_DEFECTO;
  // nlohmann stores parsed non-negative integers as unsigned, so this branch covers most requests.
  // The signed branch below covers values built as signed.
  if (m->is_number_unsigned()) return std::min<std::uint64_t>(m->get<std::uint64_t>(), LIMITE_PASOS_MCP);
  if (m->is_number_integer() && m->get<std::int64_t>() >= 0) {
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(m->get<std::int64_t>()), LIMITE_PASOS_MCP);
  }
  return MAX_PASOS_POR_DEFECTO;
}

// An absent "seccion" is passed to seccion_guia as an empty string.
Resultado<json> guia(const json& args) {
  const std::string* seccion = texto_json(args, "seccion");
  return json(seccion_guia(seccion != nullptr ? *seccion : std::string()));
}

// Unlike programa_valido, an invalid program is a successful result here; only a reading failure
// is an error.
Resultado<json> validar(const fs::path& raiz, const json& args) {
  auto programa = programa_de_argumentos(raiz, args);
  if (!programa) return ErrorTexto{programa.error()};
  return reporte_validacion(*programa).a_json();
}

// What tesmora_ejecutar runs, read from its arguments.
struct EjecucionMcp {
  Programa programa;
  std::vector<std::string> entradas;
  std::uint64_t limite = 0;
  std::optional<std::string> funcion;
};

// The program is validated before "funcion" is looked up, because argumento_funcion searches that
// program's functions.
Resultado<EjecucionMcp> preparar_ejecucion(const fs::path& raiz, const json& args) {
  auto programa = programa_valido(raiz, args);
  if (!programa) return ErrorTexto{programa.error()};
  EjecucionMcp e;
  e.entradas = lista_de_entradas(miembro_o_nulo(args, "entradas"));
  e.limite = limite_de_pasos(args);
  auto funcion = argumento_funcion(programa->functions, args);
  if (!funcion) return ErrorTexto{funcion.error()};
  e.funcion = std::move(*funcion);
  e.programa = std::move(*programa);
  return e;
}

// Non-streaming path: the whole run result is built as a tree and only then turned into text.
Resultado<json> ejecutar(const fs::path& raiz, const json& args) {
  auto e = preparar_ejecucion(raiz, args);
  if (!e) return ErrorTexto{e.error()};
  return ejecutar_sin_ventana(e->programa, e->entradas, e->limite, e->funcion).a_json();
}

// About what a JSON text costs in a tree: the node, the string and its characters.
std::size_t costo_texto(std::string_view t) { return 64 + t.size(); }

// One case's result, and about what it holds in memory (`costo`); none when
// that would pass `disponible` (checked before the texts that repeat the output).
std::optional<json> probar_caso(const Programa& programa, const json& caso, const std::optional<std::string>& funcion,
                                std::size_t disponible, std::size_t& costo) {
  // Only the run's output lines, its end and its steps are kept of it.
  SalidaSinVentana r =
      salida_sin_ventana(programa, lista_de_entradas(miembro_o_nulo(caso, "entradas")), MAX_PASOS_POR_DEFECTO, funcion);
  // References into r, so the output lines and the state are moved out later rather than copied.
  std::vector<std::string>& salida = r.salida;
  std::string& estado = r.estado;
  // Used only in the state-mismatch message.
  const std::string detalle = r.error ? " (" + *r.error + ")" : std::string();
  // The estimate counts the state plus 512 of fixed overhead and the lines. For state "terminado"
  // and lines "hola" and "x", that is 73 + 512 + 68 + 65 = 718.
  costo = costo_texto(estado) + 512;
  for (const auto& linea : salida) costo += costo_texto(linea);
  if (costo > disponible) return std::nullopt;
  json fallas = json::array();
  if (const json* esperada = miembro_json(caso, "salida_esperada"); esperada != nullptr && esperada->is_array()) {
    const auto lineas = lista_de_entradas(*esperada);
    if (lineas != salida) {
      // The message repeats both lists: its size is weighed before it is made,
      // and it is made in one piece.
      const std::size_t largo = 32 + largo_lista_entre_comillas(salida) + largo_lista_entre_comillas(lineas);
      // Cannot wrap: the check above has already ensured costo ≤ disponible.
      if (costo_texto(std::string_view()) + largo > disponible - costo) return std::nullopt;
      std::string mensaje;
      mensaje.reserve(largo);
      mensaje += "salida ";
      agregar_lista_entre_comillas(mensaje, salida);
      mensaje += " ≠ esperada ";
      agregar_lista_entre_comillas(mensaje, lineas);
      fallas.push_back(std::move(mensaje));
    }
  }
  for (const auto& buscado : lista_de_entradas(miembro_o_nulo(caso, "contiene"))) {
    bool hallado = false;
    // A wanted text must lie within a single output line; text spanning two lines is not found.
    for (const auto& linea : salida) hallado = hallado || linea.find(buscado) != std::string::npos;
    if (!hallado) fallas.push_back("la salida no contiene " + entre_comillas(buscado));
  }
  const std::string* esperado = texto_json(caso, "estado_esperado");
  // A case without "estado_esperado" passes only if the run ends "terminado".
  const std::string estado_esperado = esperado != nullptr ? *esperado : "terminado";
  if (estado != estado_esperado) {
    fallas.push_back("estado '" + estado + "'" + detalle + " ≠ esperado '" + estado_esperado + "'");
  }
  // The failure texts are added to the cost and the budget is checked again before the lines are
  // moved.
  for (const auto& f : fallas) costo += costo_texto(f.get_ref<const std::string&>());
  if (costo > disponible) return std::nullopt;
  const bool pasa = fallas.empty();
  // The lines move into the tree one by one.
  json lineas = json::array();
  lineas.get_ref<json::array_t&>().reserve(salida.size());
  for (std::string& linea : salida) lineas.push_back(std::move(linea));
  // Frees the vector's own buffer now that its strings have moved into the tree.
  std::vector<std::string>().swap(salida);
  json resultado = json::object();
  // JSON null when the case has no "nombre".
  resultado["caso"] = miembro_o_nulo(caso, "nombre");
  resultado["estado"] = std::move(estado);
  resultado["fallas"] = std::move(fallas);
  resultado["pasa"] = pasa;
  resultado["pasos"] = r.pasos;
  resultado["salida"] = std::move(lineas);
  return resultado;
}

Resultado<json> probar_casos(const fs::path& raiz, const json& args) {
  auto programa = programa_valido(raiz, args);
  if (!programa) return ErrorTexto{programa.error()};
  const json* casos = miembro_json(args, "casos");
  // A missing, non-array or empty "casos" is refused before any case runs.
  if (casos == nullptr || !casos->is_array() || casos->empty()) return ErrorTexto{"Falta 'casos'."};
  auto funcion = argumento_funcion(programa->functions, args);
  if (!funcion) return ErrorTexto{funcion.error()};
  json resultados = json::array();
  std::size_t pasan = 0;
  // The results kept until the reply share one run's budget: a table whose
  // outputs together pass it is refused instead of taking the machine's memory.
  std::size_t guardado = 0;
  for (const json& caso : *casos) {
    std::size_t costo = 0;
    // `guardado` never passes the budget, since each accepted cost fitted in the remainder, so
    // this subtraction does not wrap.
    auto resultado = probar_caso(*programa, caso, *funcion, presupuesto_memoria() - guardado, costo);
    // One case over the remaining budget fails the whole call with the out-of-memory message; no
    // partial table is returned.
    if (!resultado) return ErrorTexto{MENSAJE_SIN_MEMORIA};
    resultados.push_back(std::move(*resultado));
    guardado += costo;
    if (resultados.back()["pasa"] == true) ++pasan;
  }
  // "total" is the number of cases given, and "pasan" the number whose result has pasa true.
  return json{{"pasan", pasan}, {"resultados", std::move(resultados)}, {"total", casos->size()}};
}

// The file a tool writes: the path under `clave`, inside the project, with the extension.
Resultado<fs::path> destino_en_proyecto(const fs::path& raiz, const json& args, const char* clave,
                                        std::string_view extension) {
  // A missing or non-string path is an error naming the key.
  const std::string* ruta = texto_json(args, clave);
  if (ruta == nullptr) return ErrorTexto{"Falta '" + std::string(clave) + "'."};
  auto resuelta = resolver_ruta_proyecto(raiz, *ruta);
  if (!resuelta) return ErrorTexto{resuelta.error()};
  return con_extension_en_proyecto(raiz, *resuelta, extension, *ruta);
}

// Reads, resolves the destination, then validates. Both reading and destination errors come before
// any validation message.
Resultado<json> guardar(const fs::path& raiz, const json& args) {
  auto programa = programa_de_argumentos(raiz, args);
  if (!programa) return ErrorTexto{programa.error()};
  auto destino = destino_en_proyecto(raiz, args, "ruta", "tesmora");
  if (!destino) return ErrorTexto{destino.error()};
  const ReporteValidacion reporte = reporte_validacion(*programa);
  const json* forzar = miembro_json(args, "forzar");
  // Only a JSON true forces the save; the string "true" or the number 1 does not.
  if (!reporte.valido && !(forzar != nullptr && *forzar == true)) {
    return ErrorTexto{
        "No se guardó: el diagrama tiene errores (usa forzar=true para guardarlo de todos modos).\n" +
        json_bonito(reporte.a_json())};
  }
  // Checked after validation and before writing, so nothing is written that this check rejects.
  if (!se_puede_releer(*programa)) return ErrorTexto{std::string(MENSAJE_DEMASIADO_ANIDADO)};
  if (auto error = crear_y_escribir(raiz, *destino, escribir_programa(*programa), true)) return ErrorTexto{*error};
  // Even a forced save reports the errors it was saved with.
  const json documento = reporte.a_json();
  return json{{"errores", documento["errores"]},
              {"guardado", ruta_relativa_proyecto(raiz, *destino)},
              {"valido", documento["valido"]}};
}

Resultado<json> leer(const fs::path& raiz, const json& args) {
  auto programa = programa_de_argumentos(raiz, args);
  if (!programa) return ErrorTexto{programa.error()};
  return json{{"programa", programa_a_valor(*programa)}, {"validacion", reporte_validacion(*programa).a_json()}};
}

Resultado<json> listar(const fs::path& raiz, const json& args) {
  // Without "carpeta", the whole project is listed.
  fs::path carpeta = raiz;
  if (const std::string* texto = texto_json(args, "carpeta")) {
    auto resuelta = resolver_ruta_proyecto(raiz, *texto);
    if (!resuelta) return ErrorTexto{resuelta.error()};
    carpeta = *resuelta;
  }
  std::vector<fs::path> archivos;
  listar_programas(raiz, carpeta, archivos);
  json diagramas = json::array();
  for (const fs::path& archivo : archivos) {
    const std::string relativa = ruta_relativa_proyecto(raiz, archivo);
    // A linked file is read only when its target lies inside the project too.
    std::error_code ec;
    // When canonical fails, `ec` is set and the entry is still read below; only a target resolved
    // outside the project is refused.
    const fs::path real = fs::canonical(archivo, ec);
    if (!ec && !dentro_de(raiz, real)) {
      diagramas.push_back({{"ruta", relativa},
                           {"error", "La ruta '" + relativa + "' está fuera del proyecto (" + texto_de_ruta(raiz) + ")."}});
      continue;
    }
    auto programa = programa_de_archivo(raiz, archivo);
    if (!programa) {
      std::string error = programa.error();
      // The reader's message names the full path; the entry already names the file.
      const std::string prefijo = "No se pudo leer " + texto_de_ruta(archivo) + ": ";
      // The prefix is stripped only when the message starts with it.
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

Resultado<json> pseudocodigo(const fs::path& raiz, const json& args) {
  auto programa = programa_de_argumentos(raiz, args);
  if (!programa) return ErrorTexto{programa.error()};
  return json(pseudocodigo_programa(*programa));
}

Resultado<json> svg(const fs::path& raiz, const json& args) {
  auto programa = programa_de_argumentos(raiz, args);
  if (!programa) return ErrorTexto{programa.error()};
  // Without "funcion", the first function of the program is drawn.
  const Funcion* funcion = &programa->functions.front();
  if (const std::string* nombre = texto_json(args, "funcion")) {
    funcion = buscar_funcion(programa->functions, *nombre);
    if (funcion == nullptr) return ErrorTexto{"No existe la función '" + *nombre + "'"};
  }
  auto destino = destino_en_proyecto(raiz, args, "salida", "svg");
  if (!destino) return ErrorTexto{destino.error()};
  // Laid out with medir_texto_sin_fuente, so the drawing does not depend on a loaded font.
  const Disposicion disposicion = disponer_funcion(*funcion, medir_texto_sin_fuente);
  // The image title is the program title and the function name, joined by " — ".
  const std::string imagen = escribir_svg(disposicion, programa->title + " — " + funcion->name);
  if (auto error = crear_y_escribir(raiz, *destino, imagen, false)) return ErrorTexto{*error};
  return json{{"guardado", ruta_relativa_proyecto(raiz, *destino)}};
}

Resultado<json> abrir(const fs::path& raiz, const json& args) {
  const std::string* ruta = texto_json(args, "ruta");
  if (ruta == nullptr) return ErrorTexto{"Falta 'ruta'."};
  auto resuelta = resolver_ruta_proyecto(raiz, *ruta);
  if (!resuelta) return ErrorTexto{resuelta.error()};
  const fs::path& archivo = *resuelta;
  struct stat info {};
  // A path that stat cannot reach is refused before any window check.
  if (::stat(archivo.c_str(), &info) != 0) return ErrorTexto{"No existe " + texto_de_ruta(archivo)};
  // A new instance of this same program opens the file in its window, below
  // the project folder as the tools do. What the window would refuse (a
  // folder, the project folder itself, a pipe, a name without the extension
  // "tesmora") is refused here with the same check, before anything starts.
  const std::vector<std::string> argumentos = argumentos_ventana_en_proyecto(raiz, archivo);
  // The last launch argument is the file's path as the window will receive it, and it is checked
  // with the window's own rules.
  const fs::path relativa = argumentos.back();
  const std::string no_se_pudo = "No se pudo abrir " + texto_de_ruta(archivo) + ": ";
  if (auto motivo = revisar_archivo_en_carpeta(raiz, relativa)) return ErrorTexto{no_se_pudo + *motivo};
  if (!extension_tesmora(relativa)) return ErrorTexto{no_se_pudo + "no es un archivo .tesmora"};
  std::string error;
  const auto ejecutable = ruta_ejecutable_propia(error);
  if (!ejecutable) return ErrorTexto{error};
  // lanzar_independiente gives a reason only on failure; success returns the opened path relative
  // to the project.
  if (auto fallo = lanzar_independiente(*ejecutable, argumentos)) {
    return ErrorTexto{"No se pudo abrir Tesmora: " + *fallo};
  }
  return json{{"abierto", ruta_relativa_proyecto(raiz, archivo)}};
}

}  // namespace

// Dispatches on the exact names listed in definiciones_herramientas_mcp; any other name is an
// error result.
Resultado<json> ejecutar_herramienta_mcp(const fs::path& raiz, std::string_view nombre, const json& argumentos) {
  if (nombre == "tesmora_guia") return guia(argumentos);
  if (nombre == "tesmora_validar") return validar(raiz, argumentos);
  if (nombre == "tesmora_ejecutar") return ejecutar(raiz, argumentos);
  if (nombre == "tesmora_probar_casos") return probar_casos(raiz, argumentos);
  if (nombre == "tesmora_guardar") return guardar(raiz, argumentos);
  if (nombre == "tesmora_leer") return leer(raiz, argumentos);
  if (nombre == "tesmora_listar") return listar(raiz, argumentos);
  if (nombre == "tesmora_pseudocodigo") return pseudocodigo(raiz, argumentos);
  if (nombre == "tesmora_svg") return svg(raiz, argumentos);
  if (nombre == "tesmora_abrir") return abrir(raiz, argumentos);
  return ErrorTexto{"Herramienta desconocida: " + std::string(nombre)};
}

// Outer empty optional: the tool does not stream. Inner error: preparation failed. Otherwise it
// gives a writer that produces the text when called.
std::optional<Resultado<EscritorTextoMcp>> herramienta_en_flujo_mcp(const fs::path& raiz, std::string_view nombre,
                                                                 const json& argumentos) {
  if (nombre == "tesmora_probar_casos") {
    // The cases' results are kept (within a run's budget) and their text is
    // written from them, never held as a second copy.
    auto resultado = probar_casos(raiz, argumentos);
    if (!resultado) return Resultado<EscritorTextoMcp>(ErrorTexto{resultado.error()});
    // Capturing a shared_ptr keeps the results tree alive for as long as any copy of the writer
    // does.
    auto arbol = std::make_shared<const json>(std::move(*resultado));
    return Resultado<EscritorTextoMcp>(EscritorTextoMcp([arbol](std::ostream& salida) {
      EscritorFlujoJson e(salida, false);
      e.arbol(*arbol);
    }));
  }
  if (nombre != "tesmora_ejecutar") return std::nullopt;
  // Reading, validation and argument checks happen now, so their failures are returned at once.
  // The run itself happens only when the writer is called.
  auto e = preparar_ejecucion(raiz, argumentos);
  if (!e) return Resultado<EscritorTextoMcp>(ErrorTexto{e.error()});
  auto ejecucion = std::make_shared<const EjecucionMcp>(std::move(*e));
  return Resultado<EscritorTextoMcp>(EscritorTextoMcp([ejecucion](std::ostream& salida) {
    escribir_ejecucion_sin_ventana(salida, ejecucion->programa, ejecucion->entradas, ejecucion->limite,
                                   ejecucion->funcion);
  }));
}

}  // namespace tesmora
