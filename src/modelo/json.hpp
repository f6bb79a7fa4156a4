#pragma once
// The model as JSON document trees (nlohmann::json, whose objects keep their
// members ordered by key bytes), for the agent's and the MCP server's tools.
// Keys, values, omissions and reading rules are those of the .tesmora file.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "modelo/escritor_json.hpp"
#include "modelo/programa.hpp"
#include "modelo/resultado.hpp"

namespace tesmora {

// A member of an object; nothing when absent or when `valor` is no object.
const nlohmann::json* miembro_json(const nlohmann::json& valor, const char* nombre);
// A member that holds a string; nothing when absent or of another type.
const std::string* texto_json(const nlohmann::json& valor, const char* nombre);

// One object per function, with all six keys; blocks as bloque_a_valor gives them.
nlohmann::json funciones_a_valor(const std::vector<Funcion>& funciones);
// "None", "Integer", "Real", "String" or "Boolean".
nlohmann::json tipo_retorno_a_valor(TipoRetorno t);
nlohmann::json tipo_dato_a_valor(TipoDato t);
// Exactly the keys the file writer writes for the block, nested blocks included.
nlohmann::json bloque_a_valor(const Bloque& b);
// Sets the member "functions" of `objeto` to funciones_a_valor(funciones).
void escribir_funciones_en_mapa(nlohmann::json& objeto, const std::vector<Funcion>& funciones);
// The whole program: its six keys, "version" as a number.
nlohmann::json programa_a_valor(const Programa& p);

// Tree to model, with the file's rules and defaults (absent ids get fresh
// ones). The error is the detail of the first fault, without a position.
Resultado<Bloque> bloque_desde_valor(const nlohmann::json& v);
Resultado<TipoRetorno> tipo_retorno_desde_valor(const nlohmann::json& v);
Resultado<TipoDato> tipo_dato_desde_valor(const nlohmann::json& v);

}  // namespace tesmora
