#pragma once
// Validation errors of a program as JSON, for the command line and the MCP
// tools. The checks are those of validar_programa; this only reports them.
#include "modelo/programa.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tesmora {

// One faulty block.
struct ErrorValidacion {
  IdBloque bloque;
  std::string error;
  // The first function, in program order, whose body holds the block; empty
  // when none does.
  std::string funcion;
};

void to_json(nlohmann::json& destino, const ErrorValidacion& error);

// A verdict, the errors and a summary of every function.
struct ReporteValidacion {
  std::vector<ErrorValidacion> errores;  // in ascending byte order of `bloque`
  nlohmann::json funciones = nlohmann::json::array();  // one summary per function, in order
  bool valido = true;

  // {"errores", "funciones", "valido"}
  nlohmann::json a_json() const;
};

void to_json(nlohmann::json& destino, const ReporteValidacion& reporte);

// The errors of `validar_programa`, each named with its function, sorted by
// block id (byte order) so that reports are repeatable.
std::vector<ErrorValidacion> errores_de_programa(const Programa& programa);

// Summaries of the command-line form: {"bloques", "nombre", "parametros"}.
nlohmann::json resumen_funciones(const std::vector<Funcion>& funciones);

// The MCP form: summaries {"nombre", "parametros", "retorna"}.
ReporteValidacion reporte_validacion(const Programa& programa);
// The command-line form: summaries of resumen_funciones.
ReporteValidacion reporte_validacion_linea_comandos(const Programa& programa);

}  // namespace tesmora
