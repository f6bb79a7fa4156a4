#include "cli/servidor_mcp.hpp"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_salida.hpp"
#include "interprete/memoria.hpp"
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

  // A batch with no message in it.
  bool lote_vacio() {
    return linea({json_compacto({{"error", {{"code", -32600}, {"message", "Petición inválida: el lote está vacío"}}},
                                 {"id", nullptr},
                                 {"jsonrpc", "2.0"}})});
  }

  // Builds nothing: the id is written as the client sent it.
  bool sin_memoria(std::string_view id = "null") { return linea({SIN_MEMORIA_ANTES_DEL_ID, id, DESPUES_DEL_ID}); }

  // A tool's reply whose one text item is written as it is made. A writer
  // that runs out of memory ends its text with the lack-of-memory message,
  // and the reply is marked as an error.
  bool en_flujo(const EscritorTextoMcp& escribir, std::string_view id) {
    for (std::string_view p : {std::string_view("{\"id\":"), id,
                               std::string_view(",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"")}) {
      salida_.write(p.data(), static_cast<std::streamsize>(p.size()));
    }
    bool completo = true;
    try {
      FlujoTextoJson texto(salida_);
      std::ostream flujo(&texto);
      escribir(flujo);
      flujo.flush();
    } catch (const std::bad_alloc&) {
      completo = false;
    } catch (const std::length_error&) {
      completo = false;
    }
    if (completo) return linea({"\",\"type\":\"text\"}],\"isError\":false}}"});
    return linea({"\\n\\n", MENSAJE_SIN_MEMORIA, "\",\"type\":\"text\"}],\"isError\":true}}"});
  }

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
    // A run's result is written into the reply as it is made.
    if (auto enflujo = respuesta_en_flujo_mcp(raiz, peticion)) {
      const std::string id_propio = id ? std::string() : json_compacto(peticion.at("id"));
      const std::string_view id_escrito = id ? *id : std::string_view(id_propio);
      if (auto* escritor = std::get_if<EscritorTextoMcp>(&*enflujo)) return respuestas.en_flujo(*escritor, id_escrito);
      json respuesta = json::object();
      respuesta["result"] = std::move(std::get<json>(*enflujo));
      return respuestas.respuesta(respuesta, id_escrito);
    }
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
    // Each message whose id can be read gets the error with it, as written;
    // a line with none gets one error without id.
    bool con_id = false;
    IdsDeLinea recorrido(linea);
    for (std::optional<std::string_view> id; recorrido.siguiente(id);) {
      if (!id || !id_escribible(*id)) continue;
      con_id = true;
      if (!respuestas.sin_memoria(*id)) return false;
    }
    return con_id || respuestas.sin_memoria();
  }
  const auto id = [&ids](std::size_t i) { return i < ids.size() ? ids[i] : std::nullopt; };
  if (!mensaje.is_array()) return responder(raiz, mensaje, id(0), respuestas);
  if (mensaje.empty()) {
    try {
      return respuestas.lote_vacio();
    } catch (const std::bad_alloc&) {
      return respuestas.sin_memoria();
    }
  }
  for (std::size_t i = 0; i < mensaje.size(); ++i) {
    const bool sigue = responder(raiz, mensaje[i], id(i), respuestas);
    desarmar_json(mensaje[i]);
    if (!sigue) return false;
  }
  return true;
}

enum class Lectura { Linea, Larga, SinMemoria, Fin };

// Cuts the input into lines, straight from the stream's buffer: it takes what
// has arrived (never waiting for more than one byte) and looks for the line
// break in whole pieces.
class LectorLineas {
 public:
  explicit LectorLineas(std::istream& entrada) : flujo_(entrada.rdbuf()) {}

  // Reads the next line, without its "\n", into `linea`. A line longer than
  // `limite` is read to its end but not kept; so is one that memory cannot hold.
  Lectura leer(std::string& linea, std::size_t limite) {
    linea.clear();
    bool leyo = false;
    bool larga = false;
    bool sin_memoria = false;
    for (;;) {
      if (inicio_ == fin_ && !llenar()) break;
      leyo = true;
      const char* desde = trozo_ + inicio_;
      const auto* salto = static_cast<const char*>(std::memchr(desde, '\n', fin_ - inicio_));
      const std::size_t n = salto != nullptr ? static_cast<std::size_t>(salto - desde) : fin_ - inicio_;
      inicio_ += salto != nullptr ? n + 1 : n;
      if (!larga && !sin_memoria) {
        if (n > limite - linea.size()) {
          larga = true;
          std::string().swap(linea);
        } else {
          try {
            linea.append(desde, n);
          } catch (const std::bad_alloc&) {
            sin_memoria = true;
            std::string().swap(linea);
          }
        }
      }
      if (salto != nullptr) break;
    }
    if (!leyo) return Lectura::Fin;
    if (larga) return Lectura::Larga;
    return sin_memoria ? Lectura::SinMemoria : Lectura::Linea;
  }

 private:
  // Takes in what the stream has ready, waiting only for its first byte.
  // False at the end of the input or on a read failure.
  bool llenar() {
    using Rasgos = std::streambuf::traits_type;
    inicio_ = fin_ = 0;
    if (flujo_ == nullptr) return false;
    std::streamsize listos = flujo_->in_avail();
    if (listos <= 0) {
      if (Rasgos::eq_int_type(flujo_->sgetc(), Rasgos::eof())) return false;
      listos = flujo_->in_avail();
    }
    if (listos <= 0) {
      // A stream that cannot tell what has arrived: byte by byte, up to a line break.
      while (fin_ < sizeof trozo_) {
        const auto c = flujo_->sbumpc();
        if (Rasgos::eq_int_type(c, Rasgos::eof())) break;
        trozo_[fin_++] = Rasgos::to_char_type(c);
        if (c == '\n') break;
      }
      return fin_ > 0;
    }
    const std::streamsize n = flujo_->sgetn(trozo_, std::min<std::streamsize>(listos, sizeof trozo_));
    if (n <= 0) return false;
    fin_ = static_cast<std::size_t>(n);
    return true;
  }

  std::streambuf* flujo_;
  char trozo_[1 << 16];
  std::size_t inicio_ = 0;
  std::size_t fin_ = 0;
};

}  // namespace

int servir_mcp(std::istream& entrada, std::ostream& salida, std::ostream& errores, std::size_t limite_linea) {
  const std::filesystem::path raiz = raiz_proyecto_mcp();
  errores << "tesmora-mcp 0.2.0 · proyecto: " << texto::sanear_utf8(raiz.native()) << '\n' << std::flush;
  Respuestas respuestas(salida);
  LectorLineas lector(entrada);
  std::string linea;
  for (;;) {
    if (linea.capacity() > CAPACIDAD_CONSERVADA) std::string().swap(linea);
    bool sigue = true;
    switch (lector.leer(linea, limite_linea)) {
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
