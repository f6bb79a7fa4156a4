// The small input pieces of the dialogs: label rows, expression fields with
// their name buttons, the type pickers and the switch.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "dialogos/dialogos.hpp"
#include "dialogos/edicion.hpp"
#include "dialogos/piezas_internas.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"

namespace tesmora {
namespace {

// Caps the buttons under an expression field: dibujar_campo_expresion shows only the first 14
// names of its list, while dibujar_nombres_elegibles shows all of them.
constexpr std::size_t MAX_BOTONES_NOMBRE = 14;

// A small name button: 12.5-point text, at least 22 high, the theme's default look.
bool boton_nombre(const std::string& nombre) {
  // The width below is measured in this same 12.5-point font that the name is drawn in, so the
  // button fits its text.
  empujar_fuente(Familia::Proporcional, 12.5f);
  const ImVec2 medida = ImGui::CalcTextSize(nombre.c_str(), nullptr, true);
  ImGui::PushID(nombre.c_str());
  // The button has no visible label; its id comes from the pushed name. Its width is the text plus
  // padding on both sides, so a 40-wide name with 4 padding gives 48. Its height is at least 22.
  const bool r = ImGui::Button("##nombre", ImVec2(medida.x + ImGui::GetStyle().FramePadding.x * 2,
                                                 std::max(22.0f, medida.y + 4)));
  ImGui::PopID();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  // The name is drawn afterwards, centred in the button's rectangle, while the 12.5-point font is
  // still pushed.
  ImGui::GetWindowDrawList()->AddText(ImVec2((a.x + b.x - medida.x) / 2, (a.y + b.y - medida.y) / 2),
                                      ImGui::GetColorU32(ImGuiCol_Text), nombre.c_str());
  ImGui::PopFont();
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ui::de_ultimo(r, nombre);
  return r;
}

// Lays out buttons in wrapping rows; `pulsado` gets the index of the clicked one.
template <typename F>
void fila_envolvente(const std::vector<std::string>& nombres, std::size_t cuantos, F&& pulsado) {
  // The right edge in window cursor coordinates that a row must not pass. It is taken before any
  // button is placed.
  const float derecha = ImGui::GetCursorPosX() + ImGui::CalcItemWidth();
  const float espacio = ImGui::GetStyle().ItemSpacing.x;
  for (std::size_t i = 0; i < cuantos; ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (i > 0) {
      empujar_fuente(Familia::Proporcional, 12.5f);
      // The same width that boton_nombre will give this button, measured in its font, so the wrap
      // test matches the real size.
      const float w = ImGui::CalcTextSize(nombres[i].c_str(), nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
      ImGui::PopFont();
      // Converts the previous button's screen-space right edge into cursor coordinates (minus the
      // window position, plus the scroll) and adds the gap.
      const float x_tras = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX() + espacio;
      // Stays on the row only if the button ends by `derecha`. With derecha 300, x_tras 254 and w
      // 40 the button fits; with w 50 it wraps. The first button always starts where the cursor
      // is.
      if (x_tras + w <= derecha) ImGui::SameLine();
    }
    if (boton_nombre(nombres[i])) pulsado(i);
    ImGui::PopID();
  }
}

}  // namespace

void texto_con(Familia familia, float tamano, ImU32 color, std::string_view texto, float envolver) {
  empujar_fuente(familia, tamano);
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  // The wrap position is the cursor x plus `envolver`. At 0 or below, nothing is pushed, so the
  // text does not wrap.
  if (envolver > 0) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + envolver);
  ui::texto(texto);
  if (envolver > 0) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Saves both right edges that widgets read their available width from. It only narrows them, never
// widens them, and the destructor restores the saved values.
LimiteDerecho::LimiteDerecho(float derecha) : ventana_(ImGui::GetCurrentWindow()) {
  antes_ = ventana_->ContentRegionRect.Max.x;
  antes_trabajo_ = ventana_->WorkRect.Max.x;
  ventana_->ContentRegionRect.Max.x = std::min(antes_, derecha);
  ventana_->WorkRect.Max.x = std::min(antes_trabajo_, derecha);
}

LimiteDerecho::~LimiteDerecho() {
  ventana_->ContentRegionRect.Max.x = antes_;
  ventana_->WorkRect.Max.x = antes_trabajo_;
}

bool campo_texto_dialogo(const char* id, std::string& texto, std::string_view ayuda, std::string_view pista,
                         float tamano, float ancho) {
  std::optional<LimiteDerecho> limite;
  // The limit lives until the return, so it covers the drawing of the field; with `ancho` of 0 or
  // less the field takes the whole width.
  if (ancho > 0) limite.emplace(ImGui::GetCursorScreenPos().x + ancho);
  return dibujar_campo_texto(id, texto, ayuda, pista, tamano).cambio;
}

bool boton_peligro(std::string_view texto, ImVec2 minimo) {
  const std::string etiqueta(texto);
  empujar_fuente(Familia::Proporcional, 13.5f);
  const ImVec2 medida = ImGui::CalcTextSize(etiqueta.c_str(), nullptr, true);
  const ImU32 rojo = rojo_error();
  ImGui::PushStyleColor(ImGuiCol_Button, rojo);
  // Hovered and pressed keep the same red, so the button does not change colour under the mouse.
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rojo);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, rojo);
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  // At least `minimo`, otherwise the text plus 24 across and 10 down; a 60×16 label with minimo
  // (0,0) gives 84×26.
  const bool r = ImGui::Button(etiqueta.c_str(),
                               ImVec2(std::max(minimo.x, medida.x + 24), std::max(minimo.y, medida.y + 10)));
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(4);
  ImGui::PopFont();
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ui::de_ultimo(r, texto);
  return r;
}

void dibujar_etiqueta_campo(std::string_view etiqueta, std::string_view pista) {
  const float x0 = ImGui::GetCursorPosX();
  // Taken before the label is drawn, so the hint right-aligns to the field's width.
  const float derecha = x0 + ImGui::CalcItemWidth();
  const float y0 = ImGui::GetCursorPosY();
  texto_con(Familia::Proporcional, 13.0f, texto_tenue(), etiqueta);
  if (pista.empty()) return;
  empujar_fuente(Familia::Proporcional, 12.0f);
  const float w = ImGui::CalcTextSize(pista.data(), pista.data() + pista.size()).x;
  ImGui::PopFont();
  ImGui::SameLine();
  // Right-aligns the hint to `derecha`, but never left of where SameLine put it, so a long hint
  // follows the label instead of covering it.
  ImGui::SetCursorPos(ImVec2(std::max(ImGui::GetCursorPosX(), derecha - w), y0 + 1));
  texto_con(Familia::Proporcional, 12.0f, texto_pista(), pista);
}

void dibujar_campo_expresion(std::string_view etiqueta, std::string& texto, const std::vector<std::string>& nombres,
                             bool pedir_foco) {
  const std::string id = "##" + std::string(etiqueta);
  // Computed in the same id stack as the field below, so devolver_teclado can hand the keyboard
  // back to exactly this field.
  const ImGuiID campo = ImGui::GetID(id.c_str());
  // Must come before the field it targets.
  if (pedir_foco) ImGui::SetKeyboardFocusHere();
  campo_texto_dialogo(id.c_str(), texto, etiqueta, "", 16.0f);
  if (nombres.empty()) return;
  // Keeps the buttons' ids apart from those of other expression fields in the window.
  ImGui::PushID(id.c_str());
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
  fila_envolvente(nombres, std::min(nombres.size(), MAX_BOTONES_NOMBRE), [&](std::size_t i) {
    // The field may still hold the keyboard: let it read the new text when
    // it takes the keyboard back.
    ImGui::ClearActiveID();
    anadir_nombre(texto, nombres[i]);
    devolver_teclado(campo);
  });
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void dibujar_nombres_elegibles(const std::vector<std::string>& nombres, std::string& destino, ImGuiID campo,
                               bool juntos) {
  ImGui::PushID("elegibles");
  if (juntos) ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
  fila_envolvente(nombres, nombres.size(), [&](std::size_t i) {
    ImGui::ClearActiveID();
    // Unlike the expression field's buttons, this replaces the target text with the chosen name
    // instead of appending it.
    destino = nombres[i];
    devolver_teclado(campo);
  });
  if (juntos) ImGui::PopStyleVar();
  ImGui::PopID();
}

namespace {

// Both arrays share N, so a picker cannot have more values than names or the reverse.
template <typename T, std::size_t N>
void selector(T& valor, const T (&valores)[N], const char* const (&nombres)[N]) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, ImGui::GetStyle().ItemSpacing.y));
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) ImGui::SameLine();
    // The button of the current value is shown selected; a click stores that button's value.
    if (boton(nombres[i], valor == valores[i], ImVec2(72, 30))) valor = valores[i];
  }
  ImGui::PopStyleVar();
}

}  // namespace

void dibujar_selector_tipo(TipoDato& tipo) {
  static constexpr TipoDato valores[] = {TipoDato::Entero, TipoDato::Real, TipoDato::Cadena, TipoDato::Logico};
  static constexpr const char* nombres[] = {"Entero", "Real", "Cadena", "Lógico"};
  // The two pickers share labels ("Entero", "Cadena"...), so each one pushes its own id scope.
  ImGui::PushID("tipo");
  selector(tipo, valores, nombres);
  ImGui::PopID();
}

void dibujar_selector_retorno(TipoRetorno& tipo) {
  static constexpr TipoRetorno valores[] = {TipoRetorno::Ninguno, TipoRetorno::Entero, TipoRetorno::Real,
                                            TipoRetorno::Cadena, TipoRetorno::Logico};
  static constexpr const char* nombres[] = {"Ninguno", "Entero", "Real", "Cadena", "Lógico"};
  ImGui::PushID("retorno");
  selector(tipo, valores, nombres);
  ImGui::PopID();
}

void dibujar_interruptor(bool& valor, std::string_view titulo, std::string_view explicacion) {
  const std::string t(titulo);
  ImGui::PushID(t.c_str());
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // A 34×20 hit area; each click toggles the value.
  if (ui::zona("##interruptor", ImVec2(34, 20), titulo).clic) valor = !valor;
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ui::ayuda(titulo);
  ImDrawList* lista = ImGui::GetWindowDrawList();
  // The off colour depends on the dark or light theme.
  const ImU32 pista = valor ? rgb(0x16a34a) : (OSCURO ? rgb(0x3a4540) : rgb(0xc4cbc7));
  lista->AddRectFilled(p, ImVec2(p.x + 34, p.y + 20), pista, 10.0f);
  // With radius 7 the knob's centre sits 10 from the right end when on and 10 from the left when
  // off, leaving 3 points of track around it.
  const float cx = valor ? p.x + 34 - 10 : p.x + 10;
  lista->AddCircleFilled(ImVec2(cx, p.y + 10), 7.0f, IM_COL32_WHITE, 20);
  ImGui::SameLine();
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  texto_con(Familia::Negrita, 14.0f, tinta(), titulo);
  texto_con(Familia::Proporcional, 12.5f, texto_tenue(), explicacion,
            std::max(1.0f, ImGui::CalcItemWidth() - 28 - 34 - ImGui::GetStyle().ItemSpacing.x));
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  ImGui::PopID();
}

}  // namespace tesmora
