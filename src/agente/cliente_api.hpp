#pragma once
// The HTTPS client of the agent's two network tasks (the turn loop and the
// key check) and the wording of their failures.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "modelo/resultado.hpp"

namespace tesmora {

// Where requests go. The application holds the production value; only code in
// the same process can set another one (the tests put a scripted server on
// the loopback address here). The address is https, or http on 127.0.0.1
// only, so the key never travels unencrypted off this machine.
struct DestinoApi {
  std::string origen = "https://api.anthropic.com";  // scheme://host[:port], no path
};

// The console where the account is managed (the "no balance" message, the key panel).
inline constexpr std::string_view HOST_CONSOLA = "console.anthropic.com";
inline constexpr std::string_view AGENTE_USUARIO = "Tesmora/0.2.0";
inline constexpr std::chrono::seconds PLAZO_TURNO{300};
inline constexpr std::chrono::seconds PLAZO_MODELOS{15};
inline constexpr std::string_view VERSION_API = "2023-06-01";
// The glyph of the key button in the agent's header (U+E2D6 of the icon
// font, which the text faces carry too): the 401/403 wording shows it.
inline constexpr std::string_view GLIFO_LLAVE_AGENTE = "\xee\x8b\x96";

// Prepares the HTTP library for the whole process; called once at start-up,
// before any thread exists. Later calls do nothing.
void iniciar_red();

struct PeticionHttp {
  bool post = false;                                            // POST with `cuerpo`, else GET
  std::string ruta;                                             // "/v1/messages"
  std::vector<std::pair<std::string, std::string>> cabeceras;  // besides the User-Agent
  std::string cuerpo;
  std::chrono::seconds plazo = PLAZO_TURNO;                     // for the whole request
};

struct RespuestaHttp {
  long estado = 0;
  std::string cuerpo;
};

// A blocking client: https only, certificates checked against the system's
// trust store, redirects never followed, never verbose.
class ClienteApi {
 public:
  ClienteApi(ClienteApi&&) noexcept;
  ClienteApi& operator=(ClienteApi&&) noexcept;
  ~ClienteApi();

  // The whole response, or the library's description of the transport failure.
  Resultado<RespuestaHttp> enviar(const PeticionHttp& peticion);

 private:
  struct Estado;
  explicit ClienteApi(std::unique_ptr<Estado> e);
  friend Resultado<ClienteApi> crear_cliente_api(const DestinoApi& destino);
  std::unique_ptr<Estado> e_;
};

// A new client for one task, or the library's message.
Resultado<ClienteApi> crear_cliente_api(const DestinoApi& destino = {});

// The API's own description of an error: the body's error.message, else empty.
std::string mensaje_de_api(const nlohmann::json& cuerpo);
// The user's text for an unsuccessful status.
std::string mensaje_error_api(std::uint16_t estado, std::string_view mensaje);
// "No se pudo contactar a Anthropic: {}".
ErrorTexto error_conexion_turno(std::string_view descripcion);
// "No se pudo contactar a Anthropic. Revise su conexión a internet."
ErrorTexto error_conexion_modelos();
// "Se cerró la ventana".
ErrorTexto error_ventana_cerrada();

}  // namespace tesmora
