// The run's tabs of the right panel: the call frames with their variables,
// the trace rows and the program's pseudocode.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/campo_texto.hpp"
#include "marco/paneles.hpp"
#include "marco/paneles_dibujo.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"

namespace tesmora {
namespace {

using paneles::Letra;

constexpr ColorTema RELLENO_CAMBIO{rgb(0xd3f9de), rgb(0x10341d)};

// A colour with all four channels scaled by the opacity (premultiplied), back
// to the toolkit's straight alpha.
ImU32 con_opacidad(ImU32 c, float o) {
  auto canal = [&](int shift) {
    const float x = static_cast<float>((c >> shift) & 0xff) * o;
    return std::clamp(static_cast<int>(std::lround(x)), 0, 255);
  };
  const int a = canal(IM_COL32_A_SHIFT);
  if (a == 0) return 0;
  // Straight alpha: the colour channels divided back by the alpha.
  auto recto = [&](int shift) { return std::clamp(static_cast<int>(std::lround(canal(shift) * 255.0f / a)), 0, 255); };
  return IM_COL32(recto(IM_COL32_R_SHIFT), recto(IM_COL32_G_SHIFT), recto(IM_COL32_B_SHIFT), a);
}


// One element cell laid out in the wrapping row of an array.
struct Celda {
  ImVec2 pos;  // relative to the row's top left
  ImVec2 tam;
  std::string texto;
  bool con_valor = true;
  bool recortado = false;
  std::string completo;  // the whole text of a cut cell
};

// The cells of the rows between `desde` and `hasta` (relative to the row's
// top). Cells are laid out in order only until the first row below `hasta`:
// the height of the rest is estimated from the rows laid out, so a frame costs
// what the shown rows cost, not what the whole array would.
std::vector<Celda> celdas_arreglo(const VariableVisible& v, float ancho, float desde, float hasta, float* alto) {
  const Letra l{Familia::Proporcional, 12.5f};
  std::vector<Celda> r;
  float x = 0, y = 0, fila = 0;
  const std::size_t n = v.elementos.size();
  for (std::size_t i = 0; i < n; ++i) {
    Celda c;
    // A cell never runs past the row: a longer text is cut with "…" and
    // shows whole as the cell's tooltip.
    const std::string completo = texto_elemento(i, v.elementos[i]);
    c.texto = paneles::acortar(l, completo, std::max(ancho - 14, 10.0f), &c.recortado);
    if (c.recortado) c.completo = completo;
    c.con_valor = v.elementos.tiene_valor(i);
    const ImVec2 m = l.medir(c.texto);
    c.tam = ImVec2(m.x + 14, m.y + 6);
    if (x > 0 && x + c.tam.x > ancho) {
      x = 0;
      y += fila + 4;
      fila = 0;
      if (y > hasta) {
        *alto = y / static_cast<float>(i) * static_cast<float>(n);
        return r;
      }
    }
    c.pos = ImVec2(x, y);
    x += c.tam.x + 4;
    fila = std::max(fila, c.tam.y);
    if (y + c.tam.y >= desde) r.push_back(std::move(c));
  }
  *alto = n == 0 ? 0 : y + fila;
  return r;
}

// One card: header, then one row per variable. Returns nothing; advances the cursor.
void dibujar_variables(const MarcoLlamadaVisible& marco, float w, float opacidad, std::size_t posicion,
                       std::size_t n, const ValoresPrevios& previos, bool hay_previos) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Letra nombre_fn{Familia::Negrita, 13.5f};
  const Letra nivel{Familia::Proporcional, 12.0f};
  const Letra nombre_var{Familia::Negrita, 13.5f};
  const Letra tipo{Familia::Proporcional, 12.0f};
  const Letra valor{Familia::Proporcional, 14.0f};
  const Letra cuerpo{Familia::Proporcional, TAM_CUERPO, true};
  const Letra celda{Familia::Proporcional, 12.5f};

  // Header.
  const float alto_cab = 8 + nombre_fn.medir("Ag").y + 8;
  ui::rect_relleno(dl, a, ImVec2(a.x + w, a.y + alto_cab), fondo(), ui::Radios::arriba(6));
  const std::string nv = encabezado_marco(posicion, n);
  const ImVec2 mn = nivel.medir(nv);
  const float cy = a.y + alto_cab / 2;
  bool cortado = false;
  const std::string fn = paneles::acortar(nombre_fn, marco.nombre, std::max(w - 24 - mn.x - 8, 10.0f), &cortado);
  const ImVec2 mf = nombre_fn.medir(fn);
  nombre_fn.pintar(dl, ImVec2(a.x + 12, cy - mf.y / 2), con_opacidad(tinta(), opacidad), fn);
  if (cortado) paneles::ayuda_en(ImVec2(a.x + 12, a.y), ImVec2(a.x + 12 + mf.x, a.y + alto_cab), marco.nombre);
  nivel.pintar(dl, ImVec2(a.x + w - 12 - mn.x, cy - mn.y / 2), texto_tenue(), nv);
  float y = a.y + alto_cab;

  if (marco.variables.empty()) {
    const char* t = "sin variables declaradas";
    const ImVec2 m = cuerpo.medir(t);
    cuerpo.pintar(dl, ImVec2(a.x + 12, y + 7), texto_tenue(), t);
    y += 7 + m.y + 7;
  }
  for (const VariableVisible& v : marco.variables) {
    const bool cambio = posicion == 0 && variable_cambio(previos, hay_previos, marco.id, v);
    float alto_celdas = 0;
    // The rows of cells the window shows, relative to the cells' top.
    const float arriba = y + 7 + 18 + 4;
    const std::vector<Celda> celdas =
        v.es_arreglo ? celdas_arreglo(v, w - 24, dl->GetClipRectMin().y - arriba, dl->GetClipRectMax().y - arriba,
                                      &alto_celdas)
                     : std::vector<Celda>{};
    const float alto = 7 + 18 + (v.elementos.empty() ? 0 : 4 + alto_celdas) + 7;
    const bool ultima = &v == &marco.variables.back();
    if (cambio) {
      ui::rect_relleno(dl, ImVec2(a.x, y), ImVec2(a.x + w, y + alto), RELLENO_CAMBIO(),
                       ui::Radios::abajo(ultima ? 6.0f : 0.0f));
    }
    const float fy = y + 7, fcy = fy + 9;
    // Name cell 96 × 18.
    bool nc = false;
    const std::string nom = paneles::acortar(nombre_var, v.nombre, 96 - 4, &nc);
    const ImVec2 mnv = nombre_var.medir(nom);
    nombre_var.pintar(dl, ImVec2(a.x + 12, fcy - mnv.y / 2), tinta(), nom);
    if (nc) paneles::ayuda_en(ImVec2(a.x + 12, fy), ImVec2(a.x + 12 + 96, fy + 18), v.nombre);
    // Type cell 70 × 18.
    const std::string tt = texto_tipo_variable(v);
    const ImVec2 mt = tipo.medir(tt);
    tipo.pintar(dl, ImVec2(a.x + 12 + 96, fcy - mt.y / 2), texto_tenue(), tt);
    // The value, right-aligned in the rest of the row.
    const float resto = w - 24 - 96 - 70;
    if (!v.es_arreglo && resto > 8) {
      if (v.valor) {
        bool vc = false;
        const std::string val = paneles::acortar(valor, *v.valor, resto, &vc);
        const ImVec2 mv = valor.medir(val);
        const ImVec2 p(a.x + w - 12 - mv.x, fcy - mv.y / 2);
        valor.pintar(dl, p, tinta(), val);
        if (vc) paneles::ayuda_en(p, ImVec2(p.x + mv.x, p.y + mv.y), *v.valor);
      } else {
        const char* sv = "sin valor";
        const ImVec2 ms = cuerpo.medir(sv);
        cuerpo.pintar(dl, ImVec2(a.x + w - 12 - ms.x, fcy - ms.y / 2), texto_pista(), sv);
      }
    }
    for (const Celda& c : celdas) {
      const ImVec2 p(a.x + 12 + c.pos.x, fy + 18 + 4 + c.pos.y);
      dl->AddRectFilled(p, ImVec2(p.x + c.tam.x, p.y + c.tam.y), fondo(), 4.0f);
      celda.pintar(dl, ImVec2(p.x + 7, p.y + 3), c.con_valor ? tinta() : texto_pista(), c.texto);
      if (c.recortado) paneles::ayuda_en(p, ImVec2(p.x + c.tam.x, p.y + c.tam.y), c.completo);
    }
    y += alto;
  }
  dl->AddRect(a, ImVec2(a.x + w, y), borde(), 6.0f, 0, 1.0f);
  ImGui::Dummy(ImVec2(w, y - a.y));
}

}  // namespace

void dibujar_pila_llamadas(const SesionEjecucion& run, float ancho) {
  const std::size_t n = run.marcos.size();
  if (n == 0) return;
  const float w = ancho > 0 ? ancho : ImGui::GetContentRegionAvail().x;
  const ValoresPrevios previos = valores_previos(run.marcos_previos);
  const bool hay_previos = !run.marcos_previos.empty();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 10));
  for (std::size_t pos = 0; pos < n; ++pos) {
    const MarcoLlamadaVisible& m = run.marcos[n - 1 - pos];
    ImGui::PushID(static_cast<int>(pos));
    dibujar_variables(m, w, pos == 0 ? 1.0f : 0.55f, pos, n, previos, hay_previos);
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

void dibujar_traza(const SesionEjecucion& run, std::optional<std::string>& clic) {
  const float w = ImGui::GetContentRegionAvail().x;
  const float ajuste = std::max(w - 122, 80.0f);
  const Letra texto{Familia::Proporcional, 12.5f};
  const Letra chica{Familia::Proporcional, 11.5f};
  ImFont* f = texto.fuente();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGuiWindow* ventana = ImGui::GetCurrentWindow();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  // Every row's height is needed for the scroll extent; the texts' wrapped
  // heights are kept while the texts and the width stay the same.
  // A text is known by its fingerprint (a fixed number of its bytes), so
  // that a frame costs the same whatever the texts' lengths.
  auto& alturas = paneles::cache_de<std::uint64_t, float>(ventana->GetID("##alturas-traza"));
  if (!run.traza.empty()) {
    const std::uint64_t primero = ui::huella(run.traza.front().texto);
    alturas.descartar_inicio([&](std::uint64_t k) { return k == primero; }, DESCARTE_TRAZA);
  }
  alturas.preparar(ajuste, f, run.traza.size());
  for (std::size_t i = 0; i < run.traza.size(); ++i) {
    const RegistroTraza& r = run.traza[i];
    const std::uint64_t h = ui::huella(r.texto);
    const float alto_texto = alturas.medida(
        i, [&](std::uint64_t k) { return k == h; }, [&] { return h; },
        [&] { return ui::medir_envuelto(f, texto.tam, r.texto, ajuste).y; });
    const float alto = std::max(alto_texto + 14, 30.0f);
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const ImRect rect(a, ImVec2(a.x + w, a.y + alto));
    ImGui::ItemSize(ImVec2(w, alto));
    const ImGuiID id = ventana->GetID(static_cast<int>(i));
    if (!ImGui::ItemAdd(rect, id)) continue;
    bool encima = false, abajo = false;
    if (ImGui::ButtonBehavior(rect, id, &encima, &abajo)) clic = r.bloque;
    if (encima) {
      dl->AddRectFilled(rect.Min, rect.Max, fondo());
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    dl->AddRectFilled(a, ImVec2(a.x + 3, rect.Max.y), color_tipo_traza(r.tipo));
    dl->AddLine(ImVec2(a.x, rect.Max.y - 0.5f), ImVec2(rect.Max.x, rect.Max.y - 0.5f), fondo(), 1.0f);
    chica.pintar(dl, ImVec2(a.x + 14, a.y + 8), texto_pista(), texto_paso_traza(r.paso));
    const NombreTraza nf = nombre_funcion_traza(r.funcion);
    chica.pintar(dl, ImVec2(a.x + 48, a.y + 8), texto_tenue(), nf.texto);
    ui::pintar_envuelto(dl, f, texto.tam, ImVec2(a.x + 112, a.y + 7), tinta(), r.texto, ajuste);
    if (nf.recortado) ui::ayuda(r.funcion);
  }
  ImGui::PopStyleVar();
}

void mostrar_codigo(App& app, const std::string& pseudocodigo, float ancho, float alto) {
  // Header row: the section title, "Copiar" at the right end.
  const float w = ancho > 0 ? ancho : ImGui::GetContentRegionAvail().x;
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float fin = inicio.y + (alto > 0 ? alto : ImGui::GetContentRegionAvail().y);
  const float alto_fila = 32;
  const ImVec2 mt = ui::medir(Familia::Proporcional, 13.0f, "Pseudocódigo (PSeInt)");
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, inicio.y + (alto_fila - mt.y) / 2));
  dibujar_titulo_seccion("Pseudocódigo (PSeInt)");
  const float ancho_boton = ui::medir(Familia::Proporcional, TAM_BOTON, "Copiar").x + 24;
  ImGui::SetCursorScreenPos(ImVec2(std::max(inicio.x + w - ancho_boton, inicio.x + mt.x + 8), inicio.y));
  if (boton("Copiar", false)) {
    if (app.entorno.portapapeles) app.entorno.portapapeles->escribir_texto(pseudocodigo);
    app.avisar("Pseudocódigo copiado", false);
  }
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, inicio.y + alto_fila + 8));
  // The text, read-only, in a scroll area in both directions.
  const ImVec2 resto(w, fin - ImGui::GetCursorScreenPos().y);
  ImGui::BeginChild("##codigo", ImVec2(std::max(resto.x, 1.0f), std::max(resto.y, 1.0f)), false,
                    ImGuiWindowFlags_HorizontalScrollbar);
  empujar_fuente(Familia::Proporcional, 13.0f);
  const ImVec2 m = ui::medir_envuelto(ImGui::GetFont(), ImGui::GetFontSize(), pseudocodigo, 0.0f);
  const ImVec2 disponible = ImGui::GetContentRegionAvail();
  const ImVec2 tam(std::max(m.x + 24, disponible.x), std::max(m.y + 24, disponible.y));
  std::string copia = pseudocodigo;
  ImGui::PushStyleColor(ImGuiCol_FrameBg, fondo_codigo());
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 10));
  editar_texto("##pseudocodigo", copia,
               {.banderas = ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_NoHorizontalScroll, .multilinea = tam});
  ui::de_ultimo(false, "Pseudocódigo");
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::EndChild();
}

}  // namespace tesmora
