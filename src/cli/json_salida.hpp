#pragma once
// Writing the JSON documents of the command line and the MCP server.
//
// nlohmann::json keeps object members in a std::map, so every object comes out
// with its keys in ascending byte order whatever order the code added them in.
// Texts that are not valid UTF-8 (a file name, an argument) are written with
// U+FFFD in place of each bad sequence instead of making dump() throw.
//
// A large document (the result of a long run) is written piece by piece with
// EscritorFlujoJson instead: the same bytes as the two forms below, without a
// tree of the whole document in memory.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {

// Pretty form: two-space indent, ": " after keys, no line break at the end.
std::string json_bonito(const nlohmann::json& documento);
// Compact form: one line, no whitespace at all, no line break at the end.
std::string json_compacto(const nlohmann::json& documento);

// Appends `t` as a JSON string the way json_bonito and json_compacto write it:
// \" \\ \b \f \n \r \t, \u00xx for the other control characters, everything
// else as is, and U+FFFD for each invalid UTF-8 sequence (the longest start of
// a sequence that could still have been valid counts as one).
void agregar_texto_json(std::string& destino, std::string_view t);

// Writes one document in the pretty or the compact form, value by value, into
// a stream (through a buffer of 64 KiB). The caller gives
// the members of every object in ascending byte order of their keys, as the
// tree would sort them. Nothing follows the document: no line break.
class EscritorFlujoJson {
 public:
  EscritorFlujoJson(std::ostream& salida, bool compacto);
  ~EscritorFlujoJson();
  EscritorFlujoJson(const EscritorFlujoJson&) = delete;
  EscritorFlujoJson& operator=(const EscritorFlujoJson&) = delete;

  void abrir_objeto();
  void cerrar_objeto();
  void abrir_arreglo();
  void cerrar_arreglo();
  // The key of the next member of the open object; its value comes next.
  void clave(std::string_view k);

  void texto(std::string_view t);
  void entero(std::uint64_t n);
  void booleano(bool b);
  void nulo();
  // A whole tree, as json_bonito / json_compacto would write it there.
  void arbol(const nlohmann::json& v);

  // Hands what is buffered to the stream.
  void vaciar();

 private:
  struct Nivel {
    bool vacio = true;
#ifndef NDEBUG
    std::string ultima_clave;
    bool con_clave = false;
#endif
  };

  void antes_de_valor();
  void abrir(char c);
  void cerrar(char c);
  void sangria();
  void quizas_vaciar();

  std::ostream& flujo_;
  std::string s_;
  bool compacto_;
  bool tras_clave_ = false;
  std::vector<Nivel> niveles_;
};

// A stream buffer that hands what is written through it to `destino` as the
// inside of a JSON string (no quotes around it), escaped as agregar_texto_json
// escapes it. What is written must be valid UTF-8 (a document EscritorFlujoJson
// wrote is). Through a buffer of 64 KiB, handed over when flushed or destroyed.
class FlujoTextoJson : public std::streambuf {
 public:
  explicit FlujoTextoJson(std::ostream& destino);
  ~FlujoTextoJson() override;
  FlujoTextoJson(const FlujoTextoJson&) = delete;
  FlujoTextoJson& operator=(const FlujoTextoJson&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void vaciar();
  std::ostream& destino_;
  std::string s_;
};

}  // namespace tesmora
