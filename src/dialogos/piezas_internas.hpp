#pragma once
// Drawing helpers shared by the dialog files.
#include <imgui.h>

#include <string>
#include <string_view>

#include "estilo/fuentes.hpp"

struct ImGuiWindow;

namespace tesmora {

// While it lives, widgets that take "all the available width" end at `derecha`
// (screen x) in the current window.
class LimiteDerecho {
 public:
  explicit LimiteDerecho(float derecha);
  ~LimiteDerecho();
  LimiteDerecho(const LimiteDerecho&) = delete;
  LimiteDerecho& operator=(const LimiteDerecho&) = delete;

 private:
  ImGuiWindow* ventana_;
  float antes_ = 0;
  float antes_trabajo_ = 0;
};

// A text in a family, size and colour; wrapped at `envolver` points from the cursor when > 0.
void texto_con(Familia familia, float tamano, ImU32 color, std::string_view texto, float envolver = 0);
// The dialogs' single-line text field (toolkit id `id`), bound to the text.
bool campo_texto_dialogo(const char* id, std::string& texto, std::string_view ayuda, std::string_view pista,
                         float tamano, float ancho = 0);
// White label on the theme's red: the danger buttons.
bool boton_peligro(std::string_view texto, ImVec2 minimo);

}  // namespace tesmora
