#include "cli/servidor_mcp.hpp"

#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_salida.hpp"
#include "mcp/despacho.hpp"
#include "mcp/json_limitado.hpp"
#include "mcp/proyecto.hpp"
#include "modelo/json.hpp"
#include "texto/texto.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

// The reply to a request that could not be served for lack of memory, cut
// around its id so that it is written without allocating anything.
constexpr std::string_view SIN_MEMORIA_ANTES_DEL_ID =
    "{\"error\":{\"code\":-32603,\"message\":\"Error interno: no hay memoria suficiente para atender la "
    "petición\"},\"id\":";
constexpr std::string_view DESPUES_DEL_ID = ",\"jsonrpc\":\"2.0\"}";

// A line buffer that grew past this is given back after its line.
constexpr std::size_t CAPACIDAD_CONSERVADA = std::size_t{1} << 20;

// A size as the messages state it.
std::string medida(std::size_t bytes) {
  constexpr std::size_t MIB = std::size_t{1} << 20;
  if (bytes >= MIB && bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Writes whole reply lines, each flushed; false once the output failed.
class Respuestas {
 public:
  explicit Respuestas(std::ostream& salida) : salida_(salida) {}

  bool linea(std::initializer_list<std::string_view> piezas) {
    for (std::string_view p : piezas) salida_.write(p.data(), static_cast<std::streamsize>(p.size()));
    salida_.put('\n');
    salida_.flush();
    return static_cast<bool>(salida_);
  }

  bool error_de_analisis(const std::string& descripcion) {
    return linea({json_compacto({{"error", {{"code", -32700}, {"message", "JSON inválido: " + descripcion}}},
                                 {"id", nullptr},
                                 {"jsonrpc", "2.0"}})});
  }

  // Builds nothing: the id is written as the client sent it.
  bool sin_memoria(std::string_view id = "null") { return linea({SIN_MEMORIA_ANTES_DEL_ID, id, DESPUES_DEL_ID}); }

  // A reply of the dispatcher with the request's id as its client wrote it.
  bool respuesta(const json& respuesta, std::string_view id) {
    if (const json* error = miembro_json(respuesta, "error")) {
      const std::string cuerpo = json_compacto(*error);
      return linea({"{\"error\":", cuerpo, ",\"id\":", id, DESPUES_DEL_ID});
    }
    const std::string cuerpo = json_compacto(respuesta.at("result"));
    return linea({"{\"id\":", id, ",\"jsonrpc\":\"2.0\",\"result\":", cuerpo, "}"});
  }

 private:
  std::ostream& salida_;
};

// Answers one message (nothing for a notification). `id` is the text of its
// "id" member in the line, when it was found there.
bool responder(const std::filesystem::path& raiz, const json& peticion, std::optional<std::string_view> id,
               Respuestas& respuestas) {
  try {
    const std::optional<json> respuesta = atender_peticion_mcp(raiz, peticion);
    if (!respuesta) return true;
    if (id) return respuestas.respuesta(*respuesta, *id);
    return respuestas.respuesta(*respuesta, json_compacto(respuesta->at("id")));
  } catch (const std::bad_alloc&) {
    // What was built for this request is gone; the reply needs no more memory.
    const json* propio = miembro_json(peticion, "id");
    if (propio == nullptr) return true;
    if (id) return respuestas.sin_memoria(*id);
    try {
      return respuestas.sin_memoria(json_compacto(*propio));
    } catch (const std::bad_alloc&) {
      return respuestas.sin_memoria();
    }
  }
}

// Answers one input line; false once the output failed.
bool atender_linea(const std::filesystem::path& raiz, std::string_view linea, Respuestas& respuestas) {
  json mensaje;
  // The message is taken apart without allocating (each request of a batch
  // once it is answered), whatever happens.
  struct Desarme {
    json& valor;
    ~Desarme() { desarmar_json(valor); }
  } desarme{mensaje};
  std::vector<std::optional<std::string_view>> ids;
  try {
    std::string error;
    std::optional<json> leido = analizar_json_limitado(linea, error, PROFUNDIDAD_LINEA_MCP);
    if (!leido) return respuestas.error_de_analisis(error);
    mensaje = std::move(*leido);
    ids = textos_de_id(linea);
  } catch (const std::bad_alloc&) {
    return respuestas.sin_memoria();
  }
  const auto id = [&ids](std::size_t i) { return i < ids.size() ? ids[i] : std::nullopt; };
  if (!mensaje.is_array()) return responder(raiz, mensaje, id(0), respuestas);
  for (std::size_t i = 0; i < mensaje.size(); ++i) {
    const bool sigue = responder(raiz, mensaje[i], id(i), respuestas);
    desarmar_json(mensaje[i]);
    if (!sigue) return false;
  }
  return true;
}

enum class Lectura { Linea, Larga, SinMemoria, Fin };

// Reads the next line, without its "\n", into `linea`. A line longer than
// `limite` is read to its end but not kept; so is one that memory cannot hold.
Lectura leer_linea(std::istream& entrada, std::string& linea, std::size_t limite) {
  linea.clear();
  char trozo[1 << 16];
  bool leyo = false;
  bool larga = false;
  bool sin_memoria = false;
  for (;;) {
    entrada.getline(trozo, sizeof trozo);
    if (entrada.bad()) return Lectura::Fin;
    std::size_t n = static_cast<std::size_t>(entrada.gcount());
    if (n > 0) leyo = true;
    // A full piece without its line break: the line goes on.
    const bool sigue = entrada.fail() && !entrada.eof();
    if (sigue) {
      entrada.clear();
    } else if (!entrada.eof()) {
      --n;  // the line break, taken but not stored
    }
    if (!larga && !sin_memoria) {
      if (n > limite - linea.size()) {
        larga = true;
        std::string().swap(linea);
      } else {
        try {
          linea.append(trozo, n);
        } catch (const std::bad_alloc&) {
          sin_memoria = true;
          std::string().swap(linea);
        }
      }
    }
    if (!sigue) break;
  }
  if (!leyo) return Lectura::Fin;
  if (larga) return Lectura::Larga;
  return sin_memoria ? Lectura::SinMemoria : Lectura::Linea;
}

}  // namespace

int servir_mcp(std::istream& entrada, std::ostream& salida, std::ostream& errores, std::size_t limite_linea) {
  const std::filesystem::path raiz = raiz_proyecto_mcp();
  errores << "tesmora-mcp 0.2.0 · proyecto: " << texto::sanear_utf8(raiz.native()) << '\n' << std::flush;
  Respuestas respuestas(salida);
  std::string linea;
  for (;;) {
    if (linea.capacity() > CAPACIDAD_CONSERVADA) std::string().swap(linea);
    bool sigue = true;
    switch (leer_linea(entrada, linea, limite_linea)) {
      case Lectura::Fin:
        return 0;
      case Lectura::Larga:
        try {
          sigue = respuestas.error_de_analisis("la línea es demasiado larga (más de " + medida(limite_linea) + ")");
        } catch (const std::bad_alloc&) {
          sigue = respuestas.sin_memoria();
        }
        break;
      case Lectura::SinMemoria:
        sigue = respuestas.sin_memoria();
        break;
      case Lectura::Linea:
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        if (texto::en_blanco(linea)) continue;
        sigue = atender_linea(raiz, linea, respuestas);
        break;
    }
    if (!sigue) return 0;
  }
}

int servir_mcp() {
  std::ios::sync_with_stdio(false);
  return servir_mcp(std::cin, std::cout, std::cerr);
}

}  // namespace tesmora
