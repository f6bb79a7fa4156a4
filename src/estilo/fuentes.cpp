#include "estilo/fuentes.hpp"

#include "plataforma/recursos.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace tesmora {
namespace {

// Baked sizes of each family. Text uses every size between 11 and 18 points
// somewhere; the large bakes serve the canvas when it is zoomed in.
constexpr float TAMANOS_TEXTO[] = {11, 11.5f, 12, 12.5f, 13, 13.5f, 14, 15, 16, 17, 18, 20, 24, 40};
constexpr float TAMANOS_NEGRITA[] = {12, 13, 13.5f, 14, 15, 16, 18, 20, 24, 40};
constexpr float TAMANOS_ICONOS[] = {12, 13, 13.5f, 14, 15, 16, 17, 18, 20, 22, 24};

// Characters of the text faces drawn most: Latin with its accents,
// punctuation, arrows, the key symbols, a few operators and shapes,
// and U+FFFD. Baked with horizontal oversampling, the sharpest.
const ImWchar RANGOS_TEXTO[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x205E, 0x20AC, 0x20AC, 0x2190, 0x21FF, 0x2212, 0x2215,
    0x2218, 0x221E, 0x2227, 0x222B, 0x2248, 0x2248, 0x2260, 0x2265, 0x2318, 0x2318, 0x2325, 0x2326,
    0x232B, 0x232B, 0x23CE, 0x23CF, 0x25A0, 0x25FF, 0x2713, 0x2718, 0xFFFD, 0xFFFD, 0};

// Every other character of the basic plane that Liberation Sans or DejaVu
// Sans draws: Latin extensions and IPA, combining marks, Greek, Cyrillic,
// Armenian, Hebrew, Georgian, Thai's baht sign, punctuation, super- and
// subscripts, currency, letter-like and number forms, arrows, mathematical
// operators, technical symbols, box drawing, shapes, miscellaneous symbols
// and dingbats; their blocks are joined where the gaps between them are
// short, and code points neither font has are skipped when the atlas is
// built. Left out, to keep the atlas within one 4096 × 4096 texture: the
// scripts the toolkit cannot lay out (Arabic and its presentation forms,
// N'Ko, Lao: they need joining or right-to-left shaping) and the large blocks
// of rare symbols and syllabaries (Canadian syllabics, Ogham, Braille,
// supplemental arrows and operators, Tifinagh, Yijing, Lisu). Baked without
// oversampling, which halves their room.
const ImWchar RANGOS_AMPLIOS[] = {
    0x0020, 0x05F4, 0x0E3F, 0x0E3F, 0x10A0, 0x10FC, 0x1D00, 0x1DCA, 0x1DFE, 0x232C, 0x2373, 0x23E8,
    0x2422, 0x2423, 0x2460, 0x2469, 0x2500, 0x27FF, 0x2B00, 0x2B54, 0x2C60, 0x2C7F, 0x2D00, 0x2D25,
    0x2E17, 0x2E2E, 0xA644, 0xA699, 0xA708, 0xA7AA, 0xA7F8, 0xA7FF, 0xFB00, 0xFB4F, 0xFFF9, 0xFFFD, 0};

// What of those reaches the largest bakes, which serve the zoomed canvas:
// the letters of the scripts (Latin extensions and IPA, Greek, Cyrillic,
// Armenian, Hebrew, Georgian) and the signs of expressions (punctuation,
// super- and subscripts, currency, letter-like forms, arrows, operators).
const ImWchar RANGOS_GRANDES[] = {
    0x0180, 0x05FF, 0x10A0, 0x10FF, 0x1D00, 0x1DFF, 0x1E00, 0x1FFF, 0x2000, 0x22FF,
    0x2C60, 0x2C7F, 0xA640, 0xA69F, 0xA720, 0xA7FF, 0xFB00, 0xFB4F, 0};

// Bakes above this size hold RANGOS_GRANDES only.
constexpr float TAMANO_MAXIMO_AMPLIO = 24;

// The icon glyphs the interface uses (Phosphor 2.1 code points); only these
// are baked.
const ImWchar RANGOS_ICONOS[] = {
    0xE036, 0xE036, 0xE038, 0xE038, 0xE042, 0xE042, 0xE09E, 0xE09E, 0xE0A6, 0xE0A6, 0xE0E6, 0xE0E6,
    0xE128, 0xE128, 0xE12A, 0xE12A, 0xE136, 0xE136, 0xE13C, 0xE13C, 0xE182, 0xE182, 0xE18A, 0xE18A,
    0xE1CA, 0xE1CA, 0xE230, 0xE230, 0xE248, 0xE248, 0xE256, 0xE256, 0xE280, 0xE280, 0xE2CA, 0xE2CA,
    0xE2D6, 0xE2D6, 0xE2DE, 0xE2DE, 0xE2F0, 0xE2F0, 0xE32A, 0xE32A, 0xE330, 0xE330, 0xE39E, 0xE39E,
    0xE3B4, 0xE3B4, 0xE3D4, 0xE3D4, 0xE3E2, 0xE3E2, 0xE3E8, 0xE3E8, 0xE464, 0xE464, 0xE46C, 0xE46C,
    0xE472, 0xE472, 0xE4A6, 0xE4A6, 0xE4E2, 0xE4E2, 0xE4F6, 0xE4F6, 0xE5A4, 0xE5A4, 0xE5A6, 0xE5A6,
    0xE5F4, 0xE5F4, 0xE626, 0xE626, 0xE628, 0xE628, 0xE762, 0xE762, 0xEAE0, 0xEAE0, 0xEAE8, 0xEAE8,
    0xEAF0, 0xEAF0, 0xEBE4, 0xEBE4, 0xEC54, 0xEC54, 0};

std::map<Familia, std::vector<ImFont*>>& tabla() {
  static std::map<Familia, std::vector<ImFont*>> fuentes;
  return fuentes;
}

ImFont* agregar(ImFontAtlas* atlas, std::string_view datos, float tamano, const ImWchar* rangos, bool unir,
                int sobremuestreo) {
  if (datos.empty()) return nullptr;
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;  // the bytes live in the executable
  cfg.MergeMode = unir;
  cfg.OversampleH = sobremuestreo;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = false;
  return atlas->AddFontFromMemoryTTF(const_cast<char*>(datos.data()), static_cast<int>(datos.size()), tamano,
                                     &cfg, rangos);
}

}  // namespace

void construir_fuentes(ImGuiIO& io) {
  ImFontAtlas* atlas = io.Fonts;
  atlas->Clear();
  tabla().clear();
  const std::string_view regular = recursos_app("LiberationSans-Regular.ttf");
  const std::string_view negrita = recursos_app("LiberationSans-Bold.ttf");
  const std::string_view simbolos = recursos_app("DejaVuSans.ttf");
  const std::string_view iconos = recursos_app("Phosphor.ttf");
  const std::string_view iconos_relleno = recursos_app("Phosphor-Fill.ttf");

  // After a text face: the symbol font, then the icon font, for the glyphs
  // the face lacks (the first font that has a glyph wins); then the rest of
  // both text fonts' characters.
  auto agregar_respaldos = [&](float t, std::string_view cara, int sobremuestreo) {
    agregar(atlas, simbolos, t, RANGOS_TEXTO, true, sobremuestreo);
    agregar(atlas, iconos, t, RANGOS_ICONOS, true, sobremuestreo);
    const ImWchar* amplios = t > TAMANO_MAXIMO_AMPLIO ? RANGOS_GRANDES : RANGOS_AMPLIOS;
    agregar(atlas, cara, t, amplios, true, 1);
    agregar(atlas, simbolos, t, amplios, true, 1);
  };
  // A text family: its face and the fallbacks above, at each size.
  auto familia_texto = [&](Familia f, std::string_view cara, const auto& tamanos) {
    for (float t : tamanos) {
      const int sobremuestreo = t > 20 ? 1 : 2;
      ImFont* fuente = agregar(atlas, cara, t, RANGOS_TEXTO, false, sobremuestreo);
      if (fuente == nullptr) continue;
      agregar_respaldos(t, cara, sobremuestreo);
      tabla()[f].push_back(fuente);
    }
  };
  auto familia_iconos = [&](Familia f, std::string_view cara) {
    for (float t : TAMANOS_ICONOS) {
      if (ImFont* fuente = agregar(atlas, cara, t, RANGOS_ICONOS, false, 2)) tabla()[f].push_back(fuente);
    }
  };
  // The default font comes first: the 13.5-point regular face.
  if (ImFont* cuerpo = agregar(atlas, regular, 13.5f, RANGOS_TEXTO, false, 2)) {
    agregar_respaldos(13.5f, regular, 2);
    tabla()[Familia::Proporcional].push_back(cuerpo);
  }
  familia_texto(Familia::Proporcional, regular, TAMANOS_TEXTO);
  familia_texto(Familia::Negrita, negrita, TAMANOS_NEGRITA);
  familia_iconos(Familia::Iconos, iconos);
  familia_iconos(Familia::IconosRelleno, iconos_relleno);
  if (atlas->Fonts.empty()) atlas->AddFontDefault();
  atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  atlas->Build();
  io.FontDefault = atlas->Fonts[0];
  for (auto& [familia, lista] : tabla()) {
    std::sort(lista.begin(), lista.end(), [](ImFont* a, ImFont* b) { return a->FontSize < b->FontSize; });
    lista.erase(std::unique(lista.begin(), lista.end(),
                            [](ImFont* a, ImFont* b) { return a->FontSize == b->FontSize; }),
                lista.end());
  }
}

ImFont* fuente(Familia familia, float tamano) {
  auto it = tabla().find(familia);
  if (it == tabla().end() || it->second.empty()) return ImGui::GetIO().FontDefault;
  ImFont* mejor = nullptr;
  float distancia = 1e9f;
  for (ImFont* f : it->second) {
    const float d = std::fabs(f->FontSize - tamano);
    if (d < distancia) {
      distancia = d;
      mejor = f;
    }
  }
  return mejor;
}

ImFont* fuente_para_escalar(Familia familia, float tamano) {
  auto it = tabla().find(familia);
  if (it == tabla().end() || it->second.empty()) return ImGui::GetIO().FontDefault;
  for (ImFont* f : it->second) {
    if (f->FontSize >= tamano - 0.01f) return f;
  }
  return it->second.back();
}

void empujar_fuente(Familia familia, float tamano) { ImGui::PushFont(fuente(familia, tamano)); }

}  // namespace tesmora
