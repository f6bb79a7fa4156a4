#include "ejecucion/mensajes.hpp"

namespace tesmora {

const char* texto_tipo_linea(TipoLinea t) {
  switch (t) {
    case TipoLinea::Salida: return "salida";
    case TipoLinea::Entrada: return "entrada";
    case TipoLinea::Sistema: return "sistema";
    case TipoLinea::Error: return "error";
  }
  return "salida";
}

}  // namespace tesmora
