/*
 * Holds the theme state and builds from it. OSCURO is the applied theme, and ColorTema values read
 * it each time they are called. configurar_estilo sets OSCURO to the requested theme for as long
 * as it writes the toolkit style, then restores the previous value. aplicar_tema therefore assigns
 * OSCURO first, so the new theme stays applied. boton and color_tipo_bloque read OSCURO at draw
 * time, so they follow whatever theme was last applied.
 */
#include "estilo/tema.hpp"

#include "estilo/fuentes.hpp"
#include "marco/ui.hpp"
#include "texto/texto.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace tesmora {

// Starts false, so the light theme is in effect until aplicar_tema runs.
thread_local bool OSCURO = false;

namespace {

// Written by configurar_estilo. The initial 35 matches the light value that aplicar_tema passes.
std::uint8_t g_alfa_sombra = 35;

// Scales the colour's own alpha, so v4(tinta(), 0.6f) gives tinta at 60% of its opacity.
ImVec4 v4(ImU32 c, float alfa = 1.0f) {
  ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
  v.w *= alfa;
  return v;
}

// Full colours of the colour groups (light, dark).
constexpr ColorTema GRUPOS[] = {
    {rgb(0x16a34a), rgb(0x16a34a)},  // 0 input, output
    {rgb(0x0284c7), rgb(0x0284c7)},  // 1 declare, assign
    {rgb(0xca8a04), rgb(0xca8a04)},  // 2 if
    {rgb(0xea580c), rgb(0xea580c)},  // 3 while, do, for
    {rgb(0xdb2777), rgb(0xdb2777)},  // 4 call
    {rgb(0x000000), rgb(0x26302a)},  // 5 start and end nodes
    {rgb(0x5c6660), rgb(0x5c6660)},  // 6 comment
};

// The visible label without the icon glyphs (private-use characters), trimmed.
std::string nombre_accesible(std::string_view texto) {
  // Cuts at the "##" id suffix; when there is none, find gives npos and the whole label is kept.
  const std::string_view visible = texto.substr(0, texto.find("##"));
  std::string r;
  std::size_t pos = 0;
  while (pos < visible.size()) {
    // Decodes one code point at a time and drops the private-use range U+E000 to U+F8FF, where the
    // icon glyphs live.
    const char32_t c = texto::siguiente(visible, pos);
    if (c < 0xE000 || c > 0xF8FF) texto::agregar(r, c);
  }
  // Trimming removes the space that followed a leading icon.
  return std::string(texto::recortar(r));
}

// Rounds, then clamps to a byte: 254.6 becomes 255 and -3 becomes 0.
int canal(double v) { return static_cast<int>(std::clamp(std::round(v), 0.0, 255.0)); }

}  // namespace

std::uint8_t alfa_sombra() { return g_alfa_sombra; }

// Every call starts from fresh toolkit metrics, so nothing from an earlier style carries over.
void configurar_estilo(bool oscuro, std::uint8_t sombra, ImGuiStyle& s) {
  // The base: the toolkit's metrics and its light or dark colours.
  s = ImGuiStyle();
  if (oscuro) {
    ImGui::StyleColorsDark(&s);
  } else {
    ImGui::StyleColorsLight(&s);
  }
  g_alfa_sombra = sombra;
  // OSCURO is switched so that every ColorTema call below returns the requested theme's colour,
  // and it is restored at the end. Building a style therefore does not change the applied theme.
  const bool previo = OSCURO;
  OSCURO = oscuro;

  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = tinta.v4();
  c[ImGuiCol_TextDisabled] = v4(tinta(), 0.6f);
  c[ImGuiCol_WindowBg] = papel.v4();
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = papel.v4();
  c[ImGuiCol_Border] = borde.v4();
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = fondo.v4();
  c[ImGuiCol_FrameBgHovered] = fondo.v4();
  c[ImGuiCol_FrameBgActive] = fondo.v4();
  c[ImGuiCol_TitleBg] = papel.v4();
  c[ImGuiCol_TitleBgActive] = papel.v4();
  c[ImGuiCol_TitleBgCollapsed] = papel.v4();
  c[ImGuiCol_MenuBarBg] = papel.v4();
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);  // floating bars: no track
  c[ImGuiCol_ScrollbarGrab] = borde.v4();
  c[ImGuiCol_ScrollbarGrabHovered] = v4(tinta(), 0.5f);
  c[ImGuiCol_ScrollbarGrabActive] = tinta.v4();
  c[ImGuiCol_CheckMark] = tinta.v4();
  c[ImGuiCol_SliderGrab] = tinta.v4();
  c[ImGuiCol_SliderGrabActive] = tinta.v4();
  c[ImGuiCol_Button] = papel.v4();
  c[ImGuiCol_ButtonHovered] = papel.v4();
  c[ImGuiCol_ButtonActive] = fondo_tenue.v4();
  c[ImGuiCol_Header] = relleno_seleccion.v4();
  c[ImGuiCol_HeaderHovered] = fondo_tenue.v4();
  c[ImGuiCol_HeaderActive] = relleno_seleccion.v4();
  c[ImGuiCol_Separator] = borde.v4();
  c[ImGuiCol_SeparatorHovered] = tinta.v4();
  c[ImGuiCol_SeparatorActive] = tinta.v4();
  c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ResizeGripHovered] = borde.v4();
  c[ImGuiCol_ResizeGripActive] = tinta.v4();
  c[ImGuiCol_Tab] = papel.v4();
  c[ImGuiCol_TabHovered] = fondo_tenue.v4();
  c[ImGuiCol_TabActive] = relleno_seleccion.v4();
  c[ImGuiCol_TabUnfocused] = papel.v4();
  c[ImGuiCol_TabUnfocusedActive] = relleno_seleccion.v4();
  c[ImGuiCol_TableHeaderBg] = fondo_tenue.v4();
  c[ImGuiCol_TableBorderStrong] = borde.v4();
  c[ImGuiCol_TableBorderLight] = borde.v4();
  c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_TableRowBgAlt] = fondo_tenue.v4();
  c[ImGuiCol_TextSelectedBg] = relleno_seleccion.v4();
  c[ImGuiCol_DragDropTarget] = acento.v4();
  c[ImGuiCol_NavHighlight] = acento.v4();
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, oscuro ? 0.45f : 0.25f);

  s.WindowRounding = 6;
  s.ChildRounding = 4;
  s.FrameRounding = 4;
  s.PopupRounding = 6;
  s.TabRounding = 4;
  s.ScrollbarRounding = 6;
  s.GrabMinSize = 12;
  s.GrabRounding = 6;  // round handles
  s.WindowBorderSize = 1;
  s.PopupBorderSize = 1;
  s.ChildBorderSize = 1;
  s.FrameBorderSize = 1;
  s.ItemSpacing = ImVec2(8, 8);
  s.ItemInnerSpacing = ImVec2(8, 6);
  // Buttons keep 12 points beside the label and are at least 30 high.
  s.FramePadding = ImVec2(12, (30.0f - TAM_CUERPO) / 2.0f);
  s.WindowPadding = ImVec2(12, 12);
  s.ScrollbarSize = 10;
  s.WindowMenuButtonPosition = ImGuiDir_None;
  s.SelectableTextAlign = ImVec2(0, 0.5f);
  // Restores the saved flag. Under aplicar_tema this is already the new theme, so the change
  // persists.
  OSCURO = previo;
}

// With a non-null context, that context is made current only for the write and the previous one is
// restored afterwards. Dark uses a shadow alpha of 110, light uses 35.
void aplicar_tema(ImGuiContext* contexto, bool oscuro) {
  ImGuiContext* anterior = ImGui::GetCurrentContext();
  if (contexto) ImGui::SetCurrentContext(contexto);
  OSCURO = oscuro;
  configurar_estilo(oscuro, oscuro ? 110 : 35, ImGui::GetStyle());
  if (contexto) ImGui::SetCurrentContext(anterior);
}

void dibujar_sombra(ImDrawList* lista, ImVec2 min, ImVec2 max, float radio, std::uint8_t alfa) {
  ui::sombra(lista, min, max, ui::Radios::todos(radio), ui::Sombra{ImVec2(0, 4), 16, alfa});
}

// The label is copied to get a null-terminated string. The width adds 12 points on each side of
// the text, and the height is text plus 10 or the minimum, whichever is larger. CalcTextSize
// ignores the "##" suffix.
bool boton(std::string_view texto, bool destacado, ImVec2 tamano_minimo, std::string_view nombre) {
  const std::string etiqueta(texto);
  empujar_fuente(Familia::Proporcional, TAM_BOTON);
  const ImVec2 medida = ImGui::CalcTextSize(etiqueta.c_str(), nullptr, true);
  const ImVec2 tamano(std::max(tamano_minimo.x, medida.x + 24.0f), std::max(tamano_minimo.y, medida.y + 10.0f));
  // All three button states share one fill, so the button does not change colour on hover or
  // press.
  const ImU32 relleno = destacado ? tinta() : papel();
  ImGui::PushStyleColor(ImGuiCol_Button, relleno);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, relleno);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, relleno);
  ImGui::PushStyleColor(ImGuiCol_Border, destacado ? tinta() : borde());
  ImGui::PushStyleColor(ImGuiCol_Text, destacado ? papel() : tinta());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  const bool pulsado = ImGui::Button(etiqueta.c_str(), tamano);
  ui::de_ultimo(pulsado, nombre.empty() ? nombre_accesible(texto) : nombre);
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // These pops must match the pushes above: 2 style variables, 5 colours and 1 font.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(5);
  ImGui::PopFont();
  return pulsado;
}

// The group is clamped to 0-6. In the light theme each channel is 255 - (255 - t) * x: group 0's
// red channel 22 at intensity 0.5 gives 255 - 116.5 = 138.5, which rounds to 139.
ImU32 color_tipo_bloque(int grupo, float intensidad) {
  const ImU32 meta = GRUPOS[std::clamp(grupo, 0, 6)]();
  const double t[3] = {static_cast<double>((meta >> IM_COL32_R_SHIFT) & 0xff),
                       static_cast<double>((meta >> IM_COL32_G_SHIFT) & 0xff),
                       static_cast<double>((meta >> IM_COL32_B_SHIFT) & 0xff)};
  int r[3];
  if (!OSCURO) {
    const double x = intensidad;
    for (int i = 0; i < 3; ++i) r[i] = canal(255.0 - (255.0 - t[i]) * x);
  } else {
    // base is papel's dark value 0x121914. Full group colour is reached at intensity 1 / 2.4,
    // about 0.42.
    const double x = std::min(2.4 * static_cast<double>(intensidad), 1.0);
    const double base[3] = {18, 25, 20};
    for (int i = 0; i < 3; ++i) r[i] = canal(base[i] + (t[i] - base[i]) * x);
  }
  return IM_COL32(r[0], r[1], r[2], 255);
}

}  // namespace tesmora
