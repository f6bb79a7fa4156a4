#pragma once
// The light and dark themes: the applied-theme flag, the theme colours, the
// toolkit style of each theme and the themed widgets that read them.
#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace tesmora {

// The applied theme (true: dark). Only aplicar_tema writes it; every themed
// drawing reads it when it draws. Main thread only.
extern thread_local bool OSCURO;

// A colour with its light and dark value; calling it gives the one of the
// applied theme.
struct ColorTema {
  ImU32 claro;
  ImU32 oscuro;
  ImU32 operator()() const { return OSCURO ? oscuro : claro; }
  ImVec4 v4() const { return ImGui::ColorConvertU32ToFloat4((*this)()); }
};

constexpr ImU32 rgb(std::uint32_t hex, std::uint8_t alfa = 255) {
  return IM_COL32((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, alfa);
}

inline constexpr ColorTema tinta{rgb(0x0a0d0b), rgb(0xe6ece8)};             // text, pressed borders
inline constexpr ColorTema papel{rgb(0xffffff), rgb(0x121914)};             // windows, buttons, fields
inline constexpr ColorTema fondo{rgb(0xf2f3f2), rgb(0x0a0e0b)};             // panels, deepest background
inline constexpr ColorTema borde{rgb(0xd5dad7), rgb(0x2a342e)};             // borders at rest
inline constexpr ColorTema fondo_tenue{rgb(0xeef6f0), rgb(0x18241c)};       // striped rows, pressed fill
inline constexpr ColorTema fondo_codigo{rgb(0xfafbfa), rgb(0x0e1410)};      // code text background
inline constexpr ColorTema relleno_seleccion{rgb(0xd3f9de), rgb(0x10341d)}; // selected text and items
inline constexpr ColorTema acento{rgb(0x16a34a), rgb(0x16a34a)};            // selection stroke, green accent
inline constexpr ColorTema color_cursor{rgb(0x0a0d0b), rgb(0x4ade80)};      // text cursor
// Recurring roles of the panels and dialogs.
inline constexpr ColorTema texto_tenue{rgb(0x5c6660), rgb(0x9ba7a0)};       // muted text
inline constexpr ColorTema texto_pista{rgb(0x9aa49e), rgb(0x5e6a63)};       // hints in empty fields
inline constexpr ColorTema rojo_error{rgb(0xb91c1c), rgb(0xef4444)};        // errors, danger buttons

// Sizes of the text styles, in points.
inline constexpr float TAM_PEQUENO = 11.5f;
inline constexpr float TAM_CUERPO = 13.5f;
inline constexpr float TAM_BOTON = 13.5f;
inline constexpr float TAM_TITULO = 15.0f;  // in the "negrita" family

// Sets OSCURO and writes the theme's style into the context (the current one
// when null). The shadow alpha of the theme is kept for alfa_sombra().
void aplicar_tema(ImGuiContext* contexto, bool oscuro);
// Writes the whole style of a theme over the toolkit's light or dark base.
void configurar_estilo(bool oscuro, std::uint8_t alfa_sombra, ImGuiStyle& estilo);
// Alpha (0-255) of window and pop-up shadows in the applied theme.
std::uint8_t alfa_sombra();
// Draws the theme's drop shadow (offset (0, 4), blur 16) under a rectangle;
// the toolkit draws no shadows itself.
void dibujar_sombra(ImDrawList* lista, ImVec2 min, ImVec2 max, float radio, std::uint8_t alfa);

// The themed text button: 13.5-point label, radius 4, always framed, at least
// 32 high; `destacado` inverts it (fill tinta, label papel). The text is also
// the widget's id (a "##" suffix works as usual). Its accessible name is
// `nombre`, else the visible label without icon glyphs. Returns true when clicked.
bool boton(std::string_view texto, bool destacado, ImVec2 tamano_minimo = ImVec2(0, 32),
           std::string_view nombre = {});

// Fill of a block shape of colour group 0-6 at an intensity: in the light
// theme white moved towards the group's colour, in the dark theme papel moved
// towards it 2.4 times faster. Always opaque.
ImU32 color_tipo_bloque(int grupo, float intensidad);

}  // namespace tesmora
