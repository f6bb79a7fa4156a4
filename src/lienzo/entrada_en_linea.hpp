#pragma once
// The box beside an input block that waits for an answer: where it stands and
// what it holds.
#include <imgui.h>

#include <string>

#include "app/app.hpp"
#include "ejecucion/mensajes.hpp"

namespace tesmora {

inline constexpr float ANCHO_ENTRADA_EN_LINEA = 340.0f;

// Top-left corner of the box for a node at (x0, y0)-(x1, y1) on a canvas
// whose left and right edges are l and r: right of the node when there is
// room, else left of it, else below it.
Vec2f posicion_entrada_en_linea(float x0, float y0, float x1, float y1, float l, float r);
// The box's top `y` from posicion_entrada_en_linea kept inside the canvas
// rows t..b for a box `alto` high: a box below the node that would run past
// the bottom goes above the node, and any box then stays 10 points inside
// the canvas as far as its height allows (the top edge wins).
float ajustar_entrada_vertical(float y, float y0, float y1, float t, float b, float alto);

// The example shown in an empty answer field.
std::string pista_entrada(TipoDato tipo, bool requerido);

// Lays out the framed box at `pos` with the request's header, prompt, answer
// row and error. Sets `enviado` when the user sends the answer (the text
// stays in `texto`; a yes/no answer is written there first). The answer
// field takes the keyboard only while neither a toolkit pop-up nor, when
// `capa_abierta`, a menu of the window's own is open.
void mostrar_caja_entrada(ImVec2 pos, const SolicitudEntrada& solicitud, std::string& texto, bool& enfocar,
                          bool& enviado, bool capa_abierta);

}  // namespace tesmora
