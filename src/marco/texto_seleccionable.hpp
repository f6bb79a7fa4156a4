#pragma once
// Text the user can select with the pointer, drawn through the long-text
// path of ui.hpp: dragging over it selects characters (across its lines), a
// double click selects a word, and the selection is highlighted behind the
// letters. One text in the window holds the selection at a time.
//
// Usage, right after the item that holds the text was added (ImGui::ItemAdd
// with `id`, its rectangle `zona`), with the item's own fill already painted:
//
//   const ui::RespuestaTexto r = ui::texto_seleccionable(id, zona, lista, fuente, 14, pos,
//                                                        blanco, resaltado, texto, ancho);
//   if (r.clic) ...   // pressed and released with no drag: the item's own click
//
// and for an item laid out but clipped away in this frame:
//
//   ui::seleccion_fuera_de_vista(id);
//
// Hit-testing and the highlight use the text's cached line layout
// (ui::renglones): a frame measures only the line under the pointer and the
// lines in view, whatever the text's length.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "marco/ui.hpp"

namespace tesmora::ui {

struct RespuestaTexto {
  bool clic = false;         // a press and release on it with no drag and no double click
  bool encima = false;       // under the pointer
  bool arrastrando = false;  // a selection is being dragged from it
};

// The item `id` over `zona` shows the text with its top-left corner at
// `pos`, wrapped at `ajuste`, in `color`; its selection is painted in
// `resaltado`. A press in `zona` starts a selection, a drag extends it (the
// scroll area follows the pointer past its edges), a double click selects
// the word under the pointer. A press anywhere else in the window drops the
// selection, and so does a change of the text.
RespuestaTexto texto_seleccionable(ImGuiID id, const ImRect& zona, ImDrawList* lista, ImFont* fuente, float tamano,
                                   ImVec2 pos, ImU32 color, ImU32 resaltado, std::string_view t, float ajuste);
// The item `id` is laid out in this frame but not drawn (scrolled away): it
// keeps its selection.
void seleccion_fuera_de_vista(ImGuiID id);

// Whether some text drawn in this frame or the last one holds a selection
// of at least one character.
bool hay_seleccion();
// The selected characters (empty when there is no selection).
const std::string& texto_seleccionado();
// The selected characters of the item `id`, when it holds the selection.
std::optional<std::string> seleccion_de(ImGuiID id);
void quitar_seleccion();

// Byte offset in `t` (laid out as ui::renglones lays it out at `pos`) of
// the character boundary nearest to the point `p`: above the text its
// start, below it its end, left or right of a line that line's ends.
std::size_t desplazamiento_en(ImFont* fuente, float tamano, std::string_view t, float ajuste, ImVec2 pos, ImVec2 p);
// The bytes [desde, hasta) of the word (letters, digits and "_"), the run of
// blanks, or the single other character at byte `i`; at the end of the
// text, or of a line, the one before it.
std::pair<std::size_t, std::size_t> palabra_en(std::string_view t, std::size_t i);

}  // namespace tesmora::ui
