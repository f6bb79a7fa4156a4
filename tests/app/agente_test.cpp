// The agent on the main thread: a turn's messages taken frame by frame with
// every tool answered at once, one undo step per turn, stopping, reverting,
// a new conversation, and the key check's reply with the key file.
#include "app/agente.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app.hpp"
#include "modelo/arbol.hpp"
#include "entorno_prueba.hpp"

namespace fs = std::filesystem;
using namespace tesmora;
using namespace tesmora::prueba;
using nlohmann::json;

namespace {

// The test plays the turn's worker: it holds the sending end of the channel
// the App reads, as iniciar_turno_agente would have left it.
struct Turno {
  // The App keeps the receiving end; stopping or a new conversation drops it, after which sends
  // here fail.
  Emisor<EventoAgente> emisor;

  // Leaves the agent as a started turn would: new event channel, working flag, start time, no
  // backup, a copy of the program as the return point and a fresh cancel flag.
  explicit Turno(App& app) {
    auto [e, r] = crear_canal<EventoAgente>();
    emisor = std::move(e);
    app.agente.eventos_agente = std::move(r);
    app.agente.trabajando = true;
    app.agente.inicio_turno = app.ahora();
    // The backup is made only on the first change, as the failed-tool test shows by finding it
    // still unset.
    app.agente.respaldo_agente.reset();
    app.agente.programa_inicio = app.programa.clonar();
    app.agente.cancelar_agente = std::make_shared<std::atomic<bool>>(false);
  }

  // Queues a tool request; the receiving end gets the App's answer.
  Receptor<ResultadoHerramienta> pedir(std::string nombre, json entrada) {
    // Each request carries its own reply channel, so every answer goes back to the request that
    // asked.
    auto [e, r] = crear_canal<ResultadoHerramienta>();
    EXPECT_TRUE(emisor.enviar(EventoAgente::PedirHerramienta{std::move(e), std::move(nombre), std::move(entrada)}));
    return std::move(r);
  }
  bool enviar(EventoAgente e) { return emisor.enviar(std::move(e)); }
};

// Non-blocking: the answer must already be there after the frame; otherwise the failure is
// recorded and an empty result returned so the test can go on.
ResultadoHerramienta respuesta(Receptor<ResultadoHerramienta>& r) {
  auto valor = r.intentar_recibir();
  EXPECT_TRUE(valor.has_value()) << "the tool request was not answered in the frame";
  return valor.value_or(ResultadoHerramienta{});
}

json titulo(const char* t) { return json{{"title", t}}; }

// Null when the chat is empty or its last entry is not a notice.
const std::string* texto_aviso(const App& app) {
  if (app.agente.chat_agente.empty()) return nullptr;
  const auto* a = app.agente.chat_agente.back().como<EntradaChat::Aviso>();
  return a ? &a->texto : nullptr;
}

// No server here: the tests feed the turn's events by hand through Turno.
class AgenteApp : public ::testing::Test {
 protected:
  EntornoPrueba ep;
  App app{ep.entorno()};
  void SetUp() override {
    app.reemplazar_programa(programa_con({funcion("Main", {salida("1")}), funcion("Otra")}, "Inicio"), std::nullopt);
    app.agente.llave = "sk-prueba";
  }
};

TEST_F(AgenteApp, TresCambiosDeUnTurnoSonUnSoloDeshacer) {
  const Programa antes = app.programa.clonar();
  Turno turno(app);
  // Events only queue up; nothing happens until atender_eventos_agente drains them.
  turno.enviar(EventoAgente::Estado{"Aplicando cambios…"});
  auto r1 = turno.pedir("set_program_info", titulo("uno"));
  turno.enviar(EventoAgente::AccionHerramienta{"Actualizó el título", false});
  auto r2 = turno.pedir("set_program_info", titulo("dos"));
  // One frame drains every queued event in order, applying each tool request and answering it
  // before returning.
  app.atender_eventos_agente();
  // Both requests of this frame were answered before the frame ended.
  EXPECT_TRUE(respuesta(r1).cambio);
  EXPECT_TRUE(respuesta(r2).cambio);
  // The status shows the last Estado received.
  EXPECT_EQ(app.agente.estado_agente, "Aplicando cambios…");
  auto r3 = turno.pedir("set_program_info", titulo("tres"));
  // A read-only tool: it is answered, but with cambio false.
  auto r4 = turno.pedir("get_program", json::object());
  app.atender_eventos_agente();
  EXPECT_TRUE(respuesta(r3).cambio);
  EXPECT_FALSE(respuesta(r4).cambio);
  turno.enviar(EventoAgente::Texto{"Listo."});
  // An Estado without text clears the status line.
  turno.enviar(EventoAgente::Estado{std::nullopt});
  // Terminado ends the turn in the same frame: working flag, channel and status are cleared.
  turno.enviar(EventoAgente::Terminado{});
  app.atender_eventos_agente();

  EXPECT_FALSE(app.agente.trabajando);
  EXPECT_FALSE(app.agente.eventos_agente);
  EXPECT_FALSE(app.agente.estado_agente);
  EXPECT_EQ(app.programa.title, "tres");
  EXPECT_TRUE(app.sucio);
  // Three changing calls in two frames still make one undo step.
  ASSERT_EQ(app.pila_deshacer.size(), 1u);
  ASSERT_TRUE(app.agente.respaldo_agente);
  EXPECT_EQ(*app.agente.respaldo_agente, antes);
  // Status events and tool requests add no chat lines; only the tool action and the text do.
  ASSERT_EQ(app.agente.chat_agente.size(), 2u);
  EXPECT_EQ(app.agente.chat_agente[0].como<EntradaChat::Herramienta>()->texto, "Actualizó el título");
  EXPECT_EQ(app.agente.chat_agente[1].como<EntradaChat::Asistente>()->texto, "Listo.");

  app.deshacer();
  EXPECT_EQ(app.programa, antes);
  ASSERT_EQ(app.pila_rehacer.size(), 1u);
  EXPECT_EQ(app.pila_rehacer.back().title, "tres");
}

TEST_F(AgenteApp, ElPuntoDeRegresoEsElProgramaAlEnviarAunqueElUsuarioEditeDespues) {
  const Programa al_enviar = app.programa.clonar();
  Turno turno(app);
  // The user's own edit becomes an undo step of its own while the turn runs.
  app.guardar_deshacer();
  app.programa.description = "editado a mano";
  app.marcar_cambio();
  auto r = turno.pedir("set_program_info", titulo("agente"));
  app.atender_eventos_agente();
  respuesta(r);
  // The tool applies to the program as edited, not to the copy taken at send time.
  EXPECT_EQ(app.programa.description, "editado a mano");  // the tool saw the current program
  EXPECT_EQ(*app.agente.respaldo_agente, al_enviar);
  // Two steps: the user's edit and the agent's first change.
  EXPECT_EQ(app.pila_deshacer.size(), 2u);
}

TEST_F(AgenteApp, UnCambioDetieneLaEjecucionYReparaLaFuncionVisible) {
  app.funcion_visible = app.programa.functions[1].id;
  // A running program is stopped by any change from the agent.
  ASSERT_TRUE(app.ejecutar());
  Turno turno(app);
  auto r = turno.pedir("delete_function", json{{"name", "Otra"}});
  app.atender_eventos_agente();
  EXPECT_TRUE(respuesta(r).cambio);
  EXPECT_FALSE(app.ejecucion);
  EXPECT_EQ(app.programa.functions.size(), 1u);
  // Deleting the shown function moves the view to the one left.
  EXPECT_EQ(app.funcion_visible, app.programa.functions[0].id);
}

TEST_F(AgenteApp, UnaHerramientaFallidaNoTocaElPrograma) {
  const Programa antes = app.programa.clonar();
  Turno turno(app);
  // The test expects deleting Main to fail; a failed tool leaves the program, the undo stack and
  // the backup untouched.
  auto r = turno.pedir("delete_function", json{{"name", "Main"}});
  app.atender_eventos_agente();
  const ResultadoHerramienta res = respuesta(r);
  EXPECT_TRUE(res.es_error);
  EXPECT_EQ(app.programa, antes);
  EXPECT_TRUE(app.pila_deshacer.empty());
  EXPECT_FALSE(app.agente.respaldo_agente);
}

TEST_F(AgenteApp, LoQueLlegaTrasTerminadoEnElMismoCuadroSeDescarta) {
  Turno turno(app);
  // Error, Terminado and then more events in one batch: everything after Terminado is dropped.
  turno.enviar(EventoAgente::Error{"La API key de Anthropic no es válida o no tiene permiso. Revísela en \xee\x8b\x96 del agente."});
  turno.enviar(EventoAgente::Terminado{});
  turno.enviar(EventoAgente::Texto{"tarde"});
  auto tarde = turno.pedir("set_program_info", titulo("tarde"));
  app.atender_eventos_agente();
  ASSERT_EQ(app.agente.chat_agente.size(), 1u);
  EXPECT_TRUE(app.agente.chat_agente[0].es<EntradaChat::Error>());
  EXPECT_EQ(app.programa.title, "Inicio");
  // The discarded request's reply channel is closed: the worker would wake.
  ResultadoHerramienta nada;
  // The dropped request's sender is gone, so its receiver reports Cerrado instead of staying
  // empty.
  EXPECT_EQ(tarde.intentar_recibir(nada), EstadoRecepcion::Cerrado);
}

TEST_F(AgenteApp, DetenerAntesYDespuesDeUnCambio) {
  {
    Turno turno(app);
    // A user message in the chat is what a stop puts back into an empty box.
    app.agente.chat_agente.emplace_back(EntradaChat::Usuario{"hazlo"});
    app.agente.estado_agente = "Pensando…";
    // Stopped before any frame, so this request is never applied.
    auto pendiente = turno.pedir("set_program_info", titulo("nunca"));
    app.detener_agente();
    EXPECT_FALSE(app.agente.trabajando);
    EXPECT_FALSE(app.agente.eventos_agente);
    EXPECT_FALSE(app.agente.estado_agente);
    EXPECT_FALSE(app.agente.inicio_turno);
    // The cancel flag is shared with the worker, which can see the stop through it.
    EXPECT_TRUE(app.agente.cancelar_agente->load());
    ASSERT_TRUE(texto_aviso(app));
    // No backup was made yet, so the notice says nothing changed.
    EXPECT_EQ(*texto_aviso(app), "Detenido. No se cambió nada.");
    EXPECT_EQ(app.agente.mensaje_agente, "hazlo");  // blank box: the last message comes back
    ResultadoHerramienta nada;
    EXPECT_EQ(pendiente.intentar_recibir(nada), EstadoRecepcion::Cerrado);
    // The App dropped its receiver, so the worker's sends now fail.
    EXPECT_FALSE(turno.enviar(EventoAgente::Texto{"tarde"}));
    EXPECT_EQ(app.programa.title, "Inicio");
  }
  {
    // A box that already holds text keeps it after a stop.
    app.agente.mensaje_agente = "otra cosa";
    Turno turno(app);
    auto r = turno.pedir("set_program_info", titulo("cambiado"));
    app.atender_eventos_agente();
    respuesta(r);
    app.detener_agente();
    ASSERT_TRUE(texto_aviso(app));
    EXPECT_EQ(*texto_aviso(app),
              "Detenido. Los cambios que alcanzó a hacer siguen en el diagrama; puede revertirlos.");
    EXPECT_EQ(app.agente.mensaje_agente, "otra cosa");  // a box with text is left alone
    EXPECT_EQ(app.programa.title, "cambiado");
    // The backup stays after a stop, so the changes can still be reverted.
    EXPECT_TRUE(app.agente.respaldo_agente);
  }
  // Stopping with no turn running adds nothing.
  const std::size_t n = app.agente.chat_agente.size();
  app.detener_agente();
  EXPECT_EQ(app.agente.chat_agente.size(), n);
}

TEST_F(AgenteApp, RevertirVuelveAlProgramaDelInicioDelTurnoYSePuedeDeshacer) {
  const Programa antes = app.programa.clonar();
  Turno turno(app);
  auto r1 = turno.pedir("set_program_info", titulo("uno"));
  auto r2 = turno.pedir("delete_function", json{{"name", "Otra"}});
  turno.enviar(EventoAgente::Terminado{});
  app.atender_eventos_agente();
  respuesta(r1);
  respuesta(r2);
  const Programa despues = app.programa.clonar();
  // Revert installs the start program as a new undo step and clears the backup, so undo brings the
  // agent's version back.
  app.revertir_cambios_agente();
  EXPECT_EQ(app.programa, antes);
  EXPECT_FALSE(app.agente.respaldo_agente);
  const auto* linea = app.agente.chat_agente.back().como<EntradaChat::Herramienta>();
  ASSERT_TRUE(linea);
  EXPECT_EQ(linea->texto, "Cambios del agente revertidos");
  EXPECT_FALSE(linea->es_error);
  app.deshacer();
  EXPECT_EQ(app.programa, despues);
}

TEST_F(AgenteApp, CancelarUnBloqueNuevoQuitaSoloEseBloqueTrasUnCambioDelAgente) {
  const Programa antes = app.programa.clonar();
  // Inserting the block opens its dialog, held in bloque_editado.
  app.insertar_bloque(Ubicacion{app.programa.functions[0].id, std::nullopt, Rama::Cuerpo, 0}, salida("2"), true);
  ASSERT_TRUE(app.bloque_editado);
  const IdBloque nuevo = app.bloque_editado->bloque.id;
  // While the new block's dialog is open, a turn changes the program.
  Turno turno(app);
  auto r = turno.pedir("set_program_info", titulo("uno"));
  turno.enviar(EventoAgente::Terminado{});
  app.atender_eventos_agente();
  ASSERT_TRUE(respuesta(r).cambio);
  Programa del_agente = app.programa.clonar();
  // The expected outcome: the agent's program without the inserted block.
  ASSERT_TRUE(quitar_bloque(del_agente.functions, nuevo));

  DialogoBloque d = std::move(*app.bloque_editado);
  app.bloque_editado.reset();
  // Closes the new block's dialog as a cancel while the agent's change is in place.
  app.aplicar_dialogo_bloque(std::move(d), false, true);
  // The agent's change stays; only the inserted block is gone.
  EXPECT_EQ(app.programa, del_agente);
  EXPECT_EQ(app.programa.title, "uno");
  EXPECT_FALSE(app.seleccion);
  EXPECT_TRUE(app.sucio);
  // No undo, redo or revert brings the cancelled block back.
  app.deshacer();
  EXPECT_EQ(app.programa, antes);
  app.rehacer();
  EXPECT_EQ(app.programa, del_agente);
  app.revertir_cambios_agente();
  EXPECT_EQ(app.programa, antes);
  app.deshacer();
  EXPECT_EQ(app.programa, del_agente);
  app.deshacer();
  EXPECT_EQ(app.programa, antes);
  EXPECT_TRUE(app.pila_deshacer.empty());
}

TEST_F(AgenteApp, RevertirCierraLosDialogosDeLoQueYaNoEsta) {
  Turno turno(app);
  // The agent inserts a block with a fixed id and then adds a third function, Nueva.
  auto r = turno.pedir("insert_blocks", json::parse(R"({"blocks":[{"id":"nue00001","type":"output","expr":"2"}]})"));
  auto f = turno.pedir("replace_function", json{{"name", "Nueva"}, {"body", json::array()}});
  app.atender_eventos_agente();
  ASSERT_TRUE(respuesta(r).cambio);
  ASSERT_TRUE(respuesta(f).cambio);
  ASSERT_EQ(app.programa.functions.size(), 3u);
  // Dialogs on what the agent made, and a block dialog on what was there before.
  app.editar_bloque("nue00001");
  app.editar_punto("nue00001");
  app.editar_funcion(app.programa.functions[2]);
  ASSERT_TRUE(app.bloque_editado && app.punto_editado && app.funcion_editada);
  // Revert removes both, so all three dialogs close.
  app.revertir_cambios_agente();
  EXPECT_FALSE(app.bloque_editado);
  EXPECT_FALSE(app.punto_editado);
  EXPECT_FALSE(app.funcion_editada);

  // What is still there keeps its dialogs open; a new function has none to lose.
  const IdBloque viejo = app.programa.functions[0].body[0].id;
  Turno otro(app);
  auto t = otro.pedir("set_program_info", titulo("uno"));
  app.atender_eventos_agente();
  respuesta(t);
  app.editar_bloque(viejo);
  // functions[1] is Otra, which the second turn leaves in place.
  app.editar_funcion(app.programa.functions[1]);
  app.revertir_cambios_agente();
  EXPECT_TRUE(app.bloque_editado);
  EXPECT_TRUE(app.funcion_editada);
  // This dialog is for a function not yet in the program, so closing the program's dialogs keeps
  // it open.
  app.nueva_funcion();
  app.cerrar_dialogos_de_programa(false);
  EXPECT_TRUE(app.funcion_editada);
}

TEST_F(AgenteApp, NuevaConversacionDuranteUnTurno) {
  Turno turno(app);
  app.agente.chat_agente.emplace_back(EntradaChat::Usuario{"hola"});
  auto r = turno.pedir("set_program_info", titulo("uno"));
  app.atender_eventos_agente();
  respuesta(r);
  auto vieja = app.agente.conversacion;
  auto bandera = app.agente.cancelar_agente;
  app.agente.mensaje_agente = "borrador";
  // Cancels the running turn, swaps in an empty conversation, clears chat, backup, working flag
  // and channel, and keeps the draft.
  app.nueva_conversacion();
  EXPECT_TRUE(bandera->load());
  EXPECT_NE(app.agente.conversacion, vieja);
  EXPECT_TRUE(app.agente.conversacion->conversacion.mensajes.empty());
  EXPECT_TRUE(app.agente.chat_agente.empty());
  EXPECT_FALSE(app.agente.respaldo_agente);
  EXPECT_FALSE(app.agente.trabajando);
  EXPECT_FALSE(app.agente.eventos_agente);
  EXPECT_EQ(app.agente.mensaje_agente, "borrador");
  // The old turn's later messages are never shown.
  EXPECT_FALSE(turno.enviar(EventoAgente::Texto{"tarde"}));
  app.atender_eventos_agente();
  EXPECT_TRUE(app.agente.chat_agente.empty());
  // The change already installed stays in the program.
  EXPECT_EQ(app.programa.title, "uno");  // what was installed stays
}

TEST_F(AgenteApp, EnviarSinLlaveEnBlancoODuranteUnTurnoNoEmpiezaNada) {
  // Only blanks: after trimming nothing starts and the key panel stays closed.
  app.agente.mostrar_llave = false;
  app.iniciar_turno_agente("  \n\t ");
  EXPECT_TRUE(app.agente.chat_agente.empty());
  EXPECT_FALSE(app.agente.trabajando);

  // With no key, the key panel opens and the message stays in the box.
  app.agente.llave.reset();
  app.agente.mensaje_agente = "hola";
  app.iniciar_turno_agente("hola");
  EXPECT_TRUE(app.agente.mostrar_llave);
  EXPECT_TRUE(app.agente.chat_agente.empty());
  EXPECT_FALSE(app.agente.trabajando);
  EXPECT_EQ(app.agente.mensaje_agente, "hola");

  app.agente.llave = "sk-prueba";
  Turno turno(app);
  // A turn is already running: the new message is ignored and the running turn keeps its channel.
  app.iniciar_turno_agente("otra");
  EXPECT_TRUE(app.agente.chat_agente.empty());
  EXPECT_TRUE(turno.enviar(EventoAgente::Texto{"sigue"}));  // the running turn keeps its channel
}

// ---------------------------------------------------------------------------
// The key check's reply

mode_t permisos(const fs::path& p) {
  // Permission bits only, or 0 when stat fails.
  struct stat st{};
  if (stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// The App is built on demand so a test can change the environment first; the fixture plays the
// check's worker.
class LlaveApp : public ::testing::Test {
 protected:
  EntornoPrueba ep;
  std::unique_ptr<App> app;
  Emisor<RespuestaModelos> emisor;

  void crear() { app = std::make_unique<App>(ep.entorno()); }
  // Stands for a check in flight; the test sends its reply.
  void esperar_respuesta() {
    // Leaves a check pending, as pedir_modelos would.
    auto [e, r] = crear_canal<RespuestaModelos>();
    emisor = std::move(e);
    app->agente.respuesta_modelos = std::move(r);
  }
  // Makes a check pending, sends its reply and handles it in one frame.
  void responder(RespuestaModelos r) {
    esperar_respuesta();
    emisor.enviar(std::move(r));
    app->atender_respuesta_modelos();
  }
  static std::vector<ModeloInfo> lista() { return {{"claude-sonnet-4-5", "Claude Sonnet 4.5"}, {"claude-opus-5", "Claude Opus 5"}}; }
};

TEST_F(LlaveApp, UnaLlaveNuevaSeGuardaSoloTrasUnaRespuestaValida) {
  crear();
  // The typed key has spaces, and the file is expected to hold it trimmed.
  app->agente.llave_escrita = "  sk-nueva  ";
  esperar_respuesta();
  app->atender_respuesta_modelos();  // nothing yet: keeps waiting
  EXPECT_TRUE(app->agente.respuesta_modelos);
  emisor.enviar(RespuestaModelos::Err{"La API key de Anthropic no es válida o no tiene permiso. Revísela en \xee\x8b\x96 del agente."});
  app->atender_respuesta_modelos();
  EXPECT_FALSE(app->agente.respuesta_modelos);
  EXPECT_TRUE(app->agente.error_llave);
  EXPECT_FALSE(app->agente.llave);
  EXPECT_FALSE(fs::exists(ep.datos / "ia.key"));

  responder(RespuestaModelos::Ok{"sk-nueva", lista()});
  EXPECT_EQ(ep.leer("ia.key"), "sk-nueva");
  EXPECT_EQ(permisos(ep.datos / "ia.key"), 0600u);
  // The data folder is created with 0700 along with the 0600 key file.
  EXPECT_EQ(permisos(ep.datos), 0700u);
  EXPECT_EQ(app->agente.llave, "sk-nueva");
  // On success the key panel closes and the typed text is cleared.
  EXPECT_FALSE(app->agente.mostrar_llave);
  EXPECT_TRUE(app->agente.llave_escrita.empty());
  EXPECT_EQ(app->agente.modelo, "claude-opus-5");
  EXPECT_EQ(app->agente.modelos.size(), 2u);
  EXPECT_TRUE(app->agente.error_llave);  // cleared only when a new check starts
}

TEST_F(LlaveApp, LaLlaveDelEntornoNuncaSeEscribe) {
  (*ep.variables)["ANTHROPIC_API_KEY"] = "sk-del-entorno";
  crear();
  ASSERT_EQ(app->agente.llave, "sk-del-entorno");
  app->agente.modelo = "claude-sonnet-4-5";
  app->agente.mostrar_llave = true;
  app->agente.llave_escrita = "escrito";
  // A valid check of the environment's key writes no file and leaves the chosen model, the panel
  // and the typed text as they were; only the model list changes.
  responder(RespuestaModelos::Ok{"sk-del-entorno", lista()});
  EXPECT_FALSE(fs::exists(ep.datos / "ia.key"));
  EXPECT_EQ(app->agente.modelo, "claude-sonnet-4-5");
  EXPECT_EQ(app->agente.modelos.size(), 2u);
  EXPECT_TRUE(app->agente.mostrar_llave);  // the panel is left as it is
  EXPECT_EQ(app->agente.llave_escrita, "escrito");
}

TEST_F(LlaveApp, SiNoSePuedeGuardarLaLlaveNadaCambia) {
  ep.escribir("bloqueo", "");
  EntornoApp e = ep.entorno();
  // The data folder would sit under a regular file, so creating it fails and the key cannot be
  // saved.
  e.datos = ep.datos / "bloqueo" / "datos";  // a folder under a file
  app = std::make_unique<App>(e);
  app->agente.llave = "sk-vieja";
  app->agente.modelos = {{"claude-x", "X"}};
  app->agente.modelo = "claude-x";
  responder(RespuestaModelos::Ok{"sk-nueva", lista()});
  ASSERT_TRUE(app->agente.error_llave);
  // The error starts with the prefix and carries a reason after it.
  EXPECT_EQ(app->agente.error_llave->rfind("No se pudo guardar la llave: ", 0), 0u);
  EXPECT_GT(app->agente.error_llave->size(), std::string("No se pudo guardar la llave: ").size());
  // A failed save leaves the previous key, model list and model as they were.
  EXPECT_EQ(app->agente.llave, "sk-vieja");
  EXPECT_EQ(app->agente.modelos.size(), 1u);
  EXPECT_EQ(app->agente.modelo, "claude-x");
}

}  // namespace
