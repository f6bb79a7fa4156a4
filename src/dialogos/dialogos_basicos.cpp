// The dialog windows in their plain form: the confirmation window, and for the
// block, function and breakpoint editors a window that shows what is being
// edited and closes (cancelling a just-inserted block undoes the insertion).
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "lienzo/disposicion.hpp"

namespace tesmora {
namespace {

// The position is set every frame, the size follows the content, and the toolkit's title bar is
// replaced by the header the helper draws; nothing is saved between runs.
constexpr ImGuiWindowFlags DIALOGO = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar;

// A centred dialog window; `dibujar` lays out the body and returns whether
// the dialog stays open.
template <typename F>
bool ventana_dialogo(const char* id, const char* encabezado, F&& dibujar) {
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  // With pivot 0.5, 0.5 and ImGuiCond_Always, the window's centre sits on the screen centre each
  // frame, so it stays centred as auto-resize changes its size.
  ImGui::SetNextWindowPos(ImVec2(pantalla.x / 2, pantalla.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // The width stays between 360 and 560; the height is capped at the screen height.
  ImGui::SetNextWindowSizeConstraints(ImVec2(360, 0), ImVec2(560, pantalla.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 18));
  ImGui::Begin(id, nullptr, DIALOGO);
  // Popped right after Begin, because the padding is read when the window begins.
  ImGui::PopStyleVar();
  // Raised every frame so it stays over the canvas after a click elsewhere.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindowRead());
  const ImVec2 min = ImGui::GetWindowPos(), tam = ImGui::GetWindowSize();
  // The shadow goes on the background list, behind every window, around this window's rectangle.
  dibujar_sombra(ImGui::GetBackgroundDrawList(), min, ImVec2(min.x + tam.x, min.y + tam.y), 6, alfa_sombra());
  empujar_fuente(Familia::Proporcional, 14.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, acento());
  ImGui::TextUnformatted(encabezado);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  const bool abierta = dibujar();
  ImGui::End();
  return abierta;
}

void texto_tenue_envuelto(const std::string& texto) {
  ImGui::PushStyleColor(ImGuiCol_Text, texto_tenue());
  // Text wraps 480 pixels right of the current cursor.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 480);
  ImGui::TextUnformatted(texto.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void dialogo_confirmacion(App& app) {
  if (!app.confirmacion) return;
  // The confirmation is moved out of App while it is drawn; the end of this function decides
  // whether it goes back.
  Confirmacion c = std::move(*app.confirmacion);
  app.confirmacion.reset();
  bool confirmado = false;
  const bool abierta = ventana_dialogo("##dialogo-confirmar", c.titulo.c_str(), [&] {
    empujar_fuente(Familia::Negrita, 18.0f);
    ImGui::TextUnformatted(c.pregunta.c_str());
    ImGui::PopFont();
    texto_tenue_envuelto(c.mensaje);
    ImGui::Dummy(ImVec2(0, 6));
    // Returning false closes the window with `confirmado` still false.
    if (boton("Cancelar", false)) return false;
    ImGui::SameLine();
    // For a dangerous action the button is red with white text, as wide as its label plus 24 and
    // 32 high; all five colours are popped together.
    if (c.peligro) {
      const ImU32 rojo = rojo_error();
      ImGui::PushStyleColor(ImGuiCol_Button, rojo);
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rojo);
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, rojo);
      ImGui::PushStyleColor(ImGuiCol_Border, rojo);
      ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
      const ImVec2 medida = ImGui::CalcTextSize(c.boton.c_str());
      confirmado = ImGui::Button(c.boton.c_str(), ImVec2(medida.x + 24, 32));
      ImGui::PopStyleColor(5);
    } else {
      confirmado = boton(c.boton, true);
    }
    // The window stays open unless confirmed or Esc was pressed this frame.
    return !confirmado && !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
  });
  if (confirmado) {
    app.realizar_accion_archivo(std::move(c.accion));
  } else if (abierta && !app.confirmacion) {
    app.confirmacion = std::move(c);
  }
}

void editor_bloque(App& app) {
  if (!app.bloque_editado) return;
  const std::string rotulo = rotulo_bloque(*app.bloque_editado);
  bool cancelar = false;
  const bool abierta = ventana_dialogo("##dialogo-bloque", "Bloque", [&] {
    empujar_fuente(Familia::Negrita, 18.0f);
    ImGui::TextUnformatted(std::string(etiqueta_tipo_bloque(app.bloque_editado->tipo())).c_str());
    ImGui::PopFont();
    texto_tenue_envuelto(rotulo);
    ImGui::Dummy(ImVec2(0, 6));
    // Esc counts as Cancelar. The Aceptar button below is not drawn in the frame `cancelar` is
    // set.
    cancelar = boton("Cancelar", false) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    ImGui::SameLine();
    return !cancelar && !boton("Aceptar", true);
  });
  if (abierta) return;
  // Cancelling a block that was just inserted undoes the insertion and clears the selection;
  // Aceptar, or cancelling an existing block, only closes.
  if (cancelar && app.bloque_nuevo) {
    app.deshacer();
    app.seleccion.reset();
  }
  app.bloque_editado.reset();
  app.bloque_nuevo = false;
}

void editor_funcion(App& app) {
  if (!app.funcion_editada) return;
  const bool abierta = ventana_dialogo("##dialogo-funcion", "Función", [&] {
    empujar_fuente(Familia::Negrita, 18.0f);
    ImGui::TextUnformatted(app.funcion_editada->name.c_str());
    ImGui::PopFont();
    ImGui::Dummy(ImVec2(0, 6));
    return !boton("Cerrar", false) && !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
  });
  if (!abierta) {
    app.funcion_editada.reset();
    app.funcion_nueva = false;
  }
}

void dialogo_punto(App& app) {
  if (!app.punto_bloque) return;
  const bool abierta = ventana_dialogo("##dialogo-punto", "Punto de interrupción", [&] {
    texto_tenue_envuelto(app.punto_condicion.empty() ? "Sin condición" : app.punto_condicion);
    ImGui::Dummy(ImVec2(0, 6));
    return !boton("Cerrar", false) && !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
  });
  if (!abierta) app.punto_bloque.reset();
}

void ayuda(App& app) {
  if (!app.mostrar_ayuda) return;
  // The window's result becomes `mostrar_ayuda` directly; only Cerrar closes it, since Esc is not
  // read here.
  app.mostrar_ayuda = ventana_dialogo("##ayuda", "Ayuda", [&] {
    ImGui::TextUnformatted("F5 ejecutar o pausar · F10 paso · ⇧F10 paso atrás · ⇧F5 detener");
    ImGui::TextUnformatted("⌘Z deshacer · ⇧⌘Z rehacer · ⌘S guardar · ⌘O abrir · ⌘N nuevo");
    ImGui::Dummy(ImVec2(0, 6));
    return !boton("Cerrar", false);
  });
}

}  // namespace

void App::mostrar_dialogos() {
  // Each helper raises its window when drawn, so the later ones end up in front: help over
  // breakpoint over confirmation over function over block.
  editor_bloque(*this);
  editor_funcion(*this);
  dialogo_confirmacion(*this);
  dialogo_punto(*this);
  ayuda(*this);
}

}  // namespace tesmora
