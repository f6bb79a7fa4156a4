#pragma once
// Small drawing helpers shared by the run panels' files.
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "estilo/fuentes.hpp"

namespace tesmora::paneles {

// A font family at one size: measures and paints text on a draw list.
struct Letra {
  Familia familia = Familia::Proporcional;
  float tam = 13.5f;
  // Drawn slanted (the font set has no italic face): each glyph leans about 11°.
  bool cursiva = false;

  ImFont* fuente() const;
  // Size of the text wrapped at `ajuste` (0: one line).
  ImVec2 medir(std::string_view t, float ajuste = 0.0f) const;
  void pintar(ImDrawList* dl, ImVec2 pos, ImU32 color, std::string_view t, float ajuste = 0.0f) const;
};

// The text cut at its end with "…" to fit `ancho` (ui::acortar_final); a
// very long text is first cut to the characters a panel row can show.
std::string acortar(const Letra& letra, std::string_view t, float ancho, bool* recortado = nullptr);

// The delayed tooltip of a drawn text that is no widget: its rectangle
// becomes an item without interaction.
void ayuda_en(ImVec2 a, ImVec2 b, std::string_view texto);

// Measures of the items of a long list kept from frame to frame: item i is
// measured again only when it differs from what it was measured as, or when
// the width or the font changed.
template <typename Clave, typename Medida>
class CacheMedidas {
 public:
  // At the start of a frame's list of n items laid out `ancho` wide.
  void preparar(float ancho, const ImFont* fuente, std::size_t n) {
    if (ancho != ancho_ || fuente != fuente_) {
      claves_.clear();
      medidas_.clear();
      ancho_ = ancho;
      fuente_ = fuente;
    }
    if (claves_.size() > n) {
      claves_.resize(n);
      medidas_.resize(n);
    }
  }
  // When the list lost its oldest items in blocks of `bloque` (a full trace
  // drops its oldest records), keeps the measures of the items that remain:
  // the kept entries before the first one `igual` accepts go, searched at
  // multiples of `bloque`. Every entry is still checked when it is used.
  template <typename Igual>
  void descartar_inicio(Igual&& igual, std::size_t bloque) {
    if (claves_.empty() || bloque == 0 || igual(claves_[0])) return;
    for (std::size_t k = bloque; k < claves_.size(); k += bloque) {
      if (!igual(claves_[k])) continue;
      claves_.erase(claves_.begin(), claves_.begin() + static_cast<std::ptrdiff_t>(k));
      medidas_.erase(medidas_.begin(), medidas_.begin() + static_cast<std::ptrdiff_t>(k));
      return;
    }
  }
  // The measure of item i: the kept one while `igual(kept key)` holds, else
  // `medir()`, kept with the key `clave()`.
  template <typename Igual, typename HacerClave, typename Medir>
  const Medida& medida(std::size_t i, Igual&& igual, HacerClave&& clave, Medir&& medir) {
    if (i < claves_.size()) {
      if (!igual(claves_[i])) {
        claves_[i] = clave();
        medidas_[i] = medir();
      }
      return medidas_[i];
    }
    claves_.push_back(clave());
    medidas_.push_back(medir());
    return medidas_.back();
  }

 private:
  float ancho_ = -1;
  const ImFont* fuente_ = nullptr;
  std::vector<Clave> claves_;
  std::vector<Medida> medidas_;
};

// The cache of the list drawn under that id (one per list on screen).
template <typename Clave, typename Medida>
CacheMedidas<Clave, Medida>& cache_de(ImGuiID id) {
  static std::unordered_map<ImGuiID, CacheMedidas<Clave, Medida>> caches;
  return caches[id];
}

// A vertical scroll area that does not shrink and follows its end while it
// is scrolled to the end. Pair with fin_desplazable().
void inicio_desplazable(const char* id, ImVec2 tam, ImGuiWindowFlags banderas = 0);
void fin_desplazable();

}  // namespace tesmora::paneles
