// The inline input box of a run waiting at an input block.
#include "lienzo/entrada_en_linea.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/campo_texto.hpp"
#include "marco/ui.hpp"

namespace tesmora {
namespace {

constexpr ImU32 VERDE = rgb(0x16a34a);

void etiqueta(Familia familia, float tamano, ImU32 color, std::string_view t) {
  empujar_fuente(familia, tamano);
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ui::texto(t);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// "Requerido" or "Opcional" in an outlined pill at the right end of the row.
void insignia(bool requerido, float derecha) {
  const char* t = requerido ? "Requerido" : "Opcional";
  empujar_fuente(Familia::Proporcional, 12.0f);
  const ImVec2 m = ImGui::CalcTextSize(t);
  const ImVec2 tam(m.x + 18, m.y + 4);
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), derecha - tam.x));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImU32 texto = requerido ? tinta() : texto_tenue();
  const ImU32 contorno = requerido ? tinta() : borde();
  ImGui::GetWindowDrawList()->AddRect(p, ImVec2(p.x + tam.x, p.y + tam.y), contorno, tam.y / 2, 0, 1.0f);
  ImGui::GetWindowDrawList()->AddText(ImVec2(p.x + 9, p.y + 2), texto, t);
  ImGui::Dummy(tam);
  ImGui::PopFont();
}

}  // namespace

Vec2f posicion_entrada_en_linea(float x0, float y0, float x1, float y1, float l, float r) {
  const float cy = (y0 + y1) / 2;
  const float w = ANCHO_ENTRADA_EN_LINEA;
  if (r >= x1 + 44 + w + 10) return {x1 + 44, cy - 34};
  if (l <= x0 - 44 - w - 10) return {x0 - 44 - w, cy - 34};
  float x = (x0 + x1) / 2 - w / 2;
  if (r - l < w + 20) {
    x = l + 10;
  } else {
    x = std::clamp(x, l + 10, r - w - 10);
  }
  return {x, y1 + 14};
}

float ajustar_entrada_vertical(float y, float y0, float y1, float t, float b, float alto) {
  if (y == y1 + 14 && y + alto > b - 10) y = y0 - 14 - alto;
  y = std::min(y, b - 10 - alto);
  return std::max(y, t + 10);
}

std::string pista_entrada(TipoDato tipo, bool requerido) {
  std::string ej = tipo == TipoDato::Entero ? "ej. 42" : tipo == TipoDato::Real ? "ej. 3.14" : "texto";
  if (!requerido) ej += " · vacío = por omisión";
  return ej;
}

void mostrar_caja_entrada(ImVec2 pos, const SolicitudEntrada& s, std::string& texto, bool& enfocar,
                          bool& enviado, bool capa_abierta) {
  constexpr float ANCHO_CONTENIDO = ANCHO_ENTRADA_EN_LINEA - 32;
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(ImVec2(ANCHO_ENTRADA_EN_LINEA, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 14));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 6));
  const ImGuiWindowFlags banderas = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBackground;
  ImGui::Begin("##entrada-en-linea", nullptr, banderas);
  ImGui::PopStyleVar(3);
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  {
    // The frame and its shadow, first in the box's own list, so the shadow
    // falls over the panels the box lies on instead of under them.
    const ImVec2 a = ImGui::GetWindowPos(), t = ImGui::GetWindowSize();
    ImDrawList* lista = ImGui::GetWindowDrawList();
    lista->PushClipRectFullScreen();
    ui::marco(lista, a, ImVec2(a.x + t.x, a.y + t.y),
              {papel(), borde(), 1.0f, ui::Radios::todos(12), ui::Sombra{ImVec2(0, 4), 16, 36}});
    lista->PopClipRect();
  }
  const float izquierda = ImGui::GetCursorPosX();
  // Header: what is asked, its name and type, and whether an answer is required.
  etiqueta(Familia::Proporcional, 13.0f, VERDE, "Entrada");
  ImGui::SameLine(0.0f, 5.0f);
  etiqueta(Familia::Negrita, 13.0f, tinta(), s.etiqueta);
  ImGui::SameLine(0.0f, 5.0f);
  etiqueta(Familia::Proporcional, 13.0f, texto_tenue(), nombre_tipo_dato(s.tipo));
  insignia(s.requerido, izquierda + ANCHO_CONTENIDO);
  if (!s.mensaje.empty()) {
    ui::Empuje e;
    e.fuente(Familia::Negrita, 19.0f);
    // A prompt taller than a box may be scrolls in its own area, so the
    // answer field below it stays on screen.
    constexpr float ALTO_MAXIMO_MENSAJE = 240;
    const float alto = ui::medir_envuelto(ImGui::GetFont(), ImGui::GetFontSize(), s.mensaje, ANCHO_CONTENIDO).y;
    if (alto > ALTO_MAXIMO_MENSAJE) {
      ImGui::BeginChild("##mensaje", ImVec2(ANCHO_CONTENIDO, ALTO_MAXIMO_MENSAJE), false,
                        ImGuiWindowFlags_NoBackground);
      ImGui::PushTextWrapPos(ImGui::GetContentRegionAvail().x);
      ui::texto(s.mensaje);
      ImGui::PopTextWrapPos();
      ImGui::EndChild();
    } else {
      ImGui::PushTextWrapPos(izquierda + ANCHO_CONTENIDO);
      ui::texto(s.mensaje);
      ImGui::PopTextWrapPos();
    }
  }
  ImGui::Dummy(ImVec2(0, 4));
  if (s.tipo == TipoDato::Logico) {
    for (const char* palabra : {"Verdadero", "Falso"}) {
      if (boton(palabra, false, ImVec2(130, 38))) {
        texto = palabra;
        enviado = true;
      }
      ImGui::SameLine();
    }
    ImGui::NewLine();
  } else {
    const std::string pista = pista_entrada(s.tipo, s.requerido);
    ImGui::SetNextItemWidth(ANCHO_CONTENIDO - 96);
    empujar_fuente(Familia::Proporcional, 16.0f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, fondo());
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, texto_pista());
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    // Focus: asked for, or free for the taking when no other widget has the
    // keyboard. Never while a list, a menu or another pop-up is open: taking
    // the keyboard would close it under the pointer. A request made meanwhile
    // is dropped, so the click that closes it decides where the keyboard goes
    // (a click on another field keeps it there).
    const ImGuiID id = ImGui::GetID("##respuesta");
    ImGuiContext& g = *GImGui;
    if (g.ActiveId != 0 && g.ActiveId != id && g.ActiveIdIsJustActivated) {
      // A focus asked for on the previous frame lands on this one; a press
      // that made another widget active in this frame wins over it.
      if (g.NavActivateInputId == id) g.NavActivateInputId = 0;
      if (g.NavActivateId == id) g.NavActivateId = 0;
    }
    if (capa_abierta || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
      enfocar = false;
    } else if (enfocar) {
      ImGui::SetKeyboardFocusHere();
      enfocar = false;
    } else if (GImGui->ActiveId != id && !ImGui::GetIO().WantTextInput && GImGui->ActiveId == 0) {
      ImGui::SetKeyboardFocusHere();
    }
    OpcionesTexto opciones;
    opciones.pista = pista.c_str();
    editar_texto("##respuesta", texto, opciones);
    const bool con_foco = ImGui::IsItemActive();
    const bool suelto = ImGui::IsItemDeactivated();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    if (con_foco) {
      ImGui::GetWindowDrawList()->AddRect(a, b, VERDE, 4.0f, 0, 1.5f);
    } else if (ImGui::IsItemHovered()) {
      ImGui::GetWindowDrawList()->AddRect(a, b, borde(), 4.0f, 0, 1.0f);
    }
    ui::ayuda("Dato de entrada");
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    ImGui::PopFont();
    const bool intro = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    ImGui::SameLine();
    if (boton("Enviar ↵", true, ImVec2(88, 38))) enviado = true;
    if (intro && (con_foco || suelto)) enviado = true;
  }
  if (s.error) {
    empujar_fuente(Familia::Proporcional, 12.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, rojo_error());
    ImGui::PushTextWrapPos(izquierda + ANCHO_CONTENIDO);
    ui::texto(*s.error);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  ImGui::PopStyleVar();
  ImGui::End();
  // The box came to the front above; an open list and a tooltip shown over
  // it go in front of it, so that the rows it covers still take the clicks.
  std::vector<ImGuiWindow*> delante;
  for (ImGuiWindow* w : GImGui->Windows) {
    if (w->Active && (w->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip))) delante.push_back(w);
  }
  for (ImGuiWindow* w : delante) ImGui::BringWindowToDisplayFront(w);
}

}  // namespace tesmora
