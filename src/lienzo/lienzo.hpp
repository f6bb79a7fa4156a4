#pragma once
// The canvas: what App::mostrar_lienzo does each frame, split into steps that
// can be driven on their own (view fitting, zoom, hit tests, drop, following
// a run), plus the small painting helpers the toolkit does not have.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "lienzo/disposicion.hpp"

namespace tesmora {

inline constexpr float ZOOM_MIN = 0.2f;
inline constexpr float ZOOM_MAX = 2.5f;
inline constexpr float ZOOM_MAX_AJUSTE = 1.25f;

// True for the ids "{function id}:start" and "{function id}:end" of that function.
bool es_nodo_terminal(const Funcion& funcion, std::string_view id);

// Width of a node caption in the proportional font at size 14 (the size at
// zoom 1); the layout sizes nodes with it.
float medir_nodo(std::string_view texto);

// Fits the diagram (ancho × alto) into a canvas of that size: zoom in
// [0.2, 1.25], centred horizontally, top at the top.
void ajustar_a_lienzo(App& app, Vec2f tamano_lienzo);
// Centres the diagram horizontally at the top without changing the zoom; a
// diagram wider than the canvas starts at its left edge.
void centrar_en_lienzo(App& app, Vec2f tamano_lienzo);
// Zooms by a factor about a pointer position given relative to the canvas's
// top-left corner: the diagram point under it stays under it. The zoom stays
// in [0.2, 2.5].
void zoom_en_punto(App& app, float factor, Vec2f puntero);

// The node under a diagram point: tried last to first, each rectangle grown
// by 2 units. Null when none.
const NodoDiagrama* nodo_en(const Disposicion& d, PuntoDiagrama p);
// The slot nearest to a diagram point within 14 units (the earlier on ties).
const HuecoInsercion* hueco_en(const Disposicion& d, PuntoDiagrama p);

// Follows the run to the block it stands at. True when the visible function
// was switched, in which case the canvas paints nothing this frame.
bool seguir_lugar(App& app, const LugarEjecucion* lugar);
// Scrolls so that the node asked for by `mostrar_bloque` is in view (the
// request is taken in any case).
void atender_mostrar_bloque(App& app);

// Ends a drag on a slot: a palette kind is inserted with its editor opened; a
// block is moved there, or copied with fresh ids when `copiar`. Moving a
// block into itself or a descendant is refused with a notice.
void soltar_en_hueco(App& app, const Arrastre& arrastre, const Ubicacion& destino, bool copiar);

// The canvas's colours are written premultiplied; the toolkit takes straight
// alpha.
ImU32 desde_premultiplicado(int r, int g, int b, int a);

// Traces a polyline (closed back to its first point when asked) in dashes of
// `guion` followed by gaps of `hueco`, the pattern running on across corners.
void trazar_discontinuo(ImDrawList* lista, const ImVec2* puntos, int n, bool cerrado, ImU32 color, float grosor,
                        float guion, float hueco);

// The text cut to n characters: its first n - 1 and "…" when longer.
std::string recortar_texto(std::string_view texto, std::size_t n);

// How the header fits its row: the view options' mode (0 long labels, 1 short
// labels, 2 one "Vista" button) and whether the run button shows its text.
struct ModoEncabezado {
  int opciones = 0;
  bool boton_completo = true;
  bool operator==(const ModoEncabezado&) const = default;
};
// a: available width; k, s, e: widths of the kind word, the signature and
// the run button's text; q, u: sums of the long and short option labels.
ModoEncabezado modo_encabezado(float a, float k, float s, float e, float q, float u, bool es_main);

// "procedimiento" or "función", and "name(a, v[])".
std::string_view palabra_rutina(const Funcion& f);
std::string firma_funcion(const Funcion& f);

}  // namespace tesmora
