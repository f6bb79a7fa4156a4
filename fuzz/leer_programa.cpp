// libFuzzer target for the program reader: any text must give a program or
// the reader's message, never a crash; a program that reads must write and
// read back unchanged. The same bytes also go through the document-tree
// conversions when they parse as JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "modelo/archivo.hpp"
#include "modelo/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), largo);
  const auto leido = tesmora::leer_programa(texto);
  if (leido.ok()) {
    if (!tesmora::se_puede_releer(*leido)) __builtin_trap();
    const std::string escrito = tesmora::escribir_programa(*leido);
    const auto otra_vez = tesmora::leer_programa(escrito);
    if (!otra_vez.ok() || !(*otra_vez == *leido)) __builtin_trap();
    if (tesmora::escribir_programa(*otra_vez) != escrito) __builtin_trap();
    for (const auto& f : leido->functions)
      for (const auto& b : f.body) {
        const auto de_vuelta = tesmora::bloque_desde_valor(tesmora::bloque_a_valor(b));
        if (!de_vuelta.ok() || !(*de_vuelta == b)) __builtin_trap();
      }
  } else if (!std::string_view(leido.error()).starts_with(tesmora::MENSAJE_NO_VALIDO)) {
    __builtin_trap();
  }

  const auto arbol = nlohmann::json::parse(texto, nullptr, false);
  if (!arbol.is_discarded()) {
    (void)tesmora::bloque_desde_valor(arbol);
    (void)tesmora::tipo_dato_desde_valor(arbol);
    (void)tesmora::tipo_retorno_desde_valor(arbol);
    if (arbol.is_array())
      for (const auto& e : arbol) (void)tesmora::bloque_desde_valor(e);
  }
  return 0;
}
