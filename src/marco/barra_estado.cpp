// The status strip at the bottom of the window: how far the run has gone and
// where it stands, the owner's notice, whether the diagram is valid (a link
// to the first faulty block) and the maker's web link.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "estilo/tema.hpp"
#include "lienzo/disposicion.hpp"
#include "marco/barras.hpp"
#include "marco/ui.hpp"
#include "modelo/arbol.hpp"
#include "plataforma/proceso.hpp"

namespace tesmora {

// A block found in any function reads as "type · label". An id not found reads as "Inicio" if it
// ends in ":start", and "Fin" otherwise. For example, "main:start" gives "Inicio".
std::string rotulo_lugar(const Programa& programa, const std::string& bloque) {
  if (const Bloque* b = buscar_bloque_en_funciones(programa.functions, bloque)) {
    return std::string(etiqueta_tipo_bloque(b->tipo())) + " · " + rotulo_bloque(*b);
  }
  return bloque.ends_with(":start") ? "Inicio" : "Fin";
}

// Returns nothing when there are no errors. Otherwise it walks the functions in program order and
// each body in visitar_bloques order, and returns the first block that has an error.
std::optional<IdBloque> primer_error(const Programa& programa, const ErroresValidacion& errores) {
  if (errores.empty()) return std::nullopt;
  for (const Funcion& f : programa.functions) {
    std::optional<IdBloque> hallado;
    visitar_bloques(f.body, [&](const Bloque& b) {
      // `!hallado` keeps the first match. The visitor cannot stop early, so the rest of the body
      // is still walked.
      if (!hallado && errores.contains(b.id)) hallado = b.id;
    });
    if (hallado) return hallado;
  }
  // None of the error ids is in a body, so the first entry the container yields is used. It exists
  // because the map is not empty here.
  return errores.begin()->first;
}

// For example, 3 errors give "3 bloque(s) con error".
std::string texto_validacion(std::size_t errores) {
  if (errores == 0) return "Diagrama válido";
  return std::to_string(errores) + " bloque(s) con error";
}

namespace {

constexpr float TAM_ESTADO = 12.5f;

}  // namespace

void mostrar_barra_estado(App& app) {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 tam = ImGui::GetWindowSize();
  // The owner's notice: painted in the middle, taking no room.
  ui::texto_anclado(ImGui::GetWindowDrawList(), Familia::Proporcional, TAM_ESTADO,
                    ImVec2(pos.x + tam.x / 2, pos.y + tam.y / 2), ImVec2(0.5f, 0.5f), texto_tenue(), AVISO_PROPIETARIO);
  dibujar_barra_estado(app, Rectf{{pos.x, pos.y}, {pos.x + tam.x, pos.y + tam.y}});
}

void dibujar_barra_estado(App& app, const Rectf& franja) {
  ImDrawList* lista = ImGui::GetWindowDrawList();
  const float cy = (franja.min.y + franja.max.y) / 2;
  const float ancho = franja.max.x - franja.min.x;

  // Left: the step count and where the run stands.
  float x = franja.min.x;
  if (app.ejecucion) {
    const std::string paso = "Paso " + std::to_string(app.ejecucion->pasos);
    ui::texto_anclado(lista, Familia::Proporcional, TAM_ESTADO, ImVec2(x, cy), ImVec2(0, 0.5f), texto_tenue(), paso);
    // The place label starts after the step text plus the style's item spacing.
    x += ui::medir(Familia::Proporcional, TAM_ESTADO, paso).x + ImGui::GetStyle().ItemSpacing.x;
    if (app.ejecucion->lugar) {
      // The place label is cut to max(60, half the width − 220). For example, a 1200-wide strip
      // allows 380, and a 400-wide strip falls back to 60.
      const std::string rotulo = ui::acortar_final(rotulo_lugar(app.programa, app.ejecucion->lugar->bloque),
                                                   std::max(60.0f, ancho / 2 - 220), Familia::Proporcional,
                                                   TAM_ESTADO);
      ui::texto_anclado(lista, Familia::Proporcional, TAM_ESTADO, ImVec2(x, cy), ImVec2(0, 0.5f), texto_tenue(),
                        rotulo);
    }
  }

  // Right, from the edge inward: the maker's link, 8 points, the validation.
  float derecha = franja.max.x;
  const ImVec2 tam_enlace = ui::medir(Familia::Proporcional, TAM_ESTADO, DOMINIO_FABRICANTE);
  // The link is right-aligned to the strip's edge and centred vertically. The click zone gives
  // hover and click, and the text is painted at the zone's corner.
  ImGui::SetCursorScreenPos(ImVec2(derecha - tam_enlace.x, cy - tam_enlace.y / 2));
  const ui::Respuesta enlace = ui::zona("##sitio", tam_enlace, DOMINIO_FABRICANTE);
  ui::texto_en(lista, Familia::Proporcional, TAM_ESTADO, enlace.min, tinta(), DOMINIO_FABRICANTE);
  if (enlace.encima) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (enlace.clic) {
    // abrir_enlace returns a message only on failure. That message becomes a notice flagged true.
    if (auto fallo = abrir_enlace(SITIO_FABRICANTE)) {
      app.avisar("No se pudo abrir " + std::string(SITIO_FABRICANTE) + ": " + *fallo, true);
    }
  }
  // The validation text ends 8 points left of the link.
  derecha -= tam_enlace.x + 8;

  const std::size_t errores = app.errores_validacion().size();
  const std::string validacion = texto_validacion(errores);
  const ImVec2 tam_val = ui::medir(Familia::Proporcional, TAM_ESTADO, validacion);
  const ImVec2 min_val(derecha - tam_val.x, cy - tam_val.y / 2);
  // With errors, the text is red, underlined and clickable. Without errors, it is plain
  // accent-coloured text, registered but not clickable.
  if (errores > 0) {
    ImGui::SetCursorScreenPos(min_val);
    const ui::Respuesta r = ui::zona("##errores", tam_val, validacion);
    ui::texto_en(lista, Familia::Proporcional, TAM_ESTADO, min_val, rojo_error(), validacion);
    lista->AddLine(ImVec2(min_val.x, min_val.y + tam_val.y), ImVec2(min_val.x + tam_val.x, min_val.y + tam_val.y),
                   rojo_error(), 1.0f);
    if (r.encima) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (r.clic) {
      // The errors are fetched again at the click, and the view goes to the first faulty block in
      // program order.
      if (auto id = primer_error(app.programa, app.errores_validacion())) app.ir_a_bloque(*id);
    }
  } else {
    ui::texto_en(lista, Familia::Proporcional, TAM_ESTADO, min_val, acento(), validacion);
    ui::registrar(validacion, min_val, ImVec2(min_val.x + tam_val.x, min_val.y + tam_val.y));
  }
}

}  // namespace tesmora
