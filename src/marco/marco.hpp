#pragma once
// The window frame around the canvas, as the per-frame update calls it: the
// toolbar, the status strip, the two side bars, the pop-up menu's items and
// the central panel. Each draws inside the panel the update has begun.
#include <imgui.h>

#include "app/app.hpp"

namespace tesmora {

class Ventana;

enum class LadoBarra { Izquierda, Derecha };

// Top bar (58 high): file and example menus, undo and redo, run controls,
// theme and zoom.
void mostrar_barra_herramientas(App& app);
// Bottom bar (30 high): the program's state in one line.
void mostrar_barra_estado(App& app);
// Left side panel: program title, functions and the block palette when
// pinned, else the narrow folded strip.
void mostrar_barra_izquierda(bool fijo, App& app, Ventana& ventana);
// Right side panel: the tabs above the console when pinned, else the folded
// strip.
void mostrar_barra_derecha(bool fijo, App& app, Ventana& ventana);
// The overlay of a folded side, drawn over the canvas while the pointer is
// near the strip; `panel` is the folded side panel's rectangle.
void dibujar_barras_ocultables(App& app, Ventana& ventana, LadoBarra lado, const Rectf& panel);
// Puts the overlays opened this frame back in front of the canvas's run
// panels (the inline input box, the floating console), which raise
// themselves: an opened overlay is on top and takes the clicks.
void elevar_barras_ocultables();
// The items of the open pop-up menu; a chosen item writes its command into
// `pendiente` (replacing what it held) and never changes the App itself.
void mostrar_menu_izquierdo(const MenuEmergente& menu, AccionPendiente& pendiente, const App& app);
// The central panel: the function header and the canvas, inside `area`
// (min x, min y, max x, max y in screen points).
void mostrar_panel_central(App& app, Ventana& ventana, ImVec4 area);

}  // namespace tesmora
