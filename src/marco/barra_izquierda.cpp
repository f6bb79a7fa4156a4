// The left side bar: the program's title and file line, the function list
// and the block palette.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "estilo/tema.hpp"
#include "marco/barras.hpp"
#include "marco/campo_texto.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"
#include "modelo/arbol.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/gui_ventana.hpp"
#include "plataforma/teclas.hpp"

namespace tesmora {

// Tiles are drawn in this order, and each tile's ImGui ID is its kind cast to int, so each kind
// may appear only once or two tiles would share one ID.
const std::array<TeselaPaleta, 10> PALETA = {{
    {TipoBloque::Declarar, "Declarar", "Crear variables"},
    {TipoBloque::Asignar, "Asignar", "x ← expresión"},
    {TipoBloque::Entrada, "Entrada", "Leer dato del usuario"},
    {TipoBloque::Salida, "Salida", "Mostrar en consola"},
    {TipoBloque::Si, "Si", "Decisión V / F"},
    {TipoBloque::Mientras, "Mientras", "Repetir mientras"},
    {TipoBloque::Para, "Para", "Repetir n veces"},
    {TipoBloque::HacerMientras, "Hacer-Mientras", "Repetir al menos 1 vez"},
    {TipoBloque::Llamar, "Llamar", "Ejecutar función"},
    {TipoBloque::Comentario, "Comentario", "Nota"},
}};

void cambiar_titulo(App& app, std::string titulo) {
  app.programa.title = std::move(titulo);
  app.marcar_cambio();
}

// With no path the line reads "sin guardar"; with a path it is whatever nombre_de_archivo returns,
// and unsaved changes add "  •" in either case.
std::string linea_archivo(const App& app) {
  std::string linea = app.ruta ? nombre_de_archivo(*app.ruta) : std::string("sin guardar");
  if (app.sucio) linea += "  •";
  return linea;
}

// Index 0 is tagged "principal" whatever its return type, and the function list never offers a
// delete button for that row.
std::string_view etiqueta_funcion(const Funcion& funcion, std::size_t indice) {
  if (indice == 0) return "principal";
  return funcion.returnType != TipoRetorno::Ninguno ? "func." : "proc.";
}

// The action names the function by id rather than by list position, so it still targets the same
// function once the dialog is answered.
Confirmacion confirmacion_eliminar_funcion(const Funcion& funcion) {
  return Confirmacion{AccionArchivo{AccionArchivo::EliminarFuncion{funcion.id}},
                      "Funciones",
                      "¿Eliminar " + funcion.name + "?",
                      "Se borra la función y todos sus bloques. Puede deshacerlo con " TESMORA_ATAJO("Z") ".",
                      "Eliminar",
                      true};
}

namespace {

constexpr const char* GLIFO_MAS = "\xee\x8f\x94";       // U+E3D4 plus
constexpr const char* GLIFO_PAPELERA = "\xee\x92\xa6";  // U+E4A6 trash

// Vertical space without the item spacing around it.
void espacio(float alto) {
  // Zero item spacing makes the Dummy advance exactly `alto`; under the bar's (8, 4) spacing it
  // would advance 4 more.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::Dummy(ImVec2(0, alto));
  ImGui::PopStyleVar();
}

// "Space, a separator line, space".
void separador(float antes, float despues) {
  espacio(antes);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::Separator();
  ImGui::PopStyleVar();
  espacio(despues);
}

}  // namespace

void dibujar_barra_izquierda(App& app, Ventana& ventana) {
  // This spacing holds for the whole bar and is popped at the very end. Each section below pushes
  // its own overrides and pops them before the next section starts.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
  const float x0 = ImGui::GetCursorPosX();
  const float ancho = ImGui::GetContentRegionAvail().x;

  // 1. "Programa" and the pin.
  {
    const float y = ImGui::GetCursorPosY();
    const float alto_texto = ui::medir(Familia::Proporcional, 13.0f, "Programa").y;
    // This centres the 13-point heading in a 24-point row so it lines up with the 24-point pin
    // button at the right edge of the same row. For example, a 16-point text height starts 4
    // points down.
    ImGui::SetCursorPosY(y + (24 - alto_texto) / 2);
    dibujar_titulo_seccion("Programa");
    ImGui::SetCursorPos(ImVec2(x0 + ancho - 24, y));
    dibujar_botones_fijar(app, LadoBarra::Izquierda);
  }

  // 2. The title field, flush on the card.
  {
    // The field edits a copy, and the title is written back only when editar_texto reports a
    // change and the text really differs. A focused but unchanged field therefore never marks the
    // program as changed.
    std::string titulo = app.programa.title;
    empujar_fuente(Familia::Negrita, 20.0f);
    // All three frame states get the card colour, so the field shows no box when hovered or
    // active. The pops below must match these 3 colours and 2 style vars.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, papel());
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, papel());
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, papel());
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::SetNextItemWidth(ancho);
    const bool cambio = editar_texto("##titulo-programa", titulo);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(3);
    ImGui::PopFont();
    ui::de_ultimo(false, "Título del programa");
    if (cambio && titulo != app.programa.title) cambiar_titulo(app, std::move(titulo));
  }

  // 3. The file line.
  ui::texto(Familia::Proporcional, 12.0f, texto_tenue(), linea_archivo(app));

  // 4-5. "Funciones" and "Nueva función".
  separador(12, 8);
  {
    const float y = ImGui::GetCursorPosY();
    const float alto_texto = ui::medir(Familia::Proporcional, 13.0f, "Funciones").y;
    // This is the same centring as the pin row, here in a 26-point row to match the 26-point
    // "Nueva función" button.
    ImGui::SetCursorPosY(y + (26 - alto_texto) / 2);
    dibujar_titulo_seccion("Funciones");
    ImGui::SetCursorPos(ImVec2(x0 + ancho - 26, y));
    if (dibujar_boton_icono(GLIFO_MAS, "Nueva función")) {
      app.nueva_funcion();
    }
  }

  // 6. The function list: as high as its rows, at most 0.3 of the height
  // left (110 to 220).
  {
    // Rows are 32 high with 2 between them. With 500 points available the cap is 150; 3 functions
    // need 3·32 + 2·2 = 100, so the child is 100 high with no scrolling. 8 functions need 270, so
    // the child is 150 high and scrolls.
    const float maximo = std::clamp(0.3f * ImGui::GetContentRegionAvail().y, 110.0f, 220.0f);
    const float n = static_cast<float>(app.programa.functions.size());
    const float contenido = n * 32 + std::max(0.0f, n - 1) * 2;
    ImGuiWindowFlags banderas = ImGuiWindowFlags_NoBackground;
    if (contenido <= maximo) banderas |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::BeginChild("##lista-funciones", ImVec2(ancho, std::min(maximo, contenido)), false, banderas);
    dibujar_lista_funciones(app);
    ImGui::EndChild();
  }

  // 7. "Bloques" and the palette over the rest of the height.
  separador(12, 8);
  dibujar_titulo_seccion("Bloques");
  espacio(4);
  // The max keeps the height positive: ImGui reads a zero or negative child size as "derive from
  // the remaining space" rather than as a height.
  ImGui::BeginChild("##paleta", ImVec2(ancho, std::max(1.0f, ImGui::GetContentRegionAvail().y)), false,
                    ImGuiWindowFlags_NoBackground);
  dibujar_paleta(app, ventana);
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

void dibujar_lista_funciones(App& app) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 2));
  const float ancho = ImGui::GetContentRegionAvail().x;
  ImDrawList* lista = ImGui::GetWindowDrawList();
  // This is set only while a run exists and has a current place; it marks that function's row with
  // the accent dot.
  const std::optional<std::string> funcion_en_curso =
      app.ejecucion && app.ejecucion->lugar ? std::optional<std::string>(app.ejecucion->lugar->funcion)
                                            : std::nullopt;
  // Acting on a row may change the list: the action waits for the end.
  std::optional<IdBloque> ver, editar, eliminar;
  for (std::size_t i = 0; i < app.programa.functions.size(); ++i) {
    const Funcion& f = app.programa.functions[i];
    // Scoping by function id keeps the "fila" zones of different rows apart.
    ImGui::PushID(f.id.c_str());
    const ui::Respuesta fila = ui::zona("fila", ImVec2(ancho, 32), "Función " + f.name);
    // This lets the delete zone placed on top of the row take hover and clicks.
    ImGui::SetItemAllowOverlap();
    const ImVec2 a = fila.min, b = fila.max;
    const float cy = (a.y + b.y) / 2;
    const bool visible = f.id == app.funcion_visible;
    // Besides the rectangle test, AllowWhenBlockedByActiveItem keeps the hover highlight working
    // while another item is active.
    const bool encima = ImGui::IsMouseHoveringRect(a, b) && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    if (visible) {
      lista->AddRect(a, b, tinta(), 6.0f, 0, 1.0f);
    } else if (encima) {
      lista->AddRectFilled(a, b, fondo(), 6.0f);
    }
    // This is the right edge for the trash glyph or tag. It moves 14 left when the running dot is
    // drawn so the two do not overlap.
    float derecha = b.x;
    if (funcion_en_curso && *funcion_en_curso == f.id) {
      lista->AddCircleFilled(ImVec2(b.x - 13, cy), 3.5f, acento(), 12);
      derecha -= 14;
    }
    // Name, shortened by characters to the row's room.
    const Familia familia = visible ? Familia::Negrita : Familia::Proporcional;
    // 70 points are kept free on the right for the tag or trash button.
    const std::string nombre = ui::acortar_final(f.name, ancho - 70, familia, 14.0f);
    const bool acortado = nombre != f.name;
    ui::texto_anclado(lista, familia, 14.0f, ImVec2(a.x + 10, cy), ImVec2(0, 0.5f), tinta(), nombre);
    if (acortado && fila.encima) ui::ayuda(f.name);

    bool sobre_borrar = false;
    // Only hovered rows after the first get a delete button, so "principal" cannot be deleted from
    // here.
    if (encima && i > 0) {
      // The cursor is saved and restored so the overlaid zone does not shift where the next row is
      // laid out.
      const ImVec2 siguiente = ImGui::GetCursorScreenPos();
      // The 22-point zone is centred on (derecha − 20, cy), the same point the trash glyph is
      // anchored to.
      ImGui::SetCursorScreenPos(ImVec2(derecha - 20 - 11, cy - 11));
      const ui::Respuesta borrar = ui::zona("borrar-fn" + f.id, ImVec2(22, 22), "Eliminar función " + f.name);
      sobre_borrar = borrar.encima;
      ui::texto_anclado(lista, Familia::Iconos, 14.0f, ImVec2(derecha - 20, cy), ImVec2(0.5f, 0.5f),
                        borrar.encima ? rojo_error() : texto_tenue(), GLIFO_PAPELERA);
      if (borrar.clic) eliminar = f.id;
      ImGui::SetCursorScreenPos(siguiente);
    } else {
      ui::texto_anclado(lista, Familia::Proporcional, 11.5f, ImVec2(derecha - 10, cy), ImVec2(1, 0.5f),
                        texto_tenue(), etiqueta_funcion(f, i));
    }
    // A click on the trash button must not also switch the visible function.
    if (fila.clic && !sobre_borrar) ver = f.id;
    if (fila.encima && !sobre_borrar && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) editar = f.id;
    ImGui::PopID();
  }
  ImGui::PopStyleVar();

  // Actions run only after the loop. The id lookups return nothing if the function is no longer in
  // the list, and then nothing happens.
  if (ver) app.funcion_visible = *ver;
  if (editar) {
    if (const Funcion* f = funcion_por_id(app.programa.functions, *editar)) {
      app.editar_funcion(*f);
    }
  }
  if (eliminar) {
    if (const Funcion* f = funcion_por_id(app.programa.functions, *eliminar)) {
      // No deletion happens here; the dialog carries out the action only if the user confirms it.
      app.confirmacion = confirmacion_eliminar_funcion(*f);
    }
  }
}

void dibujar_paleta(App& app, Ventana& ventana) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 6));
  const float ancho = ImGui::GetContentRegionAvail().x;
  ImDrawList* lista = ImGui::GetWindowDrawList();
  for (const TeselaPaleta& t : PALETA) {
    ImGui::PushID(static_cast<int>(t.tipo));
    const std::string nombre_accesible = "Bloque " + std::string(t.nombre);
    const ui::Respuesta r = ui::zona("tesela", ImVec2(ancho, 48), nombre_accesible);
    // The fill is drawn first and the outline over it; the outline darkens to ink on hover.
    lista->AddRectFilled(r.min, r.max, papel(), 6.0f);
    lista->AddRect(r.min, r.max, r.encima ? tinta() : borde(), 6.0f, 0, 1.0f);
    const float cy = (r.min.y + r.max.y) / 2;
    const float x = r.min.x + 10;
    pintar_icono_bloque(lista, ImVec2(x, cy - 10), t.tipo);
    // Name and description as one column, 7 points below the top of the
    // column's box, centred in the tile.
    const float alto_nombre = ui::medir(Familia::Negrita, 14.0f, t.nombre).y;
    const float alto_desc = ui::medir(Familia::Proporcional, 12.0f, t.descripcion).y;
    // The name, a 7-point gap and the description are centred as one column, and text starts 7
    // below the column top. With heights 18 and 16 the column is 41 high, so the name starts at cy
    // − 13.5 and the description at cy + 4.5.
    const float y = cy - (7 + alto_nombre + alto_desc) / 2 + 7;
    ui::texto_en(lista, Familia::Negrita, 14.0f, ImVec2(x + 36, y), tinta(), t.nombre);
    ui::texto_en(lista, Familia::Proporcional, 12.0f, ImVec2(x + 36, y + alto_nombre), texto_tenue(), t.descripcion);

    // A drag that starts on the tile carries a new block of this kind; a
    // click adds one after the selection.
    if (r.sostenido && !app.arrastre && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
      app.arrastre = Arrastre{Arrastre::Tipo{t.tipo}};
    } else if (r.clic && !app.arrastre) {
      app.agregar_bloque(nuevo_bloque(t.tipo));
    }
    // The open hand shows only while no drag is in progress, so the cursor chosen for the drag is
    // left alone.
    if (r.encima && !app.arrastre) ventana.poner_cursor(CursorVentana::ManoAbierta);
    ImGui::PopID();
  }
  espacio(0);
  ImGui::PushStyleColor(ImGuiCol_Text, texto_tenue());
  empujar_fuente(Familia::Proporcional, 12.0f);
  // A wrap position of 0 wraps the hint at the window's right edge.
  ImGui::PushTextWrapPos(0.0f);
  ui::texto(PISTA_PALETA);
  ImGui::PopTextWrapPos();
  ImGui::PopFont();
  ImGui::PopStyleColor();
  // This pops the (0, 6) tile spacing pushed at the start of the palette.
  ImGui::PopStyleVar();
}

}  // namespace tesmora
