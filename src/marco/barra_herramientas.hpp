#pragma once
// The toolbar: logo, file and examples menus, undo and redo, the run
// controls, what to run and how fast, and from the right edge help, theme,
// wide view, fit, zoom and the run's state pill. It keeps no state: every
// frame it is drawn from the App and acts on clicks in that frame.
#include <imgui.h>

#include <string>
#include <string_view>

#include "app/app.hpp"

namespace tesmora {

// The word and colour of the state pill.
struct EstadoPildora {
  std::string_view palabra;
  ImU32 color = 0;
};
EstadoPildora estado_pildora(const App& app);

// The zoom steps of the toolbar and their text ("100%").
float zoom_acercado(float zoom);
float zoom_alejado(float zoom);
std::string texto_zoom(float zoom);

// A row of the speed list: "Normal  ·  550 ms por paso", "Instantáneo  ·  sin pausa".
std::string texto_velocidad(std::size_t fila);

// Draws the toolbar in a row `ancho` wide and `alto` high starting at the
// cursor; acts on clicks at once.
void dibujar_barra_herramientas(App& app, float ancho, float alto);

}  // namespace tesmora
