// Keyboard shortcuts and dropped files, read once per frame from the
// toolkit's input. The command key of the shortcuts is Ctrl.
#include "app/atajos.hpp"

#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/comandos_archivo.hpp"
#include "marco/texto_seleccionable.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

// Pressed in this frame (auto-repeat included); several presses act once.
bool pulsada(int tecla) { return ImGui::IsKeyPressed(tecla, true); }
bool alguna(std::initializer_list<int> teclas) {
  for (int t : teclas) {
    if (pulsada(t)) return true;
  }
  return false;
}

}  // namespace

void App::detener_agente() {
  if (!agente.trabajando) return;
  agente.cancelar_agente->store(true);
  agente.trabajando = false;
  agente.eventos_agente.reset();
  agente.estado_agente.reset();
  agente.inicio_turno.reset();
  agente.chat_agente.emplace_back(EntradaChat::Aviso{
      agente.respaldo_agente ? "Detenido. Los cambios que alcanzó a hacer siguen en el diagrama; puede revertirlos."
                             : "Detenido. No se cambió nada."});
  if (texto::en_blanco(agente.mensaje_agente)) {
    for (auto it = agente.chat_agente.rbegin(); it != agente.chat_agente.rend(); ++it) {
      if (const auto* u = it->como<EntradaChat::Usuario>()) {
        agente.mensaje_agente = u->texto;
        break;
      }
    }
  }
}

bool dialogo_abierto(const App& app) {
  return app.bloque_editado || app.funcion_editada || app.confirmacion || app.punto_editado;
}

void atender_atajos(App& app) {
  const ImGuiIO& io = ImGui::GetIO();
  const bool cmd = io.KeyCtrl;
  const bool mayus = io.KeyShift;
  const bool con_foco = io.WantTextInput;

  // Keys that act even while a text field has the keyboard.
  if (pulsada(GLFW_KEY_ESCAPE) && app.agente.trabajando) {
    app.detener_agente();
    return;
  }
  if (pulsada(GLFW_KEY_F5)) {
    if (mayus) {
      app.detener_ejecucion();
    } else {
      app.ejecutar_o_pausar();
    }
  }
  if (pulsada(GLFW_KEY_F6)) {
    if (!app.ajustes.depurar) {
      app.ajustes.depurar = true;
      app.ajustes.guardar();
    }
    app.pestana_derecha = PestanaDerecha::Variables;
    app.paso_adelante();
  }
  if (pulsada(GLFW_KEY_F10)) {
    if (mayus) {
      app.paso_atras();
    } else {
      app.paso_adelante();
    }
  }
  if (con_foco) return;

  // Keys a focused text field keeps for itself.
  if (pulsada(GLFW_KEY_ESCAPE)) {
    app.menu_abierto.reset();
    app.seleccion.reset();
    app.vista_amplia = false;
  }
  if (pulsada(GLFW_KEY_F9) && app.seleccion) app.alternar_punto(*app.seleccion);
  if (cmd && pulsada(GLFW_KEY_Z)) {
    if (mayus) {
      app.rehacer();
    } else {
      app.deshacer();
    }
  }
  if (cmd && pulsada(GLFW_KEY_Y)) app.rehacer();
  if (cmd && pulsada(GLFW_KEY_S)) app.guardar(mayus);
  if (cmd && pulsada(GLFW_KEY_O)) app.pedir_accion_archivo(AccionArchivo{AccionArchivo::AbrirDialogo{}});
  if (cmd && pulsada(GLFW_KEY_N)) app.pedir_accion_archivo(AccionArchivo{AccionArchivo::Nuevo{}});
  // "=" and "+" (its own key on Spanish keyboards, where "-" sits on the US "/").
  if (cmd && alguna({GLFW_KEY_EQUAL, GLFW_KEY_KP_ADD, GLFW_KEY_RIGHT_BRACKET})) {
    app.zoom = std::min(app.zoom + 0.1f, 2.5f);
  }
  if (cmd && alguna({GLFW_KEY_MINUS, GLFW_KEY_KP_SUBTRACT, GLFW_KEY_SLASH})) {
    app.zoom = std::max(app.zoom - 0.1f, 0.2f);
  }
  if (cmd && alguna({GLFW_KEY_0, GLFW_KEY_KP_0})) app.zoom = 1.0f;
  if (!cmd && pulsada(GLFW_KEY_F)) {
    app.vista_amplia = !app.vista_amplia;
    app.ajustar_vista = true;
  }
  if (mayus && pulsada(GLFW_KEY_1)) app.ajustar_vista = true;

  // Block commands on the selected block, when it still exists.
  auto seleccionado = [&app]() -> std::optional<IdBloque> {
    if (!app.seleccion || !buscar_bloque_en_funciones(app.programa.functions, *app.seleccion)) return std::nullopt;
    return *app.seleccion;
  };
  if (alguna({GLFW_KEY_DELETE, GLFW_KEY_BACKSPACE})) {
    if (auto id = seleccionado()) app.eliminar_bloque(*id);
  }
  if (alguna({GLFW_KEY_ENTER, GLFW_KEY_KP_ENTER})) {
    if (auto id = seleccionado()) app.editar_bloque(*id);
  }
  if (cmd && pulsada(GLFW_KEY_D)) {
    if (auto id = seleccionado()) app.duplicar_bloque(*id);
  }
  // Text selected in a console or chat bubble is what Ctrl+C copies; else the block.
  if (cmd && pulsada(GLFW_KEY_C)) {
    if (ui::hay_seleccion()) {
      if (app.entorno.portapapeles) app.entorno.portapapeles->escribir_texto(ui::texto_seleccionado());
    } else if (auto id = seleccionado()) {
      app.copiar_bloque(*id);
    }
  }
  if (cmd && pulsada(GLFW_KEY_X)) {
    if (auto id = seleccionado()) app.cortar_bloque(*id);
  }
  if (cmd && pulsada(GLFW_KEY_V) && app.portapapeles) app.pegar_bloque();
}

void atender_archivos_soltados(App& app, const std::vector<std::filesystem::path>& soltados) {
  for (const std::filesystem::path& ruta : soltados) {
    if (extension_tesmora(ruta)) {
      app.pedir_accion_archivo(AccionArchivo{AccionArchivo::AbrirRuta{ruta}});
      return;
    }
  }
}

}  // namespace tesmora
