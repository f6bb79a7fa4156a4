#pragma once
// The pop-up menus (file, examples, a block's, insertion) and the menu area
// of the per-frame update that shows the open one and runs its command.
#include <string>
#include <string_view>

#include "app/app.hpp"

namespace tesmora {

// The toolkit window of the open menu.
inline constexpr const char* NOMBRE_VENTANA_MENU = "##menu-emergente";

// One row: glyph, label (shortened in its middle beyond 420 pt), shortcut in
// the muted colour at the right, `ancho` wide and 32 high, accessible name
// "Menú {label}". Raises `necesidad` to the width the row needs. True when clicked.
bool dibujar_fila_menu(float& necesidad, std::string_view glifo, std::string_view etiqueta, std::string_view atajo,
                       float ancho, bool peligro);
// The label as a row shows it.
std::string etiqueta_fila_menu(std::string_view etiqueta);

// The rows of the open menu; a clicked row stores its command in `pendiente`.
void dibujar_menu_izquierdo(const MenuEmergente& menu, AccionPendiente& pendiente, const App& app);

// The menu area, once per frame after the panels: takes `menu_abierto`, shows
// it as a floating box at its anchor, then runs the chosen command once (the
// menu stays closed), or closes on a press outside the box or on Esc, or
// puts the menu back.
void mostrar_area_menu(App& app);

// The width remembered for a menu kind ("archivo", "ejemplos", "bloque",
// "insertar"); 250 when none.
float ancho_menu_recordado(std::string_view clave);

}  // namespace tesmora
