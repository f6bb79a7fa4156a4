// The canvas: the flowchart of the visible function, painted with the
// toolkit's draw list and edited with the pointer. Everything it keeps
// between frames lives in App (view, selection, drag, layout cache).
#include "lienzo/lienzo.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "lienzo/superposiciones.hpp"
#include "plataforma/gui_ventana.hpp"
#include "marco/ui.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

// Warning shown by soltar_en_hueco when a moved block's destination parent lies inside the block
// being moved. Copies are not checked against it.
constexpr const char* AVISO_DENTRO_DE_SI = "No puedes mover un bloque dentro de sí mismo";

// Corner radii are whole points in [0, 255].
float radio_entero(float r) { return std::clamp(std::floor(r), 0.0f, 255.0f); }

// Overlap test on closed intervals along both axes, so rectangles that only share an edge still
// count as touching. The paint step uses it to skip lines and nodes outside the visible area.
bool rectangulos_se_tocan(ImVec2 a0, ImVec2 a1, ImVec2 b0, ImVec2 b1) {
  return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y;
}

// Bounds are inclusive: a point exactly on an edge of r0..r1 is inside.
bool punto_en(ImVec2 p, ImVec2 r0, ImVec2 r1) { return p.x >= r0.x && p.x <= r1.x && p.y >= r0.y && p.y <= r1.y; }

// Colours of the diagram itself (light / dark).
constexpr ColorTema FONDO_LIENZO{rgb(0xfafbfa), rgb(0x0e1410)};
constexpr ColorTema COLOR_LINEA{rgb(0x8d9792), rgb(0x5b6760)};
constexpr ColorTema COLOR_FLECHA{rgb(0x6b7570), rgb(0x8f9a94)};
constexpr ColorTema COLOR_TENUE{rgb(0x5c6660), rgb(0x9ba7a0)};
constexpr ColorTema RELLENO_PUNTO{rgb(0xfee2e2), rgb(0x3b1313)};
constexpr ColorTema BLANCO_PAPEL{IM_COL32_WHITE, rgb(0x121914)};
constexpr ColorTema BORDE_HUECO{rgb(0xd5dad7), rgb(0x2a342e)};
constexpr ImU32 VERDE = rgb(0x16a34a);

// Outline, fill and marker of the current block by how the run stands.
struct ColoresActual {
  // Each member is a light/dark pair that is called to get the colour for the current theme.
  ColorTema borde, relleno, marca;
};
// Indexed by modo_actual: row 0 is any state other than waiting or stopped, row 1 is waiting for
// input, row 2 is stopped.
constexpr ColoresActual COLORES_ACTUAL[3] = {
    {{rgb(0x16a34a), rgb(0x16a34a)}, {rgb(0xd3f9de), rgb(0x10341d)}, {rgb(0x16a34a), rgb(0x16a34a)}},
    {{rgb(0xa16207), rgb(0xf59e0b)}, {rgb(0xfef3c7), rgb(0x3a2a08)}, {rgb(0xa16207), rgb(0xf59e0b)}},
    {{rgb(0xb91c1c), rgb(0xef4444)}, {rgb(0xfee2e2), rgb(0x3b1313)}, {rgb(0xb91c1c), rgb(0xef4444)}},
};

// Any session state not listed falls to row 0, the green set.
int modo_actual(EstadoSesion estado) {
  switch (estado) {
    case EstadoSesion::EsperandoEntrada: return 1;
    case EstadoSesion::Detenida: return 2;
    default: return 0;
  }
}

// Class 5 (start and end nodes) gets its own colour per theme instead of its COLORES_CLASE entry.
// Any class above 6 is clamped to 6, so the array index stays in range.
ImU32 color_base_clase(std::uint8_t clase) {
  if (clase == 5) return OSCURO ? rgb(0x26302a) : rgb(0x000000);
  return rgb(COLORES_CLASE[std::min<std::uint8_t>(clase, 6)]);
}

// Keeps the RGB bits and replaces only the alpha byte. alfa is expected in 0..255; for example,
// 128 gives the half-transparent decoration lines.
ImU32 con_alfa(ImU32 color, int alfa) {
  return (color & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alfa) << IM_COL32_A_SHIFT);
}

// The rectangle's four corners, for dashed outlines.
void esquinas(ImVec2 a, ImVec2 b, ImVec2 (&p)[4]) {
  // The order is top-left, top-right, bottom-right, bottom-left, so a closed dashed path walks the
  // whole perimeter.
  p[0] = a;
  p[1] = ImVec2(b.x, a.y);
  p[2] = b;
  p[3] = ImVec2(a.x, b.y);
}

// Fills and outlines a rectangle, dashed or solid.
void rectangulo(ImDrawList* dl, ImVec2 a, ImVec2 b, float radio, ImU32 relleno, ImU32 borde, float grosor,
                bool discontinuo, float z) {
  // The fill uses the corner radius, but a dashed outline runs through the four square corners.
  // Dash and gap lengths (5z and 3z) scale with the zoom.
  dl->AddRectFilled(a, b, relleno, radio);
  if (discontinuo) {
    ImVec2 p[4];
    esquinas(a, b, p);
    trazar_discontinuo(dl, p, 4, true, borde, grosor, 5 * z, 3 * z);
  } else {
    dl->AddRect(a, b, borde, radio, 0, grosor);
  }
}

// AddConvexPolyFilled needs a convex outline with points in order. The callers pass a
// parallelogram, a diamond and a hexagon.
void poligono(ImDrawList* dl, const ImVec2* p, int n, ImU32 relleno, ImU32 borde, float grosor, bool discontinuo,
              float z) {
  dl->AddConvexPolyFilled(p, n, relleno);
  if (discontinuo) {
    trazar_discontinuo(dl, p, n, true, borde, grosor, 5 * z, 3 * z);
  } else {
    dl->AddPolyline(p, n, borde, ImDrawFlags_Closed, grosor);
  }
}

}  // namespace

// Falls back to the current toolkit font when fuente_para_escalar has no font for this family and
// size.
ImFont* fuente_lienzo(Familia familia, float tamano) {
  ImFont* f = fuente_para_escalar(familia, tamano);
  return f ? f : ImGui::GetFont();
}

// Measures with the same font lookup that texto_lienzo paints with, so a measured size matches the
// painted text.
ImVec2 medir_en(Familia familia, float tamano, std::string_view t) {
  return ui::medir_envuelto(fuente_lienzo(familia, tamano), tamano, t, 0.0f);
}

// The pivot is the fraction of the text's size placed at pos. For example, text 100×20 at (300,
// 200) with pivot (0.5, 0.5) gets its top-left corner at (250, 190), which is returned.
ImVec2 texto_lienzo(ImDrawList* dl, Familia familia, float tamano, ImVec2 pos, ImVec2 pivote, ImU32 color,
                    std::string_view t) {
  ImFont* f = fuente_lienzo(familia, tamano);
  const ImVec2 m = ui::medir_envuelto(f, tamano, t, 0.0f);
  const ImVec2 p(pos.x - m.x * pivote.x, pos.y - m.y * pivote.y);
  ui::pintar_envuelto(dl, f, tamano, p, color, t, 0.0f);
  return p;
}

// Pads the text box by mx horizontally and my vertically. For example, text at (10, 10) of size
// 40×12 with mx 5 and my 2 gives a pill from (5, 8) to (55, 24). The radius is floored to a whole
// point.
void pastilla(ImDrawList* dl, ImVec2 texto_min, ImVec2 texto_tam, float mx, float my, float radio, ImU32 relleno,
              std::optional<std::pair<ImU32, float>> borde) {
  const ImVec2 a(texto_min.x - mx, texto_min.y - my);
  const ImVec2 b(texto_min.x + texto_tam.x + mx, texto_min.y + texto_tam.y + my);
  dl->AddRectFilled(a, b, relleno, radio_entero(radio));
  if (borde) dl->AddRect(a, b, borde->first, radio_entero(radio), 0, borde->second);
}

// The id must be the function id followed by exactly ":start" or ":end". With function id "f1",
// "f1:end" matches, while "f1" (too short) and "f1:ends" do not.
bool es_nodo_terminal(const Funcion& funcion, std::string_view id) {
  const std::string_view fid = funcion.id;
  if (id.size() <= fid.size() || id.substr(0, fid.size()) != fid) return false;
  const std::string_view resto = id.substr(fid.size());
  return resto == ":start" || resto == ":end";
}

// This is the measure passed to disponer_funcion: proportional 14 pt at zoom 1, matching the 14·z
// caption size painted on each node.
float medir_nodo(std::string_view texto) { return medir_en(Familia::Proporcional, 14.0f, texto).x; }

// Picks the zoom at which the diagram fits the canvas less a 24-point margin, then centres
// horizontally with the top at 0. A NaN ratio (0/0 when a side is both empty and exactly 24 wide)
// is ignored, and falls back to 1 when both are NaN. For example, a 1024×768 canvas and a 500×1488
// diagram give min(2, 0.5) = 0.5, before clamping.
void ajustar_a_lienzo(App& app, Vec2f t) {
  app.ajustar_vista = false;
  const float W = app.disposicion.ancho, H = app.disposicion.alto;
  const float rx = (t.x - 24) / W, ry = (t.y - 24) / H;
  float z = std::isnan(rx) ? ry : std::isnan(ry) ? rx : std::min(rx, ry);
  if (std::isnan(z)) z = 1.0f;
  app.zoom = std::clamp(z, ZOOM_MIN, ZOOM_MAX_AJUSTE);
  app.desplazamiento = Vec2f{(t.x - W * app.zoom) / 2, 0};
}

// Keeps the zoom. A diagram wider than the canvas starts at the left edge instead of getting a
// negative offset.
void centrar_en_lienzo(App& app, Vec2f t) {
  app.centrar_vista = false;
  app.desplazamiento = Vec2f{std::max((t.x - app.disposicion.ancho * app.zoom) / 2, 0.0f), 0};
}

// Keeps the diagram point under q (canvas-relative) fixed on screen, using the zoom after
// clamping. For example, with zoom 1, offset x 100, q.x 300 and factor 2, the new offset is -100,
// and diagram x 200 still lands at -100 + 200·2 = 300.
void zoom_en_punto(App& app, float factor, Vec2f q) {
  const float z0 = app.zoom;
  app.zoom = std::clamp(z0 * factor, ZOOM_MIN, ZOOM_MAX);
  app.desplazamiento.x = q.x - (q.x - app.desplazamiento.x) / z0 * app.zoom;
  app.desplazamiento.y = q.y - (q.y - app.desplazamiento.y) / z0 * app.zoom;
}

// Searches from the back, so when rectangles overlap, the node later in the list wins. Each
// rectangle is widened by 2 diagram units on every side.
const NodoDiagrama* nodo_en(const Disposicion& d, PuntoDiagrama p) {
  for (auto it = d.nodos.rbegin(); it != d.nodos.rend(); ++it) {
    const RectDiagrama& r = it->rect;
    if (p.x >= r.x0 - 2 && p.x <= r.x1 + 2 && p.y >= r.y0 - 2 && p.y <= r.y1 + 2) return &*it;
  }
  return nullptr;
}

// Returns the nearest slot within 14 diagram units. A slot at exactly 14 is taken only when
// nothing closer was found before it, and among equal distances the earlier slot stays.
const HuecoInsercion* hueco_en(const Disposicion& d, PuntoDiagrama p) {
  const HuecoInsercion* mejor = nullptr;
  float mejor_d2 = 14.0f * 14.0f;
  for (const HuecoInsercion& h : d.huecos) {
    const float dx = h.pos.x - p.x, dy = h.pos.y - p.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 < mejor_d2 || (d2 == mejor_d2 && mejor == nullptr)) {
      mejor = &h;
      mejor_d2 = d2;
    }
  }
  return mejor;
}

// Acts once per block reached, so the user can scroll away while the run stays on one block.
// Returns true only when it switched the visible function; the caller then skips painting, because
// its layout belongs to the previous function. A function id that is not found falls through to
// showing the block.
bool seguir_lugar(App& app, const LugarEjecucion* lugar) {
  if (lugar == nullptr || !app.seguir) return false;
  if (app.ultimo_seguido && *app.ultimo_seguido == lugar->bloque) return false;
  app.ultimo_seguido = lugar->bloque;
  if (lugar->funcion != app.funcion_visible && funcion_por_id(app.programa.functions, lugar->funcion)) {
    app.funcion_visible = lugar->funcion;
    return true;
  }
  app.mostrar_bloque = lugar->bloque;
  return false;
}

// The request is consumed whether or not it succeeds. A block missing from the layout is dropped.
// A node already at least 30 pixels inside every edge of rect_lienzo (set earlier this frame)
// leaves the view alone; otherwise the view shifts so the node's centre lands on the canvas
// centre.
void atender_mostrar_bloque(App& app) {
  const std::optional<IdBloque> id = std::exchange(app.mostrar_bloque, std::nullopt);
  if (!id) return;
  const auto it = std::find_if(app.disposicion.nodos.begin(), app.disposicion.nodos.end(),
                               [&](const NodoDiagrama& n) { return n.id == *id; });
  if (it == app.disposicion.nodos.end()) return;
  const Rectf& c = app.rect_lienzo;
  const float ox = c.min.x + app.desplazamiento.x, oy = c.min.y + app.desplazamiento.y;
  const float x0 = ox + it->rect.x0 * app.zoom, y0 = oy + it->rect.y0 * app.zoom;
  const float x1 = ox + it->rect.x1 * app.zoom, y1 = oy + it->rect.y1 * app.zoom;
  if (x0 >= c.min.x + 30 && y0 >= c.min.y + 30 && x1 <= c.max.x - 30 && y1 <= c.max.y - 30) return;
  app.desplazamiento.x += (c.min.x + c.max.x) / 2 - (x0 + x1) / 2;
  app.desplazamiento.y += (c.min.y + c.max.y) / 2 - (y0 + y1) / 2;
}

// A palette kind becomes a new block. An existing block is copied with fresh ids, so ids stay
// unique, or moved. The run is stopped and undo saved before anything changes. Moving into its own
// descendant is refused; copying there is not.
void soltar_en_hueco(App& app, const Arrastre& arrastre, const Ubicacion& destino, bool copiar) {
  if (const auto* t = std::get_if<Arrastre::Tipo>(&arrastre.v)) {
    app.insertar_bloque(destino, nuevo_bloque(t->tipo), true);
    return;
  }
  const IdBloque& id = std::get<Arrastre::Bloque>(arrastre.v).id;
  const Bloque* bloque = buscar_bloque_en_funciones(app.programa.functions, id);
  if (bloque == nullptr) return;
  if (!copiar && destino.padre && contiene_bloque(*bloque, *destino.padre)) {
    app.avisar(AVISO_DENTRO_DE_SI, true);
    return;
  }
  app.detener_ejecucion();
  app.guardar_deshacer();
  Ubicacion donde = destino;
  ListaBloques lista;
  if (copiar) {
    Bloque copia = bloque->clonar();
    renovar_ids(copia);
    lista.push_back(std::move(copia));
  } else {
    const std::optional<Ubicacion> origen = ubicar_bloque(app.programa.functions, id);
    std::optional<Bloque> quitado = quitar_bloque(app.programa.functions, id);
    if (origen && origen->funcion == donde.funcion && origen->padre == donde.padre && origen->rama == donde.rama &&
        origen->indice < donde.indice) {
      donde.indice -= 1;
    }
    if (quitado) lista.push_back(std::move(*quitado));
  }
  insertar_bloques(app.programa.functions, donde, std::move(lista));
  app.marcar_cambio();
}

// Un-premultiplies with rounding. (1, 1, 1, 24) gives (255 + 12) / 24 = 11 per channel at alpha
// 24, and (14, 14, 14, 14) gives 255, white at alpha 14. A non-positive alpha yields full
// transparency.
ImU32 desde_premultiplicado(int r, int g, int b, int a) {
  if (a <= 0) return IM_COL32(0, 0, 0, 0);
  auto canal = [a](int c) { return std::clamp((c * 255 + a / 2) / a, 0, 255); };
  return IM_COL32(canal(r), canal(g), canal(b), a);
}

// The dash pattern carries across vertices through resta, so corners do not restart a dash; a
// closed path adds the segment back to p[0]. For example, with guion 5 and hueco 3, a 12-long
// segment draws 0–5, skips 5–8, and draws 8–12, leaving 1 of dash for the next segment.
void trazar_discontinuo(ImDrawList* dl, const ImVec2* p, int n, bool cerrado, ImU32 color, float grosor, float guion,
                        float hueco) {
  if (n < 2 || guion <= 0) return;
  hueco = std::max(hueco, 0.0f);
  const int tramos = cerrado ? n : n - 1;
  bool trazando = true;
  float resta = guion;  // length left of the current dash or gap
  for (int i = 0; i < tramos; ++i) {
    ImVec2 a = p[i];
    const ImVec2 b = p[(i + 1) % n];
    float largo = std::hypot(b.x - a.x, b.y - a.y);
    if (largo <= 0) continue;
    const ImVec2 dir((b.x - a.x) / largo, (b.y - a.y) / largo);
    while (largo > 0) {
      const float paso = std::min(resta, largo);
      const ImVec2 c(a.x + dir.x * paso, a.y + dir.y * paso);
      if (trazando) dl->AddLine(a, c, color, grosor);
      a = c;
      largo -= paso;
      resta -= paso;
      // The tolerance stops float remainders from producing hair-thin dashes. A zero gap switches
      // straight back to a dash, so the line is drawn solid.
      if (resta <= 1e-4f) {
        trazando = !trazando;
        resta = trazando ? guion : hueco;
        if (resta <= 0) {
          trazando = true;
          resta = guion;
        }
      }
    }
  }
}

// Counts with texto::contar. The result holds at most n units including the ellipsis: n = 5 turns
// "abcdefgh" into "abcd…", and n = 0 turns any non-empty text into "…" alone.
std::string recortar_texto(std::string_view t, std::size_t n) {
  if (texto::contar(t) <= n) return std::string(t);
  std::string r = texto::subcadena(t, 0, n == 0 ? 0 : n - 1);
  r += "…";
  return r;
}

void App::mostrar_lienzo(Ventana& ventana) {
  ImGuiIO& io = ImGui::GetIO();
  // 1. The whole space left, as one interactive area.
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  // Each side is at least 1 because the toolkit's invisible button rejects a zero size.
  const ImVec2 tam(std::max(disp.x, 1.0f), std::max(disp.y, 1.0f));
  const ImVec2 p1(p0.x + tam.x, p0.y + tam.y);
  rect_lienzo = Rectf{{p0.x, p0.y}, {p1.x, p1.y}};
  // Accepting all three buttons makes any press on the canvas activate it, which drives panning
  // with the left or middle button and the drag start.
  ImGui::InvisibleButton("##lienzo", tam,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  const bool activo = ImGui::IsItemActive();
  // Hover is still reported while another item is active, for example during a drag.
  const bool encima = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  // The clip rectangle, after intersecting with the window's own, bounds the culling below.
  const ImVec2 clip0 = dl->GetClipRectMin(), clip1 = dl->GetClipRectMax();

  // 2. Layout cache.
  if (disposicion_funcion != funcion_visible || disposicion_version != version) {
    // The view is recentred only when the function changes, not after an edit, so editing does not
    // move the view.
    if (funcion_visible != disposicion_funcion) centrar_vista = true;
    disposicion = disponer_funcion(funcion_en_vista(), medir_nodo);
    disposicion_funcion = funcion_visible;
    disposicion_version = version;
  }
  // 3. Fit and centring.
  if (ajustar_vista) ajustar_a_lienzo(*this, Vec2f{tam.x, tam.y});
  if (centrar_vista) centrar_en_lienzo(*this, Vec2f{tam.x, tam.y});

  // 4. Wheel: zoom with Ctrl held (about the pointer), else scroll.
  const bool raton_valido = ImGui::IsMousePosValid();
  if (encima && raton_valido) {
    float factor = 1.0f;
    // Each wheel notch scales by 1.1: +1 gives 1.1 and -1 gives about 0.909.
    if (io.KeyCtrl && io.MouseWheel != 0.0f) factor = std::pow(1.1f, io.MouseWheel);
    if (std::fabs(factor - 1.0f) > 0.0001f) {
      zoom_en_punto(*this, factor, Vec2f{io.MousePos.x - p0.x, io.MousePos.y - p0.y});
    } else if (!io.KeyCtrl && (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f)) {
      constexpr float LINEA = 50.0f;
      // Shift with a vertical-only wheel scrolls sideways. A real horizontal wheel moves x, while
      // the vertical wheel moves y.
      const bool horizontal = io.KeyShift && io.MouseWheelH == 0.0f;
      desplazamiento.x += (horizontal ? io.MouseWheel : io.MouseWheelH) * LINEA;
      if (!horizontal) desplazamiento.y += io.MouseWheel * LINEA;
    }
  }

  // 5. Following the run.
  if (ejecucion && seguir_lugar(*this, ejecucion->lugar ? &*ejecucion->lugar : nullptr)) {
    // The clip rectangle pushed before must be popped on this early exit. The immediate repaint
    // lays out the newly shown function on the next frame.
    ventana.repintar_tras(std::chrono::nanoseconds(0));
    dl->PopClipRect();
    return;
  }
  // 6. Showing a node.
  atender_mostrar_bloque(*this);

  // 7. Hit tests, drag start, panning, cursor, clicks.
  const float z = zoom;
  // Screen position of diagram point (0, 0).
  const ImVec2 origen(p0.x + desplazamiento.x, p0.y + desplazamiento.y);
  auto pantalla = [&](PuntoDiagrama p) { return ImVec2(origen.x + p.x * z, origen.y + p.y * z); };
  auto diagrama = [&](ImVec2 s) { return PuntoDiagrama{(s.x - origen.x) / z, (s.y - origen.y) / z}; };
  const Funcion& funcion = funcion_en_vista();
  const NodoDiagrama* nodo_encima = nullptr;
  const HuecoInsercion* hueco_encima = nullptr;
  // While a drag is active, the pointer counts as inside even when the window is not hovered, so
  // drops can be aimed.
  const bool puntero_dentro = raton_valido && punto_en(io.MousePos, p0, p1) &&
                              (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) || arrastre);
  if (puntero_dentro) {
    nodo_encima = nodo_en(disposicion, diagrama(io.MousePos));
    hueco_encima = hueco_en(disposicion, diagrama(io.MousePos));
  }

  ImGuiStorage* memoria = ImGui::GetStateStorage();
  const ImGuiID clave_arrastre = ImGui::GetID("##arrastre-iniciado");
  // The flag clears when the canvas is not active, so each press starts at most one drag.
  if (!activo) memoria->SetBool(clave_arrastre, false);
  if (activo && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !memoria->GetBool(clave_arrastre)) {
    memoria->SetBool(clave_arrastre, true);
    // Uses the node under the press position, because the pointer has already moved past the drag
    // threshold. A drag that starts on a start or end node pans instead.
    if (const NodoDiagrama* n = nodo_en(disposicion, diagrama(io.MouseClickedPos[0]));
        n && !es_nodo_terminal(funcion, n->id)) {
      seleccion = n->id;
      arrastre = Arrastre{Arrastre::Bloque{n->id}};
    }
  }
  // A drag started above sets arrastre in this same frame, so that press does not also pan.
  if (!arrastre && activo &&
      (ImGui::IsMouseDragging(ImGuiMouseButton_Left) || ImGui::IsMouseDragging(ImGuiMouseButton_Middle))) {
    desplazamiento.x += io.MouseDelta.x;
    desplazamiento.y += io.MouseDelta.y;
    ventana.poner_cursor(CursorVentana::ManoCerrada);
  } else if (nodo_encima || hueco_encima) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  } else if (encima && !arrastre) {
    ventana.poner_cursor(CursorVentana::ManoAbierta);
  }

  // A click is a release of a press that began on the canvas and did not
  // turn into a drag, so a menu it opens is not closed by its own press.
  auto clic = [&](int boton) {
    if (!io.MouseReleased[boton] || !puntero_dentro) return false;
    if (!punto_en(io.MouseClickedPos[boton], p0, p1)) return false;
    return io.MouseDragMaxDistanceSqr[boton] < io.MouseDragThreshold * io.MouseDragThreshold;
  };
  const Vec2f puntero{io.MousePos.x, io.MousePos.y};
  if (clic(ImGuiMouseButton_Left)) {
    if (hueco_encima) {
      menu_abierto = MenuEmergente{MenuEmergente::Insertar{hueco_encima->ubicacion, puntero}};
    } else {
      seleccion = nodo_encima ? std::optional<IdBloque>(nodo_encima->id) : std::nullopt;
      menu_abierto.reset();
    }
    // A double or triple click on a node opens its editor: the function's own editor for start and
    // end nodes, the block's editor otherwise.
    const int veces = io.MouseClickedLastCount[0];
    if ((veces == 2 || veces == 3) && nodo_encima) {
      if (es_nodo_terminal(funcion, nodo_encima->id)) {
        editar_funcion(funcion);
      } else {
        editar_bloque(nodo_encima->id);
      }
    }
  }
  // A right click also selects the node and opens the block menu on start and end nodes.
  if (clic(ImGuiMouseButton_Right) && nodo_encima) {
    seleccion = nodo_encima->id;
    menu_abierto = MenuEmergente{MenuEmergente::DeBloque{nodo_encima->id, puntero}};
  }
  // A middle click toggles a breakpoint, except on start and end nodes.
  if (clic(ImGuiMouseButton_Middle) && nodo_encima && !es_nodo_terminal(funcion, nodo_encima->id)) {
    alternar_punto(nodo_encima->id);
  }
  // The hit test ran on the layout before any edit of this frame.
  const std::optional<IdBloque> id_encima =
      nodo_encima ? std::optional<IdBloque>(nodo_encima->id) : std::nullopt;
  const std::optional<Ubicacion> hueco_elegido =
      hueco_encima ? std::optional<Ubicacion>(hueco_encima->ubicacion) : std::nullopt;

  // 8. Paint.
  const Disposicion& d = disposicion;
  dl->AddRectFilled(p0, p1, FONDO_LIENZO());
  {
    // Dots every 22 diagram units, but never closer than 11 pixels, which bounds their count when
    // zoomed out. fmod is made non-negative so the grid starts inside the canvas for negative
    // offsets.
    const float s = std::max(22.0f * z, 11.0f);
    float x0 = std::fmod(desplazamiento.x, s);
    if (x0 < 0) x0 += s;
    float y0 = std::fmod(desplazamiento.y, s);
    if (y0 < 0) y0 += s;
    const ImU32 punto = OSCURO ? desde_premultiplicado(14, 14, 14, 14) : desde_premultiplicado(1, 1, 1, 24);
    for (float y = p0.y + y0; y < p1.y; y += s) {
      for (float x = p0.x + x0; x < p1.x; x += s) dl->AddCircleFilled(ImVec2(x, y), 1.0f, punto, 6);
    }
  }

  // A 40-pixel margin around the clip rectangle, so shapes partly visible are still drawn.
  const ImVec2 vis0(clip0.x - 40, clip0.y - 40), vis1(clip1.x + 40, clip1.y + 40);
  const SuperposicionesEjecucion sup = preparar_superposiciones(*this, funcion);
  const ImU32 col_linea = COLOR_LINEA(), col_flecha = COLOR_FLECHA();
  // Line thickness follows the zoom within 1 to 2.2 pixels.
  const float grosor_linea = std::clamp(1.4f * z, 1.0f, 2.2f);
  for (const TrazoDiagrama& t : d.trazos) {
    if (const auto* l = t.como<TrazoDiagrama::Linea>()) {
      const auto pts = l->puntos();
      ImVec2 s[TrazoDiagrama::Linea::MAX_PUNTOS];
      ImVec2 mn(FLT_MAX, FLT_MAX), mx(-FLT_MAX, -FLT_MAX);
      for (std::size_t i = 0; i < pts.size(); ++i) {
        s[i] = pantalla(pts[i]);
        mn = ImVec2(std::min(mn.x, s[i].x), std::min(mn.y, s[i].y));
        mx = ImVec2(std::max(mx.x, s[i].x), std::max(mx.y, s[i].y));
      }
      // The 4-pixel pad covers the line's thickness.
      if (!rectangulos_se_tocan(ImVec2(mn.x - 4, mn.y - 4), ImVec2(mx.x + 4, mx.y + 4), vis0, vis1)) continue;
      dl->AddPolyline(s, static_cast<int>(pts.size()), col_linea, ImDrawFlags_None, grosor_linea);
    } else if (const auto* f = t.como<TrazoDiagrama::FlechaAbajo>()) {
      const ImVec2 p = pantalla(f->pos);
      if (!punto_en(p, vis0, vis1)) continue;
      // The arrow is 10·z wide and 8·z tall, with its tip at pos pointing down. The right arrow
      // below is the same shape turned.
      dl->AddTriangleFilled(ImVec2(p.x - 5 * z, p.y - 8 * z), ImVec2(p.x + 5 * z, p.y - 8 * z), p, col_flecha);
    } else if (const auto* f = t.como<TrazoDiagrama::FlechaDerecha>()) {
      const ImVec2 p = pantalla(f->pos);
      if (!punto_en(p, vis0, vis1)) continue;
      dl->AddTriangleFilled(ImVec2(p.x - 8 * z, p.y - 5 * z), ImVec2(p.x - 8 * z, p.y + 5 * z), p, col_flecha);
    } else if (const auto* u = t.como<TrazoDiagrama::Union>()) {
      dl->AddCircleFilled(pantalla(u->pos), 3.5f * z, col_flecha);
    } else if (const auto* e = t.como<TrazoDiagrama::Etiqueta>()) {
      // Branch labels are hidden at zoom 0.45 and below.
      if (z <= 0.45f) continue;
      pintar_etiqueta(dl, *e, pantalla(e->pos), z, sup);
    }
  }

  const ErroresValidacion& errores_ = errores_validacion();
  const LugarEjecucion* lugar = ejecucion && ejecucion->lugar ? &*ejecucion->lugar : nullptr;
  const int modo = ejecucion ? modo_actual(ejecucion->estado) : 0;
  // Stroke widths follow the zoom only within 0.6 to 1.4, so outlines neither vanish nor swell.
  const float k = std::clamp(z, 0.6f, 1.4f);
  for (const NodoDiagrama& n : d.nodos) {
    const ImVec2 a = pantalla({n.rect.x0, n.rect.y0}), b = pantalla({n.rect.x1, n.rect.y1});
    // The margin keeps nodes whose side marks may show even though the shape itself is off screen.
    if (!rectangulos_se_tocan(ImVec2(a.x - 30, a.y - 30), ImVec2(b.x + 30, b.y + 30), vis0, vis1)) continue;
    const float h = b.y - a.y, cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
    const bool actual = lugar && lugar->bloque == n.id;
    const bool sobre = id_encima && *id_encima == n.id;
    const bool con_error = errores_.count(n.id) > 0;
    const ImU32 base = color_base_clase(n.color);
    // Class colour at 6% (13% when hovered). Class 5 gets a solid dark fill and notes get paper.
    ImU32 relleno = color_tipo_bloque(n.color, sobre ? 0.13f : 0.06f);
    if (n.color == 5) relleno = sobre ? (OSCURO ? rgb(0x333f38) : rgb(0x1c221e)) : base;
    if (n.forma == FormaNodo::Nota) relleno = papel();
    ImU32 borde_nodo = con_error ? rojo_error() : base;
    float grosor = 1.5f * k;
    if (actual) {
      borde_nodo = COLORES_ACTUAL[modo].borde();
      relleno = COLORES_ACTUAL[modo].relleno();
      grosor = 2.2f * k;
    }
    // An error is marked by a red dashed outline, unless the block is the current one, whose
    // colours take over.
    const bool discontinuo = n.forma == FormaNodo::Nota || (con_error && !actual);
    switch (n.forma) {
      case FormaNodo::Proceso:
      case FormaNodo::Declaracion:
      case FormaNodo::Llamada:
      case FormaNodo::Nota:
        rectangulo(dl, a, b, radio_entero(8 * z), relleno, borde_nodo, grosor, discontinuo, z);
        break;
      case FormaNodo::Terminal:
        rectangulo(dl, a, b, radio_entero(h / 2), relleno, borde_nodo, grosor, discontinuo, z);
        break;
      case FormaNodo::Datos: {
        // The parallelogram slant is 14/42 of the height: 14 points for a 42-high node.
        const float dd = h * 14 / 42;
        const ImVec2 p[4] = {ImVec2(a.x + dd, a.y), ImVec2(b.x, a.y), ImVec2(b.x - dd, b.y), ImVec2(a.x, b.y)};
        poligono(dl, p, 4, relleno, borde_nodo, grosor, discontinuo, z);
        break;
      }
      case FormaNodo::Decision: {
        const ImVec2 p[4] = {ImVec2(cx, a.y), ImVec2(b.x, cy), ImVec2(cx, b.y), ImVec2(a.x, cy)};
        poligono(dl, p, 4, relleno, borde_nodo, grosor, discontinuo, z);
        break;
      }
      case FormaNodo::Ciclo: {
        // The hexagon's side points sit 18/46 of the height in from each end.
        const float e = h * 18 / 46;
        const ImVec2 p[6] = {ImVec2(a.x + e, a.y), ImVec2(b.x - e, a.y), ImVec2(b.x, cy),
                             ImVec2(b.x - e, b.y), ImVec2(a.x + e, b.y), ImVec2(a.x, cy)};
        poligono(dl, p, 6, relleno, borde_nodo, grosor, discontinuo, z);
        break;
      }
    }
    const ImU32 decoracion = con_alfa(borde_nodo, 128);
    if (n.forma == FormaNodo::Declaracion) {
      dl->AddLine(ImVec2(a.x + 9 * z, a.y + 1), ImVec2(a.x + 9 * z, b.y - 1), decoracion, 1.1f * k);
      dl->AddLine(ImVec2(a.x + 1, a.y + 9 * z), ImVec2(b.x - 1, a.y + 9 * z), decoracion, 1.1f * k);
    } else if (n.forma == FormaNodo::Llamada) {
      dl->AddLine(ImVec2(a.x + 10 * z, a.y), ImVec2(a.x + 10 * z, b.y), decoracion, 1.1f * k);
      dl->AddLine(ImVec2(b.x - 10 * z, a.y), ImVec2(b.x - 10 * z, b.y), decoracion, 1.1f * k);
    }
    // Captions are skipped at zoom 0.28 and below, and the font size never drops under 4.
    if (z > 0.28f) {
      ImU32 col = tinta();
      if (n.color == 5 && !actual) col = IM_COL32_WHITE;
      else if (n.atenuado || n.forma == FormaNodo::Nota) col = COLOR_TENUE();
      texto_lienzo(dl, Familia::Proporcional, std::max(14 * z, 4.0f), ImVec2(cx, cy + 0.5f), ImVec2(0.5f, 0.5f),
                   col, n.texto);
    }
    // The selection frame sits 6·z outside the node, with a fixed 4/3-pixel dash that does not
    // scale.
    if (seleccion && *seleccion == n.id) {
      const float g = 6 * z;
      ImVec2 p[4];
      esquinas(ImVec2(a.x - g, a.y - g), ImVec2(b.x + g, b.y + g), p);
      trazar_discontinuo(dl, p, 4, true, tinta(), 1.2f, 4, 3);
    }
    // The REQ tag straddles the node's top edge at its right end.
    if (z > 0.4f && n.requerido) {
      const ImVec2 r0(b.x - 36 * z, a.y - 8 * z), r1(b.x - 4 * z, a.y + 7 * z);
      dl->AddRectFilled(r0, r1, tinta(), radio_entero(3 * z));
      texto_lienzo(dl, Familia::Negrita, 9 * z, ImVec2((r0.x + r1.x) / 2, (r0.y + r1.y) / 2), ImVec2(0.5f, 0.5f),
                   BLANCO_PAPEL(), "REQ");
    }
    // The breakpoint dot sits 14·z left of the node. A condition adds "?" in the dot and a pill
    // further left.
    if (n.punto) {
      const ImVec2 c(a.x - 14 * z, cy);
      dl->AddCircleFilled(c, 6 * z, rojo_error());
      dl->AddCircle(c, 6 * z, BLANCO_PAPEL(), 0, 1.5f);
      if (z > 0.4f && !n.condicion.empty()) {
        texto_lienzo(dl, Familia::Negrita, 8.5f * z, c, ImVec2(0.5f, 0.5f), IM_COL32_WHITE, "?");
        const std::string t = "pausa si " + n.condicion;
        const float tam_t = 11 * z;
        const ImVec2 m = medir_en(Familia::Proporcional, tam_t, t);
        const ImVec2 tp(c.x - 24 * z - m.x, cy - m.y / 2);
        pastilla(dl, tp, m, 5 * z, 2 * z, 4 * z, RELLENO_PUNTO(), std::make_pair(rojo_error(), 1.0f));
        ui::pintar_envuelto(dl, fuente_lienzo(Familia::Proporcional, tam_t), tam_t, tp, rojo_error(), t, 0.0f);
      }
    }
    pintar_conteo(dl, n, a, b, z, sup);
    if (actual) {
      const ImVec2 t(a.x - 18 * z, cy);
      dl->AddTriangleFilled(t, ImVec2(t.x - 12 * z, cy - 7 * z), ImVec2(t.x - 12 * z, cy + 7 * z),
                            COLORES_ACTUAL[modo].marca());
    }
  }
  // Insertion slots.
  if (arrastre || encima || puntero_dentro) {
    const float k2 = std::clamp(z, 0.7f, 1.3f);
    for (const HuecoInsercion& hu : d.huecos) {
      const ImVec2 c = pantalla(hu.pos);
      if (!punto_en(c, vis0, vis1)) continue;
      const bool elegido = hueco_elegido && hu.ubicacion == *hueco_elegido;
      float r = 8.5f * k2;
      ImU32 relleno = papel(), contorno = BORDE_HUECO(), signo = tinta();
      // Green and larger is the drop target of a drag, ink is the hovered slot, and a green
      // outline marks every other slot during a drag.
      if (elegido && arrastre) {
        r = 12 * k2;
        relleno = contorno = VERDE;
        signo = IM_COL32_WHITE;
      } else if (elegido) {
        relleno = contorno = tinta();
        signo = BLANCO_PAPEL();
      } else if (arrastre) {
        contorno = signo = VERDE;
      }
      dl->AddCircleFilled(c, r, relleno);
      dl->AddCircle(c, r, contorno, 0, 1.0f);
      // The plus sign's arms are 45% of the circle radius.
      const float brazo = 0.45f * r;
      dl->AddLine(ImVec2(c.x - brazo, c.y), ImVec2(c.x + brazo, c.y), signo, 1.5f);
      dl->AddLine(ImVec2(c.x, c.y - brazo), ImVec2(c.x, c.y + brazo), signo, 1.5f);
    }
  }
  // The run's labels over the slots, which would hide them.
  pintar_pastillas(dl, *this, sup, origen, clip1.x);
  dl->PopClipRect();

  // 9. Drop at the first release.
  if (arrastre) {
    bool soltado = false;
    // A release of any button ends the drag. Releasing away from a slot drops nothing, so it
    // cancels.
    for (int b = 0; b < 3; ++b) soltado |= io.MouseReleased[b];
    if (soltado) {
      const Arrastre a = std::move(*arrastre);
      arrastre.reset();
      // Holding Alt or Ctrl copies instead of moving. The drop runs after painting, so this frame
      // still shows the layout from before the edit.
      if (hueco_elegido) soltar_en_hueco(*this, a, *hueco_elegido, io.KeyAlt || io.KeyCtrl);
    }
  }

  // 10. The inline input box and the floating console.
  mostrar_paneles_ejecucion(*this, sup);
}

}  // namespace tesmora
