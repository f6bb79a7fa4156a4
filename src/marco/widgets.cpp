// The frame widgets: block-kind icons, icon buttons, text fields, section
// headings, the action button, checkboxes and the canvas's view options.
#include "marco/widgets.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "lienzo/disposicion.hpp"
#include "marco/campo_texto.hpp"

namespace tesmora {
namespace {

constexpr float PI = 3.14159265358979f;

// Glyphs that draw from the outline family even in the action button.
constexpr std::string_view GLIFO_FLECHA_ABAJO_DERECHA = "\xee\x81\x82";  // U+E042

ImVec2 en(ImVec2 o, float x, float y) { return ImVec2(o.x + x, o.y + y); }

// Shaft from `desde` to the tip `hasta` and two head strokes of 2 points,
// 36° to either side of the shaft.
void flecha(ImDrawList* l, ImVec2 desde, ImVec2 hasta, ImU32 color) {
  l->AddLine(desde, hasta, color, 1.2f);
  // The angle points from the tip back along the shaft, so both head strokes run backward from
  // `hasta`. For the input arrow, (15,6) to (15,14), it is -90°, and the strokes at -54° and -126°
  // end about (±1.18, -1.62) from the tip.
  const float ang = std::atan2(desde.y - hasta.y, desde.x - hasta.x);
  const float largo = 2.0f;
  for (float lado : {-1.0f, 1.0f}) {
    const float a = ang + lado * 36.0f * PI / 180.0f;
    l->AddLine(hasta, ImVec2(hasta.x + std::cos(a) * largo, hasta.y + std::sin(a) * largo), color, 1.2f);
  }
}

// AddConvexPolyFilled only fills correctly when the points trace a convex shape in order. The
// parallelogram, diamond and hexagon passed here all are.
void poligono(ImDrawList* l, const ImVec2* p, int n, ImU32 relleno, ImU32 contorno) {
  l->AddConvexPolyFilled(p, n, relleno);
  l->AddPolyline(p, n, contorno, ImDrawFlags_Closed, 1.4f);
}

// Glyph centred in a box.
void glifo_centrado(ImDrawList* l, Familia familia, float tamano, ImVec2 min, ImVec2 max, ImU32 color,
                    std::string_view glifo) {
  // The pivot (0.5, 0.5) puts the centre of the glyph's text box on the centre of `min`..`max`.
  ui::texto_anclado(l, familia, tamano, ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2), ImVec2(0.5f, 0.5f),
                    color, glifo);
}

// With no newline, find gives npos and substr keeps the whole text. A multi-line tooltip thus
// names its control by its first line only.
std::string_view primera_linea(std::string_view t) { return t.substr(0, t.find('\n')); }

// Text colour with the style's alpha (dimmed inside BeginDisabled).
ImU32 atenuado(ImU32 c) { return ImGui::GetColorU32(c); }

}  // namespace

int grupo_color(TipoBloque t) { return color_de(t); }

// Out-of-range groups take the nearest end of the table: -1 gives 0 and 9 gives 6. Group 5 holds 0
// in the constexpr table because its colour depends on OSCURO, which is read on each call.
ImU32 color_contorno_grupo(int grupo) {
  static constexpr ImU32 FIJOS[] = {rgb(0x16a34a), rgb(0x0284c7), rgb(0xca8a04), rgb(0xea580c),
                                    rgb(0xdb2777), 0,             rgb(0x5c6660)};
  grupo = std::clamp(grupo, 0, 6);
  if (grupo == 5) return OSCURO ? rgb(0x26302a) : rgb(0x000000);
  return FIJOS[grupo];
}

// Draws inside a 30×20 box whose top-left is `o`, in offsets from `o`. The shape tells the kind: a
// rectangle for declare, assign and call, a parallelogram for input and output, a diamond for the
// conditions, a hexagon for Para, and an unfilled dashed outline with one cut corner for comments.
void pintar_icono_bloque(ImDrawList* l, ImVec2 o, TipoBloque tipo) {
  const int grupo = grupo_color(tipo);
  const ImU32 relleno = color_tipo_bloque(grupo, 0.1f);
  const ImU32 linea = color_contorno_grupo(grupo);
  switch (tipo) {
    case TipoBloque::Declarar:
    case TipoBloque::Asignar:
    case TipoBloque::Llamar: {
      l->AddRectFilled(en(o, 1, 2), en(o, 29, 18), relleno, 3);
      l->AddRect(en(o, 1, 2), en(o, 29, 18), linea, 3, 0, 1.4f);
      // Declarar adds a crossing line near the left edge and one near the top. Llamar adds two
      // bars near both ends; Asignar keeps the plain rectangle.
      if (tipo == TipoBloque::Declarar) {
        l->AddLine(en(o, 5, 2), en(o, 5, 18), linea, 1.1f);
        l->AddLine(en(o, 1, 6), en(o, 29, 6), linea, 1.1f);
      } else if (tipo == TipoBloque::Llamar) {
        l->AddLine(en(o, 6, 2), en(o, 6, 18), linea, 1.1f);
        l->AddLine(en(o, 24, 2), en(o, 24, 18), linea, 1.1f);
      }
      break;
    }
    case TipoBloque::Entrada:
    case TipoBloque::Salida: {
      const ImVec2 p[4] = {en(o, 7, 2), en(o, 29, 2), en(o, 23, 18), en(o, 1, 18)};
      poligono(l, p, 4, relleno, linea);
      // Entrada points the arrow down (tip at y 14), Salida up (tip at y 6).
      if (tipo == TipoBloque::Entrada) {
        flecha(l, en(o, 15, 6), en(o, 15, 14), linea);
      } else {
        flecha(l, en(o, 15, 14), en(o, 15, 6), linea);
      }
      break;
    }
    case TipoBloque::Si:
    case TipoBloque::Mientras:
    case TipoBloque::HacerMientras: {
      const ImVec2 p[4] = {en(o, 15, 1), en(o, 29, 10), en(o, 15, 19), en(o, 1, 10)};
      poligono(l, p, 4, relleno, linea);
      // Mientras and HacerMientras carry a circle in the diamond; Si does not.
      if (tipo != TipoBloque::Si) l->AddCircle(en(o, 15, 10), 3.5f, linea, 0, 1.2f);
      break;
    }
    case TipoBloque::Para: {
      const ImVec2 p[6] = {en(o, 7, 2), en(o, 23, 2), en(o, 29, 10), en(o, 23, 18), en(o, 7, 18), en(o, 1, 10)};
      poligono(l, p, 6, relleno, linea);
      break;
    }
    case TipoBloque::Comentario: {
      const ImVec2 p[5] = {en(o, 1, 2), en(o, 23, 2), en(o, 29, 8), en(o, 29, 18), en(o, 1, 18)};
      // Closed dashes of 3 points drawn and 2 left, with no fill.
      ui::linea_discontinua(l, p, 5, true, linea, 1.4f, 3, 2);
      break;
    }
  }
}

// ItemSize advances the layout whether or not the icon is visible. ItemAdd returns false when the
// box is clipped, and then nothing is painted, so rows below stay in place either way.
void dibujar_icono_bloque(TipoBloque tipo) {
  ImGuiWindow* v = ImGui::GetCurrentWindow();
  const ImVec2 o = v->DC.CursorPos;
  const ImRect caja(o, en(o, 30, 20));
  ImGui::ItemSize(ImVec2(30, 20));
  if (!ImGui::ItemAdd(caja, 0)) return;
  pintar_icono_bloque(ImGui::GetWindowDrawList(), o, tipo);
}

ui::Respuesta dibujar_boton_barra(std::string_view glifo, std::string_view ayuda, bool activo, bool relleno,
                                  std::string_view nombre) {
  // Without an explicit name, the tooltip's first line names the button.
  const std::string_view accesible = nombre.empty() ? primera_linea(ayuda) : nombre;
  // The name scopes the id and the glyph is hashed inside it, so buttons that share a glyph but
  // not a name get distinct ids. The range form needs no terminating null.
  ImGui::PushID(accesible.data(), accesible.data() + accesible.size());
  const ui::Respuesta r = ui::zona(glifo, ImVec2(34, 34), accesible);
  ImGui::PopID();
  ImDrawList* l = ImGui::GetWindowDrawList();
  ImU32 fondo_boton, trazo, color_glifo;
  // Active buttons invert their colours, and the stroke equals the fill so no border shows.
  // Inactive ones darken their border under the pointer only when enabled.
  if (activo) {
    fondo_boton = OSCURO ? rgb(0xe6ece8) : rgb(0x0a0d0b);
    trazo = fondo_boton;
    color_glifo = OSCURO ? rgb(0x121914) : rgb(0xffffff);
  } else {
    fondo_boton = papel();
    trazo = r.encima && r.habilitado ? tinta() : borde();
    color_glifo = tinta();
  }
  // atenuado applies the style alpha, so inside BeginDisabled the whole button dims.
  ui::rect_relleno(l, r.min, r.max, atenuado(fondo_boton), ui::Radios::todos(4));
  ui::rect_trazo(l, r.min, r.max, atenuado(trazo), ui::Radios::todos(4), 1.0f);
  glifo_centrado(l, relleno ? Familia::IconosRelleno : Familia::Iconos, 17, r.min, r.max, atenuado(color_glifo),
                 glifo);
  if (r.encima && r.habilitado) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ui::ayuda(ayuda);
  return r;
}

// A 26×26 variant whose fill changes to fondo_tenue while pressed instead of showing an active
// state.
ui::Respuesta dibujar_boton_icono(std::string_view glifo, std::string_view ayuda, std::string_view nombre) {
  const std::string_view accesible = nombre.empty() ? primera_linea(ayuda) : nombre;
  ImGui::PushID(accesible.data(), accesible.data() + accesible.size());
  const ui::Respuesta r = ui::zona(glifo, ImVec2(26, 26), accesible);
  ImGui::PopID();
  ImDrawList* l = ImGui::GetWindowDrawList();
  ui::rect_relleno(l, r.min, r.max, atenuado(r.sostenido ? fondo_tenue() : papel()), ui::Radios::todos(4));
  ui::rect_trazo(l, r.min, r.max, atenuado(r.encima && r.habilitado ? tinta() : borde()), ui::Radios::todos(4), 1.0f);
  glifo_centrado(l, Familia::Iconos, 14, r.min, r.max, atenuado(tinta()), glifo);
  if (r.encima && r.habilitado) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ui::ayuda(ayuda);
  return r;
}

namespace {

// The key, in the window's toolkit storage, of a field's request to take the
// keyboard back: -1 until the field asks for the focus, then the last frame
// on which it may still arrive; 0 for none.
ImGuiID clave_devolver(ImGuiID campo) { return ImHashStr("devolver-teclado", 0, campo); }

// Puts the text cursor at the end of the text, nothing selected.
int cursor_al_final(ImGuiInputTextCallbackData* datos) {
  // Cursor and both selection ends at the text length leave the caret after the last byte with
  // nothing selected.
  datos->CursorPos = datos->SelectionStart = datos->SelectionEnd = datos->BufTextLen;
  return 0;
}

}  // namespace

// Writes -1 into the current window's storage. It must run with the field's window current and
// with the id the field hashes from its `id` in the same id scope, or the field never sees the
// request.
void devolver_teclado(ImGuiID campo) { ImGui::GetStateStorage()->SetInt(clave_devolver(campo), -1); }

ui::Respuesta editor_campo_texto(std::string_view id, std::string& texto, std::string_view pista, float tamano) {
  const std::string id_txt(id);
  const std::string pista_txt(pista);
  const ImGuiID clave = clave_devolver(ImGui::GetID(id_txt.c_str()));
  ImGuiStorage* guardado = ImGui::GetStateStorage();
  // A request made on an earlier frame: the focus lands on the next frame,
  // then the cursor goes to the end on the frame the field takes the keyboard.
  const int antes = guardado->GetInt(clave, 0);
  // An example of the request: seen on frame 100, it becomes deadline 102, and frames 100 to 102
  // pass the cursor callback. The first of those frames where the field is active clears the key
  // at the check below. Past the deadline it drops to 0. A disabled field drops the request at
  // once.
  int hasta = antes;
  if (hasta == -1) {
    if (ui::deshabilitado()) {
      hasta = 0;
    } else {
      ImGui::SetKeyboardFocusHere();
      hasta = ImGui::GetFrameCount() + 2;
    }
  }
  const bool devolver = hasta > 0 && ImGui::GetFrameCount() <= hasta;
  // Storage is written only when the kept value changes.
  if ((devolver ? hasta : 0) != antes) guardado->SetInt(clave, devolver ? hasta : 0);
  // One font, four colours and three style values are pushed here; the pops below must match these
  // counts.
  empujar_fuente(Familia::Proporcional, tamano);
  // All three frame states share one background, so hover and focus show only through the stroke
  // drawn afterwards. FrameBorderSize 0 leaves no other border.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, fondo());
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, fondo());
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, fondo());
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, texto_pista());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 8));
  // -FLT_MIN stretches the field to the right edge of the available width.
  ImGui::SetNextItemWidth(-FLT_MIN);
  OpcionesTexto opciones;
  opciones.pista = pista_txt.c_str();
  if (devolver) {
    opciones.banderas = ImGuiInputTextFlags_CallbackAlways;
    opciones.llamada = cursor_al_final;
  }
  const bool cambio = editar_texto(id_txt.c_str(), texto, opciones);
  if (devolver && ImGui::IsItemActive()) guardado->SetInt(clave, 0);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(4);
  ImGui::PopFont();
  // A text field reports no click; `cambio` comes from the editor instead.
  ui::Respuesta r = ui::de_ultimo(false);
  r.cambio = cambio;
  ImDrawList* l = ImGui::GetWindowDrawList();
  if (r.con_foco) {
    ui::rect_trazo(l, r.min, r.max, acento(), ui::Radios::todos(4), 1.5f);
  } else if (r.encima) {
    ui::rect_trazo(l, r.min, r.max, borde(), ui::Radios::todos(4), 1.0f);
  }
  return r;
}

// Inside the group, de_ultimo gets no name and so registers nothing. The field is registered here
// with its own rectangle, or not at all when both name and tooltip are empty. The tooltip then
// attaches to the group, the last item after EndGroup.
ui::Respuesta dibujar_campo_texto(std::string_view id, std::string& texto, std::string_view ayuda,
                                  std::string_view pista, float tamano, std::string_view nombre) {
  ImGui::BeginGroup();  // style changes stay local to the field
  ui::Respuesta r = editor_campo_texto(id, texto, pista, tamano);
  ImGui::EndGroup();
  const std::string_view accesible = nombre.empty() ? primera_linea(ayuda) : nombre;
  if (!accesible.empty()) ui::registrar(accesible, r.min, r.max, r.habilitado);
  ui::ayuda(ayuda);
  return r;
}

void dibujar_titulo_seccion(std::string_view t) { ui::texto(Familia::Proporcional, 13, rgb(0x16a34a), t); }

// The label is at once the id and the accessible name. The button is `ancho` × 34: a body coloured
// by state, a 34-point square at the right end with only its right corners rounded holding the
// white glyph, and the label 14 points in from the left. These colours are chosen per state rather
// than passed through atenuado.
ui::Respuesta dibujar_boton_accion(std::string_view etiqueta, std::string_view glifo, float ancho) {
  const ui::Respuesta r = ui::zona(etiqueta, ImVec2(ancho, 34), etiqueta);
  ImDrawList* l = ImGui::GetWindowDrawList();
  ImU32 fondo_boton;
  if (!r.habilitado) {
    fondo_boton = OSCURO ? rgb(0x2a322d) : rgb(0x9aa19d);
  } else if (r.encima) {
    fondo_boton = OSCURO ? rgb(0x333f38) : rgb(0x1c221e);
  } else {
    fondo_boton = OSCURO ? rgb(0x26302a) : rgb(0x000000);
  }
  ui::rect_relleno(l, r.min, r.max, fondo_boton, ui::Radios::todos(4));
  const ImVec2 cuadro_min(r.max.x - 34, r.min.y);
  ui::rect_relleno(l, cuadro_min, r.max, r.habilitado ? rgb(0x16a34a) : rgb(0x7fb893), ui::Radios::derecha(4));
  const Familia familia = glifo == GLIFO_FLECHA_ABAJO_DERECHA ? Familia::Iconos : Familia::IconosRelleno;
  glifo_centrado(l, familia, 17, cuadro_min, r.max, IM_COL32_WHITE, glifo);
  const ImU32 color = !r.habilitado && OSCURO ? rgb(0x9ba7a0) : IM_COL32_WHITE;
  ui::texto_anclado(l, Familia::Proporcional, 14.5f, ImVec2(r.min.x + 14, (r.min.y + r.max.y) / 2),
                    ImVec2(0, 0.5f), color, etiqueta);
  if (r.encima && r.habilitado) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r;
}

// --- checkboxes and view options ---

namespace {

// Box side, gap between box and label, text size of the view options, and gap between adjacent
// options.
constexpr float LADO_CASILLA = 16;
constexpr float SEPARACION_CASILLA = 6;
constexpr float TAM_OPCIONES = 12.5f;
constexpr float ESPACIO_OPCIONES = 12;

struct Etiquetas {
  std::string_view seguir, conteo, depurar;
};
// Mode 0 uses the long labels and mode 1 the short ones; "Depurar" is the same in both.
constexpr Etiquetas LARGAS{"Seguir ejecución", "Conteo por bloque", "Depurar"};
constexpr Etiquetas CORTAS{"Seguir", "Conteo", "Depurar"};
constexpr std::string_view AYUDA_SEGUIR = "El diagrama sigue al bloque que se ejecuta";
constexpr std::string_view AYUDA_CONTEO = "Cuántas veces se ejecutó cada bloque";
constexpr std::string_view AYUDA_DEPURAR =
    "Muestra sobre el diagrama los valores que se comparan, el resultado de cada bloque y la rama tomada";

}  // namespace

// For example, a label measuring 60 points gives 16 + 6 + 60 = 82.
float ancho_casilla(std::string_view etiqueta, float tamano) {
  return LADO_CASILLA + SEPARACION_CASILLA + ui::medir(Familia::Proporcional, tamano, etiqueta).x;
}

ui::Respuesta casilla(std::string_view id, std::string_view etiqueta, bool& valor, float tamano, ImU32 color,
                      float alto) {
  // The click area spans box and label, so a click on the label also flips the value.
  ui::Respuesta r = ui::zona(id, ImVec2(ancho_casilla(etiqueta, tamano), alto), etiqueta);
  if (r.clic) {
    valor = !valor;
    r.cambio = true;
  }
  ImDrawList* l = ImGui::GetWindowDrawList();
  // The box is centred vertically and rounded to whole points. A row from 100 to 128 gives y = 106
  // and a box from 106 to 122.
  const float y = std::round((r.min.y + r.max.y - LADO_CASILLA) / 2);
  const ImVec2 a(r.min.x, y), b(r.min.x + LADO_CASILLA, y + LADO_CASILLA);
  ui::rect_relleno(l, a, b, atenuado(valor ? tinta() : papel()), ui::Radios::todos(4));
  ui::rect_trazo(l, a, b, atenuado(r.encima || valor ? tinta() : borde()), ui::Radios::todos(4), 1.0f);
  if (valor) {
    // The tick stays inside the box: 3 points of room on every side.
    const float pad = 3.5f;
    // The mark is drawn in paper colour on the ink-filled box, 16 - 7 = 9 points wide.
    ImGui::RenderCheckMark(l, ImVec2(a.x + pad, a.y + pad), atenuado(papel()), LADO_CASILLA - 2 * pad);
  }
  ui::texto_anclado(l, Familia::Proporcional, tamano, ImVec2(b.x + SEPARACION_CASILLA, (r.min.y + r.max.y) / 2),
                    ImVec2(0, 0.5f), atenuado(color), etiqueta);
  if (r.encima && r.habilitado) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r;
}

// Mode 2 is a fixed 70-point list; the others add three checkbox widths and two gaps.
float ancho_opciones_vista(int modo) {
  if (modo == 2) return 70;
  const Etiquetas& e = modo == 0 ? LARGAS : CORTAS;
  return ancho_casilla(e.seguir, TAM_OPCIONES) + ancho_casilla(e.conteo, TAM_OPCIONES) +
         ancho_casilla(e.depurar, TAM_OPCIONES) + 2 * ESPACIO_OPCIONES;
}

// Mode 0 lays out one row with long labels, mode 1 one row with short labels, and mode 2 a "Vista"
// list with the three stacked in rows 28 high. Only the debug choice is saved through `ajustes`;
// `seguir` and `conteo` stay with the caller.
void dibujar_opciones_vista(int modo, bool& seguir, bool& conteo, Ajustes& ajustes, float alto) {
  // Each ui::ayuda call follows its own casilla, so every tooltip attaches to that checkbox as the
  // last item.
  auto tres = [&](const Etiquetas& e, bool en_fila, float alto_fila) {
    casilla("seguir", e.seguir, seguir, TAM_OPCIONES, texto_tenue(), alto_fila);
    ui::ayuda(AYUDA_SEGUIR);
    if (en_fila) ImGui::SameLine(0, ESPACIO_OPCIONES);
    casilla("conteo", e.conteo, conteo, TAM_OPCIONES, texto_tenue(), alto_fila);
    ui::ayuda(AYUDA_CONTEO);
    if (en_fila) ImGui::SameLine(0, ESPACIO_OPCIONES);
    if (casilla("depurar", e.depurar, ajustes.depurar, TAM_OPCIONES, texto_tenue(), alto_fila).cambio) {
      ajustes.guardar();
    }
    ui::ayuda(AYUDA_DEPURAR);
  };
  // Scopes the checkbox ids so they cannot collide with other items in the window.
  ImGui::PushID("opciones-vista");
  if (modo == 2) {
    // The Empuje scope encloses the list, so its rows use the same font and the popup padding from
    // emergente().
    ui::Empuje e;
    e.fuente(Familia::Proporcional, TAM_OPCIONES)
        .var(ImGuiStyleVar_FramePadding, ImVec2(8, std::max(0.0f, (alto - TAM_OPCIONES) / 2 - 1)))
        .emergente();
    ImGui::SetNextItemWidth(70);
    // Named from its own rectangle: once the list is open, the toolkit's last
    // item is in the list's window.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The list's frame height comes from the padding pushed above. Registration happens before
    // BeginCombo, while the current window is still the one holding the control.
    ui::registrar("Opciones de vista", min, ImVec2(min.x + 70, min.y + ImGui::GetFrameHeight()), !ui::deshabilitado());
    const bool abierto = ImGui::BeginCombo("##opciones-vista", "Vista");
    if (abierto) {
      tres(LARGAS, false, 28);
      ImGui::EndCombo();
    }
  } else {
    tres(modo == 0 ? LARGAS : CORTAS, true, alto);
  }
  ImGui::PopID();
}

}  // namespace tesmora
