// The agent tab worked by its accessible names in the window: suggestions and the send
// row, Enter with and without Shift, the model selector, the key panel and
// the working state.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../agente/servidor_falso.hpp"
#include "agente/cliente_api.hpp"
#include "banco.hpp"
#include "estilo/fuentes.hpp"

namespace tesmora {
namespace {

using prueba::Banco;
using prueba::Mano;

// The whole window through the per-frame update, with the agent tab chosen.
class PestanaAgente : public ::testing::Test {
 protected:
  Banco b;
  Mano mano{[this] { b.cuadro_libre(); }};

  void SetUp() override {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_KeyPadEnter] = GLFW_KEY_KP_ENTER;
    io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
    io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
    // Nothing here may reach the real service.
    b.app->agente.destino_api.origen = "http://127.0.0.1:1";
    b.app->pestana_derecha = PestanaDerecha::Agente;
  }

  EstadoAgente& ag() { return b.app->agente; }

  // Frames until the running turn or key check is over (at most ~10 s).
  void esperar_fin() {
    for (int i = 0; i < 1000 && (ag().trabajando || ag().respuesta_modelos); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      mano.cuadro();
    }
  }
};

TEST_F(PestanaAgente, ElMenuDeUnaBurbujaSeAbreYCopiaSuTextoEntero) {
  const std::string texto = "Respuesta " + std::string(30'000, 'x') + " fin";
  ag().chat_agente.push_back(EntradaChat::Asistente{texto});
  mano.cuadros(2);
  const ImGuiWindow* chat = nullptr;
  for (const ImGuiWindow* w : GImGui->Windows) {
    if (std::string_view(w->Name).find("##chat-agente") != std::string_view::npos) chat = w;
  }
  ASSERT_NE(chat, nullptr);
  // The bubble starts at the chat's top left, inside its margin of 14.
  mano.clic_en(ImVec2(chat->Pos.x + 30, chat->Pos.y + 30), 1);
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Copiar"));
  EXPECT_EQ(b.app->entorno.portapapeles->leer_texto(), texto);
  mano.cuadro();
  EXPECT_FALSE(mano.existe("Copiar"));
}

TEST_F(PestanaAgente, UnaSugerenciaSinLlaveAbreElPanelYNoEnviaNada) {
  ag().llave.reset();
  ag().mostrar_llave = false;
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Explícame qué hace este diagrama"));
  EXPECT_TRUE(ag().mostrar_llave);
  EXPECT_TRUE(ag().chat_agente.empty());
  EXPECT_FALSE(ag().trabajando);
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Panel de API key"));
}

TEST_F(PestanaAgente, UnaSugerenciaSeEnviaAlMomentoYDejaPasoALaConversacion) {
  // The call is answered (with a refused key) only once the test lets it.
  prueba::ServidorFalso servidor;
  std::atomic<bool> soltar{false};
  servidor.encolar(prueba::RespuestaGuion{401, R"({"error":{"message":"invalid x-api-key"}})", [&] {
                                            while (!soltar) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                          },
                                          {}});
  ag().destino_api.origen = servidor.origen();
  ag().llave = "sk-prueba";
  ag().mostrar_llave = false;
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Revisa si hay errores y corrígelos"));
  ASSERT_FALSE(ag().chat_agente.empty());
  EXPECT_EQ(ag().chat_agente[0].como<EntradaChat::Usuario>()->texto, "Revisa si hay errores y corrígelos");
  EXPECT_TRUE(ag().trabajando);
  mano.cuadro();
  EXPECT_FALSE(mano.existe("Explícame qué hace este diagrama"));
  EXPECT_TRUE(mano.existe("Detener al agente"));
  EXPECT_FALSE(mano.existe("Enviar"));
  ASSERT_TRUE(mano.existe("Modelo"));
  EXPECT_FALSE(mano.buscar("Modelo")->habilitado);
  soltar = true;
  esperar_fin();
  ASSERT_FALSE(ag().trabajando);
  const auto* error = ag().chat_agente.back().como<EntradaChat::Error>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->texto, "La API key de Anthropic no es válida o no tiene permiso. Revísela en \xee\x8b\x96 del agente.");
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Enviar"));
  // The wording points to the header's key button by its glyph, and the chat's
  // text face draws every character of it (no missing-glyph box).
  EXPECT_TRUE(mano.existe("Panel de API key"));
  EXPECT_NE(error->texto.find(GLIFO_LLAVE_AGENTE), std::string::npos);
  for (float tamano : {12.5f, 13.0f, 13.5f}) {
    ImFont* f = fuente(Familia::Proporcional, tamano);
    const char* p = error->texto.c_str();
    const char* fin = p + error->texto.size();
    while (p < fin) {
      unsigned int c = 0;
      p += ImTextCharFromUtf8(&c, p, fin);
      EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << c;
    }
  }
}

TEST_F(PestanaAgente, IntroEnviaMayusIntroParteLaLineaYUnTextoEnBlancoNoSeEnvia) {
  ag().llave.reset();  // a send only opens the key panel: no thread is started
  ag().mostrar_llave = false;
  mano.cuadro();
  ASSERT_TRUE(mano.escribir("Mensaje para Claude", "   "));
  EXPECT_FALSE(mano.buscar("Enviar")->habilitado);
  mano.tecla(GLFW_KEY_ENTER);
  EXPECT_FALSE(ag().mostrar_llave);
  EXPECT_EQ(ag().mensaje_agente, "   ");

  // The turn's one call is answered only at the end of the test.
  prueba::ServidorFalso servidor;
  std::atomic<bool> soltar{false};
  servidor.encolar(prueba::RespuestaGuion{200, R"({"content":[],"stop_reason":"end_turn"})", [&] {
                                            while (!soltar) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                          },
                                          {}});
  ag().destino_api.origen = servidor.origen();
  ag().mensaje_agente.clear();
  ag().llave = "sk-prueba";
  mano.fuera();
  ASSERT_TRUE(mano.escribir("Mensaje para Claude", "uno"));
  mano.tecla(GLFW_KEY_ENTER, {.mayus = true});
  mano.teclear("dos");
  EXPECT_EQ(ag().mensaje_agente, "uno\ndos");
  EXPECT_TRUE(ag().chat_agente.empty());
  mano.tecla(GLFW_KEY_ENTER);
  ASSERT_EQ(ag().chat_agente.size(), 1u);
  EXPECT_EQ(ag().chat_agente[0].como<EntradaChat::Usuario>()->texto, "uno\ndos");
  EXPECT_TRUE(ag().mensaje_agente.empty());
  // The box keeps the keyboard with an empty text: typing starts afresh.
  mano.teclear("tres");
  EXPECT_EQ(ag().mensaje_agente, "tres");
  // Enter while the turn runs sends nothing and breaks no line.
  ASSERT_TRUE(ag().trabajando);
  mano.tecla(GLFW_KEY_ENTER);
  EXPECT_EQ(ag().mensaje_agente, "tres");
  EXPECT_EQ(ag().chat_agente.size(), 1u);
  // Esc stops the turn and leaves what was typed.
  mano.tecla(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(ag().trabajando);
  EXPECT_EQ(ag().mensaje_agente, "tres");
  soltar = true;
}

TEST_F(PestanaAgente, ElSelectorDeModeloGuardaLaEleccion) {
  ag().modelos.clear();
  ag().modelo = "claude-x";
  mano.cuadro();
  ASSERT_TRUE(mano.existe("Modelo"));
  EXPECT_FALSE(mano.buscar("Modelo")->habilitado);

  ag().modelos = {{"claude-opus-5", "Claude Opus 5"}, {"claude-sonnet-4-5", "Claude Sonnet 4.5"}};
  ag().modelo = "claude-opus-5";
  mano.cuadro();
  EXPECT_TRUE(mano.buscar("Modelo")->habilitado);
  ASSERT_TRUE(mano.clic("Modelo"));
  mano.cuadro();  // the list has its size from the second frame on
  ASSERT_TRUE(mano.clic("Claude Sonnet 4.5"));
  EXPECT_EQ(ag().modelo, "claude-sonnet-4-5");
  EXPECT_EQ(b.app->ajustes.modelo, "claude-sonnet-4-5");
  const auto guardado = b.leer(b.datos / "ajustes.json");
  ASSERT_TRUE(guardado);
  EXPECT_NE(guardado->find("\"claude-sonnet-4-5\""), std::string::npos);
}

TEST_F(PestanaAgente, PanelDeLlave) {
  ag().llave = "sk-ant-abcdef1234";
  ag().modelos = {{"claude-opus-5", "Claude Opus 5"}};
  ag().modelo = "claude-opus-5";
  ag().mostrar_llave = false;
  mano.cuadro();
  EXPECT_FALSE(mano.existe("API key"));
  ASSERT_TRUE(mano.clic("Panel de API key"));
  EXPECT_TRUE(ag().mostrar_llave);
  mano.cuadro();
  EXPECT_FALSE(mano.buscar("Guardar")->habilitado);

  // Saving checks the trimmed key; nobody answers on port 1.
  ASSERT_TRUE(mano.escribir("API key", "  sk-nueva  "));
  EXPECT_TRUE(mano.buscar("Guardar")->habilitado);
  ASSERT_TRUE(mano.clic("Guardar"));
  EXPECT_TRUE(ag().respuesta_modelos);
  esperar_fin();
  EXPECT_EQ(ag().error_llave, "No se pudo contactar a Anthropic. Revise su conexión a internet.");
  EXPECT_EQ(ag().llave, "sk-ant-abcdef1234");
  EXPECT_FALSE(std::filesystem::exists(b.datos / "ia.key"));

  b.escribir(b.datos / "ia.key", "sk-ant-abcdef1234");
  ASSERT_TRUE(mano.clic("Borrar la llave guardada"));
  EXPECT_FALSE(std::filesystem::exists(b.datos / "ia.key"));
  EXPECT_FALSE(ag().llave);
  EXPECT_TRUE(ag().modelos.empty());
  EXPECT_EQ(ag().modelo, "claude-opus-5");
  mano.cuadro();
  EXPECT_FALSE(mano.existe("Borrar la llave guardada"));
}

TEST_F(PestanaAgente, ElFinalDeLaLlaveGuardada) {
  ag().mostrar_llave = true;
  for (const auto& [llave, visto] : {std::pair{"sk-ant-abcdef1234", "Llave guardada …1234"},
                                     std::pair{"abc", "Llave guardada …abc"}}) {
    ag().llave = llave;
    mano.cuadro();
    EXPECT_TRUE(mano.existe(visto)) << mano.nombres();
  }
}

TEST_F(PestanaAgente, IndicadorDeTrabajoYBotonDeRevertir) {
  ag().llave = "sk-prueba";
  auto [emisor, receptor] = crear_canal<EventoAgente>();
  ag().eventos_agente = std::move(receptor);
  ag().trabajando = true;
  ag().inicio_turno = b.app->ahora();
  ag().chat_agente.emplace_back(EntradaChat::Usuario{"hola"});
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Claude: Pensando…"));
  emisor.enviar(EventoAgente::Estado{"Trabajando…"});
  b.avanzar(std::chrono::milliseconds(3200));
  mano.cuadro();
  EXPECT_TRUE(mano.existe("Claude: Trabajando…"));

  // A change installed by the turn offers the revert once the turn is over.
  ag().respaldo_agente = b.app->programa.clonar();
  mano.cuadro();
  EXPECT_FALSE(mano.existe("Revertir cambios del agente"));
  emisor.enviar(EventoAgente::Terminado{});
  mano.cuadro();
  mano.cuadro();
  EXPECT_FALSE(mano.existe("Claude: Trabajando…"));
  ASSERT_TRUE(mano.clic("Revertir cambios del agente"));
  EXPECT_FALSE(ag().respaldo_agente);
  EXPECT_EQ(ag().chat_agente.back().como<EntradaChat::Herramienta>()->texto, "Cambios del agente revertidos");
}

TEST_F(PestanaAgente, NuevaConversacionDuranteUnTurnoVuelveALaIntroduccion) {
  ag().llave = "sk-prueba";
  auto [emisor, receptor] = crear_canal<EventoAgente>();
  ag().eventos_agente = std::move(receptor);
  ag().trabajando = true;
  ag().chat_agente.emplace_back(EntradaChat::Usuario{"hola"});
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Nueva conversación"));
  EXPECT_TRUE(mano.existe("Explícame qué hace este diagrama"));
  EXPECT_TRUE(mano.existe("Enviar"));
  EXPECT_FALSE(emisor.enviar(EventoAgente::Texto{"tarde"}));
}

}  // namespace
}  // namespace tesmora
