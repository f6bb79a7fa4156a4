// The help window's body: eight short sections on using the program, then a
// footer with the logo, the version, a legal notice, three links and the
// contact address.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "dialogos/dialogos.hpp"
#include "dialogos/piezas_internas.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/ui.hpp"
#include "plataforma/proceso.hpp"
#include "plataforma/teclas.hpp"

namespace tesmora {
namespace {

// Footer texts: the version line, the legal notice, three link targets with a short label for the
// first, and a contact text that is shown plain, not as a link.
constexpr const char* VERSION = "Tesmora 0.2.0";
constexpr const char* AVISO_LEGAL = "© 2026 QUENLAR S.A. de C.V. Todos los derechos reservados.";
constexpr const char* SITIO = "https://quenlar.com";
constexpr const char* SITIO_ETIQUETA = "quenlar.com";
constexpr const char* TERMINOS = "https://quenlar.com/terminos";
constexpr const char* PRIVACIDAD = "https://quenlar.com/privacidad";
constexpr const char* CORREO = "contacto@quenlar.com";

// The dummy's height leaves out the item spacing ImGui adds after each item, so the gap comes to
// `alto` in total; max keeps it at zero when `alto` is below the spacing.
void espacio(float alto) { ImGui::Dummy(ImVec2(0, std::max(0.0f, alto - ImGui::GetStyle().ItemSpacing.y))); }

// A link at 12.5 points in green; true when clicked.
bool enlace(const char* etiqueta, const char* direccion) {
  texto_con(Familia::Proporcional, 12.5f, rgb(0x16a34a), etiqueta);
  // The label is drawn first; an invisible zone over the same rectangle is then placed at its
  // corner, so ui::zona takes the click while the text stays visible underneath.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImGui::SetCursorScreenPos(a);
  const bool clic = ui::zona(etiqueta, ImVec2(b.x - a.x, b.y - a.y), etiqueta).clic;
  // The hand cursor shows only while the zone just placed is hovered.
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ui::ayuda(direccion);
  return clic;
}

// Centres the next item of that width in the available width.
void centrar(float ancho_item, float ancho) {
  // Half of the leftover width is added to the current x. An item wider than `ancho` is not moved
  // left; it stays at the current x.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ancho - ancho_item) / 2));
}

}  // namespace

// Eight sections, as the array's declared size requires. The shortcut macro in the second section
// is joined to the adjacent literals at compile time, so it must expand to a string literal.
const SeccionAyuda SECCIONES_AYUDA[8] = {
    {"Qué es Tesmora",
     "Tesmora es un editor de diagramas de flujo para aprender y enseñar programación: arma el algoritmo con "
     "bloques y ejecútalo paso a paso mientras ves cómo cambia cada variable."},
    {"Crear un diagrama",
     "Arrastra un bloque de la barra izquierda a un «+» del diagrama, o haz clic en un «+» para elegirlo. Doble "
     "clic sobre un bloque lo edita; clic derecho muestra más opciones (duplicar, copiar, punto de interrupción, "
     "eliminar). Todo se puede deshacer con " TESMORA_ATAJO("Z") "."},
    {"Ejecutar paso a paso",
     "Ejecutar (F5) corre el programa a la velocidad elegida; Paso adelante (F10) ejecuta un bloque a la vez y Paso "
     "atrás (⇧F10) regresa uno. Un punto de interrupción (F9, o clic derecho → Punto de interrupción…) pausa la "
     "ejecución al llegar a ese bloque; puede tener una condición de paro (p. ej. «i = 5») para pausar sólo cuando "
     "se cumpla. Con el selector junto a Ejecutar puede correr todo el programa o sólo una función."},
    {"Datos de entrada",
     "Un bloque Entrada pide un dato junto al propio bloque. Si está marcado como requerido, no se puede dejar "
     "vacío y el valor debe ser del tipo correcto; si es opcional, vacío toma el valor por omisión (0, \"\" o "
     "Falso)."},
    {"Modo depuración",
     "Con «Depurar» activo, el diagrama muestra durante la ejecución los valores que se comparan, el resultado de "
     "cada bloque, la rama tomada en cada decisión y los valores actuales de las variables."},
    {"Agente de IA",
     "Opcional, con su propia API key de Anthropic (pestaña Agente → llave). Claude ve el diagrama, lo modifica con "
     "lo que le pida y lo prueba; todo cambio se puede revertir. El modelo se elige de la lista oficial de su "
     "cuenta."},
    {"Archivos",
     "Los programas se guardan como .tesmora (Archivo → Guardar / Exportar). También puede importar funciones de "
     "otro archivo, exportar el diagrama como imagen SVG o el pseudocódigo como texto, y abrir un .tesmora "
     "arrastrándolo a la ventana."},
    {"Privacidad",
     "Sus programas se quedan en su equipo: sólo se guardan donde usted elige, más una copia de respaldo en la "
     "carpeta de Tesmora para no perder cambios. Nada se envía a QUENLAR. Sólo si usa el agente, el diagrama y sus "
     "mensajes van directo de su equipo a Anthropic con su propia llave, que se guarda en este equipo, en un "
     "archivo de su carpeta de datos que sólo su usuario puede leer (no se cifra)."},
};

void cuerpo_ayuda(float ancho, const Textura& logo) {
  // Twelve pixels stay free on the right; the dialog bodies use the same margin.
  const float w = ancho - 12;
  // Held until the function returns, so it covers every item drawn below.
  const LimiteDerecho limite(ImGui::GetCursorScreenPos().x + w);
  ImGui::BeginGroup();
  // A zero-height dummy of width w makes the group at least w wide, even when every text is
  // shorter.
  ImGui::Dummy(ImVec2(w, 0));
  for (const SeccionAyuda& s : SECCIONES_AYUDA) {
    espacio(4);
    texto_con(Familia::Negrita, 15.0f, tinta(), s.titulo);
    // Only the section body gets the wrap width w; the title is drawn without one.
    texto_con(Familia::Proporcional, 13.5f, texto_tenue(), s.cuerpo, w);
  }
  espacio(10);
  ImGui::Separator();
  espacio(6);

  // Footer lines use 4 pixels of vertical spacing. The push is undone before EndGroup, so the
  // sections above keep the normal spacing.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4));
  const float x0 = ImGui::GetCursorPosX();
  ImGui::SetCursorPosX(x0);
  centrar(40, w);
  // With id 0 no image is drawn. The 40×40 dummy keeps the lines below in the same place either
  // way.
  if (logo.id != 0) {
    // The integer id goes through uintptr_t because ImTextureID may be a pointer type.
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(logo.id)), ImVec2(40, 40));
  } else {
    ImGui::Dummy(ImVec2(40, 40));
  }
  // Each line is measured in its own font, pushed just for the measurement, and the cursor is set
  // back to x0 so centring starts at the group's left edge, not where the previous item ended.
  auto linea = [&](Familia familia, float tamano, ImU32 color, const char* texto) {
    empujar_fuente(familia, tamano);
    const float medida = ImGui::CalcTextSize(texto).x;
    ImGui::PopFont();
    ImGui::SetCursorPosX(x0);
    centrar(medida, w);
    texto_con(familia, tamano, color, texto);
  };
  linea(Familia::Negrita, 13.5f, tinta(), VERSION);
  linea(Familia::Proporcional, 12.5f, texto_tenue(), AVISO_LEGAL);
  // The link row, centred from the measured labels.
  const char* etiquetas[] = {SITIO_ETIQUETA, "Términos", "Privacidad"};
  const char* direcciones[] = {SITIO, TERMINOS, PRIVACIDAD};
  empujar_fuente(Familia::Proporcional, 12.5f);
  // The row's width is the three labels plus two gaps of item spacing, measured in the same font
  // the links use.
  float total = 2 * ImGui::GetStyle().ItemSpacing.x;
  for (const char* e : etiquetas) total += ImGui::CalcTextSize(e).x;
  ImGui::PopFont();
  // The offset is rounded to 1/32 pixel. With w = 400 and total = 150, the row starts at x0 + 125.
  ImGui::SetCursorPosX(x0 + std::round(std::max(0.0f, (w - total) / 2) * 32.0f) / 32.0f);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) ImGui::SameLine();
    // enlace only reports the click; the address is opened here.
    if (enlace(etiquetas[i], direcciones[i])) abrir_enlace(direcciones[i]);
  }
  linea(Familia::Proporcional, 12.5f, texto_tenue(), CORREO);
  ImGui::PopStyleVar();
  ImGui::EndGroup();
}

}  // namespace tesmora
