#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace tesmora::prueba {

// The whole file as bytes (empty when it cannot be read).
inline std::string leer_archivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace tesmora::prueba
