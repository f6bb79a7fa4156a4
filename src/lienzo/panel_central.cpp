// The central panel: the header naming the visible function, with its edit
// and run buttons and the view options, above the canvas.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "lienzo/lienzo.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"
#include "marco/marco.hpp"
#include "plataforma/gui_ventana.hpp"

namespace tesmora {
namespace {

constexpr const char* GLIFO_EDITAR = "\xee\x8e\xb4";    // U+E3B4 pencil-simple
constexpr const char* GLIFO_EJECUTAR = "\xee\x81\x82";  // U+E042
constexpr const char* EJECUTAR_SOLA = "Ejecutar sólo esta función";
constexpr const char* AYUDA_EJECUTAR = "Prueba esta función sola: se piden sus parámetros y se muestra lo que retorna";

// Width of a text on one line in that family and size.
float ancho_texto(std::string_view t, float tamano, Familia familia) {
  // When no font is loaded for this family and size, the current font is used instead, so each
  // width estimate below still returns a number for the fit.
  ImFont* f = fuente(familia, tamano);
  if (f == nullptr) f = ImGui::GetFont();
  return f->CalcTextSizeA(tamano, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
}

void texto(Familia familia, float tamano, std::optional<ImU32> color, std::string_view t) {
  empujar_fuente(familia, tamano);
  if (color) ImGui::PushStyleColor(ImGuiCol_Text, *color);
  ImGui::AlignTextToFramePadding();
  ui::texto(t);
  if (color) ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Every piece the row may show is measured first, at the size it is drawn at (kind 13, bold
// signature 15, run text 13.5 with its two leading spaces, option labels 12.5), so modo_encabezado
// can choose a layout before anything is drawn.
void encabezado(App& app) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
  const Funcion& f = app.funcion_en_vista();
  // The program's first function counts as main: it gets no run-alone button, and its width is
  // left out of the fit. front() needs at least one function.
  const bool es_main = f.id == app.programa.functions.front().id;
  const std::string_view palabra = palabra_rutina(f);
  const std::string firma = firma_funcion(f);
  const float k = ancho_texto(palabra, 13, Familia::Proporcional);
  const float s = ancho_texto(firma, 15, Familia::Negrita);
  const float e = ancho_texto("  Ejecutar sólo esta función", 13.5f, Familia::Proporcional);
  const float q = ancho_texto("Seguir ejecución", 12.5f, Familia::Proporcional) +
                  ancho_texto("Conteo por bloque", 12.5f, Familia::Proporcional) +
                  ancho_texto("Depurar", 12.5f, Familia::Proporcional);
  const float u = ancho_texto("Seguir", 12.5f, Familia::Proporcional) +
                  ancho_texto("Conteo", 12.5f, Familia::Proporcional) +
                  ancho_texto("Depurar", 12.5f, Familia::Proporcional);
  // Taken before any item is drawn, so the start and the width cover the whole row; both are used
  // again to push the view options to its right end.
  const float inicio = ImGui::GetCursorPosX();
  const float a = ImGui::GetContentRegionAvail().x;
  const ModoEncabezado modo = modo_encabezado(a, k, s, e, q, u, es_main);

  texto(Familia::Proporcional, 13, rgb(0x16a34a), palabra);
  ImGui::SameLine();
  texto(Familia::Negrita, 15, std::nullopt, firma);
  ui::ayuda(firma);
  ImGui::SameLine();
  if (dibujar_boton_icono(GLIFO_EDITAR, "Editar la función").clic) {
    app.editar_funcion(f);
  }
  // The click is only recorded here and acted on at the end, after PopStyleVar, so the run starts
  // with the header's style stack already balanced.
  bool ejecutar = false;
  if (!es_main) {
    ImGui::SameLine();
    const std::string ayuda = std::string(EJECUTAR_SOLA) + "\n" + AYUDA_EJECUTAR;
    if (modo.boton_completo) {
      const std::string t = std::string(GLIFO_EJECUTAR) + "  " + EJECUTAR_SOLA;
      ejecutar = boton(t, false, ImVec2(0, 26), EJECUTAR_SOLA);
      ui::ayuda(ayuda);
    } else {
      ejecutar = dibujar_boton_icono(GLIFO_EJECUTAR, ayuda, EJECUTAR_SOLA).clic;
    }
  }
  // The view options stand at the right end of the row.
  const float w = ancho_opciones_vista(modo.opciones);
  // The options start at inicio + a - w so that their right edge meets the row's end. They never
  // start left of the cursor, so on a narrow row they follow the last button rather than covering
  // it.
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), inicio + a - w));
  dibujar_opciones_vista(modo.opciones, app.seguir, app.conteo, app.ajustes, ImGui::GetContentRegionAvail().y);
  ImGui::PopStyleVar();

  // Running one function alone: any current run is stopped, the scope is set to this function's
  // id, and step-by-step mode is set only when ejecutar() reports a start.
  if (ejecutar) {
    const IdBloque id = f.id;
    app.detener_ejecucion();
    app.alcance = id;
    if (app.ejecutar()) app.paso_a_paso = true;
  }
}

}  // namespace

std::string_view palabra_rutina(const Funcion& f) {
  return f.returnType == TipoRetorno::Ninguno ? "procedimiento" : "función";
}

std::string firma_funcion(const Funcion& f) {
  std::string r = f.name + "(";
  for (std::size_t i = 0; i < f.params.size(); ++i) {
    if (i) r += ", ";
    r += f.params[i].name;
    if (f.params[i].isArray) r += "[]";
  }
  return r + ")";
}

// p is the kind word, the signature and 50 for spacing and the edit button; c adds the run text
// and 42 when the function is not main; U is the short labels and 90. With k=80, s=120, e=180,
// q=260 and u=150 (not main), p=250, c=472 and U=240. Mode 0 needs a≥838, mode 1 with the full
// button needs a≥728, mode 1 with the icon needs a≥540, and anything narrower gives mode 2.
ModoEncabezado modo_encabezado(float a, float k, float s, float e, float q, float u, bool es_main) {
  const float p = k + s + 50;
  const float c = es_main ? p : p + e + 42;
  const float U = u + 90;
  if (a >= q + 90 + c + 16) return {0, true};
  if (a >= c + U + 16) return {1, true};
  if (a >= p + 34 + U + 16) return {1, false};
  return {2, false};
}

// A rounded paper background is painted over the area. Inside one child window come the header
// child (26 high, 18 in from each side, 10 down), a separator and a canvas child that takes what
// is left. Each child size is held at 1 or more, because to the toolkit a size of 0 means fill the
// space left.
void mostrar_panel_central(App& app, Ventana& ventana, ImVec4 area) {
  const ImVec2 a(area.x, area.y), b(area.z, area.w);
  ImGui::GetWindowDrawList()->AddRectFilled(a, b, papel(), 12.0f);
  ImGui::SetCursorScreenPos(a);
  // With zero spacing and padding, the positions set below are exact. Both variables are popped
  // only after the two outer children end.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const ImGuiWindowFlags sin_desplazar = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                         ImGuiWindowFlags_NoBackground;
  ImGui::BeginChild("##panel-central", ImVec2(std::max(1.0f, b.x - a.x), std::max(1.0f, b.y - a.y)), false,
                    sin_desplazar);
  // Header row: margins 18 left and right, 10 top and bottom.
  const float alto_fila = 26.0f;
  ImGui::SetCursorPos(ImVec2(18, 10));
  ImGui::BeginChild("##encabezado", ImVec2(std::max(1.0f, b.x - a.x - 36), alto_fila), false, sin_desplazar);
  encabezado(app);
  ImGui::EndChild();
  // y = 10 + 26 + 10 = 46: just under the header's bottom margin.
  ImGui::SetCursorPos(ImVec2(0, 10 + alto_fila + 10));
  ImGui::Separator();
  const ImVec2 resto = ImGui::GetContentRegionAvail();
  ImGui::BeginChild("##zona-lienzo", ImVec2(std::max(1.0f, resto.x), std::max(1.0f, resto.y)), false,
                    sin_desplazar);
  app.mostrar_lienzo(ventana);
  ImGui::EndChild();
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
}

}  // namespace tesmora
