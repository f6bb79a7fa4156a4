// The pin toggles, the strips of folded side bars and the overlays that open
// over the canvas while the pointer is near a folded strip.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "estilo/tema.hpp"
#include "marco/barras.hpp"
#include "marco/ui.hpp"
#include "plataforma/gui_ventana.hpp"

namespace tesmora {
namespace {

// Shared by both pin buttons. dibujar_botones_fijar draws it filled while the side is pinned, and
// dibujar_franja_plegada always draws it in outline.
constexpr const char* GLIFO_CHINCHETA = "\xee\x8f\xa2";  // U+E3E2 push pin

// Pairs a strip glyph with the tooltip text that ui::ayuda attaches to it when it is hovered.
struct GlifoFranja {
  const char* glifo;
  const char* ayuda;
};
// Drawn top to bottom in this order by dibujar_franja_plegada. These entries only carry a tooltip;
// the strip's one clickable item is the pin button drawn below them.
constexpr GlifoFranja FRANJA_IZQ[] = {
    {"\xee\x84\xaa", "Abrir"},      // U+E12A double caret right
    {"\xee\x91\xa4", "Bloques"},    // U+E464 four squares
    {"\xee\xaf\xa4", "Funciones"},  // U+EBE4 function
};
constexpr GlifoFranja FRANJA_DER[] = {
    {"\xee\x84\xa8", "Abrir"},      // U+E128 double caret left
    {"\xee\x8b\xb0", "Variables"},  // U+E2F0 list
    {"\xee\x9d\xa2", "Agente"},     // U+E762 robot
    {"\xee\xab\xa8", "Consola"},    // U+EAE8 terminal window
};

// Returns a reference into the settings so callers can flip the flag in place. Any side other than
// Izquierda maps to fijo_der.
bool& fijo_de(Ajustes& ajustes, LadoBarra lado) {
  return lado == LadoBarra::Izquierda ? ajustes.fijo_izq : ajustes.fijo_der;
}
// The name handed to ui::zona by both pin buttons, chosen by side the same way as fijo_de.
const char* nombre_fijar(LadoBarra lado) {
  return lado == LadoBarra::Izquierda ? "Fijar barra izquierda" : "Fijar barra derecha";
}

// Draws into the current window's list without its clipping (shadows spill
// over the window's edge).
template <typename F>
void sin_recorte(F&& dibujar) {
  ImDrawList* lista = ImGui::GetWindowDrawList();
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  // Passing false makes this rectangle replace the window's clip instead of intersecting with it,
  // so anything drawn may reach any part of the display. PopClipRect restores the window's own
  // clip afterwards.
  lista->PushClipRect(ImVec2(0, 0), pantalla, false);
  dibujar(lista);
  lista->PopClipRect();
}

// Shadow used for the card of both floating overlays, passed through ui::EstiloMarco in
// dibujar_barras_ocultables.
const ui::Sombra SOMBRA_CAPA{ImVec2(0, 6), 24, 46};

// The folded body of either side: a card with the strip.
void cuerpo_plegado(App& app, LadoBarra lado) {
  const ImVec2 tam = ImGui::GetContentRegionAvail();
  ImGui::PushStyleColor(ImGuiCol_ChildBg, papel());
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 12));
  ImGui::BeginChild("##franja", tam, false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse);
  // Popped right after BeginChild: the child has already read the fill, rounding, border and
  // padding, so the strip's own items are drawn with the enclosing style.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  dibujar_franja_plegada(lado, app.ajustes);
  ImGui::EndChild();
}

}  // namespace

// A 24 × 24 hit zone with the pin glyph centred in it. A click flips the side's pin, closes that
// side's overlay and saves the settings at once.
void dibujar_botones_fijar(App& app, LadoBarra lado) {
  bool& fijo = fijo_de(app.ajustes, lado);
  const ui::Respuesta r = ui::zona("##fijar", ImVec2(24, 24), nombre_fijar(lado));
  const ImVec2 centro((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
  ui::texto_anclado(ImGui::GetWindowDrawList(), fijo ? Familia::IconosRelleno : Familia::Iconos, 15.0f, centro,
                    ImVec2(0.5f, 0.5f), fijo ? tinta() : texto_tenue(), GLIFO_CHINCHETA);
  ui::ayuda(fijo ? "Desfijar: la barra se oculta y se abre al acercar el mouse" : "Fijar la barra abierta");
  if (r.clic) {
    fijo = !fijo;
    (lado == LadoBarra::Izquierda ? app.abierta_izq : app.abierta_der) = false;
    app.ajustes.guardar();
  }
}

// Each glyph is centred in the available width with 14 px between rows, then a 6 px gap, then a 28
// × 28 pin button. This button can only pin; unpinning happens through dibujar_botones_fijar.
void dibujar_franja_plegada(LadoBarra lado, Ajustes& ajustes) {
  const float ancho = ImGui::GetContentRegionAvail().x;
  const float x0 = ImGui::GetCursorPosX();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 14));
  const auto glifos = lado == LadoBarra::Izquierda ? std::span<const GlifoFranja>(FRANJA_IZQ)
                                                   : std::span<const GlifoFranja>(FRANJA_DER);
  for (const GlifoFranja& g : glifos) {
    const float w = ui::medir(Familia::Iconos, 18.0f, g.glifo).x;
    // Centring example: with ancho 48 and a glyph 18 wide, the cursor goes to x0 + 15.
    ImGui::SetCursorPosX(x0 + (ancho - w) / 2);
    ui::texto(Familia::Iconos, 18.0f, texto_tenue(), g.glifo);
    ui::ayuda(g.ayuda);
  }
  ImGui::PopStyleVar();
  // With spacing zeroed, the dummy adds exactly 6 px below the gap the last glyph already left,
  // and no extra spacing of its own.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::Dummy(ImVec2(0, 6));
  ImGui::PopStyleVar();
  // 28 matches the zone's width, so the button is centred the same way as the glyphs.
  ImGui::SetCursorPosX(x0 + (ancho - 28) / 2);
  const ui::Respuesta r = ui::zona("##fijar-plegada", ImVec2(28, 28), nombre_fijar(lado));
  ui::texto_anclado(ImGui::GetWindowDrawList(), Familia::Iconos, 16.0f,
                    ImVec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2), ImVec2(0.5f, 0.5f),
                    r.encima ? tinta() : texto_tenue(), GLIFO_CHINCHETA);
  ui::ayuda("Fijar la barra abierta");
  if (r.clic) {
    fijo_de(ajustes, lado) = true;
    ajustes.guardar();
  }
}

void mostrar_barra_izquierda(bool fijo, App& app, Ventana& ventana) {
  if (!fijo) {
    cuerpo_plegado(app, LadoBarra::Izquierda);
    return;
  }
  // The pinned body: a card with margins 18 × 16 around the bar.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, papel());
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18, 16));
  ImGui::BeginChild("##tarjeta-izquierda", ImGui::GetContentRegionAvail(), false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  dibujar_barra_izquierda(app, ventana);
  ImGui::EndChild();
}

// The pinned right bar is drawn directly, with no card around it, unlike the left one.
void mostrar_barra_derecha(bool fijo, App& app, Ventana& ventana) {
  if (!fijo) {
    cuerpo_plegado(app, LadoBarra::Derecha);
    return;
  }
  dibujar_barra_derecha(app, ventana);
}

// Runs every frame for one side. It gathers the pointer, the time and whether any popup is open,
// and lets avanzar_ocultable update the open flag and the close time kept in App. It forwards any
// repaint request, and draws the overlay only when the decision says so.
void dibujar_barras_ocultables(App& app, Ventana& ventana, LadoBarra lado, const Rectf& panel) {
  const bool izq = lado == LadoBarra::Izquierda;
  bool& abierta = izq ? app.abierta_izq : app.abierta_der;
  std::optional<double>& cierre = izq ? app.cierre_izq : app.cierre_der;
  const ZonasOcultable zonas = zonas_ocultable(lado, panel);
  SenalesOcultable senales;
  // When the toolkit reports no valid mouse position, the pointer is left unset.
  if (ImGui::IsMousePosValid()) senales.puntero = Vec2f{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};
  senales.ahora = ImGui::GetTime();
  // Popups of any id and any level count, so a menu opened from inside the overlay is reported.
  senales.emergente_abierto = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  const DecisionOcultable d = avanzar_ocultable(abierta, cierre, zonas, senales);
  // Forwarded before the early return, so the request is made even on frames that draw nothing.
  if (d.repintar_tras) ui::pedir_repintado(*d.repintar_tras);
  if (!d.dibujar) return;

  const ImVec2 min(zonas.caja.min.x, zonas.caja.min.y);
  const ImVec2 tam(zonas.caja.max.x - zonas.caja.min.x, zonas.caja.max.y - zonas.caja.min.y);
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(tam);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // The window has no decoration or background, because its card comes from ui::marco below. It
  // cannot be moved, saves nothing, and does not take focus when it appears.
  ImGui::Begin(izq ? "##capa-izquierda" : "##capa-derecha", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(2);
  // Raised on every frame it is drawn. elevar_barras_ocultables raises it again when called.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  const ImVec2 max(min.x + tam.x, min.y + tam.y);
  sin_recorte([&](ImDrawList* lista) {
    // The left overlay gets the paper fill; the right one passes a fill of 0 and keeps only the
    // rounding and the shadow.
    ui::marco(lista, min, max, ui::EstiloMarco{izq ? papel() : 0u, 0u, 0.0f, ui::Radios::todos(12), SOMBRA_CAPA});
  });
  if (izq) {
    // Inset by 18 × 16 on each side, matching the pinned left card's padding. For example, a 300 ×
    // 600 box gives a 264 × 568 body.
    ImGui::SetCursorScreenPos(ImVec2(min.x + 18, min.y + 16));
    ImGui::BeginChild("##cuerpo", ImVec2(tam.x - 36, tam.y - 32), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse);
    dibujar_barra_izquierda(app, ventana);
  } else {
    // The right body fills the whole box, just as the pinned right bar has no card.
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginChild("##cuerpo", tam, false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse);
    dibujar_barra_derecha(app, ventana);
  }
  ImGui::EndChild();
  ImGui::End();
}

// Raises each overlay window that exists and is active this frame. Windows not yet created, or not
// submitted this frame, are left where they are.
void elevar_barras_ocultables() {
  for (const char* nombre : {"##capa-izquierda", "##capa-derecha"}) {
    if (ImGuiWindow* w = ImGui::FindWindowByName(nombre); w && w->Active) ImGui::BringWindowToDisplayFront(w);
  }
}

}  // namespace tesmora
