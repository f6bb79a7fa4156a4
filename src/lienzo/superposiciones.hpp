#pragma once
// What a run shows on the canvas: counts, value pills, the current
// expression, the branch taken by each decision, the inline input box beside
// a waiting input block and the floating console. Also the painting helpers
// the canvas files share.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "depuracion/sustitucion.hpp"
#include "estilo/fuentes.hpp"
#include "lienzo/disposicion.hpp"

namespace tesmora {

// The overlays of one frame, rebuilt from the run every frame.
struct SuperposicionesEjecucion {
  bool depurar = false;  // a run exists and the debug view is on
  const std::unordered_map<std::string, std::uint32_t>* conteo = nullptr;  // counts shown when set
  const std::unordered_map<std::string, bool>* rama = nullptr;              // branch highlight when set
  std::optional<TablaValores> valores;  // the visible function's innermost frame
  // Block id → (text, freshness in [0.35, 1]).
  std::unordered_map<std::string, std::pair<std::string, float>> pastillas;
  std::optional<std::pair<std::string, std::string>> expresion;  // (block id, text)
};

SuperposicionesEjecucion preparar_superposiciones(const App& app, const Funcion& visible);

// Freshness of a result recorded at step `paso` when the run is at `pasos`.
float frescura(std::uint64_t pasos, std::uint64_t paso);
// The current block's expressions, with values put in when they differ.
std::optional<std::string> texto_expresion_actual(const Bloque& bloque, const TablaValores& valores);

// A branch label, plain or highlighted by the branch its block took.
void pintar_etiqueta(ImDrawList* dl, const trazo::Etiqueta& e, ImVec2 pos, float z,
                     const SuperposicionesEjecucion& sup);
// "×{}" beside a node (a, b: its screen rectangle).
void pintar_conteo(ImDrawList* dl, const NodoDiagrama& n, ImVec2 a, ImVec2 b, float z,
                   const SuperposicionesEjecucion& sup);
// How far a label's box must move up so that it keeps `hueco` clear of each
// of the boxes already painted that it would cover.
float subir_sin_tapar(const Rectf& caja, const std::vector<Rectf>& ocupados, float hueco);
// Value pills and the current-expression pill, after all nodes and slots; `origen` is
// the screen point of the diagram origin, `borde_derecho` the visible right edge.
// The boxes painted, in painting order (the current expression's last).
std::vector<Rectf> pintar_pastillas(ImDrawList* dl, const App& app, const SuperposicionesEjecucion& sup, ImVec2 origen,
                      float borde_derecho);
// The inline input box and the floating console.
void mostrar_paneles_ejecucion(App& app, const SuperposicionesEjecucion& sup);

// --- painting helpers ---
ImFont* fuente_lienzo(Familia familia, float tamano);
ImVec2 medir_en(Familia familia, float tamano, std::string_view texto);
// Draws the text with its pivot (0..1 in each axis) at `pos`; returns its top-left corner.
ImVec2 texto_lienzo(ImDrawList* dl, Familia familia, float tamano, ImVec2 pos, ImVec2 pivote, ImU32 color,
                    std::string_view texto);
// A rounded rectangle around a text rectangle grown by (mx, my).
void pastilla(ImDrawList* dl, ImVec2 texto_min, ImVec2 texto_tam, float mx, float my, float radio, ImU32 relleno,
              std::optional<std::pair<ImU32, float>> borde);

}  // namespace tesmora
