// A plain window frame: one row of essential buttons on top and the pop-up
// menus' items. The side bars and the status strip are in their own files;
// the central panel is the canvas's.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/comandos_archivo.hpp"
#include "ejemplos/ejemplos.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "lienzo/disposicion.hpp"
#include "marco/marco.hpp"
#include "modelo/arbol.hpp"
#include "plataforma/gui_ventana.hpp"

namespace tesmora {
namespace {

// Screen point 4 below the bottom-left corner of the item drawn last. A menu opened from that
// button is anchored there.
Vec2f bajo_el_ultimo() {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  return {min.x, max.y + 4};
}

}  // namespace

void mostrar_barra_herramientas(App& app) {
  // A click only stores the menu in app.menu_abierto. The box itself is drawn later from that
  // value, so the toolbar never draws menu rows.
  if (boton("Archivo  \xee\x84\xb6##archivo", false)) app.menu_abierto = MenuEmergente{MenuEmergente::Archivo{bajo_el_ultimo()}};
  ImGui::SameLine();
  if (boton("Ejemplos  \xee\x84\xb6##ejemplos", false)) {
    app.menu_abierto = MenuEmergente{MenuEmergente::Ejemplos{bajo_el_ultimo()}};
  }
  ImGui::SameLine();
  // BeginDisabled must pair with EndDisabled around the one button. Undo is greyed out while its
  // stack is empty.
  ImGui::BeginDisabled(app.pila_deshacer.empty());
  if (boton("\xee\x80\xb8##deshacer", false)) app.deshacer();
  ImGui::EndDisabled();
  // IsItemHovered refers to the button just drawn. AllowWhenDisabled keeps its tooltip showing
  // while the button is greyed out.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Deshacer (⌘Z)");
  ImGui::SameLine();
  ImGui::BeginDisabled(app.pila_rehacer.empty());
  if (boton("\xee\x80\xb6##rehacer", false)) app.rehacer();
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Rehacer (⇧⌘Z)");
  ImGui::SameLine(0, 24);
  // A session that waits for input blocks Ejecutar/Continuar and the step button until it gets
  // that input.
  const bool esperando = app.ejecucion && app.ejecucion->estado == EstadoSesion::EsperandoEntrada;
  // While running, the wide button pauses by clearing ejecutando directly. Otherwise it calls
  // ejecutar_o_pausar and reads Continuar when a session is stopped in step state.
  if (app.ejecutando) {
    if (boton("\xee\x8e\x9e  Pausar", true, ImVec2(118, 32))) app.ejecutando = false;
  } else {
    const bool continuar = app.ejecucion && app.ejecucion->estado == EstadoSesion::EnPaso;
    ImGui::BeginDisabled(esperando);
    if (boton(continuar ? "\xee\x81\x82  Continuar" : "\xee\x81\x82  Ejecutar", true, ImVec2(128, 32))) {
      app.ejecutar_o_pausar();
    }
    ImGui::EndDisabled();
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(esperando);
  if (boton("\xee\x96\xa6##paso", false)) app.paso_adelante();
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Paso adelante (F10)");
  ImGui::SameLine();
  // Detener is enabled only while a session exists.
  ImGui::BeginDisabled(!app.ejecucion);
  if (boton("\xee\x91\xac##detener", false)) app.detener_ejecucion();
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Detener (⇧F5)");

  ImGui::SameLine(0, 24);
  ImGui::AlignTextToFramePadding();
  // velocidad_de gives the current speed's name. It is turned into a std::string so that Text gets
  // a null-terminated string.
  ImGui::Text("%s", std::string(velocidad_de(app.ajustes.velocidad).nombre).c_str());
  ImGui::SameLine();
  if (boton("\xee\x98\xa8##velocidad", false)) {
    // The next index wraps to the first one after the last. With NUM_VELOCIDADES 4, index 3
    // becomes (3 + 1) % 4 = 0. The setting is saved at once.
    app.ajustes.velocidad = (indice_velocidad(app.ajustes.velocidad) + 1) % NUM_VELOCIDADES;
    app.ajustes.guardar();
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Cambiar la velocidad");

  // The remaining controls start 310 points before the window's right edge. If earlier buttons
  // already reach further, the cursor stays where it is so nothing overlaps.
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowWidth() - 310));
  if (boton("\xee\x8f\xa8##ayuda", app.mostrar_ayuda)) app.mostrar_ayuda = !app.mostrar_ayuda;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Ayuda");
  ImGui::SameLine();
  // Icon and tooltip follow OSCURO, the theme in effect, while the click flips the stored setting
  // and saves it.
  if (boton(OSCURO ? "\xee\x91\xb2##tema" : "\xee\x8c\xb0##tema", false)) {
    app.ajustes.oscuro = !app.ajustes.oscuro;
    app.ajustes.guardar();
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip(OSCURO ? "Tema claro" : "Tema oscuro");
  ImGui::SameLine();
  // Each press changes zoom by 0.1, limited to 0.2 at the low end and 2.5 at the high end.
  if (boton("\xee\x8c\xaa##alejar", false)) app.zoom = std::max(app.zoom - 0.1f, 0.2f);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  // Adding 0.5 before truncating rounds to the nearest percent. A zoom stored as 0.6999 shows 70
  // rather than 69.
  ImGui::Text("%d%%", static_cast<int>(app.zoom * 100 + 0.5f));
  ImGui::SameLine();
  if (boton("\xee\x8f\x94##acercar", false)) app.zoom = std::min(app.zoom + 0.1f, 2.5f);
}

// Which rows are drawn depends on the alternative held in menu.v. A chosen row overwrites
// pendiente, and app is only read here.
void mostrar_menu_izquierdo(const MenuEmergente& menu, AccionPendiente& pendiente, const App& app) {
  // Rows of a grid at least 30 high: icon and text on the left, the shortcut
  // on the right in the muted colour.
  constexpr float ANCHO = 320, ALTO = 30;
  // Each row is an empty-labelled Selectable 320 by 30 points. Icon, text and shortcut are painted
  // over it at x offsets 8 and 32, centred vertically. With font 14, y = p.y + 8.
  auto fila = [&](const char* icono, const char* texto, const char* atajo, AccionPendiente accion) {
    // The row text scopes the "##fila" id. Recent files and block types push a second id, since
    // their texts can repeat.
    ImGui::PushID(texto);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // Chosen on release, like a menu item.
    if (ImGui::Selectable("##fila", false, ImGuiSelectableFlags_SelectOnRelease, ImVec2(ANCHO, ALTO))) {
      pendiente = std::move(accion);
    }
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImDrawList* lista = ImGui::GetWindowDrawList();
    const float y = p.y + (ALTO - ImGui::GetFontSize()) / 2;
    lista->AddText(ImVec2(p.x + 8, y), tinta(), icono);
    lista->AddText(ImVec2(p.x + 32, y), tinta(), texto);
    if (atajo) {
      const float w = ImGui::CalcTextSize(atajo).x;
      // The shortcut ends 8 points before the row's right edge.
      lista->AddText(ImVec2(p.x + ANCHO - 8 - w, y), texto_tenue(), atajo);
    }
    ImGui::PopID();
  };
  // Zero vertical spacing makes consecutive rows touch.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
  if (std::holds_alternative<MenuEmergente::Archivo>(menu.v)) {
    fila("\xee\x88\xb0", "Nuevo", "⌘N", accion_nuevo());
    fila("\xee\x89\x96", "Importar / abrir .tesmora…", "⌘O", accion_abrir());
    fila("\xee\x89\x88", "Guardar", "⌘S", accion_guardar());
    fila("\xee\xab\xb0", "Exportar como .tesmora…", "⇧⌘S", accion_guardar_como());
    ImGui::Separator();
    fila("\xee\x8a\x80", "Importar funciones de otro .tesmora…", nullptr, accion_importar_funciones());
    ImGui::Separator();
    fila("\xee\x8b\x8a", "Exportar diagrama como imagen (SVG)", nullptr, accion_exportar_svg());
    fila("\xee\xab\xb0", "Exportar pseudocódigo (.txt)", nullptr, accion_exportar_pseudocodigo());
    ImGui::Separator();
    fila(app.ajustes.oscuro ? "\xee\x91\xb2" : "\xee\x8c\xb0", app.ajustes.oscuro ? "Tema claro" : "Tema oscuro",
         nullptr, accion_cambiar_tema());
    if (!app.ajustes.recientes.empty()) {
      ImGui::Separator();
      ImGui::TextDisabled("  Recientes");
      for (const std::string& r : app.ajustes.recientes) {
        ImGui::PushID(r.c_str());
        std::string nombre = nombre_de_archivo(std::filesystem::path(r));
        fila("\xee\x88\xb0", nombre.c_str(), nullptr, accion_abrir_reciente(r));
        ImGui::PopID();
      }
    }
  } else if (std::holds_alternative<MenuEmergente::Ejemplos>(menu.v)) {
    ImGui::TextDisabled("  Programas de ejemplo");
    for (std::size_t i = 0; i < EJEMPLOS.size(); ++i) {
      fila("\xee\x8b\x9e", std::string(EJEMPLOS[i].titulo).c_str(), nullptr, accion_abrir_ejemplo(i));
    }
  } else if (const auto* b = std::get_if<MenuEmergente::DeBloque>(&menu.v)) {
    const Funcion& f = app.funcion_en_vista();
    // The function's start and end nodes are named by its id plus ":start" or ":end". They offer
    // only "Editar función", with a clone of the function.
    if (b->nodo == f.id + ":start" || b->nodo == f.id + ":end") {
      fila("\xee\x8e\xb4", "Editar función", nullptr, accion_editar_funcion(f.clonar()));
    } else {
      fila("\xee\x8e\xb4", "Editar", "↵", accion_editar_bloque(b->nodo));
      fila("\xee\x87\x8a", "Duplicar", "⌘D", accion_duplicar(b->nodo));
      fila("\xee\x87\x8a", "Copiar", "⌘C", accion_copiar(b->nodo));
      fila("\xee\xab\xa0", "Cortar", "⌘X", accion_cortar(b->nodo));
      fila("\xee\x86\x8a", "Poner punto de interrupción…", "F9", accion_punto_interrupcion(b->nodo));
      ImGui::Separator();
      fila("\xee\x92\xa6", "Eliminar", "⌫", accion_eliminar(b->nodo));
    }
  } else if (const auto* h = std::get_if<MenuEmergente::Insertar>(&menu.v)) {
    for (TipoBloque t : TIPOS_BLOQUE) {
      const std::string texto = std::string(etiqueta_tipo_bloque(t));
      // The type's numeric value keeps each insertion row's id distinct.
      ImGui::PushID(static_cast<int>(t));
      fila("\xee\x8f\x94", texto.c_str(), nullptr, accion_insertar_bloque(h->ubicacion, t));
      ImGui::PopID();
    }
    if (app.portapapeles) {
      ImGui::Separator();
      const std::string pegar = "Pegar " + std::string(etiqueta_tipo_bloque(app.portapapeles->tipo()));
      fila("\xee\x87\x8a", pegar.c_str(), "⌘V", accion_pegar(h->ubicacion, app.portapapeles->clonar()));
    }
  }
  ImGui::PopStyleVar();
}

}  // namespace tesmora
