// The modal frame of every dialog. The toolkit's own modal pop-ups nest badly
// and keep "a pop-up is open" true, so each dialog is a plain window drawn in
// front of a backdrop window of its own; the drawing order decides which one
// is on top.
#include <imgui.h>
#include <imgui_internal.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dialogos/dialogos.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/ui.hpp"

namespace tesmora {
namespace {

constexpr const char* GLIFO_CERRAR = "\xee\x93\xb6";  // U+E4F6
constexpr int MARGEN_CIERRE = 3;  // frames after opening in which backdrop clicks and Esc are ignored

// Text drawn glyph by glyph with extra spacing between letters.
void texto_espaciado(std::string_view texto, Familia familia, float tamano, float espacio) {
  ImFont* f = fuente(familia, tamano);
  const float escala = tamano / f->FontSize;
  ImDrawList* lista = ImGui::GetWindowDrawList();
  const ImVec2 origen = ImGui::GetCursorScreenPos();
  float x = origen.x;
  const char* p = texto.data();
  const char* fin = texto.data() + texto.size();
  while (p < fin) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, fin);
    if (n <= 0) break;
    lista->AddText(f, tamano, ImVec2(x, origen.y), tinta(), p, p + n);
    x += f->GetCharAdvance(static_cast<ImWchar>(c)) * escala + espacio;
    p += n;
  }
  ImGui::Dummy(ImVec2(std::max(0.0f, x - origen.x - espacio), tamano * 1.2f));
}

// The title as it fits in `ancho` when laid out by texto_espaciado: whole,
// or its longest beginning that fits with "…" after it.
std::string titulo_que_cabe(std::string_view titulo, float ancho, Familia familia, float tamano, float espacio) {
  ImFont* f = fuente(familia, tamano);
  const float escala = tamano / f->FontSize;
  const float elipsis = f->GetCharAdvance(static_cast<ImWchar>(0x2026)) * escala;
  float x = 0;
  std::size_t cabe = 0;  // bytes of the beginning that fits with "…" after it
  const char* p = titulo.data();
  const char* fin = titulo.data() + titulo.size();
  while (p < fin) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, fin);
    if (n <= 0) break;
    const float avance = f->GetCharAdvance(static_cast<ImWchar>(c)) * escala;
    if (x + avance > ancho) return std::string(titulo.substr(0, cabe)) + "…";  // the whole does not fit
    x += avance + espacio;
    p += n;
    if (x + elipsis <= ancho) cabe = static_cast<std::size_t>(p - titulo.data());
  }
  return std::string(titulo);
}

}  // namespace

float ancho_contenido(float ancho_ventana, float tope) { return std::max(0.0f, std::min(ancho_ventana - 96, tope)); }

bool boton_cerrar_dialogo() {
  empujar_fuente(Familia::Iconos, 18.0f);
  ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, texto_tenue());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 2));
  const bool pulsado = ImGui::Button((std::string(GLIFO_CERRAR) + "##cerrar").c_str());
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(4);
  ImGui::PopFont();
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ui::de_ultimo(pulsado, "Cerrar");
  ui::ayuda("Cerrar");
  return pulsado;
}

void encabezado_dialogo(float ancho, std::string_view ceja, bool& cerrar) {
  const float x0 = ImGui::GetCursorPosX();
  const float y0 = ImGui::GetCursorPosY();
  empujar_fuente(Familia::Proporcional, 14.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, acento());
  ImGui::SetCursorPosY(y0 + 4);
  ui::texto(ceja);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::SameLine();
  ImGui::SetCursorPos(ImVec2(x0 + ancho - 22, y0));
  if (boton_cerrar_dialogo()) cerrar = true;
}

bool marco_dialogo(const char* id, float tope, std::string_view ceja, std::string_view titulo, bool superior,
                   const std::function<void(float)>& cuerpo) {
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  const float ancho = ancho_contenido(pantalla.x, tope);
  const float alto_max = pantalla.y - 88;
  const std::string id_fondo = std::string("##fondo-") + id;

  // Backdrop: covers the window, dims it and takes every click.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(pantalla);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 120));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin(id_fondo.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  bool clic_fondo = false;
  if (ImGui::IsWindowHovered()) {
    for (int b = 0; b < 3; ++b) clic_fondo = clic_fondo || ImGui::IsMouseClicked(b);
  }
  const bool fondo_con_foco = ImGui::IsWindowFocused();
  ImGui::End();

  // The window.
  ImGui::SetNextWindowPos(ImVec2(pantalla.x / 2, pantalla.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(ancho + 48, 0), ImVec2(ancho + 48, std::max(pantalla.y, 1.0f)));
  ImGuiWindow* previa = ImGui::FindWindowByName(id);
  const bool nueva = !previa || previa->LastFrameActive + 1 < ImGui::GetFrameCount();
  if (nueva || (superior && fondo_con_foco)) ImGui::SetNextWindowFocus();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 8));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, papel());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24, 20));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoScrollbar);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());

  // When this showing began ("dialogo-visto"): renewed when the window was
  // not shown in the previous frame.
  ImGuiStorage* memoria = ImGui::GetStateStorage();
  const ImGuiID clave_primero = ImGui::GetID("dialogo-visto-primero");
  const ImGuiID clave_ultimo = ImGui::GetID("dialogo-visto-ultimo");
  const int cuadro = ImGui::GetFrameCount();
  const int ultimo = memoria->GetInt(clave_ultimo, 0);
  if (ultimo == 0 || ultimo + 1 < cuadro) memoria->SetInt(clave_primero, cuadro);
  memoria->SetInt(clave_ultimo, cuadro);
  const int primero = memoria->GetInt(clave_primero, cuadro);

  bool cerrar = false;
  encabezado_dialogo(ancho, ceja, cerrar);
  // A long title (a long block caption) is cut to the window; the whole of
  // it shows as the title's tooltip and stays its accessible name.
  const std::string visible = titulo_que_cabe(titulo, ancho, Familia::Negrita, 24.0f, -0.6f);
  texto_espaciado(visible, Familia::Negrita, 24.0f, -0.6f);
  ui::registrar(titulo, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (visible != titulo) ui::ayuda(titulo);
  ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));

  // The scroll area takes the body's height of the previous frame, at most its cap.
  const float tope_alto = std::max(alto_max - 80, 120.0f);
  const ImGuiID clave_alto = ImGui::GetID("alto-cuerpo");
  const float alto_previo = memoria->GetFloat(clave_alto, 0.0f);
  const float alto = alto_previo > 0 ? std::min(alto_previo, tope_alto) : tope_alto;
  ImGui::BeginChild("##cuerpo", ImVec2(ancho, alto), false, ImGuiWindowFlags_NoBackground);
  cuerpo(ancho);
  const float contenido = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
  ImGui::EndChild();
  // A body of another height settles in the next frame.
  if (std::abs(std::min(std::max(contenido, 1.0f), tope_alto) - alto) > 0.5f) ui::pedir_repintado(0);
  memoria->SetFloat(clave_alto, std::max(contenido, 1.0f));
  ImGui::PopStyleVar();  // item spacing
  ImGui::End();

  const bool popup_abierto = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  const bool esc = superior && !popup_abierto && ImGui::IsKeyPressed(GLFW_KEY_ESCAPE, false);
  const bool pedido = clic_fondo || esc;
  return cerrar || (pedido && cuadro >= primero + MARGEN_CIERRE);
}

}  // namespace tesmora
