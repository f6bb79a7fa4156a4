// The toolbar, drawn every frame from the App; clicks act in the same frame.
#include "marco/barra_herramientas.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/marco.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"
#include "texto/texto.hpp"
#include "plataforma/teclas.hpp"

namespace tesmora {
namespace {

// Glyphs ("iconos" unless drawn filled).
constexpr std::string_view G_CARET = "\xee\x84\xb6";         // U+E136 caret-down
constexpr std::string_view G_LIBRO = "\xee\x83\xa6";         // U+E0E6 book-open
constexpr std::string_view G_DESHACER = "\xee\x80\xb8";      // U+E038 arrow-counter-clockwise
constexpr std::string_view G_REHACER = "\xee\x80\xb6";       // U+E036 arrow-clockwise
constexpr std::string_view G_ATRAS = "\xee\x96\xa4";         // U+E5A4 skip-back
constexpr std::string_view G_ADELANTE = "\xee\x96\xa6";      // U+E5A6 skip-forward
constexpr std::string_view G_DETENER = "\xee\x91\xac";       // U+E46C stop
constexpr std::string_view G_PAUSA = "\xee\x8e\x9e";         // U+E39E pause
constexpr std::string_view G_EJECUTAR = "\xee\x81\x82";      // U+E042 arrow-down-right
constexpr std::string_view G_INSECTO = "\xee\x97\xb4";       // U+E5F4 insect
constexpr std::string_view G_VELOCIMETRO = "\xee\x98\xa8";   // U+E628 gauge
constexpr std::string_view G_AYUDA = "\xee\x8f\xa8";         // U+E3E8 question
constexpr std::string_view G_SOL = "\xee\x91\xb2";           // U+E472 sun
constexpr std::string_view G_LUNA = "\xee\x8c\xb0";          // U+E330 moon
constexpr std::string_view G_REDUCIR = "\xee\x82\x9e";       // U+E09E arrows-in-simple
constexpr std::string_view G_AMPLIAR = "\xee\x82\xa6";       // U+E0A6 arrows-out-simple
constexpr std::string_view G_ESQUINAS = "\xee\x98\xa6";      // U+E626 frame-corners
constexpr std::string_view G_MAS = "\xee\x8f\x94";           // U+E3D4 plus
constexpr std::string_view G_MENOS = "\xee\x8c\xaa";         // U+E32A minus

constexpr std::string_view AYUDA_DEPURAR = "Depurar paso a paso (F6): se detiene en cada bloque y muestra los valores";
constexpr std::string_view AYUDA_DEPURANDO = "Depurando paso a paso: siguiente paso (F10)";
constexpr std::string_view AYUDA_ALCANCE =
    "Qué ejecutar: el programa completo desde Main, o sólo una función (sus parámetros se piden al iniciar)";

// The height of every toolbar button and combo. Fila centres each of them in the row.
constexpr float ALTO_BOTON = 34;

// The row being laid out: items centred vertically in it.
struct Fila {
  // Window-local; set from the cursor when the toolbar starts.
  float y0 = 0;     // window-local top of the row
  float alto = 0;   // its height
  float espacio = 6;
  bool primero = true;
  // Set by divisor so that the next item gets 4 extra points; cleared once that item is placed.
  float extra_pendiente = 0;  // room owed after a divider

  // Places the next item of that height after the previous one (`extra` more apart).
  void siguiente(float h, float extra = 0) {
    // The first item takes no SameLine, so it starts at the cursor. Later items are spaced
    // `espacio + extra + extra_pendiente`, for example 6 + 0 + 4 = 10 right after a divider.
    if (!primero) ImGui::SameLine(0, espacio + extra + extra_pendiente);
    primero = false;
    extra_pendiente = 0;
    // Centres the item vertically, for example a 34-high button in a 48-high row goes at y0 + 7.
    // The floor keeps it on whole pixels.
    ImGui::SetCursorPosY(y0 + std::floor((alto - h) / 2));
  }
  // Places the next item at a window-local x.
  void en_x(float x, float h) {
    // SameLine with an x places the item at that window-local x with no spacing. extra_pendiente
    // is left untouched.
    ImGui::SameLine(x);
    primero = false;
    ImGui::SetCursorPosY(y0 + std::floor((alto - h) / 2));
  }
};

// A 1 × 22 divider in the border colour, 4 points of room on either side.
void divisor(Fila& f) {
  // The divider asks for 4 extra points before itself and leaves 4 pending after. This gives 4
  // points on each side beyond the normal spacing.
  f.siguiente(22, 4);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(1, 22));
  ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 1, p.y + 22), borde());
  f.extra_pendiente = 4;
}

// Width of a text drawn with letter spacing.
float ancho_espaciado(std::string_view t, float tamano, float espaciado) {
  ImFont* f = fuente(Familia::Negrita, tamano);
  // If the bold font is not loaded, the current font is used.
  if (!f) f = ImGui::GetFont();
  float w = 0;
  std::size_t pos = 0;
  while (pos < t.size()) {
    const char32_t c = texto::siguiente(t, pos);
    // Each advance is scaled from the font's own size to `tamano`, and the spacing is added after
    // every character.
    w += f->GetCharAdvance(static_cast<ImWchar>(c)) * tamano / f->FontSize + espaciado;
  }
  // The spacing after the last character is taken back. For example, the 7 letters of the product
  // word at −0.6 come out 6 × 0.6 = 3.6 points narrower.
  return w - espaciado;
}

void palabra_producto(Fila& f) {
  constexpr float TAM = 19, ESPACIADO = -0.6f;
  const std::string_view t = "Tesmora";
  const float w = ancho_espaciado(t, TAM, ESPACIADO);
  f.siguiente(TAM);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // The Dummy reserves the width for layout; the letters are painted by hand below.
  ImGui::Dummy(ImVec2(w, TAM));
  ImFont* fuente_negrita = fuente(Familia::Negrita, TAM);
  if (!fuente_negrita) fuente_negrita = ImGui::GetFont();
  float x = p.x;
  std::size_t pos = 0;
  while (pos < t.size()) {
    const std::size_t inicio = pos;
    const char32_t c = texto::siguiente(t, pos);
    // Each character is drawn on its own, from `inicio` to `pos` (its UTF-8 bytes), so the
    // negative spacing can be applied between characters.
    ImGui::GetWindowDrawList()->AddText(fuente_negrita, TAM, ImVec2(x, p.y), tinta(), t.data() + inicio,
                                        t.data() + pos);
    x += fuente_negrita->GetCharAdvance(static_cast<ImWchar>(c)) * TAM / fuente_negrita->FontSize + ESPACIADO;
  }
}

// A themed text button at least 34 high, named `nombre`; true when clicked.
ui::Respuesta boton_texto(std::string_view etiqueta, std::string_view nombre, bool destacado, float ancho_min = 0) {
  // The button is at least `ancho_min` wide and exactly ALTO_BOTON high. Its click is wrapped in a
  // Respuesta.
  const bool clic = boton(etiqueta, destacado, ImVec2(ancho_min, ALTO_BOTON), nombre);
  return ui::de_ultimo(clic);
}

float ancho_boton_texto(std::string_view etiqueta, float ancho_min = 0) {
  // The part from "##" on is only an id and is not drawn, so it is left out of the width. Twelve
  // points of padding on each side are added, and the result is never below `ancho_min`.
  const std::string_view visible = etiqueta.substr(0, etiqueta.find("##"));
  return std::max(ancho_min, ui::medir(Familia::Proporcional, TAM_BOTON, visible).x + 24.0f);
}

void anclar_menu(App& app, const ui::Respuesta& r, bool ejemplos) {
  // The menu opens 4 points below the button's bottom-left corner.
  const Vec2f p{r.min.x, r.max.y + 4};
  if (ejemplos) {
    app.menu_abierto = MenuEmergente{MenuEmergente::Ejemplos{p}};
  } else {
    app.menu_abierto = MenuEmergente{MenuEmergente::Archivo{p}};
  }
}

// A row of a combo's list whose text is drawn as it is; true when chosen.
bool fila_lista(int i, std::string_view texto_fila, bool seleccionado) {
  ImGui::PushID(i);
  // A row is never wider than a screen's part: a longer one ends in "…".
  const std::string visible = ui::acortar_final(texto_fila, 480, Familia::Proporcional, TAM_CUERPO);
  const ImVec2 tam = ui::medir(Familia::Proporcional, TAM_CUERPO, visible);
  // The Selectable has no label and is sized to the shortened text. The text is then painted over
  // it in the themed font.
  const bool elegido = ImGui::Selectable("##fila", seleccionado, 0, ImVec2(tam.x, ImGui::GetTextLineHeight()));
  const ImVec2 p = ImGui::GetItemRectMin();
  ui::texto_en(ImGui::GetWindowDrawList(), Familia::Proporcional, TAM_CUERPO, p, tinta(), visible);
  // The full, unshortened text is registered for the row.
  ui::registrar(texto_fila, p, ImGui::GetItemRectMax());
  ImGui::PopID();
  return elegido;
}

// A combo box `ancho` × 34 showing `mostrado` as drawn text; its list is
// drawn by `lista` while open.
template <typename F>
void combo(const char* id, std::string_view mostrado, std::string_view nombre, std::string_view ayuda, float ancho,
           bool con_flecha, F&& lista) {
  ImDrawList* l = ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + ancho, min.y + ALTO_BOTON);
  // The list opens in a window of its own: the style pushed for the box
  // stays in force until the list is closed and is popped back here.
  ui::Empuje e;
  e.fuente(Familia::Proporcional, TAM_CUERPO)
      .var(ImGuiStyleVar_FramePadding, ImVec2(8, (ALTO_BOTON - TAM_CUERPO) / 2))
      .color(ImGuiCol_FrameBg, papel())
      .color(ImGuiCol_FrameBgHovered, papel())
      .color(ImGuiCol_Button, papel())
      .color(ImGuiCol_ButtonHovered, papel())
      .emergente();
  ImGui::SetNextItemWidth(ancho);
  // The box's rectangle is registered under `nombre`. The last argument follows whether the box is
  // disabled.
  ui::registrar(nombre, min, max, !ui::deshabilitado());
  // The toolkit's arrow square is too wide for these narrow boxes; a caret
  // glyph takes its place.
  const bool abierto = ImGui::BeginCombo(id, "", ImGuiComboFlags_NoArrowButton);
  if (abierto) {
    // `lista` runs only while the combo is open, between BeginCombo and EndCombo.
    lista();
    ImGui::EndCombo();
  } else {
    // The tooltip shows only while the list is closed.
    ui::ayuda(ayuda);
  }
  // Popped only after the combo, so the pushed style also covered the open list.
  e.soltar();
  // The shown text, shortened to the room left of the caret.
  const float caret = con_flecha ? 20 : 0;
  // The shown text gets the width minus 8 points on each side and 20 for the caret. For example, a
  // 126-wide box with a caret leaves 86.
  const float sitio = std::max(0.0f, ancho - 16 - caret);
  ui::texto_anclado(l, Familia::Proporcional, TAM_CUERPO, ImVec2(min.x + 8, (min.y + max.y) / 2), ImVec2(0, 0.5f),
                    tinta(), ui::acortar_final(mostrado, sitio, Familia::Proporcional, TAM_CUERPO));
  if (con_flecha) {
    ui::texto_anclado(l, Familia::Iconos, 13, ImVec2(max.x - 8, (min.y + max.y) / 2), ImVec2(1, 0.5f), tinta(),
                      G_CARET);
  }
}

void pildora(Fila& f, const App& app, bool compacto) {
  const EstadoPildora e = estado_pildora(app);
  const std::string nombre = "Estado: " + std::string(e.palabra);
  ImDrawList* l = ImGui::GetWindowDrawList();
  // The compact pill is a 34 × 34 outlined circle with a dot, and shows its word only as a
  // tooltip.
  if (compacto) {
    f.siguiente(34);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(34, 34));
    const ImVec2 c(p.x + 17, p.y + 17);
    l->AddCircle(c, 16.5f, tinta(), 0, 1.0f);
    l->AddCircleFilled(c, 5, e.color);
    ui::registrar(nombre, p, ImVec2(p.x + 34, p.y + 34));
    ui::ayuda(nombre);
    return;
  }
  // The full pill is the word plus 44: 30 points before the text for the dot, 14 after. This sum
  // must match ancho_pildora for the right group to line up.
  const float w = ui::medir(Familia::Proporcional, 14, e.palabra).x + 44;
  f.siguiente(34);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(w, 34));
  const ImVec2 q(p.x + w, p.y + 34);
  ui::rect_trazo(l, p, q, tinta(), ui::Radios::todos(17), 1.0f);
  l->AddCircleFilled(ImVec2(p.x + 18, p.y + 17), 4, e.color);
  ui::texto_anclado(l, Familia::Proporcional, 14, ImVec2(p.x + 30, p.y + 17), ImVec2(0, 0.5f), tinta(), e.palabra);
  ui::registrar(nombre, p, q);
}

float ancho_pildora(const App& app, bool compacto) {
  if (compacto) return 34;
  // Has to give the same width pildora draws, because the right group is placed from these widths.
  return ui::medir(Familia::Proporcional, 14, estado_pildora(app).palabra).x + 44;
}

}  // namespace

EstadoPildora estado_pildora(const App& app) {
  const ImU32 verde = acento();
  // Waiting for input takes precedence over every other state, so it is checked first.
  if (app.ejecucion && app.ejecucion->estado == EstadoSesion::EsperandoEntrada) return {"Esperando entrada", rgb(0xfbbf24)};
  // With no run, the pill reads "Ejecutando" only while running is set, and "Listo" otherwise.
  if (!app.ejecucion) return app.ejecutando ? EstadoPildora{"Ejecutando", verde} : EstadoPildora{"Listo", texto_pista()};
  if (app.ejecutando) return {"Ejecutando", verde};
  switch (app.ejecucion->estado) {
    case EstadoSesion::EnPaso: return app.paso_a_paso ? EstadoPildora{"Depurando", verde} : EstadoPildora{"En pausa", verde};
    case EstadoSesion::Terminada: return {"Finalizado", tinta()};
    case EstadoSesion::Detenida: return {"Error", rojo_error()};
    case EstadoSesion::EsperandoEntrada: break;
  }
  // The EsperandoEntrada case breaks out of the switch and ends here, as does any value the switch
  // does not cover.
  return {"Esperando entrada", rgb(0xfbbf24)};
}

float zoom_acercado(float zoom) { return std::min(zoom + 0.1f, 2.5f); }
float zoom_alejado(float zoom) { return std::max(zoom - 0.1f, 0.2f); }
// Shown as a whole percentage: 1.25 gives "125%".
std::string texto_zoom(float zoom) { return std::to_string(std::lround(zoom * 100.0f)) + "%"; }

std::string texto_velocidad(std::size_t fila) {
  // An index past the end is clamped to the last speed. A delay of 0 reads "sin pausa"; 200 reads
  // "… 200 ms por paso".
  const Velocidad& v = VELOCIDADES[std::min(fila, NUM_VELOCIDADES - 1)];
  return std::string(v.nombre) + "  ·  " +
         (v.retardo_ms > 0 ? std::to_string(v.retardo_ms) + " ms por paso" : std::string("sin pausa"));
}

void dibujar_barra_herramientas(App& app, float W, float alto) {
  // Every width below 1200 is also below 1300, so narrow always implies compact.
  const bool compacto = W < 1300;
  const bool estrecho = W < 1200;
  Fila f;
  f.y0 = ImGui::GetCursorPosY();
  f.alto = alto;
  f.espacio = estrecho ? 4 : 6;
  const float x0 = ImGui::GetCursorPosX();
  const bool hay_ejecucion = app.ejecucion.has_value();
  const bool esperando = hay_ejecucion && app.ejecucion->estado == EstadoSesion::EsperandoEntrada;
  const bool depurando = hay_ejecucion && app.paso_a_paso;

  // 1-3. Logo and product word.
  f.siguiente(30);
  if (app.logo.id != 0) {
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(app.logo.id)), ImVec2(30, 30));
  } else {
    ImGui::Dummy(ImVec2(30, 30));
  }
  // The product word is shown only at 1560 points or wider.
  if (W >= 1560) palabra_producto(f);

  // 4-5. The menus.
  f.siguiente(ALTO_BOTON, 8);
  const std::string archivo = "Archivo  " + std::string(G_CARET) + "##archivo";
  if (const ui::Respuesta r = boton_texto(archivo, "Archivo", false); r.clic) anclar_menu(app, r, false);
  if (compacto) {
    f.siguiente(ALTO_BOTON);
    // In compact mode, the Examples menu is an icon button instead of a text button.
    if (const ui::Respuesta r = dibujar_boton_barra(G_LIBRO, "Ejemplos", false, false); r.clic) anclar_menu(app, r, true);
  } else {
    f.siguiente(ALTO_BOTON);
    const std::string ejemplos = "Ejemplos  " + std::string(G_CARET) + "##ejemplos";
    if (const ui::Respuesta r = boton_texto(ejemplos, "Ejemplos", false); r.clic) anclar_menu(app, r, true);
  }

  // 6-7. Undo and redo.
  f.siguiente(ALTO_BOTON);
  // Undo and redo are disabled while their stacks are empty.
  ImGui::BeginDisabled(app.pila_deshacer.empty());
  if (dibujar_boton_barra(G_DESHACER, "Deshacer (" TESMORA_ATAJO("Z") ")", false, false).clic) app.deshacer();
  ImGui::EndDisabled();
  f.siguiente(ALTO_BOTON);
  ImGui::BeginDisabled(app.pila_rehacer.empty());
  if (dibujar_boton_barra(G_REHACER, "Rehacer (" TESMORA_ATAJO_MAYUS("Z") ")", false, false).clic) app.rehacer();
  ImGui::EndDisabled();

  // 8. Divider.
  divisor(f);

  // 9. Step back.
  f.siguiente(ALTO_BOTON);
  // Stepping back needs at least 2 steps taken.
  ImGui::BeginDisabled(!(hay_ejecucion && app.ejecucion->pasos >= 2));
  if (dibujar_boton_barra(G_ATRAS, "Paso atrás (⇧F10)", false, true).clic) app.paso_atras();
  ImGui::EndDisabled();

  // 10. Run or pause.
  f.siguiente(ALTO_BOTON);
  if (app.ejecutando) {
    if (dibujar_boton_accion("Pausar", G_PAUSA, 118).clic) app.ejecutando = false;
    ui::ayuda("Pausar (F5)");
  } else {
    // "Continuar" appears only when a run is paused on a step. The button is disabled while the
    // run waits for input.
    const bool continuar = hay_ejecucion && app.ejecucion->estado == EstadoSesion::EnPaso;
    ImGui::BeginDisabled(esperando);
    if (dibujar_boton_accion(continuar ? "Continuar" : "Ejecutar", G_EJECUTAR, 128).clic) app.ejecutar_o_pausar();
    ImGui::EndDisabled();
    ui::ayuda("Ejecutar (F5)");
  }

  // 11. Debug step by step.
  f.siguiente(ALTO_BOTON);
  ImGui::BeginDisabled(esperando);
  bool depurar = false;
  const std::string_view ayuda_depurar = depurando ? AYUDA_DEPURANDO : AYUDA_DEPURAR;
  // Below 1500 points, the debug button is an icon; at 1500 and above it is text.
  if (W < 1500) {
    depurar = dibujar_boton_barra(G_INSECTO, ayuda_depurar, depurando, depurando, "Depurar paso a paso").clic;
  } else {
    const std::string etiqueta = std::string(G_INSECTO) + "  Depurar##depurar";
    depurar = boton_texto(etiqueta, "Depurar paso a paso", depurando).clic;
    ui::ayuda(ayuda_depurar);
  }
  ImGui::EndDisabled();
  if (depurar) {
    // The setting is saved only when it actually changes.
    if (!app.ajustes.depurar) {
      app.ajustes.depurar = true;
      app.ajustes.guardar();
    }
    // Switches to the Variables tab before taking the step.
    app.pestana_derecha = PestanaDerecha::Variables;
    app.paso_adelante();
  }

  // 12-13. Step forward and stop.
  f.siguiente(ALTO_BOTON);
  ImGui::BeginDisabled(esperando);
  if (dibujar_boton_barra(G_ADELANTE, "Paso adelante (F10)", depurando, true).clic) app.paso_adelante();
  ImGui::EndDisabled();
  f.siguiente(ALTO_BOTON);
  ImGui::BeginDisabled(!hay_ejecucion);
  if (dibujar_boton_barra(G_DETENER, "Detener (⇧F5)", false, true).clic) app.detener_ejecucion();
  ImGui::EndDisabled();

  // 14. Divider.
  divisor(f);

  // 15. What to run.
  {
    const Funcion* sola = nullptr;
    if (app.alcance) {
      for (const Funcion& fn : app.programa.functions) {
        // No break: if several functions share an id, the last one found wins.
        if (fn.id == *app.alcance) sola = &fn;
      }
    }
    const std::string mostrado = sola ? "Sólo " + sola->name : std::string("Todo (Main)");
    const float ancho = estrecho ? 92 : compacto ? 104 : 126;
    // The outer optional means something was picked this frame. An empty inner one means the whole
    // program.
    std::optional<std::optional<IdBloque>> elegido;
    f.siguiente(ALTO_BOTON);
    combo("##correr-desde", mostrado, "Qué ejecutar", AYUDA_ALCANCE, ancho, true, [&] {
      if (fila_lista(0, "Todo el programa (Main)", !app.alcance)) elegido = std::optional<IdBloque>();
      // Index 0 is left out of the loop; its row is the whole-program row above.
      for (std::size_t i = 1; i < app.programa.functions.size(); ++i) {
        const Funcion& fn = app.programa.functions[i];
        if (fila_lista(static_cast<int>(i), "Sólo la función " + fn.name, app.alcance == fn.id)) elegido = fn.id;
      }
    });
    // Picking a different scope stops the current run before the scope changes. Picking the same
    // one does nothing.
    if (elegido && *elegido != app.alcance) {
      app.detener_ejecucion();
      app.alcance = *elegido;
    }
  }

  // 16. Speed.
  {
    const std::size_t actual = indice_velocidad(app.ajustes.velocidad);
    const std::string nombre_actual(VELOCIDADES[actual].nombre);
    const std::string mostrado = estrecho ? std::string(G_VELOCIMETRO) : std::string(G_VELOCIMETRO) + " " + nombre_actual;
    const float ancho = estrecho ? 34 : compacto ? 92 : 108;
    f.siguiente(ALTO_BOTON);
    combo("##velocidad", mostrado, "Velocidad de ejecución", "Velocidad de ejecución: " + nombre_actual, ancho, false,
          [&] {
            for (std::size_t i = 0; i < NUM_VELOCIDADES; ++i) {
              if (fila_lista(static_cast<int>(i), texto_velocidad(i), i == actual)) {
                // The chosen speed is saved at once.
                app.ajustes.velocidad = i;
                app.ajustes.guardar();
              }
            }
          });
  }

  // 17. The right group, from the right edge inward; laid out here left to right.
  const std::string zoom = texto_zoom(app.zoom);
  const std::string ayuda_zoom_mas = "Acercar (" TESMORA_ATAJO("+") ")\nZoom " + zoom;
  const std::string ayuda_zoom_menos = "Alejar (" TESMORA_ATAJO("−") ")\nZoom " + zoom;
  const std::string etiqueta_zoom = zoom + "##zoom";
  // These widths must follow the items drawn below, in order: pill, divider, minus, zoom text (not
  // compact), plus, fit, wide view, theme (not narrow), help. The divider counts as 1 + 8, its own
  // width plus the 4 extra on each side.
  std::vector<float> anchos = {ancho_pildora(app, compacto), 1 + 8, 34};
  if (!compacto) anchos.push_back(ancho_boton_texto(etiqueta_zoom, 56));
  anchos.insert(anchos.end(), {34, 34, 34});
  if (!estrecho) anchos.push_back(34);
  anchos.push_back(34);
  float total = 0;
  for (float a : anchos) total += a;
  // For example, compact but not narrow: eight widths summing to 34 + 9 + 6 × 34 = 247, plus 7
  // gaps of 6 = 289.
  total += f.espacio * static_cast<float>(anchos.size() - 1);
  const float inicio = x0 + W - total;
  // The group is right-aligned only when there is room. Otherwise it follows the items already
  // placed.
  if (inicio > ImGui::GetCursorPosX()) {
    f.en_x(inicio, 34);
    // en_x has already put the cursor on this line. Setting primero back makes the pill's own
    // placement skip a second SameLine.
    f.primero = true;
  }
  pildora(f, app, compacto);
  divisor(f);
  f.siguiente(ALTO_BOTON);
  if (dibujar_boton_barra(G_MENOS, ayuda_zoom_menos, false, false).clic) app.zoom = zoom_alejado(app.zoom);
  if (!compacto) {
    f.siguiente(ALTO_BOTON);
    // The zoom button resets to real size.
    if (boton_texto(etiqueta_zoom, "Tamaño real (" TESMORA_ATAJO("0") ")", false, 56).clic) app.zoom = 1.0f;
    ui::ayuda("Tamaño real (" TESMORA_ATAJO("0") ")");
  }
  f.siguiente(ALTO_BOTON);
  if (dibujar_boton_barra(G_MAS, ayuda_zoom_mas, false, false).clic) app.zoom = zoom_acercado(app.zoom);
  f.siguiente(ALTO_BOTON);
  if (dibujar_boton_barra(G_ESQUINAS, "Ajustar el diagrama a la pantalla (⇧1)", false, false).clic) {
    // Only sets the fit flag here.
    app.ajustar_vista = true;
  }
  f.siguiente(ALTO_BOTON);
  const std::string_view ayuda_amplia =
      app.vista_amplia ? "Salir de la vista amplia (F o Esc)" : "Vista amplia: sólo el diagrama (F)";
  if (dibujar_boton_barra(app.vista_amplia ? G_REDUCIR : G_AMPLIAR, ayuda_amplia, app.vista_amplia, false).clic) {
    app.vista_amplia = !app.vista_amplia;
    // Toggling the wide view also asks for a fit.
    app.ajustar_vista = true;
  }
  if (!estrecho) {
    f.siguiente(ALTO_BOTON);
    // The icon and help text come from OSCURO, while the setting flipped and saved is
    // ajustes.oscuro.
    if (dibujar_boton_barra(OSCURO ? G_SOL : G_LUNA, OSCURO ? "Tema claro" : "Tema oscuro", false, false).clic) {
      app.ajustes.oscuro = !app.ajustes.oscuro;
      app.ajustes.guardar();
    }
  }
  f.siguiente(ALTO_BOTON);
  if (dibujar_boton_barra(G_AYUDA, "Ayuda", app.mostrar_ayuda, false).clic) app.mostrar_ayuda = !app.mostrar_ayuda;
}

void mostrar_barra_herramientas(App& app) {
  const ImVec2 region = ImGui::GetContentRegionAvail();
  // The toolbar fills the available region: its width chooses the layout and its height centres
  // the row.
  dibujar_barra_herramientas(app, region.x, region.y);
}

}  // namespace tesmora
