// The reference tab: operators, built-in functions and keyboard shortcuts.
// The built-in rows come from the interpreter's own table, so the reference
// lists exactly the functions a program can call.
#include <imgui.h>

#include "estilo/tema.hpp"
#include "interprete/integradas.hpp"
#include "marco/barras.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"
#include "plataforma/teclas.hpp"

namespace tesmora {

const std::vector<FilaReferencia>& filas_operadores() {
  // Built once on first use and returned by reference on every later call.
  static const std::vector<FilaReferencia> filas = {
      {"+ - * /", "Aritméticos ( / siempre da Real)"},
      {"div  mod  %", "División entera y residuo"},
      {"^", "Potencia"},
      {"&", "Unir texto"},
      {"= == != <>", "Igual / distinto"},
      {"< <= > >=", "Comparación"},
      {"and or not", "Lógicos (también && || !)"},
      {"true false", "También verdadero / falso"},
      {"a[i]", "Arreglos (índice desde 0)"},
  };
  return filas;
}

const std::vector<FilaReferencia>& filas_atajos() {
  static const std::vector<FilaReferencia> filas = {
      {"F5 / ⇧F5", "Ejecutar o continuar / detener"},
      {"F6", "Depurar paso a paso"},
      {"Esc", "Detener al agente de IA"},
      {"F10 / ⇧F10", "Paso adelante / atrás"},
      {"F9", "Punto de interrupción (clic derecho: con condición)"},
      {"F · ⇧1", "Vista amplia · ajustar a pantalla"},
      {TESMORA_ATAJO("Z") " / " TESMORA_ATAJO_MAYUS("Z"), "Deshacer / rehacer"},
      {TESMORA_ATAJO("C") " " TESMORA_ATAJO("X") " " TESMORA_ATAJO("V") " " TESMORA_ATAJO("D"),
       "Copiar, cortar, pegar, duplicar"},
      {"⌫", "Eliminar bloque"},
      {TESMORA_TECLA_OPCION " + arrastrar", "Copiar bloque al soltar"},
      {TESMORA_TECLA_COMANDO " + rueda", "Zoom; dos dedos o arrastrar el fondo desplazan"},
  };
  return filas;
}

// Rebuilt on each call from the interpreter's table, one row per built-in, in table order.
std::vector<FilaReferencia> filas_funciones_integradas() {
  std::vector<FilaReferencia> filas;
  filas.reserve(FUNCIONES_INTEGRADAS.size());
  for (const FuncionIntegrada& f : FUNCIONES_INTEGRADAS) {
    FilaReferencia fila;
    fila.clave = std::string(f.nombre) + "(";
    // The placeholders depend only on the arity: 1 gives "x", 2 gives "a, b", 3 or more gives "s,
    // i, n", and 0 leaves "name()".
    if (f.aridad == 1) {
      fila.clave += "x";
    } else if (f.aridad == 2) {
      fila.clave += "a, b";
    } else if (f.aridad >= 3) {
      fila.clave += "s, i, n";
    }
    fila.clave += ")";
    fila.descripcion = std::string(f.descripcion);
    // Aliases follow the description, the first after " · " and the rest after ", ", so aliases
    // {"A", "B"} give "desc · A, B".
    for (std::size_t i = 0; i < f.alias.size(); ++i) {
      fila.descripcion += i == 0 ? " · " : ", ";
      fila.descripcion += f.alias[i];
    }
    filas.push_back(std::move(fila));
  }
  return filas;
}

void fila_referencia(std::string_view clave, std::string_view descripcion) {
  constexpr float TAM = 12.5f;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // Reserves the key column, 124 wide and 18 high. The key is drawn on the draw list, vertically
  // centred at 9, so a longer key is not clipped to the column.
  ImGui::Dummy(ImVec2(124, 18));
  ui::texto_anclado(ImGui::GetWindowDrawList(), Familia::Negrita, TAM, ImVec2(p.x, p.y + 9), ImVec2(0, 0.5f), tinta(),
                    clave);
  // No gap: the description starts right at the 124 column.
  ImGui::SameLine(0, 0);
  // The description sits on the key's line and wraps at the right margin.
  const float alto = ui::medir(Familia::Proporcional, TAM, descripcion).y;
  // Centres a one-line description in the 18-point row.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, p.y + (18 - alto) / 2));
  empujar_fuente(Familia::Proporcional, TAM);
  ImGui::PushStyleColor(ImGuiCol_Text, texto_tenue());
  // A wrap position of 0 wraps at the window's content edge.
  ImGui::PushTextWrapPos(0.0f);
  ui::texto(descripcion);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void mostrar_referencia() {
  ui::empezar_marco(ui::EstiloMarco{}, ui::Margenes{18, 18, 12, 12}, ImGui::GetContentRegionAvail().x);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
  // `filas` is generic, so one lambda takes both the static rows and the freshly built built-in
  // rows; each section after the first gets 10 points of space above it.
  auto seccion = [](const char* titulo, const auto& filas, bool primera) {
    if (!primera) ImGui::Dummy(ImVec2(0, 10));
    dibujar_titulo_seccion(titulo);
    for (const FilaReferencia& f : filas) fila_referencia(f.clave, f.descripcion);
  };
  seccion("Operadores", filas_operadores(), true);
  seccion("Funciones integradas", filas_funciones_integradas(), false);
  seccion("Atajos", filas_atajos(), false);
  ImGui::PopStyleVar();
  ui::terminar_marco();
}

}  // namespace tesmora
