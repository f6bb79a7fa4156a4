#pragma once
// Small frame widgets shared by the panels: the icon button and the view
// options of the function header.
#include <imgui.h>

#include <string_view>

#include "app/ajustes.hpp"

namespace tesmora {

// A 26 × 26 framed button showing one icon glyph (family "iconos", 14 pt)
// with a tooltip; true when clicked.
bool dibujar_boton_icono(std::string_view glifo, std::string_view ayuda);

// The canvas's view options: mode 0 three checkboxes with long labels
// ("Seguir ejecución", "Conteo por bloque", "Depurar"), mode 1 with short
// ones ("Seguir", "Conteo", "Depurar"), mode 2 one "Vista" button whose
// pop-up holds them. A change of "Depurar" saves the settings.
void dibujar_opciones_vista(int modo, bool& seguir, bool& conteo, Ajustes& ajustes);

// Width of the view options in a mode, for laying them out right to left.
float ancho_opciones_vista(int modo);

}  // namespace tesmora
