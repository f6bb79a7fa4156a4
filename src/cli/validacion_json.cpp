#include "cli/validacion_json.hpp"

#include <algorithm>

namespace tesmora {

void to_json(nlohmann::json& destino, const ErrorValidacion& error) {
  destino = {{"bloque", error.bloque}, {"error", error.error}, {"funcion", error.funcion}};
}

nlohmann::json ReporteValidacion::a_json() const {
  return {{"errores", errores}, {"funciones", funciones}, {"valido", valido}};
}

void to_json(nlohmann::json& destino, const ReporteValidacion& reporte) { destino = reporte.a_json(); }

void ordenar_por_bloque(std::vector<nlohmann::json>& objetos) {
  // A missing or non-text `bloque` sorts before every text; texts compare by
  // bytes (std::string compares its chars as unsigned).
  const auto clave = [](const nlohmann::json& o) -> const std::string* {
    if (!o.is_object()) return nullptr;
    const auto it = o.find("bloque");
    if (it == o.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
  };
  std::stable_sort(objetos.begin(), objetos.end(), [&](const nlohmann::json& a, const nlohmann::json& b) {
    const std::string* ka = clave(a);
    const std::string* kb = clave(b);
    if (!kb) return false;
    if (!ka) return true;
    return *ka < *kb;
  });
}

}  // namespace tesmora
