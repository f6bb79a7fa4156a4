#pragma once
// A JSON value as read from text, kept with duplicate keys and the exact
// number literal, and the reading of block objects and type names from it.
// The file reader buffers every block object this way (its "type" may come
// after its members); the document-tree conversions use the same rules.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modelo/programa.hpp"

namespace tesmora {

struct NodoJson {
  enum class Clase { Nulo, Booleano, Numero, Texto, Arreglo, Objeto };
  Clase clase = Clase::Nulo;
  bool booleano = false;
  std::string texto;  // a string's value, or a number's literal
  bool real = false;  // a number written with fraction or exponent (or a float in a tree)
  std::vector<NodoJson> elementos;
  std::vector<NodoJson> miembros;  // an object's members in text order, duplicates kept
  std::string clave;               // the key of a member
};

namespace lectura {

// A number as an unsigned integer, when it is one.
struct Entero {
  enum class Clase { Natural, Negativo, Real, Enorme } clase;
  std::uint64_t valor = 0;
};
Entero clasificar_numero(std::string_view literal, bool real);

// "el texto \"x\"", "el número 1.5", "el booleano true", "null", "un arreglo", "un objeto".
std::string describir(const NodoJson& n);
// A literal as error messages quote it: whole up to 60 characters, else its
// first 60 followed by "…", so that no message grows with the file.
std::string muestra(std::string_view literal);
// A text quoted as a JSON string the same way (cut to 60 characters and "…").
std::string muestra_json(std::string_view texto);

std::string tipo_invalido(const std::string& encontrado, std::string_view esperado);
std::string falta_campo(std::string_view clave);
std::string campo_repetido(std::string_view clave);
std::string faltan_elementos(std::size_t posicion, std::string_view estructura);
std::string sobran_elementos(std::size_t largo, std::string_view estructura);

inline constexpr std::string_view ESPERA_TEXTO = "un texto";
inline constexpr std::string_view ESPERA_BOOLEANO = "un booleano";
inline constexpr std::string_view ESPERA_ARREGLO = "un arreglo";

// Each returns an empty text on success, else the detail of the first fault.
std::string bloque_desde_nodo(const NodoJson& n, Bloque& b);
std::string tipo_dato_desde_nodo(const NodoJson& n, TipoDato& t);
std::string tipo_retorno_desde_nodo(const NodoJson& n, TipoRetorno& t);

}  // namespace lectura
}  // namespace tesmora
