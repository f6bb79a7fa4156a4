// The agent from the application's side against the scripted server of the
// agent's own tests, reached on 127.0.0.1 through the in-process destination:
// a whole turn with three changing tools, a stop in the middle of a turn, and
// the key check writing ia.key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "entorno_prueba.hpp"
#include "../agente/servidor_falso.hpp"

namespace fs = std::filesystem;
using namespace tesmora;
using namespace tesmora::prueba;
using nlohmann::json;

namespace {

// Builds one tool_use content block as a JSON string; respuesta parses it back, so the input
// object reaches the reply as given.
std::string uso(const char* id, const char* nombre, json entrada) {
  return json{{"type", "tool_use"}, {"id", id}, {"name", nombre}, {"input", std::move(entrada)}}.dump();
}
// A text content block serialized the same way, so text and tool calls can be mixed in one
// scripted reply.
std::string texto(const char* t) { return json{{"type", "text"}, {"text", t}}.dump(); }
// Wraps the blocks into a whole assistant message; with stop_reason "tool_use" the agent runs the
// tools and asks again, with "end_turn" the turn ends.
std::string respuesta(const char* fin, std::initializer_list<std::string> bloques) {
  json contenido = json::array();
  for (const std::string& b : bloques) contenido.push_back(json::parse(b));
  return json{{"content", contenido}, {"stop_reason", fin}, {"role", "assistant"}, {"type", "message"}}.dump();
}

// Frames of the update's agent steps until `listo` holds (at most ~10 s).
bool cuadros_hasta(App& app, const std::function<bool()>& listo) {
  // 2000 rounds with a 5 ms sleep bound the wait at about ten seconds; each round drives both the
  // model-list reply and the turn's events as one frame would, since tool requests are only
  // answered while the main thread reads events.
  for (int i = 0; i < 2000; ++i) {
    app.atender_respuesta_modelos();
    app.atender_eventos_agente();
    if (listo()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The App is declared after the environment and the server, so it is built from them and destroyed
// before them.
class AgenteServidor : public ::testing::Test {
 protected:
  EntornoPrueba ep;
  ServidorFalso servidor;
  App app{ep.entorno()};
  void SetUp() override {
    // Main with one output block and an empty Otra, titled Inicio; Otra is what the delete tools
    // remove.
    app.reemplazar_programa(programa_con({funcion("Main", {salida("1")}), funcion("Otra")}, "Inicio"), std::nullopt);
    // Sends every request of the agent to the scripted server.
    app.agente.destino_api.origen = servidor.origen();
    // With a key already set, iniciar_turno_agente starts a turn instead of opening the key panel.
    app.agente.llave = "sk-prueba";
  }
};

TEST_F(AgenteServidor, UnTurnoConTresCambiosEsUnSoloDeshacer) {
  const Programa antes = app.programa.clonar();
  // The server answers requests in queue order: two tool calls, then a text with a third call,
  // then end_turn, so the turn makes exactly three requests.
  servidor.encolar(200, respuesta("tool_use", {uso("t1", "set_program_info", {{"title", "Uno"}}),
                                               uso("t2", "delete_function", {{"name", "Otra"}})}));
  servidor.encolar(200, respuesta("tool_use", {texto("Ahora la descripción."),
                                               uso("t3", "set_program_info", {{"description", "Tres"}})}));
  servidor.encolar(200, respuesta("end_turn", {texto("Listo: cambié el título y la descripción.")}));
  // Showing Otra lets the test check both the view moving off the deleted function and the visible
  // function named in the request context.
  app.funcion_visible = app.programa.functions[1].id;
  app.iniciar_turno_agente("  cambia el título  ");
  // The input box is emptied as soon as the turn starts, before any reply.
  EXPECT_EQ(app.agente.mensaje_agente, "");
  ASSERT_TRUE(cuadros_hasta(app, [&] { return !app.agente.trabajando; }));

  EXPECT_EQ(app.programa.title, "Uno");
  EXPECT_EQ(app.programa.description, "Tres");
  EXPECT_EQ(app.programa.functions.size(), 1u);
  EXPECT_EQ(app.funcion_visible, app.programa.functions[0].id);  // the shown function was deleted
  // Three changes over three requests still leave a single undo step, and the backup is the
  // program from before the turn.
  ASSERT_EQ(app.pila_deshacer.size(), 1u);
  EXPECT_EQ(*app.agente.respaldo_agente, antes);

  // Flattens the chat into prefixed lines: U user, A assistant text, H tool line, X failed tool, E
  // error.
  std::vector<std::string> chat;
  for (const EntradaChat& e : app.agente.chat_agente) {
    if (auto* u = e.como<EntradaChat::Usuario>()) chat.push_back("U " + u->texto);
    if (auto* a = e.como<EntradaChat::Asistente>()) chat.push_back("A " + a->texto);
    if (auto* h = e.como<EntradaChat::Herramienta>()) chat.push_back(std::string(h->es_error ? "X " : "H ") + h->texto);
    if (auto* f = e.como<EntradaChat::Error>()) chat.push_back("E " + f->texto);
  }
  // Six lines: the trimmed user message, one H per tool call and the two texts; the first reply
  // has no text block, so it adds no A line.
  ASSERT_EQ(chat.size(), 6u) << ::testing::PrintToString(chat);
  EXPECT_EQ(chat[0], "U cambia el título");
  EXPECT_EQ(chat[1].substr(0, 2), "H ");
  EXPECT_EQ(chat[2].substr(0, 2), "H ");
  EXPECT_EQ(chat[3], "A Ahora la descripción.");
  EXPECT_EQ(chat[4].substr(0, 2), "H ");
  EXPECT_EQ(chat[5], "A Listo: cambié el título y la descripción.");

  // The first request carried the context of the program as it was sent.
  const auto peticiones = servidor.peticiones();
  ASSERT_EQ(peticiones.size(), 3u);
  // The first text block of the first user message holds the program context followed by the
  // user's trimmed message.
  const json primero = json::parse(peticiones[0].cuerpo)["messages"][0]["content"][0]["text"];
  // rfind from position 0 only matches at the start, so this checks that the text begins with the
  // tag.
  EXPECT_EQ(primero.get<std::string>().rfind("<diagrama_actual funcion_visible=\"Otra\">\n", 0), 0u);
  EXPECT_NE(primero.get<std::string>().find("</diagrama_actual>\n\ncambia el título"), std::string::npos);
  EXPECT_EQ(peticiones[0].cabecera("x-api-key"), "sk-prueba");
  {
    // The conversation is shared with the worker thread, so it is read under its mutex.
    std::lock_guard<std::mutex> l(app.agente.conversacion->mutex);
    // Six messages: user, assistant with two calls, user with their results, assistant with the
    // third call, user with its result, final assistant.
    EXPECT_EQ(app.agente.conversacion->conversacion.mensajes.size(), 6u);
  }

  app.deshacer();
  EXPECT_EQ(app.programa, antes);
  // Undo moved the turn's result onto the redo stack.
  EXPECT_EQ(app.pila_rehacer.back().description, "Tres");
}

TEST_F(AgenteServidor, DetenerTrasUnCambioConservaElCambioYNoGuardaLaHistoria) {
  // The scripted hook spins until this is set, holding the second request open while the stop
  // runs.
  std::atomic<bool> soltar{false};
  servidor.encolar(200, respuesta("tool_use", {uso("t1", "set_program_info", {{"title", "Uno"}})}));
  // The second call is answered only once the test has stopped the turn.
  servidor.encolar(RespuestaGuion{200, respuesta("end_turn", {texto("tarde")}), [&] {
                                    while (!soltar) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                  },
                                  {}});
  app.iniciar_turno_agente("cambia");
  // Two requests seen means the first tool call was already applied on the main thread.
  ASSERT_TRUE(cuadros_hasta(app, [&] { return servidor.peticiones().size() == 2; }));
  EXPECT_EQ(app.programa.title, "Uno");
  app.detener_agente();
  soltar = true;
  const auto* aviso = app.agente.chat_agente.back().como<EntradaChat::Aviso>();
  ASSERT_TRUE(aviso);
  EXPECT_EQ(aviso->texto, "Detenido. Los cambios que alcanzó a hacer siguen en el diagrama; puede revertirlos.");
  // The box emptied at send gets the stopped message back.
  EXPECT_EQ(app.agente.mensaje_agente, "cambia");
  // The worker finishes on its own and stores nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cuadros_hasta(app, [] { return true; });
  // Same pointer: nothing was appended after the notice, so the late text never reached the chat.
  EXPECT_EQ(app.agente.chat_agente.back().como<EntradaChat::Aviso>(), aviso);
  {
    std::lock_guard<std::mutex> l(app.agente.conversacion->mutex);
    // A stopped turn stores no history, so the next request starts a fresh conversation.
    EXPECT_TRUE(app.agente.conversacion->conversacion.mensajes.empty());
  }
  // Reverting returns to the program of the turn's start, even after a stop.
  app.revertir_cambios_agente();
  EXPECT_EQ(app.programa.title, "Inicio");
}

// The same flattening as above, for comparing whole chats.
std::vector<std::string> chat_de(const App& app) {
  std::vector<std::string> chat;
  for (const EntradaChat& e : app.agente.chat_agente) {
    if (auto* u = e.como<EntradaChat::Usuario>()) chat.push_back("U " + u->texto);
    if (auto* a = e.como<EntradaChat::Asistente>()) chat.push_back("A " + a->texto);
    if (auto* h = e.como<EntradaChat::Herramienta>()) chat.push_back(std::string(h->es_error ? "X " : "H ") + h->texto);
    if (auto* f = e.como<EntradaChat::Error>()) chat.push_back("E " + f->texto);
  }
  return chat;
}

// A reply that cannot be used shows why in the chat; the tab takes the next
// message, whose request carries no trace of the failed turn.
TEST_F(AgenteServidor, UnaRespuestaInutilizableSeMuestraYElChatSigue) {
  // A 200 reply whose JSON is cut inside a string.
  servidor.encolar(200, R"({"content":[{"type":"text","text":"a med)");
  app.iniciar_turno_agente("hola");
  ASSERT_TRUE(cuadros_hasta(app, [&] { return !app.agente.trabajando; }));
  EXPECT_EQ(chat_de(app), (std::vector<std::string>{
                              "U hola", "E Respuesta inválida de Anthropic: se cortó antes de terminar"}));
  // The failed turn leaves no status line behind.
  EXPECT_FALSE(app.agente.estado_agente);

  servidor.encolar(200, respuesta("end_turn", {texto("Hola de nuevo")}));
  app.iniciar_turno_agente("otra vez");
  ASSERT_TRUE(cuadros_hasta(app, [&] { return !app.agente.trabajando; }));
  EXPECT_EQ(chat_de(app).back(), "A Hola de nuevo");
  const auto peticiones = servidor.peticiones();
  ASSERT_EQ(peticiones.size(), 2u);
  const json mensajes = json::parse(peticiones[1].cuerpo)["messages"];
  // Only the new user message is sent: the failed turn's message was not kept.
  ASSERT_EQ(mensajes.size(), 1u);
  EXPECT_NE(mensajes[0]["content"][0]["text"].get<std::string>().find("otra vez"), std::string::npos);
}

// Keeps only the permission bits; a failed stat gives 0, which never equals 0600 or 0700.
mode_t permisos(const fs::path& p) {
  struct stat st{};
  if (stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

TEST_F(AgenteServidor, LaRevisionDeLaLlaveEscribeIaKeySoloAlAcertar) {
  // With no key set, only a successful check may store one.
  app.agente.llave.reset();
  // A 401 authentication error for the bad key.
  servidor.encolar(401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})");
  app.pedir_modelos("sk-mala");
  // respuesta_modelos is the pending check's channel and is cleared once its reply is handled.
  ASSERT_TRUE(cuadros_hasta(app, [&] { return !app.agente.respuesta_modelos; }));
  EXPECT_EQ(app.agente.error_llave,
            "La API key de Anthropic no es válida o no tiene permiso. Revísela en \xee\x8b\x96 del agente.");
  EXPECT_FALSE(app.agente.llave);
  EXPECT_FALSE(fs::exists(ep.datos / "ia.key"));

  // The second model has no display_name, and the test expects its id to stand as the name.
  servidor.encolar(200, R"({"data":[{"id":"claude-sonnet-4-5","display_name":"Claude Sonnet 4.5"},{"id":"claude-opus-5"}]})");
  app.pedir_modelos("sk-buena");
  // Starting a check clears the previous error at once, before any reply arrives.
  EXPECT_FALSE(app.agente.error_llave);
  ASSERT_TRUE(cuadros_hasta(app, [&] { return !app.agente.respuesta_modelos; }));
  EXPECT_EQ(ep.leer("ia.key"), "sk-buena");
  EXPECT_EQ(permisos(ep.datos / "ia.key"), 0600u);
  EXPECT_EQ(app.agente.llave, "sk-buena");
  EXPECT_EQ(app.agente.modelo, "claude-opus-5");
  ASSERT_EQ(app.agente.modelos.size(), 2u);
  EXPECT_EQ(app.agente.modelos[1].display_name, "claude-opus-5");
  const auto peticiones = servidor.peticiones();
  ASSERT_EQ(peticiones.size(), 2u);
  // The check lists models with limit=100 and sends the key being checked.
  EXPECT_EQ(peticiones[1].ruta, "/v1/models?limit=100");
  EXPECT_EQ(peticiones[1].cabecera("x-api-key"), "sk-buena");

  // The same key checked again (as at start-up) is not written again.
  fs::remove(ep.datos / "ia.key");
  servidor.encolar(200, R"({"data":[{"id":"claude-opus-5"}]})");
  app.pedir_modelos("sk-buena");
  ASSERT_TRUE(cuadros_hasta(app, [&] { return !app.agente.respuesta_modelos; }));
  // The key equals the stored one, so nothing is written, yet the model list is still replaced by
  // the one-entry reply.
  EXPECT_FALSE(fs::exists(ep.datos / "ia.key"));
  EXPECT_EQ(app.agente.modelos.size(), 1u);
}

}  // namespace
