/*
 * Turns the errors of validar_programa into records tagged with their function, sorts them, and
 * packs them with one summary per function into a report that becomes JSON. errores_de_programa
 * does the work both report builders share. The MCP form and the command-line form differ only in
 * what each summary in `funciones` holds. Both call a program valid exactly when the error list is
 * empty.
 */
#include "cli/validacion_json.hpp"

#include "modelo/arbol.hpp"
#include "modelo/validacion.hpp"

#include <algorithm>

namespace tesmora {

void to_json(nlohmann::json& destino, const ErrorValidacion& error) {
  destino = {{"bloque", error.bloque}, {"error", error.error}, {"funcion", error.funcion}};
}

nlohmann::json ReporteValidacion::a_json() const {
  return {{"errores", errores}, {"funciones", funciones}, {"valido", valido}};
}

void to_json(nlohmann::json& destino, const ReporteValidacion& reporte) { destino = reporte.a_json(); }

std::vector<ErrorValidacion> errores_de_programa(const Programa& programa) {
  const ErroresValidacion errores = validar_programa(programa);
  std::vector<ErrorValidacion> lista;
  lista.reserve(errores.size());
  for (const auto& [bloque, mensaje] : errores) {
    // The function name starts empty and stays empty if no body holds the block. The search stops
    // at the first match, so a block found in two bodies is credited to the earlier function.
    ErrorValidacion e{bloque, mensaje, ""};
    for (const Funcion& f : programa.functions) {
      if (buscar_bloque(f.body, bloque)) {
        e.funcion = f.name;
        break;
      }
    }
    lista.push_back(std::move(e));
  }
  // Block ids are unique keys of the map, so byte order of the id alone makes
  // the report repeatable.
  std::stable_sort(lista.begin(), lista.end(),
                   [](const ErrorValidacion& a, const ErrorValidacion& b) { return a.bloque < b.bloque; });
  return lista;
}

nlohmann::json resumen_funciones(const std::vector<Funcion>& funciones) {
  nlohmann::json lista = nlohmann::json::array();
  for (const Funcion& f : funciones) {
    // `bloques` is whatever contar_bloques gives for the whole body; `parametros` is a count of
    // parameters, not their names.
    lista.push_back({{"bloques", contar_bloques(f.body)}, {"nombre", f.name}, {"parametros", f.params.size()}});
  }
  return lista;
}

ReporteValidacion reporte_validacion(const Programa& programa) {
  ReporteValidacion r;
  r.errores = errores_de_programa(programa);
  for (const Funcion& f : programa.functions) {
    // The return type goes in as its text, built into a std::string so the JSON value owns its
    // characters.
    r.funciones.push_back(
        {{"nombre", f.name}, {"parametros", f.params.size()}, {"retorna", std::string(texto_tipo_retorno(f.returnType))}});
  }
  // Validity rests on the error list alone; the summaries play no part in it.
  r.valido = r.errores.empty();
  return r;
}

ReporteValidacion reporte_validacion_linea_comandos(const Programa& programa) {
  ReporteValidacion r;
  r.errores = errores_de_programa(programa);
  r.funciones = resumen_funciones(programa.functions);
  r.valido = r.errores.empty();
  return r;
}

}  // namespace tesmora
