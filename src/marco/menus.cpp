// The pop-up menus: the file and examples menus of the toolbar, a block's
// menu and the insertion menu of the canvas. A chosen row never acts while
// the menu is drawn: it leaves one deferred command, which the menu area runs
// once after the menu, with the menu already closed.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/comandos_archivo.hpp"
#include "ejemplos/ejemplos.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/marco.hpp"
#include "marco/menus.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"
#include "modelo/arbol.hpp"
#include "plataforma/teclas.hpp"

namespace tesmora {
namespace {

// Glyphs of the "iconos" family.
constexpr std::string_view G_ARCHIVO = "\xee\x88\xb0";        // U+E230 file
constexpr std::string_view G_CARPETA = "\xee\x89\x96";        // U+E256 folder-open
constexpr std::string_view G_DISQUETE = "\xee\x89\x88";       // U+E248 floppy-disk
constexpr std::string_view G_EXPORTAR = "\xee\xab\xb0";       // U+EAF0 export
constexpr std::string_view G_FUSIONAR = "\xee\x8a\x80";       // U+E280 git-merge
constexpr std::string_view G_IMAGEN = "\xee\x8b\x8a";         // U+E2CA picture
constexpr std::string_view G_SOL = "\xee\x91\xb2";            // U+E472 sun
constexpr std::string_view G_LUNA = "\xee\x8c\xb0";           // U+E330 moon
constexpr std::string_view G_RAYO = "\xee\x8b\x9e";           // U+E2DE lightning
constexpr std::string_view G_LAPIZ = "\xee\x8e\xb4";          // U+E3B4 pencil-simple
constexpr std::string_view G_COPIAR = "\xee\x87\x8a";         // U+E1CA copy
constexpr std::string_view G_TIJERAS = "\xee\xab\xa0";        // U+EAE0 scissors
constexpr std::string_view G_CIRCULO = "\xee\x86\x8a";        // U+E18A circle
constexpr std::string_view G_PAPELERA = "\xee\x92\xa6";       // U+E4A6 trash

// Width the rows are given before any row has reported what it needs. It is also the smallest
// width the box is opened with, except for the insertion menu.
constexpr float ANCHO_MINIMO = 250;
// Labels measuring more than this are shortened in the middle, and the width a row asks for is
// capped here.
constexpr float ANCHO_ETIQUETA = 420;
constexpr float ALTO_FILA = 32;
constexpr float TAM_ETIQUETA = 14;
constexpr float TAM_ATAJO = 12;
// One cell of the insertion grid; the grid holds two cells per row.
const ImVec2 CELDA{164, 32};
constexpr float SEPARACION_CELDAS = 6;

// Each kind of menu remembers its own width under its own key, made by literal concatenation, e.g.
// "menu-ancho" "archivo". Any other alternative falls to the insertion key.
const char* clave_ancho(const MenuEmergente& m) {
  if (std::holds_alternative<MenuEmergente::Archivo>(m.v)) return "menu-ancho" "archivo";
  if (std::holds_alternative<MenuEmergente::Ejemplos>(m.v)) return "menu-ancho" "ejemplos";
  if (std::holds_alternative<MenuEmergente::DeBloque>(m.v)) return "menu-ancho" "bloque";
  return "menu-ancho" "insertar";
}

void encabezado(std::string_view t) { ui::texto(Familia::Proporcional, 12.5f, acento(), t); }

// One cell of the insertion grid; true when clicked.
bool celda_insertar(TipoBloque tipo) {
  // The id is pushed by type, so each cell's "celda" zone is distinct.
  const std::string nombre(etiqueta_tipo_bloque(tipo));
  ImGui::PushID(static_cast<int>(tipo));
  const ui::Respuesta r = ui::zona("celda", CELDA, "Insertar " + nombre);
  ImGui::PopID();
  ImDrawList* l = ImGui::GetWindowDrawList();
  // Only the hovered cell gets an outline.
  if (r.encima) ui::rect_trazo(l, r.min, r.max, tinta(), ui::Radios::todos(4), 1.0f);
  const ImVec2 dentro(r.min.x + 6, r.min.y + 6);
  const float alto = CELDA.y - 12;
  // The inner area is 32 − 12 = 20 high, so a 20-high icon is offset by (20 − 20) / 2 = 0 and
  // fills it.
  pintar_icono_bloque(l, ImVec2(dentro.x, dentro.y + (alto - 20) / 2), tipo);
  // The label starts 38 points into the inner area, after the 30-wide icon column and an 8-point
  // gap.
  ui::texto_anclado(l, Familia::Proporcional, TAM_CUERPO, ImVec2(dentro.x + 30 + 8, dentro.y + alto / 2),
                    ImVec2(0, 0.5f), tinta(), nombre);
  if (r.encima) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r.clic;
}

}  // namespace

std::string etiqueta_fila_menu(std::string_view etiqueta) {
  return ui::acortar_medio(etiqueta, ANCHO_ETIQUETA, Familia::Proporcional, TAM_ETIQUETA);
}

// Draws one row `ancho` wide and returns true when clicked. Along the way it raises `necesidad` to
// the width this row would need, so the caller can widen every row on the next frame.
bool dibujar_fila_menu(float& necesidad, std::string_view glifo, std::string_view etiqueta, std::string_view atajo,
                       float ancho, bool peligro) {
  const float l = ui::medir(Familia::Proporcional, TAM_ETIQUETA, etiqueta).x;
  const float s = atajo.empty() ? 0 : ui::medir(Familia::Proporcional, TAM_ATAJO, atajo).x;
  // Labels are shortened only when they are wider than ANCHO_ETIQUETA; shorter ones are drawn
  // whole.
  const std::string mostrada = l > ANCHO_ETIQUETA ? etiqueta_fila_menu(etiqueta) : std::string(etiqueta);
  // The label is capped at 420, plus 34 for the icon column. A shortcut adds its width and a 24
  // gap, then 14 goes to the right margin. Example: label 150, shortcut 30 gives 150 + 34 + 54 +
  // 14 = 252.
  necesidad = std::max(necesidad, std::min(l, ANCHO_ETIQUETA) + 34 + (atajo.empty() ? 0 : s + 24) + 14);

  // The id comes from the label's bytes. Repeated labels are still told apart by the index id that
  // dibujar_menu_izquierdo pushes around each entry.
  ImGui::PushID(etiqueta.data(), etiqueta.data() + etiqueta.size());
  const ui::Respuesta r = ui::zona("fila", ImVec2(ancho, ALTO_FILA), "Menú " + std::string(etiqueta));
  ImGui::PopID();
  ImDrawList* lista = ImGui::GetWindowDrawList();
  if (r.encima) {
    // A hovered danger row gets a red-tinted background, darker in the dark theme. Other rows get
    // the faint background.
    const ImU32 fondo_fila = peligro ? (OSCURO ? rgb(0x3b1313) : rgb(0xfee2e2)) : fondo_tenue();
    ui::rect_relleno(lista, r.min, r.max, fondo_fila, ui::Radios::todos(4));
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  const float centro = (r.min.y + r.max.y) / 2;
  const ImU32 color = peligro ? rojo_error() : tinta();
  // Icon and label share one colour: red for a danger row, ink otherwise. The shortcut is always
  // muted.
  ui::texto_anclado(lista, Familia::Iconos, 15, ImVec2(r.min.x + 10, centro), ImVec2(0, 0.5f), color, glifo);
  ui::texto_anclado(lista, Familia::Proporcional, TAM_ETIQUETA, ImVec2(r.min.x + 34, centro), ImVec2(0, 0.5f), color,
                    mostrada);
  if (!atajo.empty()) {
    ui::texto_anclado(lista, Familia::Proporcional, TAM_ATAJO, ImVec2(r.max.x - 10, centro), ImVec2(1, 0.5f),
                      texto_tenue(), atajo);
  }
  return r.clic;
}

namespace {

// One line of a menu: a row, a separator, a heading or the insertion grid.
struct Entrada {
  // Only Fila entries use glifo, atajo, accion and peligro, and Encabezado uses only etiqueta.
  // Separador and Grilla carry nothing.
  enum class Tipo { Fila, Separador, Encabezado, Grilla } tipo = Tipo::Fila;
  std::string_view glifo;
  std::string etiqueta;
  std::string_view atajo;
  AccionPendiente accion;
  bool peligro = false;
};

Entrada fila(std::string_view glifo, std::string etiqueta, std::string_view atajo, AccionPendiente accion,
             bool peligro = false) {
  return {Entrada::Tipo::Fila, glifo, std::move(etiqueta), atajo, std::move(accion), peligro};
}
Entrada separador() { return {Entrada::Tipo::Separador, {}, {}, {}, {}, false}; }
Entrada encabezado_menu(std::string t) { return {Entrada::Tipo::Encabezado, {}, std::move(t), {}, {}, false}; }

constexpr float TAM_ENCABEZADO = 12.5f;
constexpr float ESPACIO_FILAS = 2;
constexpr float ESPACIO_GRILLA = 4;
constexpr float MARGEN_CAJA = 6;

// Builds the menu's lines from its alternative. Both drawing and the box's height measurement call
// this, so the measured height matches the drawn lines.
std::vector<Entrada> entradas(const MenuEmergente& menu, const App& app) {
  std::vector<Entrada> e;
  if (std::holds_alternative<MenuEmergente::Archivo>(menu.v)) {
    e.push_back(fila(G_ARCHIVO, "Nuevo", TESMORA_ATAJO("N"), accion_nuevo()));
    e.push_back(fila(G_CARPETA, "Importar / abrir .tesmora…", TESMORA_ATAJO("O"), accion_abrir()));
    e.push_back(fila(G_DISQUETE, "Guardar", TESMORA_ATAJO("S"), accion_guardar()));
    e.push_back(fila(G_EXPORTAR, "Exportar como .tesmora…", TESMORA_ATAJO_MAYUS("S"), accion_guardar_como()));
    e.push_back(separador());
    e.push_back(fila(G_FUSIONAR, "Importar funciones de otro .tesmora…", "", accion_importar_funciones()));
    e.push_back(separador());
    e.push_back(fila(G_IMAGEN, "Exportar diagrama como imagen (SVG)", "", accion_exportar_svg()));
    e.push_back(fila(G_EXPORTAR, "Exportar pseudocódigo (.txt)", "", accion_exportar_pseudocodigo()));
    e.push_back(separador());
    e.push_back(fila(app.ajustes.oscuro ? G_SOL : G_LUNA, app.ajustes.oscuro ? "Tema claro" : "Tema oscuro", "",
                     accion_cambiar_tema()));
    if (!app.ajustes.recientes.empty()) {
      e.push_back(separador());
      e.push_back(encabezado_menu("  Recientes"));
      for (const std::string& ruta : app.ajustes.recientes) {
        // Each recent path shows only its file name, but the action keeps the full path.
        e.push_back(fila(G_ARCHIVO, nombre_de_archivo(std::filesystem::path(ruta)), "", accion_abrir_reciente(ruta)));
      }
    }
  } else if (std::holds_alternative<MenuEmergente::Ejemplos>(menu.v)) {
    e.push_back(encabezado_menu("  Programas de ejemplo"));
    for (std::size_t i = 0; i < EJEMPLOS.size(); ++i) {
      e.push_back(fila(G_RAYO, std::string(EJEMPLOS[i].titulo), "", accion_abrir_ejemplo(i)));
    }
  } else if (const auto* b = std::get_if<MenuEmergente::DeBloque>(&menu.v)) {
    const Funcion& f = app.funcion_en_vista();
    if (b->nodo == f.id + ":start" || b->nodo == f.id + ":end") {
      e.push_back(fila(G_LAPIZ, "Editar función", "", accion_editar_funcion(f.clonar())));
    } else {
      // The breakpoint row's label depends on whether the block has a breakpoint. A block that
      // cannot be found counts as having none.
      const Bloque* bloque = buscar_bloque_en_funciones(app.programa.functions, b->nodo);
      const bool con_punto = bloque && bloque->breakpoint;
      e.push_back(fila(G_LAPIZ, "Editar", "↵", accion_editar_bloque(b->nodo)));
      e.push_back(fila(G_COPIAR, "Duplicar", TESMORA_ATAJO("D"), accion_duplicar(b->nodo)));
      e.push_back(fila(G_COPIAR, "Copiar", TESMORA_ATAJO("C"), accion_copiar(b->nodo)));
      e.push_back(fila(G_TIJERAS, "Cortar", TESMORA_ATAJO("X"), accion_cortar(b->nodo)));
      e.push_back(fila(G_CIRCULO, con_punto ? "Punto de interrupción…" : "Poner punto de interrupción…", "F9",
                       accion_punto_interrupcion(b->nodo)));
      e.push_back(separador());
      e.push_back(fila(G_PAPELERA, "Eliminar", "⌫", accion_eliminar(b->nodo), true));
    }
  } else if (const auto* ins = std::get_if<MenuEmergente::Insertar>(&menu.v)) {
    e.push_back(encabezado_menu("  Insertar bloque"));
    // The grid entry carries no action. Its cells set the insertion command themselves when drawn.
    e.push_back({Entrada::Tipo::Grilla, {}, {}, {}, {}, false});
    if (app.portapapeles) {
      e.push_back(separador());
      e.push_back(fila(G_COPIAR, "Pegar " + std::string(etiqueta_tipo_bloque(app.portapapeles->tipo())), TESMORA_ATAJO("V"),
                       accion_pegar(ins->ubicacion, app.portapapeles->clonar())));
    }
  }
  return e;
}

// Example heights: a row is 32 and a separator 1. The grid is five cell rows plus four gaps, 5 ×
// 32 + 4 × 4 = 176, so it holds up to ten block types. A heading uses the loaded font's size, or
// TAM_ENCABEZADO when that font is missing.
float alto_entrada(const Entrada& e) {
  switch (e.tipo) {
    case Entrada::Tipo::Fila: return ALTO_FILA;
    case Entrada::Tipo::Separador: return 1;
    case Entrada::Tipo::Encabezado: return fuente(Familia::Proporcional, TAM_ENCABEZADO)
                                               ? fuente(Familia::Proporcional, TAM_ENCABEZADO)->FontSize
                                               : TAM_ENCABEZADO;
    case Entrada::Tipo::Grilla: return 5 * CELDA.y + 4 * ESPACIO_GRILLA;
  }
  return 0;
}

// The box's inner height: its lines and the spacing between them.
float alto_contenido(const std::vector<Entrada>& e) {
  float h = 0;
  for (const Entrada& x : e) h += alto_entrada(x);
  // n lines have n − 1 gaps. For 11 lines that adds 10 × 2 = 20.
  if (!e.empty()) h += ESPACIO_FILAS * static_cast<float>(e.size() - 1);
  return h;
}

ImGuiID clave_de(const MenuEmergente& menu) { return ImHashStr(clave_ancho(menu)); }

// The width remembered for the menu, in the box's toolkit memory.
float ancho_guardado(const MenuEmergente& menu) {
  // Reads from the menu window's own state storage. It gives ANCHO_MINIMO before that window
  // exists or before a width was stored for this kind.
  ImGuiWindow* v = ImGui::FindWindowByName(NOMBRE_VENTANA_MENU);
  return v ? v->StateStorage.GetFloat(clave_de(menu), ANCHO_MINIMO) : ANCHO_MINIMO;
}

}  // namespace

void dibujar_menu_izquierdo(const MenuEmergente& menu, AccionPendiente& pendiente, const App& app) {
  // Vertical spacing is ESPACIO_FILAS, the same gap alto_contenido counts, so the lines fill the
  // box exactly.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, ESPACIO_FILAS));
  const float w = ancho_guardado(menu);
  const bool es_insertar = std::holds_alternative<MenuEmergente::Insertar>(menu.v);
  // The insertion grid is two cells wide; the paste row below it takes that width too.
  float necesidad = es_insertar ? CELDA.x * 2 + SEPARACION_CELDAS : ANCHO_MINIMO;
  std::vector<Entrada> lineas = entradas(menu, app);
  int n = 0;
  for (Entrada& e : lineas) {
    // Each entry is scoped by its index, so rows with equal labels or repeated separators get
    // distinct ids.
    ImGui::PushID(n++);
    switch (e.tipo) {
      case Entrada::Tipo::Fila:
        // Rows are drawn at the width remembered from earlier frames, w, while necesidad grows
        // toward the widest row's need.
        if (dibujar_fila_menu(necesidad, e.glifo, e.etiqueta, e.atajo, w, e.peligro)) pendiente = std::move(e.accion);
        break;
      case Entrada::Tipo::Separador: {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(w, 1));
        // A separator runs across the larger of the drawn width and the width needed this frame.
        ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y + 0.5f), ImVec2(p.x + std::max(w, necesidad), p.y + 0.5f),
                                            borde());
        break;
      }
      case Entrada::Tipo::Encabezado: encabezado(e.etiqueta); break;
      case Entrada::Tipo::Grilla: {
        const auto* ins = std::get_if<MenuEmergente::Insertar>(&menu.v);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(SEPARACION_CELDAS, ESPACIO_GRILLA));
        ImDrawList* lista = ImGui::GetWindowDrawList();
        int k = 0;
        for (TipoBloque t : TIPOS_BLOQUE) {
          // Cell k goes to column k % 2 and row k / 2; k = 5 is row 2, column 1. A stripe is
          // painted before the first cell of every odd row.
          const int columna = k % 2, fila_grilla = k / 2;
          if (columna == 0 && fila_grilla % 2 == 1) {
            // Striped rows: every second row on the faint background.
            const ImVec2 p = ImGui::GetCursorScreenPos();
            lista->AddRectFilled(p, ImVec2(p.x + CELDA.x * 2 + SEPARACION_CELDAS, p.y + CELDA.y), fondo_tenue(), 4);
          }
          if (columna == 1) ImGui::SameLine();
          // ins is null outside the insertion menu, so a cell click there sets no command.
          if (celda_insertar(t) && ins) pendiente = accion_insertar_bloque(ins->ubicacion, t);
          ++k;
        }
        ImGui::PopStyleVar();
        break;
      }
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();

  // The rows take the widest row's width from the next frame on.
  if (std::fabs(necesidad - w) > 0.5f) {
    ImGui::GetStateStorage()->SetFloat(clave_de(menu), necesidad);
    ui::pedir_repintado(0);
  }
}

void mostrar_menu_izquierdo(const MenuEmergente& menu, AccionPendiente& pendiente, const App& app) {
  dibujar_menu_izquierdo(menu, pendiente, app);
}

// Looks up the same key as clave_ancho from a bare name, e.g. "archivo" becomes "menu-ancho"
// "archivo". Without the menu window it returns ANCHO_MINIMO.
float ancho_menu_recordado(std::string_view clave) {
  ImGuiWindow* v = ImGui::FindWindowByName(NOMBRE_VENTANA_MENU);
  if (!v) return ANCHO_MINIMO;
  return v->StateStorage.GetFloat(ImHashStr(("menu-ancho" + std::string(clave)).c_str()), ANCHO_MINIMO);
}

// Runs once per frame. It takes the open menu out of app, draws its box, then either runs the
// chosen command or puts the menu back for the next frame.
void mostrar_area_menu(App& app) {
  if (!app.menu_abierto) return;
  // The menu is moved out and cleared first, so a command run below finds no menu open and may
  // open another one.
  MenuEmergente menu = std::move(*app.menu_abierto);
  app.menu_abierto.reset();
  Vec2f p = menu.posicion();
  if (std::holds_alternative<MenuEmergente::Insertar>(menu.v)) {
    // The insertion menu opens 170 points left of and 14 below its anchor.
    p.x -= 170;
    p.y += 14;
  }
  constexpr ImGuiWindowFlags CAJA = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse;
  // The box is sized from its lines, so it is whole from the frame it opens in.
  const float ancho = std::max(ancho_guardado(menu), std::holds_alternative<MenuEmergente::Insertar>(menu.v)
                                                          ? CELDA.x * 2 + SEPARACION_CELDAS
                                                          : ANCHO_MINIMO);
  // The height uses the same lines that are drawn. A file menu without recent files has 8 rows, 3
  // separators and 10 gaps: 256 + 3 + 20 = 279, plus 12 of margin gives 291.
  const ImVec2 tam_caja(ancho + 2 * MARGEN_CAJA, alto_contenido(entradas(menu, app)) + 2 * MARGEN_CAJA);
  // A menu opened near the window's right or bottom edge moves back inside,
  // so that every row can be reached.
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  // The box is kept at least 4 points from the right and bottom edges. When it is larger than the
  // window, max with 0 keeps its top-left corner on screen.
  p.x = std::max(0.0f, std::min(p.x, pantalla.x - tam_caja.x - 4));
  p.y = std::max(0.0f, std::min(p.y, pantalla.y - tam_caja.y - 4));
  ImGui::SetNextWindowPos(ImVec2(p.x, p.y));
  ImGui::SetNextWindowSize(tam_caja);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(MARGEN_CAJA, MARGEN_CAJA));
  // The box has no background of its own; ui::marco draws its fill, border and shadow below.
  ImGui::Begin(NOMBRE_VENTANA_MENU, nullptr, CAJA);
  ImGui::PopStyleVar(3);
  // The box is raised to the front on every frame it is drawn, so it stays above the panels.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  const ImVec2 min = ImGui::GetWindowPos();
  const ImVec2 tam = ImGui::GetWindowSize();
  const ImVec2 max(min.x + tam.x, min.y + tam.y);
  // The frame and its shadow, drawn first in the box's own list so that the
  // shadow falls over the panels below it.
  ImDrawList* lista = ImGui::GetWindowDrawList();
  // Full-screen clipping lets the shadow extend past the box's own rectangle.
  lista->PushClipRectFullScreen();
  ui::marco(lista, min, max, {papel(), borde(), 1.0f, ui::Radios::todos(6), ui::Sombra{ImVec2(0, 4), 16, 36}});
  lista->PopClipRect();
  AccionPendiente pendiente;
  mostrar_menu_izquierdo(menu, pendiente, app);
  ImGui::End();

  // The command runs once, after End, with the box finished. The menu is not put back, so it stays
  // closed unless the command opens one.
  if (pendiente) {
    pendiente(app);
    return;
  }
  const ImGuiIO& io = ImGui::GetIO();
  bool pulsado_fuera = false;
  // A click of any mouse button outside the box closes it. A click inside that chooses nothing
  // keeps it open.
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) {
    if (ImGui::IsMouseClicked(b)) {
      const ImVec2 m = io.MousePos;
      if (m.x < min.x || m.y < min.y || m.x >= max.x || m.y >= max.y) pulsado_fuera = true;
    }
  }
  // Escape closes the menu; with repeat off, holding the key counts once.
  if (pulsado_fuera || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) return;
  // The menu is put back only when no other menu has been stored in the meantime.
  if (!app.menu_abierto) app.menu_abierto = std::move(menu);
}

}  // namespace tesmora
