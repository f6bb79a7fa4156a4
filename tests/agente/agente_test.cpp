// The agent's worker side: error wording, the turn loop against a scripted
// server on 127.0.0.1 (exact requests, events, tool round trips, limits,
// cancel, rollback of the history), the key check and the client's safety.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "agente/cliente_api.hpp"
#include "agente/modelos.hpp"
#include "agente/turno.hpp"
#include "cli/json_salida.hpp"
#include "herramientas/herramientas.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"
#include "servidor_falso.hpp"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;
using tesmora::prueba::PeticionRecibida;
using tesmora::prueba::RespuestaGuion;
using tesmora::prueba::ServidorFalso;

namespace tesmora {
namespace {

const char* const LLAVE = "sk-ant-prueba-1234";

Programa programa_prueba() {
  auto p = leer_programa(R"({"title":"Prueba","functions":[{"id":"main0001","name":"Main","body":[
      {"id":"sal00001","type":"output","expr":"\"hola\""}]}]})");
  EXPECT_TRUE(p.ok());
  return std::move(p).valor();
}

std::string texto(const char* t) { return json{{"text", t}, {"type", "text"}}.dump(); }
std::string uso(const char* id, const char* nombre, const char* entrada) {
  json b = {{"type", "tool_use"}, {"input", json::parse(entrada)}};
  if (id) b["id"] = id;
  if (nombre) b["name"] = nombre;
  return b.dump();
}
std::string respuesta(const char* motivo, const std::vector<std::string>& bloques) {
  std::string s = R"({"id":"msg_1","role":"assistant","stop_reason":")" + std::string(motivo) + R"(","content":[)";
  for (std::size_t i = 0; i < bloques.size(); ++i) s += (i ? "," : "") + bloques[i];
  return s + "]}";
}

// One turn driven as the window would: the test is the main thread, taking
// the events in order and answering tool requests on `programa`.
struct Conduccion {
  std::vector<std::string> eventos;
  std::shared_ptr<ConversacionCompartida> conversacion = std::make_shared<ConversacionCompartida>();
  std::shared_ptr<std::atomic<bool>> cancelar = std::make_shared<std::atomic<bool>>(false);
  Programa programa = programa_prueba();

  void correr(const ServidorFalso& s, const std::string& modelo = "claude-opus-5") {
    auto [emisor, receptor] = crear_canal<EventoAgente>();
    TurnoAgente t{std::move(emisor), LLAVE, modelo, "Hola", "<ctx>", conversacion, cancelar, DestinoApi{s.origen()}};
    std::thread hilo(atender_turno_agente, std::move(t));
    while (auto e = receptor.recibir()) {
      if (auto* x = e->como<EventoAgente::Texto>()) eventos.push_back("Texto:" + x->texto);
      if (auto* x = e->como<EventoAgente::Estado>()) eventos.push_back("Estado:" + x->texto.value_or("-"));
      if (auto* x = e->como<EventoAgente::Error>()) eventos.push_back("Error:" + x->texto);
      if (auto* x = e->como<EventoAgente::AccionHerramienta>()) {
        eventos.push_back("Accion:" + x->texto + (x->es_error ? "!" : ""));
      }
      if (auto* x = e->como<EventoAgente::PedirHerramienta>()) {
        eventos.push_back("Pedir:" + x->nombre);
        Programa copia = programa.clonar();
        ResultadoHerramienta r = ejecutar_herramienta(x->nombre, x->entrada, copia);
        if (r.cambio) programa = std::move(copia);
        x->respuesta.enviar(std::move(r));
      }
      if (e->es<EventoAgente::Terminado>()) {
        eventos.push_back("Terminado");
        break;
      }
    }
    hilo.join();
  }

  std::vector<json> historia() {
    std::lock_guard<std::mutex> l(conversacion->mutex);
    return conversacion->conversacion.mensajes;
  }
};

std::vector<json> mensajes_enviados(const PeticionRecibida& p) { return json::parse(p.cuerpo)["messages"]; }

TEST(MensajeErrorApi, PrimeraFilaQueCoincide) {
  const struct {
    std::uint16_t estado;
    const char* mensaje;
    const char* esperado;
  } casos[] = {
      {401, "x", "La API key de Anthropic no es válida o no tiene permiso. Revísela en \xee\x8b\x96 del agente."},
      {403, "", "La API key de Anthropic no es válida o no tiene permiso. Revísela en \xee\x8b\x96 del agente."},
      {402, "x", "Su cuenta de Anthropic no tiene saldo. Recárguela en console.anthropic.com."},
      {404, "", "Ese modelo no existe o su cuenta no tiene acceso: "},
      {404, "model: x", "Ese modelo no existe o su cuenta no tiene acceso: model: x"},
      {408, "lento", "Error de Anthropic (408): lento"},
      {418, "", "Error de Anthropic (418): "},
      {429, "x", "Límite de uso de Anthropic alcanzado. Espere un momento o revise su saldo."},
      {500, "x", "Anthropic está saturado o falló. Intente de nuevo en un momento."},
      {503, "x", "Anthropic está saturado o falló. Intente de nuevo en un momento."},
      {529, "x", "Anthropic está saturado o falló. Intente de nuevo en un momento."},
      {400, "max_tokens: muy grande", "Error de Anthropic (400): max_tokens: muy grande"},
      {600, "", "Error de Anthropic (600): "},
  };
  for (const auto& c : casos) EXPECT_EQ(mensaje_error_api(c.estado, c.mensaje), c.esperado) << c.estado;

  EXPECT_EQ(mensaje_de_api(json::parse(R"({"error":{"message":"M","type":"x"}})")), "M");
  EXPECT_EQ(mensaje_de_api(json::parse(R"({"error":{"message":5}})")), "");
  EXPECT_EQ(mensaje_de_api(json::parse(R"({"error":"M"})")), "");
  EXPECT_EQ(mensaje_de_api(json()), "");
  EXPECT_EQ(error_conexion_turno("Timeout").mensaje, "No se pudo contactar a Anthropic: Timeout");
  EXPECT_EQ(error_conexion_modelos().mensaje, "No se pudo contactar a Anthropic. Revise su conexión a internet.");
  EXPECT_EQ(error_ventana_cerrada().mensaje, "Se cerró la ventana");
}

TEST(TurnoAgente, PrefijosDeModeloComparadosComoBytes) {
  const struct {
    const char* modelo;
    bool respaldo;
    bool razonamiento;
  } casos[] = {
      {"claude-opus-5", true, true},           {"claude-opus-5-20260101", true, true},
      {"claude-fable-5", true, true},          {"claude-opus", false, true},
      {"claude-opus-4-5-20251101", false, false}, {"claude-opus-4-1", false, false},
      {"claude-sonnet-4-5", false, false},     {"claude-sonnet-4-0", false, false},
      {"claude-opus-4-0", false, false},       {"claude-3-7-sonnet", false, false},
      {"claude-haiku-4-5", false, false},      {"claude-sonnet-4-6", false, true},
      {"Claude-3", false, true},               {"", false, true},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(modelo_con_respaldo(c.modelo), c.respaldo) << c.modelo;
    EXPECT_EQ(modelo_con_razonamiento(c.modelo), c.razonamiento) << c.modelo;
  }
}

TEST(TurnoAgente, ContextoDelDiagrama) {
  const Programa p = programa_prueba();
  const std::string resumen = resumir_programa(p);
  EXPECT_EQ(contexto_diagrama(p, "main0001", std::nullopt),
            "<diagrama_actual funcion_visible=\"Main\">\n" + resumen + "\n</diagrama_actual>");
  EXPECT_EQ(contexto_diagrama(p, "otra", std::string("sal00001")),
            "<diagrama_actual funcion_visible=\"Main\" bloque_seleccionado=\"sal00001\">\n" + resumen +
                "\n</diagrama_actual>");
}

// One call ending the turn: the exact body and headers, per model family.
TEST(TurnoAgente, PeticionExactaYDosBloquesDeTexto) {
  const struct {
    const char* modelo;
    bool respaldo;
    bool razonamiento;
  } casos[] = {{"claude-opus-5", true, true}, {"claude-opus-4-5-20251101", false, false}, {"claude-sonnet-4-6", false, true}};
  for (const auto& c : casos) {
    ServidorFalso s;
    s.encolar(200, respuesta("end_turn", {texto("Uno"), R"({"type":"thinking","thinking":"..."})", texto("Dos")}));
    Conduccion t;
    t.correr(s, c.modelo);
    EXPECT_EQ(t.eventos, (std::vector<std::string>{"Estado:Pensando…", "Texto:Uno\n\nDos", "Estado:-", "Terminado"}));

    const auto peticiones = s.peticiones();
    ASSERT_EQ(peticiones.size(), 1u);
    const PeticionRecibida& p = peticiones[0];
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.ruta, "/v1/messages");
    std::string esperado = R"({"cache_control":{"type":"ephemeral"},)";
    if (c.respaldo) esperado += R"("fallbacks":"default",)";
    esperado += R"("max_tokens":16000,"messages":[{"content":[{"text":"<ctx>\n\nHola","type":"text"}],"role":"user"}],)";
    esperado += R"("model":")" + std::string(c.modelo) + R"(","system":[{"cache_control":{"type":"ephemeral"},"text":)";
    esperado += json(INSTRUCCIONES_AGENTE).dump() + R"(,"type":"text"}],)";
    if (c.razonamiento) esperado += R"("thinking":{"type":"adaptive"},)";
    esperado += R"("tools":)" + json_compacto(definir_herramientas()) + "}";
    EXPECT_EQ(p.cuerpo, esperado) << c.modelo;

    EXPECT_EQ(p.cabecera("x-api-key"), LLAVE);
    EXPECT_EQ(p.cabecera("anthropic-version"), "2023-06-01");
    EXPECT_EQ(p.tiene("anthropic-beta"), c.respaldo);
    EXPECT_EQ(p.cabecera("anthropic-beta"), c.respaldo ? "server-side-fallback-2026-07-01" : "");
    EXPECT_EQ(p.cabecera("content-type"), "application/json");
    EXPECT_EQ(p.cabecera("user-agent"), "Tesmora/0.2.0");
    EXPECT_FALSE(p.tiene("expect"));
    EXPECT_FALSE(p.tiene("accept"));

    // The history keeps the user message and the content exactly as received.
    const auto h = t.historia();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0], json::parse(p.cuerpo)["messages"][0]);
    EXPECT_EQ(h[1], json::parse(R"({"role":"assistant","content":[{"text":"Uno","type":"text"},)"
                                R"({"type":"thinking","thinking":"..."},{"text":"Dos","type":"text"}]})"));
  }
}

TEST(TurnoAgente, HerramientasDeIdaYVuelta) {
  ServidorFalso s;
  s.encolar(200, respuesta("tool_use", {texto("Voy"), uso("t1", "get_program", "{}"),
                                        uso("t2", "set_program_info", R"({"title":"Nuevo"})"), uso(nullptr, nullptr, "{}")}));
  s.encolar(200, respuesta("pause_turn", {texto("  \n ")}));
  s.encolar(200, respuesta("end_turn", {texto("Listo")}));
  Conduccion t;
  {
    std::lock_guard<std::mutex> l(t.conversacion->mutex);
    t.conversacion->conversacion.mensajes = {json::parse(R"({"role":"user","content":"antes"})")};
  }
  t.correr(s);
  EXPECT_EQ(t.eventos, (std::vector<std::string>{
                           "Estado:Pensando…", "Texto:Voy", "Estado:Aplicando cambios…", "Pedir:get_program",
                           "Accion:Leyó el diagrama", "Pedir:set_program_info", "Accion:Actualizó el título", "Pedir:",
                           "Accion:Error en !", "Estado:Trabajando…", "Estado:Trabajando…", "Texto:Listo", "Estado:-",
                           "Terminado"}));
  EXPECT_EQ(t.programa.title, "Nuevo");

  const auto peticiones = s.peticiones();
  ASSERT_EQ(peticiones.size(), 3u);
  const auto segunda = mensajes_enviados(peticiones[1]);
  ASSERT_EQ(segunda.size(), 4u);
  EXPECT_EQ(segunda[0]["content"], "antes");
  EXPECT_EQ(segunda[2]["role"], "assistant");
  EXPECT_EQ(segunda[2]["content"], json::parse(respuesta("tool_use", {texto("Voy"), uso("t1", "get_program", "{}"),
                                                                       uso("t2", "set_program_info", R"({"title":"Nuevo"})"),
                                                                       uso(nullptr, nullptr, "{}")}))["content"]);
  const json resultados = segunda[3];
  EXPECT_EQ(resultados["role"], "user");
  ASSERT_EQ(resultados["content"].size(), 3u);
  EXPECT_EQ(resultados["content"][0],
            json({{"content", resumir_programa(programa_prueba())}, {"is_error", false}, {"tool_use_id", "t1"}, {"type", "tool_result"}}));
  EXPECT_EQ(resultados["content"][1]["content"], "OK.");
  EXPECT_EQ(resultados["content"][2],
            json({{"content", "Error: Herramienta desconocida ''"}, {"is_error", true}, {"tool_use_id", nullptr}, {"type", "tool_result"}}));
  // The compact body writes the tool results with sorted keys.
  EXPECT_NE(peticiones[1].cuerpo.find(R"({"content":"OK.","is_error":false,"tool_use_id":"t2","type":"tool_result"})"),
            std::string::npos);
  EXPECT_EQ(mensajes_enviados(peticiones[2]).size(), 5u);

  // Stored: the earlier message, then the turn's user, assistant, results, assistant, assistant.
  const auto h = t.historia();
  ASSERT_EQ(h.size(), 6u);
  EXPECT_EQ(h[5]["content"][0]["text"], "Listo");
}

TEST(TurnoAgente, FallaEnLaTerceraLlamadaDejaLosCambiosYRevierteLaHistoria) {
  ServidorFalso s;
  s.encolar(200, respuesta("tool_use", {uso("t1", "set_program_info", R"({"title":"Uno"})")}));
  s.encolar(200, respuesta("tool_use", {uso("t2", "set_program_info", R"({"description":"Dos"})")}));
  s.encolar(401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})");
  Conduccion t;
  const json previo = json::parse(R"({"role":"user","content":"antes"})");
  t.conversacion->conversacion.mensajes = {previo};
  t.correr(s);
  ASSERT_GE(t.eventos.size(), 3u);
  EXPECT_EQ(t.eventos[t.eventos.size() - 3],
            "Error:La API key de Anthropic no es válida o no tiene permiso. Revísela en \xee\x8b\x96 del agente.");
  EXPECT_EQ(t.programa.title, "Uno");
  EXPECT_EQ(t.programa.description, "Dos");
  EXPECT_EQ(t.historia(), std::vector<json>{previo});
  EXPECT_EQ(s.peticiones().size(), 3u);
}

TEST(TurnoAgente, VeinticincoLlamadasComoMaximo) {
  ServidorFalso s;
  for (int i = 0; i < 26; ++i) s.encolar(200, respuesta("tool_use", {uso("t", "get_program", "{}")}));
  Conduccion t;
  t.correr(s);
  EXPECT_EQ(s.peticiones().size(), 25u);
  EXPECT_EQ(std::count(t.eventos.begin(), t.eventos.end(), "Pedir:get_program"), 25);
  ASSERT_GE(t.eventos.size(), 3u);
  EXPECT_EQ(t.eventos[t.eventos.size() - 4], "Accion:Leyó el diagrama");
  EXPECT_EQ(t.eventos[t.eventos.size() - 3], "Error:Se alcanzó el límite de pasos del agente.");
  EXPECT_TRUE(t.historia().empty());
}

TEST(TurnoAgente, RespuestasQueTerminanElTurno) {
  const struct {
    int estado;
    std::string cuerpo;
    std::vector<std::string> eventos;
    std::size_t guardados;
  } casos[] = {
      {200, respuesta("max_tokens", {texto("a medias")}),
       {"Estado:Pensando…", "Error:La respuesta se cortó por largo. Pida el cambio en partes más pequeñas.", "Estado:-",
        "Terminado"},
       0},
      {200, respuesta("refusal", {texto("no")}),
       {"Estado:Pensando…", "Error:Claude declinó esta solicitud. Intente reformularla.", "Estado:-", "Terminado"},
       0},
      {503, "<html>", {"Estado:Pensando…", "Error:Anthropic está saturado o falló. Intente de nuevo en un momento.",
                       "Estado:-", "Terminado"}, 0},
  };
  for (const auto& c : casos) {
    ServidorFalso s;
    s.encolar(c.estado, c.cuerpo);
    Conduccion t;
    t.correr(s);
    EXPECT_EQ(t.eventos, c.eventos) << c.cuerpo;
    EXPECT_EQ(t.historia().size(), c.guardados) << c.cuerpo;
    EXPECT_EQ(s.peticiones().size(), 1u);
  }
}

// A successful status whose body cannot go into the history fails the turn
// with a description of the fault, and nothing of the turn is stored.
TEST(TurnoAgente, RespuestasInutilizablesSonUnError) {
  const struct {
    std::string cuerpo;
    std::string descripcion;
  } casos[] = {
      {"", "llegó vacía"},
      {" \r\n", "llegó vacía"},
      {R"({"content":[{"text":"a medias","type":"te)", "se cortó antes de terminar"},
      {R"({"content":[)", "se cortó antes de terminar"},
      {"no es json", "no es JSON válido (byte 2)"},
      {R"({"content":[],})", "no es JSON válido (byte 15)"},
      {R"({"content":[{"text":"\x","type":"text"}]})", "tiene un escape o un byte no válido en un texto (byte 23)"},
      {"{\"content\":[{\"text\":\"\xff\",\"type\":\"text\"}]}",
       "tiene un escape o un byte no válido en un texto (byte 22)"},
      {R"({"content":[{"text":"\ud800","type":"text"}]})",
       "tiene un escape o un byte no válido en un texto (byte 28)"},
      {std::string(R"({"content":[{"text":"a","type":"text"}]})") + '\0' + "resto", "tiene un byte nulo"},
      {R"({"content":[{"text":"a","type":"text"}],"usage":{"input_tokens":1e400}})", "tiene un número fuera de rango"},
      {R"([{"text":"a","type":"text"}])", "no es un objeto JSON"},
      {R"({"stop_reason":"tool_use"})", "no trae la lista content"},
      {R"({"content":"hola","stop_reason":"end_turn"})", "content no es una lista"},
      {respuesta("end_turn", {}), "la lista content está vacía"},
      {respuesta("tool_use", {}), "la lista content está vacía"},
      {respuesta("pause_turn", {}), "la lista content está vacía"},
      {respuesta("end_turn", {texto("a"), "1"}), "el bloque 2 de content no es un objeto con type"},
      {respuesta("end_turn", {R"({"text":"a"})"}), "el bloque 1 de content no es un objeto con type"},
  };
  for (const auto& c : casos) {
    ServidorFalso s;
    s.encolar(200, c.cuerpo);
    Conduccion t;
    t.correr(s);
    EXPECT_EQ(t.eventos, (std::vector<std::string>{"Estado:Pensando…",
                                                   "Error:Respuesta inválida de Anthropic: " + c.descripcion,
                                                   "Estado:-", "Terminado"}))
        << c.cuerpo;
    EXPECT_TRUE(t.historia().empty()) << c.cuerpo;
  }
  // The stop reasons that end the turn are still told apart from an empty content.
  ServidorFalso s;
  s.encolar(200, respuesta("max_tokens", {}));
  Conduccion t;
  t.correr(s);
  EXPECT_EQ(t.eventos[1], "Error:La respuesta se cortó por largo. Pida el cambio en partes más pequeñas.");
}

// Every message of a history the API takes: roles alternate from "user",
// and every content is a non-empty text or a non-empty list of objects.
void esperar_historia_valida(const std::vector<json>& mensajes) {
  ASSERT_FALSE(mensajes.empty());
  for (std::size_t i = 0; i < mensajes.size(); ++i) {
    const json& m = mensajes[i];
    EXPECT_EQ(m["role"], i % 2 == 0 ? "user" : "assistant") << i;
    const json& c = m["content"];
    EXPECT_TRUE((c.is_string() && !c.get<std::string>().empty()) || (c.is_array() && !c.empty())) << i;
    if (c.is_array()) {
      for (const json& b : c) EXPECT_TRUE(b.is_object() && b.contains("type")) << i;
    }
  }
}

// An empty content, also after a round of tools, leaves the turn out of the
// history: the next turn's request holds only whole turns.
TEST(TurnoAgente, ContenidoVacioNoEntraEnLaHistoria) {
  for (const bool tras_herramienta : {false, true}) {
    ServidorFalso s;
    s.encolar(200, respuesta("end_turn", {texto("Primero")}));
    if (tras_herramienta) s.encolar(200, respuesta("tool_use", {uso("t1", "set_program_info", R"({"title":"Uno"})")}));
    s.encolar(200, respuesta("end_turn", {}));
    s.encolar(200, respuesta("end_turn", {texto("Tercero")}));
    Conduccion t;
    t.correr(s);
    t.correr(s);
    ASSERT_EQ(t.eventos.back(), "Terminado");
    EXPECT_NE(std::find(t.eventos.begin(), t.eventos.end(),
                        "Error:Respuesta inválida de Anthropic: la lista content está vacía"),
              t.eventos.end());
    EXPECT_EQ(t.programa.title, tras_herramienta ? "Uno" : "Prueba");  // the tool's change stays
    t.correr(s);

    const auto peticiones = s.peticiones();
    ASSERT_EQ(peticiones.size(), tras_herramienta ? 4u : 3u);
    const std::vector<json> ultima = mensajes_enviados(peticiones.back());
    esperar_historia_valida(ultima);
    ASSERT_EQ(ultima.size(), 3u);
    EXPECT_EQ(ultima[1]["content"][0]["text"], "Primero");
    const std::vector<json> h = t.historia();
    esperar_historia_valida(h);
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[3]["content"][0]["text"], "Tercero");
  }
}

std::string anidado(std::size_t niveles) { return std::string(niveles, '[') + std::string(niveles, ']'); }

// A reply nested deeper than a program may be is refused when read, before
// anything is built from it, and the next turn goes on as if it never came.
// (Stored, it would be written back in the next request, one stack frame per level.)
TEST(TurnoAgente, RespuestaDemasiadoProfundaSeRechaza) {
  const std::string demasiado = "Error:Respuesta inválida de Anthropic: anida más de " +
                                std::to_string(PROFUNDIDAD_RESPUESTA_AGENTE) + " niveles de listas y objetos";
  // The body, its content list and the block are the first three levels.
  const std::size_t hondo = 100000;
  const std::string cuerpos[] = {
      respuesta("tool_use", {R"({"id":"t1","input":{"x":)" + anidado(hondo) + R"(},"name":"get_program","type":"tool_use"})"}),
      respuesta("end_turn", {R"({"extra":)" + anidado(hondo) + R"(,"text":"hondo","type":"text"})"}),
      respuesta("end_turn", {R"({"extra":)" + anidado(PROFUNDIDAD_RESPUESTA_AGENTE - 2) + R"(,"text":"hondo","type":"text"})"}),
  };
  for (const std::string& cuerpo : cuerpos) {
    ServidorFalso s;
    s.encolar(200, cuerpo);
    s.encolar(200, respuesta("end_turn", {texto("Segundo")}));
    Conduccion t;
    t.correr(s);
    EXPECT_EQ(t.eventos, (std::vector<std::string>{"Estado:Pensando…", demasiado, "Estado:-", "Terminado"}));
    EXPECT_TRUE(t.historia().empty());
    t.correr(s);
    EXPECT_EQ(t.eventos.back(), "Terminado");
    EXPECT_EQ(t.eventos[t.eventos.size() - 3], "Texto:Segundo");
    EXPECT_EQ(mensajes_enviados(s.peticiones().back()).size(), 1u);
    EXPECT_EQ(t.historia().size(), 2u);
  }

  // At the limit the reply is taken, stored and written back.
  ServidorFalso s;
  const std::string al_limite =
      R"({"extra":)" + anidado(PROFUNDIDAD_RESPUESTA_AGENTE - 3) + R"(,"text":"justo","type":"text"})";
  s.encolar(200, respuesta("end_turn", {al_limite}));
  s.encolar(200, respuesta("end_turn", {texto("Segundo")}));
  Conduccion t;
  t.correr(s);
  EXPECT_EQ(t.eventos[1], "Texto:justo");
  t.correr(s);
  const std::vector<json> enviados = mensajes_enviados(s.peticiones().back());
  ASSERT_EQ(enviados.size(), 3u);
  EXPECT_EQ(enviados[1]["content"][0], json::parse(al_limite));
}

// Nested blocks that the model sends to update_block with ids already in
// use get new ones, so each id names one block.
TEST(TurnoAgente, ActualizarBloqueNoDuplicaIds) {
  ServidorFalso s;
  s.encolar(200, respuesta("tool_use",
                           {uso("t1", "insert_blocks", R"({"blocks":[{"id":"si000001","type":"if","cond":"verdadero"}]})"),
                            uso("t2", "update_block",
                                R"({"id":"si000001","changes":{"yes":[{"id":"sal00001","type":"output","expr":"1"}]}})")}));
  s.encolar(200, respuesta("end_turn", {texto("Listo")}));
  Conduccion t;
  t.correr(s);
  EXPECT_EQ(t.eventos[t.eventos.size() - 3], "Texto:Listo");
  const auto& cuerpo = t.programa.functions[0].body;
  ASSERT_EQ(cuerpo.size(), 2u);
  EXPECT_EQ(cuerpo[0].id, "sal00001");
  const auto* si = cuerpo[1].contenido.como<ContenidoBloque::Si>();
  ASSERT_NE(si, nullptr);
  ASSERT_EQ(si->yes.size(), 1u);
  EXPECT_NE(si->yes[0].id, "sal00001");
  EXPECT_EQ(buscar_bloque_en_funciones(t.programa.functions, "sal00001"), &cuerpo[0]);
}

TEST(TurnoAgente, CancelarDuranteUnaLlamada) {
  ServidorFalso s;
  Conduccion t;
  s.encolar(RespuestaGuion{200, respuesta("end_turn", {texto("tarde")}), [&] { t.cancelar->store(true); }, {}});
  t.correr(s);
  EXPECT_EQ(t.eventos, (std::vector<std::string>{"Estado:Pensando…", "Error:Cancelado.", "Estado:-", "Terminado"}));
  EXPECT_TRUE(t.historia().empty());

  // Set before the turn: no call at all.
  ServidorFalso s2;
  Conduccion t2;
  t2.cancelar->store(true);
  t2.correr(s2);
  EXPECT_EQ(t2.eventos, (std::vector<std::string>{"Error:Cancelado.", "Estado:-", "Terminado"}));
  EXPECT_TRUE(s2.peticiones().empty());
}

// Closing the window never leaves the worker waiting: the queued tool request
// is destroyed with the receiving end, or dropped unanswered by the main thread.
TEST(TurnoAgente, VentanaCerradaDespiertaAlTrabajador) {
  for (const bool tomada : {false, true}) {
    ServidorFalso s;
    s.encolar(200, respuesta("tool_use", {uso("t1", "get_program", "{}")}));
    auto conversacion = std::make_shared<ConversacionCompartida>();
    auto cancelar = std::make_shared<std::atomic<bool>>(false);
    auto [emisor, receptor] = crear_canal<EventoAgente>();
    Emisor<EventoAgente> vigia = emisor;  // to see when the request is queued
    auto fin = std::async(std::launch::async, atender_turno_agente,
                          TurnoAgente{std::move(emisor), LLAVE, "claude-opus-5", "Hola", "<ctx>", conversacion, cancelar,
                                      DestinoApi{s.origen()}});
    std::optional<EventoAgente> pedido;
    if (tomada) {
      while (auto e = receptor.recibir()) {
        if (e->es<EventoAgente::PedirHerramienta>()) {
          pedido = std::move(e);
          break;
        }
      }
      ASSERT_TRUE(pedido.has_value());
      receptor.soltar();
      pedido.reset();  // dropped unanswered
    } else {
      // Wait until the request sits in the queue behind the status messages, then drop the receiving end.
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (vigia.en_espera() < 3 && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_EQ(vigia.en_espera(), 3u);
      receptor.soltar();
    }
    ASSERT_EQ(fin.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "el trabajador quedó esperando";
    EXPECT_TRUE(conversacion->conversacion.mensajes.empty());
    EXPECT_FALSE(vigia.abierto());
  }
}

// The worker's loop on its own reports the closed window as its failure.
TEST(TurnoAgente, SinQuienEscucheFallaConVentanaCerrada) {
  ServidorFalso s;
  s.encolar(200, respuesta("tool_use", {uso("t1", "get_program", "{}")}));
  auto [emisor, receptor] = crear_canal<EventoAgente>();
  receptor.soltar();
  std::atomic<bool> cancelar{false};
  std::vector<json> historia;
  EXPECT_EQ(ejecutar_turno_agente(historia, LLAVE, "claude-opus-5", emisor, cancelar, DestinoApi{s.origen()}),
            std::optional<std::string>("Se cerró la ventana"));
}

RespuestaModelos revisar(const ServidorFalso& s, const std::string& clave = LLAVE) {
  auto [emisor, receptor] = crear_canal<RespuestaModelos>();
  iniciar_hilo_modelos(clave, std::move(emisor), DestinoApi{s.origen()});
  auto r = receptor.recibir();
  EXPECT_TRUE(r.has_value());
  return r ? std::move(*r) : RespuestaModelos{};
}

std::string error_de(const RespuestaModelos& r) {
  const auto* e = std::get_if<RespuestaModelos::Err>(&r.v);
  return e ? e->mensaje : "(Ok)";
}

TEST(ListaDeModelos, RespuestasDelServicio) {
  ServidorFalso s;
  s.encolar(200, R"({"data":[{"id":"claude-opus-5","display_name":"Claude Opus 5","type":"model"},)"
                 R"({"id":"claude-haiku-4-5"},{"display_name":"sin id"},{"id":7},"x",)"
                 R"({"id":"claude-sonnet-4-6","display_name":null}],"has_more":true})");
  const RespuestaModelos r = revisar(s, "sk-ant-otra");
  const auto* ok = std::get_if<RespuestaModelos::Ok>(&r.v);
  ASSERT_NE(ok, nullptr) << error_de(r);
  EXPECT_EQ(ok->clave, "sk-ant-otra");
  ASSERT_EQ(ok->modelos.size(), 3u);
  EXPECT_EQ(ok->modelos[0].id, "claude-opus-5");
  EXPECT_EQ(ok->modelos[0].display_name, "Claude Opus 5");
  EXPECT_EQ(ok->modelos[1].display_name, "claude-haiku-4-5");
  EXPECT_EQ(ok->modelos[2].display_name, "claude-sonnet-4-6");

  const auto peticiones = s.peticiones();
  ASSERT_EQ(peticiones.size(), 1u);
  const PeticionRecibida& p = peticiones[0];
  EXPECT_EQ(p.metodo, "GET");
  EXPECT_EQ(p.ruta, "/v1/models?limit=100");
  EXPECT_EQ(p.cabecera("x-api-key"), "sk-ant-otra");
  EXPECT_EQ(p.cabecera("anthropic-version"), "2023-06-01");
  EXPECT_EQ(p.cabecera("user-agent"), "Tesmora/0.2.0");
  for (const auto& [nombre, valor] : p.cabeceras) {
    EXPECT_TRUE(nombre == "host" || nombre == "x-api-key" || nombre == "anthropic-version" || nombre == "user-agent")
        << nombre;
  }
  EXPECT_TRUE(p.cuerpo.empty());

  const struct {
    int estado;
    const char* cuerpo;
    const char* error;
  } fallos[] = {
      {200, R"({"data":[]})", "La API key funciona, pero Anthropic no ofrece ningún modelo a su cuenta."},
      {200, R"({"data":[{"name":"x"}]})", "La API key funciona, pero Anthropic no ofrece ningún modelo a su cuenta."},
      {200, R"({"modelos":[]})", "La API key funciona, pero Anthropic no ofrece ningún modelo a su cuenta."},
      {401, R"({"error":{"message":"invalid"}})",
       "La API key de Anthropic no es válida o no tiene permiso. Revísela en \xee\x8b\x96 del agente."},
      {404, "Not Found", "Ese modelo no existe o su cuenta no tiene acceso: "},
      {201, R"({"data":[{"id":"a"}]})", "Error de Anthropic (201): "},
  };
  for (const auto& f : fallos) {
    ServidorFalso otro;
    otro.encolar(f.estado, f.cuerpo);
    EXPECT_EQ(error_de(revisar(otro)), f.error) << f.cuerpo;
  }
}

TEST(ListaDeModelos, EleccionDelModelo) {
  const std::vector<ModeloInfo> ambos = {{"claude-sonnet-4-5", "S"}, {"claude-opus-5", "O"}};
  EXPECT_EQ(elegir_modelo("claude-sonnet-4-5", ambos), "claude-sonnet-4-5");
  EXPECT_EQ(elegir_modelo(" claude-sonnet-4-5 ", ambos), "claude-sonnet-4-5");
  EXPECT_EQ(elegir_modelo("otro", ambos), "claude-opus-5");
  EXPECT_EQ(elegir_modelo("otro", {{"a", "A"}, {"b", "B"}}), "a");
  EXPECT_EQ(elegir_modelo("otro", {}), "claude-opus-5");
}

// --- the client's safety ---

TEST(ClienteApi, SoloHttpsYSinSeguirRedirecciones) {
  // Another host over plain http is refused before anything is sent.
  EXPECT_FALSE(crear_cliente_api(DestinoApi{"http://localhost:1"}).ok());
  EXPECT_FALSE(crear_cliente_api(DestinoApi{"http://127.0.0.10:1"}).ok());
  EXPECT_FALSE(crear_cliente_api(DestinoApi{"ftp://127.0.0.1"}).ok());
  EXPECT_TRUE(crear_cliente_api(DestinoApi{}).ok());

  // A redirect is reported as a status; the key is never sent on.
  ServidorFalso otro;
  ServidorFalso s;
  s.encolar(RespuestaGuion{307, "", {}, {"Location: " + otro.origen() + "/v1/messages"}});
  Conduccion t;
  t.correr(s);
  EXPECT_EQ(t.eventos[1], "Error:Error de Anthropic (307): ");
  EXPECT_EQ(s.peticiones().size(), 1u);
  EXPECT_TRUE(otro.peticiones().empty());

  // Nobody listening: the key check's connection text.
  const int cerrado = prueba::puerto_libre();
  auto [emisor, receptor] = crear_canal<RespuestaModelos>();
  consultar_modelos(LLAVE, std::move(emisor), DestinoApi{"http://127.0.0.1:" + std::to_string(cerrado)});
  auto m = receptor.recibir();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(error_de(*m), "No se pudo contactar a Anthropic. Revise su conexión a internet.");
}


// A server whose certificate the system does not trust: the connection is
// refused, so certificate checks are on.
TEST(ClienteApi, CertificadoNoConfiableSeRechaza) {
  const fs::path dir = fs::temp_directory_path() / ("tesmora_tls_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string clave = (dir / "clave.pem").string();
  const std::string cert = (dir / "cert.pem").string();
  const std::string orden = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1 -keyout '" + clave + "' -out '" + cert +
                            "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(orden.c_str()), 0) << "hace falta la orden openssl";

  const int puerto = prueba::puerto_libre();
  const std::string aceptar = "127.0.0.1:" + std::to_string(puerto);
  std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-www", "-accept", aceptar, "-cert", cert, "-key", clave};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "openssl", &acciones, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&acciones);

  // Wait until the server accepts connections.
  bool listo = false;
  for (int i = 0; i < 200 && !listo; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in d{};
    d.sin_family = AF_INET;
    d.sin_port = htons(static_cast<std::uint16_t>(puerto));
    d.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listo = ::connect(fd, reinterpret_cast<sockaddr*>(&d), sizeof d) == 0;
    ::close(fd);
    if (!listo) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  if (listo) {
    const DestinoApi destino{"https://" + aceptar};
    auto [emisor, receptor] = crear_canal<EventoAgente>();
    std::atomic<bool> cancelar{false};
    std::vector<json> historia;
    const auto error = ejecutar_turno_agente(historia, LLAVE, "claude-opus-5", emisor, cancelar, destino);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("No se pudo contactar a Anthropic: ", 0), 0u) << *error;
    EXPECT_NE(error->find("certificate"), std::string::npos) << *error;

    auto [e2, r2] = crear_canal<RespuestaModelos>();
    consultar_modelos(LLAVE, std::move(e2), destino);
    auto m = r2.recibir();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(error_de(*m), "No se pudo contactar a Anthropic. Revise su conexión a internet.");
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  fs::remove_all(dir);
  EXPECT_TRUE(listo) << "openssl s_server no arrancó";
}

}  // namespace
}  // namespace tesmora
