#pragma once
// The font set of the window: the text faces (regular and bold) with the
// symbol font and the icon font as fallbacks, and the two icon families,
// each baked at the sizes the interface uses.
#include <imgui.h>

namespace tesmora {

enum class Familia {
  Proporcional,  // "arial": regular text (also used for monospace text)
  Negrita,       // "negrita": bold text and headings
  Iconos,        // "iconos": the outline icon glyphs only
  IconosRelleno, // "iconos-relleno": the filled icon glyphs only
};

// Builds the font set into the context's atlas (replacing its fonts) and makes
// the 13.5-point regular face the default font. Needs a current context.
void construir_fuentes(ImGuiIO& io);

// The baked font of that family closest to the size (for drawing lists, pass
// the exact size to AddText and it scales from there). Null before
// construir_fuentes.
ImFont* fuente(Familia familia, float tamano);
// The font to scale for canvas text of that size: the smallest baked font at
// least that large, so zoomed text is drawn from a larger bake and stays sharp.
ImFont* fuente_para_escalar(Familia familia, float tamano);

// Pushes the closest baked font for the following widgets; pair with
// ImGui::PopFont().
void empujar_fuente(Familia familia, float tamano);

}  // namespace tesmora
