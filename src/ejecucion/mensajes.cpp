/*
 * Builds the text snapshots of values, the shared numbering of block ids and the console line kind
 * names. Both sides of the channels call numerar_bloques so that a block number in a report maps
 * to the same id.
 */
#include "ejecucion/mensajes.hpp"

#include "modelo/arbol.hpp"

namespace tesmora {

TextoVisible TextoVisible::de(const Valor& v) {
  // Alternative 2 of the value's variant is its text. The snapshot keeps that handle instead of
  // copying the bytes.
  if (const Valor::Texto* t = std::get_if<2>(&v.v)) {
    TextoVisible r;
    r.compartido_ = *t;
    r.hay_ = true;
    return r;
  }
  return TextoVisible(v.texto_depuracion());
}

std::vector<std::string> numerar_bloques(const Programa& programa,
                                         std::unordered_map<const Bloque*, std::uint32_t>* numeros) {
  std::vector<std::string> ids;
  ids.reserve(programa.functions.size() * 2);
  for (const Funcion& f : programa.functions) {
    ids.push_back(f.id + ":start");
    ids.push_back(f.id + ":end");
  }
  for (const Funcion& f : programa.functions) {
    visitar_bloques(f.body, [&](const Bloque& b) {
      // The number is taken before the push, so it equals the id's index in `ids`. With two
      // functions, the pseudo-blocks take 0 to 3 and the first real block gets 4.
      if (numeros) numeros->emplace(&b, static_cast<std::uint32_t>(ids.size()));
      ids.push_back(b.id);
    });
  }
  return ids;
}

const char* texto_tipo_linea(TipoLinea t) {
  switch (t) {
    case TipoLinea::Salida: return "salida";
    case TipoLinea::Entrada: return "entrada";
    case TipoLinea::Sistema: return "sistema";
    case TipoLinea::Error: return "error";
  }
  // Reached only for a value outside the four enumerators.
  return "salida";
}

}  // namespace tesmora
