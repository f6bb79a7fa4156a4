#pragma once
// The JSON writer of the program text: the pretty layout of the .tesmora file
// (two-space indent, ": " after keys) and the compact form without any
// whitespace. Keys, omissions and escapes are the same in both.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modelo/programa.hpp"

namespace tesmora {

class EscritorJson {
 public:
  EscritorJson(std::string& salida, bool compacto) : s_(salida), compacto_(compacto) {}

  void abrir_objeto() { abrir('{'); }
  void cerrar_objeto() { cerrar('}'); }
  void abrir_arreglo() { abrir('['); }
  void cerrar_arreglo() { cerrar(']'); }
  // Starts an object member: separator, line break and indent, key and colon.
  void clave(std::string_view k);
  // Starts an array element.
  void elemento() { separar(); }
  void texto(std::string_view t);
  void booleano(bool b) { s_ += b ? "true" : "false"; }
  void entero(std::uint64_t n) { s_ += std::to_string(n); }

  void miembro(std::string_view k, std::string_view t) { clave(k); texto(t); }
  void miembro(std::string_view k, const char* t) { clave(k); texto(t); }
  void miembro(std::string_view k, const std::string& t) { clave(k); texto(t); }
  void miembro(std::string_view k, bool b) { clave(k); booleano(b); }

  bool compacto() const { return compacto_; }

 private:
  void abrir(char c);
  void cerrar(char c);
  void separar();
  void sangria();

  std::string& s_;
  bool compacto_;
  std::vector<bool> vacio_;  // per open container: nothing written in it yet
};

// Appends `t` in double quotes with the escapes of the format: \" \\ \b \t \n
// \f \r, \u00xx for the other control characters, everything else as is.
// Invalid UTF-8 sequences are written as U+FFFD so the text always reads back.
void escribir_texto_json(std::string& salida, std::string_view t);

// One block object: "id", "breakpoint" when set, "breakpointCondition" when
// not empty, "type", then every member of the kind in file order.
void escribir_bloque_json(EscritorJson& salida, const Bloque& b);
// "type" and the kind's members of one block content (child lists in full).
void escribir_contenido_json(EscritorJson& salida, const ContenidoBloque& c);
// One array of block objects at the current depth.
void escribir_bloques_json(const ListaBloques& bloques, EscritorJson& salida);
// The member `clave` whose value is the array of those blocks (the writer
// decides the layout; a compact writer gives the compact text).
void escribir_bloques_json_compacto(EscritorJson& salida, std::string_view clave, const ListaBloques& bloques);

}  // namespace tesmora
