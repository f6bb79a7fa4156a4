#include "cli/json_salida.hpp"

namespace tesmora {

std::string json_bonito(const nlohmann::json& documento) {
  return documento.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_compacto(const nlohmann::json& documento) {
  return documento.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tesmora
