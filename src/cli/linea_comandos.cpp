/*
 * Turns the command-line arguments into one headless action: the first argument picks MCP serving,
 * the usage text, or a mode (validate, run, pseudocode) that needs a file path as its second
 * argument. For a mode, ejecutar_modo reads the file, parses the program and writes one JSON or
 * text result to the output stream, returning 0 on success and 1 otherwise, while a missing path
 * gives 2. The options of --ejecutar are scanned from the third argument by
 * leer_opciones_ejecucion, which keeps defaults for malformed values. Lack of memory outside the
 * run is caught at the top and reported on the error stream.
 */
#include "cli/linea_comandos.hpp"

#include "interprete/memoria.hpp"

#include "cli/json_salida.hpp"
#include "cli/servidor_mcp.hpp"
#include "cli/sin_ventana.hpp"
#include "cli/validacion_json.hpp"
#include "exportar/pseudocodigo.hpp"
#include "expr/expresion.hpp"
#include "modelo/archivo.hpp"
#include "modelo/arbol.hpp"
#include "plataforma/archivos.hpp"
#include "texto/texto.hpp"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string_view>

namespace tesmora {

const char* const TEXTO_USO =
    "tesmora [archivo.tesmora]                abre la aplicación\n"
    "  --validar ARCHIVO                      revisa el diagrama (JSON)\n"
    "  --ejecutar ARCHIVO [--entradas \"a,b\"] [--funcion NOMBRE] [--max-pasos N]   lo ejecuta sin ventana (JSON);\n"
    "                                         con --funcion corre sólo esa función (sus parámetros van primero en "
    "--entradas)\n"
    "  --pseudocodigo ARCHIVO                 imprime el pseudocódigo\n"
    "  --mcp                                  servidor MCP por stdio (para IAs)\n";

namespace {

// Only the modes that need a file; --mcp and --ayuda are handled before a mode is chosen.
enum class Modo { Validar, Ejecutar, Pseudocodigo };

// Reads the whole file as UTF-8 text; the error is "No se pudo leer {}: {}".
// Pipes and devices are read as well, up to the size of the largest file.
bool leer_archivo(const std::string& ruta, std::string& texto, std::string& error) {
  std::string descripcion;
  if (!leer_flujo(ruta, texto, &descripcion)) {
    error = "No se pudo leer " + ruta + ": " + descripcion;
    return false;
  }
  // The check runs on the whole text once it is read, so a file that is not UTF-8 fails with the
  // same "No se pudo leer" prefix as an unreadable one.
  if (!texto::utf8_valido(texto)) {
    error = "No se pudo leer " + ruta + ": el contenido no es texto UTF-8 válido";
    return false;
  }
  return true;
}

// The compact failure document of loading and of an unknown function.
void escribir_fallo(std::ostream& salida, const std::string& mensaje) {
  // One line such as {"errores":[{"error":"..."}],"valido":false}, the same shape that validation
  // prints pretty.
  const nlohmann::json documento = {{"errores", nlohmann::json::array({{{"error", mensaje}}})}, {"valido", false}};
  salida << json_compacto(documento) << '\n';
}

// Digits only, an optional leading "+", within 64 bits.
std::optional<std::uint64_t> entero_sin_signo(std::string_view t) {
  // Only one "+" is dropped: "++5" fails on the second sign, and "+" alone leaves nothing and
  // fails.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t valor = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // valor * 10 + d fits exactly when valor <= (max - d) / 10; for "18446744073709551616" the
    // last digit 6 meets valor 1844674407370955161 against a bound of 1844674407370955160, so it
    // is refused, while a last digit 5 reaches the maximum.
    if (valor > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    valor = valor * 10 + d;
  }
  return valor;
}

int ejecutar_modo(Modo modo, const std::vector<std::string>& argumentos, std::ostream& salida) {
  // The caller has already checked that a path follows the mode.
  const std::string& ruta = argumentos[1];
  std::string texto;
  std::string error;
  if (!leer_archivo(ruta, texto, error)) {
    escribir_fallo(salida, error);
    return 1;
  }
  auto leido = leer_programa(texto);
  if (!leido) {
    escribir_fallo(salida, leido.error());
    return 1;
  }
  const Programa& programa = *leido;

  if (modo == Modo::Pseudocodigo) {
    salida << pseudocodigo_programa(programa) << '\n';
    return 0;
  }

  // The exit code follows the report, so a script can test validity without reading the JSON.
  if (modo == Modo::Validar) {
    const ReporteValidacion reporte = reporte_validacion_linea_comandos(programa);
    salida << json_bonito(reporte) << '\n';
    return reporte.valido ? 0 : 1;
  }

  // --ejecutar refuses to run a program that has validation errors and prints them in the
  // validation shape.
  const std::vector<ErrorValidacion> errores = errores_de_programa(programa);
  if (!errores.empty()) {
    salida << json_bonito({{"errores", errores}, {"valido", false}}) << '\n';
    return 1;
  }
  const OpcionesEjecucion opciones = leer_opciones_ejecucion(argumentos);
  // The lookup uses the name converted by sanear_utf8, the same form that is handed to the run.
  if (opciones.funcion && !buscar_funcion(programa.functions, texto::sanear_utf8(*opciones.funcion))) {
    escribir_fallo(salida, "No existe la función '" + *opciones.funcion + "'");
    return 1;
  }
  std::optional<std::string> funcion;
  if (opciones.funcion) funcion = texto::sanear_utf8(*opciones.funcion);
  // Only "terminado" gives 0; a spent step budget, missing answers or a runtime error all give 1.
  const std::string estado =
      escribir_ejecucion_sin_ventana(salida, programa, opciones.entradas, opciones.max_pasos, funcion);
  salida << '\n';
  return estado == "terminado" ? 0 : 1;
}

}  // namespace

std::vector<std::string> separar_entradas(const std::string& texto) {
  std::vector<std::string> entradas;
  for (const std::string& pieza : dividir_por_comas(texto::sanear_utf8(texto))) {
    std::string_view t = texto::recortar(pieza);
    // One matching pair is stripped: 'hola' gives hola, "hola' keeps both quotes, and a lone quote
    // stays because it is shorter than two characters.
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) {
      t = t.substr(1, t.size() - 2);
    }
    entradas.emplace_back(t);
  }
  return entradas;
}

OpcionesEjecucion leer_opciones_ejecucion(const std::vector<std::string>& argumentos) {
  OpcionesEjecucion opciones;
  // Index 0 is the mode and 1 the path.
  std::size_t i = 2;
  while (i < argumentos.size()) {
    const std::string& a = argumentos[i];
    const bool hay_valor = i + 1 < argumentos.size();
    if (a == "--entradas") {
      // A later --entradas replaces an earlier one; with no value after it, the list is emptied.
      opciones.entradas = hay_valor ? separar_entradas(argumentos[i + 1]) : std::vector<std::string>{};
      i += 2;
    } else if (a == "--funcion") {
      opciones.funcion = hay_valor ? std::optional<std::string>(argumentos[i + 1]) : std::nullopt;
      i += 2;
    } else if (a == "--max-pasos") {
      if (hay_valor) {
        // A value that is not a plain unsigned number keeps the previous limit (20000 by default),
        // and it is still skipped as the option's value.
        if (const auto n = entero_sin_signo(argumentos[i + 1])) opciones.max_pasos = *n;
      }
      i += 2;
    } else {
      // Arguments that are not options are skipped one at a time.
      i += 1;
    }
  }
  return opciones;
}

std::optional<int> procesar_argumentos(const std::vector<std::string>& argumentos, std::ostream& salida,
                                       std::ostream& errores) {
  // No arguments: the window starts.
  if (argumentos.empty()) return std::nullopt;
  const std::string& primero = argumentos[0];
  if (primero == "--mcp") {
    // Standard input buffered apart from C's, so that what has arrived can be
    // taken in whole pieces.
    std::ios::sync_with_stdio(false);
    return servir_mcp(std::cin, salida, errores);
  }
  if (primero == "--help" || primero == "--ayuda") {
    salida << TEXTO_USO;
    salida.flush();
    return 0;
  }
  Modo modo;
  if (primero == "--validar") {
    modo = Modo::Validar;
  } else if (primero == "--ejecutar") {
    modo = Modo::Ejecutar;
  } else if (primero == "--pseudocodigo") {
    modo = Modo::Pseudocodigo;
  } else {
    // Any other first argument, such as a file path or --proyecto, leaves the start to the window.
    return std::nullopt;
  }
  if (argumentos.size() < 2) {
    errores << "Falta el archivo .tesmora (tesmora --ayuda)\n";
    errores.flush();
    return 2;
  }
  // The run's own result is written inside ejecutar_modo; these handlers cover what fails around
  // it.
  try {
    const int codigo = ejecutar_modo(modo, argumentos, salida);
    salida.flush();
    return codigo;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Out of memory outside the run itself (reading the file, writing the result).
  salida.flush();
  errores << MENSAJE_SIN_MEMORIA << '\n';
  errores.flush();
  return 1;
}

std::optional<int> procesar_argumentos(const std::vector<std::string>& argumentos) {
  return procesar_argumentos(argumentos, std::cout, std::cerr);
}

}  // namespace tesmora
