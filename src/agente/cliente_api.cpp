/*
 * Wraps a libcurl easy handle into a blocking HTTP client and turns the agent's API failures into
 * text for the user. crear_cliente_api runs the process-wide init once, checks the origin's
 * scheme, and sets the options that last for the handle's life, including limiting requests and
 * redirects to that one scheme. enviar then sets the URL, headers, timeout and body for one
 * request, performs it, and clears the options that point into its own locals. The handle and its
 * error buffer live together in a heap Estado, so the buffer address given to the library stays
 * valid when the client is moved.
 */
#include "agente/cliente_api.hpp"

#include <mutex>

#include <curl/curl.h>

namespace tesmora {

namespace {

// Owns one request's header list and frees it on scope exit. agregar keeps the old pointer when
// the append returns null, so the destructor still frees every line added so far.
struct ListaCabeceras {
  curl_slist* lista = nullptr;
  ~ListaCabeceras() { curl_slist_free_all(lista); }
  bool agregar(const std::string& linea) {
    curl_slist* nueva = curl_slist_append(lista, linea.c_str());
    if (nueva == nullptr) return false;
    lista = nueva;
    return true;
  }
};

// libcurl write callback: appends each chunk to the string set as CURLOPT_WRITEDATA. Returning any
// count other than tamano * n would make the library abort the transfer.
std::size_t recibir_cuerpo(char* datos, std::size_t tamano, std::size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(datos, tamano * n);
  return tamano * n;
}

// The scheme the destination may use: https anywhere, http only to 127.0.0.1.
const char* protocolo_permitido(const std::string& origen) {
  // rfind at position 0 only matches at the start, so this is a prefix test.
  if (origen.rfind("https://", 0) == 0) return "https";
  for (const char* local : {"http://127.0.0.1:", "http://127.0.0.1/"}) {
    if (origen.rfind(local, 0) == 0) return "http";
  }
  if (origen == "http://127.0.0.1") return "http";
  return nullptr;
}

}  // namespace

struct ClienteApi::Estado {
  CURL* curl = nullptr;
  std::string origen;
  // The library writes a failure's detail here. It is zero-filled so an unused buffer reads as
  // empty.
  char error[CURL_ERROR_SIZE] = {};
  ~Estado() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

void iniciar_red() {
  static std::once_flag una_vez;
  // call_once runs the global init at most once, even when several threads call this; later calls
  // return without doing anything.
  std::call_once(una_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ClienteApi::ClienteApi(std::unique_ptr<Estado> e) : e_(std::move(e)) {}
ClienteApi::ClienteApi(ClienteApi&&) noexcept = default;
ClienteApi& ClienteApi::operator=(ClienteApi&&) noexcept = default;
// The destructor and moves are defaulted here, where Estado is a complete type, so unique_ptr can
// destroy it.
ClienteApi::~ClienteApi() = default;

Resultado<ClienteApi> crear_cliente_api(const DestinoApi& destino) {
  iniciar_red();
  // The scheme is checked before any handle exists, so a refused origin allocates nothing.
  const char* protocolo = protocolo_permitido(destino.origen);
  if (protocolo == nullptr) return ErrorTexto{curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)};
  auto e = std::make_unique<ClienteApi::Estado>();
  e->curl = curl_easy_init();
  if (e->curl == nullptr) return ErrorTexto{curl_easy_strerror(CURLE_FAILED_INIT)};
  e->origen = destino.origen;
  CURL* c = e->curl;
  CURLcode r = CURLE_OK;
  const auto poner = [&](CURLoption opcion, auto valor) {
    if (r == CURLE_OK) r = curl_easy_setopt(c, opcion, valor);
  };
  poner(CURLOPT_ERRORBUFFER, e->error);
  poner(CURLOPT_VERBOSE, 0L);  // verbose output would print the key header
  poner(CURLOPT_NOSIGNAL, 1L);
  // Requests and any redirect target are both limited to the scheme found above, e.g. "http" for a
  // loopback origin.
  poner(CURLOPT_PROTOCOLS_STR, protocolo);
  poner(CURLOPT_REDIR_PROTOCOLS_STR, protocolo);
  poner(CURLOPT_FOLLOWLOCATION, 0L);  // a followed redirect would send the key elsewhere
  poner(CURLOPT_SSL_VERIFYPEER, 1L);
  poner(CURLOPT_SSL_VERIFYHOST, 2L);
  // The temporary string dies at the end of this statement. libcurl copies string options, so that
  // is enough.
  poner(CURLOPT_USERAGENT, std::string(AGENTE_USUARIO).c_str());
  poner(CURLOPT_NOPROXY, "127.0.0.1");
  poner(CURLOPT_WRITEFUNCTION, recibir_cuerpo);
  if (r != CURLE_OK) return ErrorTexto{curl_easy_strerror(r)};
  return ClienteApi(std::move(e));
}

Resultado<RespuestaHttp> ClienteApi::enviar(const PeticionHttp& peticion) {
  CURL* c = e_->curl;
  ListaCabeceras cabeceras;
  bool ok = true;
  // Because ok short-circuits, no lines are added after the first failed append.
  for (const auto& [nombre, valor] : peticion.cabeceras) ok = ok && cabeceras.agregar(nombre + ": " + valor);
  // No "Expect: 100-continue" pause before large bodies, and no "Accept" of the library's own.
  ok = ok && cabeceras.agregar("Expect:") && cabeceras.agregar("Accept:");
  if (!ok) return ErrorTexto{curl_easy_strerror(CURLE_OUT_OF_MEMORY)};

  RespuestaHttp respuesta;
  const std::string url = e_->origen + peticion.ruta;
  // Cleared so that a message left by an earlier call on this reused handle is not reported for
  // this one.
  e_->error[0] = '\0';
  CURLcode r = CURLE_OK;
  const auto poner = [&](CURLoption opcion, auto valor) {
    if (r == CURLE_OK) r = curl_easy_setopt(c, opcion, valor);
  };
  poner(CURLOPT_URL, url.c_str());
  poner(CURLOPT_HTTPHEADER, cabeceras.lista);
  poner(CURLOPT_TIMEOUT, static_cast<long>(peticion.plazo.count()));
  poner(CURLOPT_WRITEDATA, &respuesta.cuerpo);
  // Each call sets either POST or HTTPGET, so the method of an earlier request on the handle does
  // not carry over.
  if (peticion.post) {
    poner(CURLOPT_POST, 1L);
    // With an explicit size the library does not measure the body with strlen, so a body
    // containing NUL bytes is still sent whole.
    poner(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(peticion.cuerpo.size()));
    // libcurl does not copy POSTFIELDS, so peticion.cuerpo must stay alive until perform returns.
    poner(CURLOPT_POSTFIELDS, peticion.cuerpo.c_str());
  } else {
    poner(CURLOPT_HTTPGET, 1L);
  }
  if (r == CURLE_OK) r = curl_easy_perform(c);
  // The handle must not keep pointers into this call's locals.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
  if (r != CURLE_OK) {
    // The buffer's specific detail is preferred; the code's generic wording is used only when the
    // buffer stayed empty.
    std::string descripcion = e_->error[0] != '\0' ? std::string(e_->error) : std::string(curl_easy_strerror(r));
    return ErrorTexto{std::move(descripcion)};
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &respuesta.estado);
  return respuesta;
}

// Returns empty for any body not shaped {"error":{"message":string}}, including the null that
// stands for an unparsable body.
std::string mensaje_de_api(const nlohmann::json& cuerpo) {
  if (!cuerpo.is_object()) return {};
  const auto error = cuerpo.find("error");
  if (error == cuerpo.end() || !error->is_object()) return {};
  const auto mensaje = error->find("message");
  if (mensaje == error->end() || !mensaje->is_string()) return {};
  return mensaje->get<std::string>();
}

// 401/403, 402, 429 and 5xx give fixed wordings that ignore mensaje. Only 404 and unlisted codes
// quote it; e.g. 418 with "x" gives "Error de Anthropic (418): x".
std::string mensaje_error_api(std::uint16_t estado, std::string_view mensaje) {
  if (estado == 401 || estado == 403) {
    // Points to the key button of the agent's header by its own glyph.
    return "La API key de Anthropic no es válida o no tiene permiso. Revísela en " + std::string(GLIFO_LLAVE_AGENTE) +
           " del agente.";
  }
  if (estado == 402) return "Su cuenta de Anthropic no tiene saldo. Recárguela en " + std::string(HOST_CONSOLA) + ".";
  if (estado == 404) return "Ese modelo no existe o su cuenta no tiene acceso: " + std::string(mensaje);
  if (estado == 429) return "Límite de uso de Anthropic alcanzado. Espere un momento o revise su saldo.";
  if (estado >= 500 && estado <= 599) return "Anthropic está saturado o falló. Intente de nuevo en un momento.";
  return "Error de Anthropic (" + std::to_string(estado) + "): " + std::string(mensaje);
}

ErrorTexto error_conexion_turno(std::string_view descripcion) {
  return ErrorTexto{"No se pudo contactar a Anthropic: " + std::string(descripcion)};
}

ErrorTexto error_conexion_modelos() {
  return ErrorTexto{"No se pudo contactar a Anthropic. Revise su conexión a internet."};
}

ErrorTexto error_ventana_cerrada() { return ErrorTexto{"Se cerró la ventana"}; }

}  // namespace tesmora
