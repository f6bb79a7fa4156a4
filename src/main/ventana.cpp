// The entry of the window module (see modulo_ventana.hpp).
#include "main/modulo_ventana.hpp"

#include <string>
#include <type_traits>
#include <vector>

#include "agente/cliente_api.hpp"
#include "app/iniciar_ventana.hpp"

extern "C" __attribute__((visibility("default"))) int TESMORA_ENTRADA_VENTANA(int argc, const char* const* argv) {
  // This copy of the HTTP client is set up here, on the main thread and before
  // the window starts any thread, as the executable set up its own.
  tesmora::iniciar_red();
  return tesmora::iniciar_ventana(std::vector<std::string>(argv, argv + argc));
}

static_assert(std::is_same_v<decltype(&TESMORA_ENTRADA_VENTANA), EntradaModuloVentana>);
