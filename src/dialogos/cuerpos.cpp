// The bodies of the block, function, confirmation and breakpoint dialogs.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "dialogos/dialogos.hpp"
#include "dialogos/edicion.hpp"
#include "dialogos/piezas_internas.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"

namespace tesmora {
namespace {

using C = ContenidoBloque;

// UTF-8 bytes of icon-font code points, drawn on the remove-parameter and add-parameter buttons.
constexpr const char* GLIFO_QUITAR = "\xee\x93\xb6";  // U+E4F6
constexpr const char* GLIFO_MAS = "\xee\x8f\x94";     // U+E3D4

// Same gap rule as in the help body: the item spacing ImGui adds afterwards is taken off, never
// going below zero.
void espacio(float alto) { ImGui::Dummy(ImVec2(0, std::max(0.0f, alto - ImGui::GetStyle().ItemSpacing.y))); }

// "Listo" in green, or the message in red, at 13 points, wrapped before `hasta`.
void estado(const std::optional<std::string>& mensaje, float hasta) {
  // Grouping the text lets ui::registrar record the whole status, wrapped or not, as a single
  // rectangle.
  ImGui::BeginGroup();
  if (mensaje) {
    // The wrap width is the room left before `hasta`, at least 1, so a narrow row never passes a
    // width of zero or less.
    texto_con(Familia::Proporcional, 13.0f, rojo_error(), *mensaje, std::max(1.0f, hasta - ImGui::GetCursorPosX()));
  } else {
    texto_con(Familia::Proporcional, 13.0f, rgb(0x16a34a), "Listo");
  }
  ImGui::EndGroup();
  ui::registrar(mensaje ? *mensaje : "Listo", ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

// A status row: the status at the left, buttons of width `ancho_botones` at the right end.
template <typename F>
void fila_estado(float ancho, const std::optional<std::string>& mensaje, float ancho_botones, F&& botones) {
  // The status sits 9 pixels below the row's top so it lines up with the 36-pixel buttons drawn
  // from the top. With ancho 400 and buttons 200 wide, the buttons start at x0 + 200 and the
  // status wraps before x0 + 192.
  const float x0 = ImGui::GetCursorPosX();
  const float x_botones = x0 + ancho - ancho_botones;
  const float y0 = ImGui::GetCursorPosY();
  ImGui::SetCursorPosY(y0 + 9);
  estado(mensaje, x_botones - 8);
  ImGui::SameLine();
  ImGui::SetCursorPos(ImVec2(x_botones, y0));
  botones();
}

// A text field bound to a member, with keyboard focus on the first frame;
// gives the field's toolkit id.
ImGuiID campo(const char* etiqueta, std::string& texto, bool foco) {
  // The "##" prefix hides the label from the field but still makes its id unique; hashing the same
  // string again gives that id back to the caller.
  const std::string id = std::string("##") + etiqueta;
  // Focus is asked for before the field is drawn, so it lands on this field.
  if (foco) ImGui::SetKeyboardFocusHere();
  campo_texto_dialogo(id.c_str(), texto, etiqueta, "", 16.0f);
  return ImGui::GetID(id.c_str());
}

void casilla(const char* etiqueta, bool& valor) {
  empujar_fuente(Familia::Proporcional, 14.0f);
  // The checkbox flips `valor` in place; the font is pushed only around it, and its change flag
  // and label go to ui::de_ultimo.
  const bool cambio = ImGui::Checkbox(etiqueta, &valor);
  ImGui::PopFont();
  ui::de_ultimo(cambio, etiqueta);
}

// Picks the fields for the content's kind. `primera` focuses only the kind's first field, so focus
// comes just once. `nombres` feeds the expression fields, except the three For columns, which get
// an empty list.
void campos_bloque(C& c, bool primera, const std::vector<std::string>& nombres,
                   const std::vector<std::string>& llamables) {
  if (auto* d = c.como<C::Declarar>()) {
    dibujar_etiqueta_campo("Nombre(s)", "ej. edad, total");
    campo("Nombre(s)", d->names, primera);
    dibujar_etiqueta_campo("Tipo", "");
    dibujar_selector_tipo(d->varType);
    casilla("Arreglo", d->isArray);
    // The size field appears only for arrays; a size typed earlier stays in the copy when the box
    // is unticked.
    if (d->isArray) {
      dibujar_etiqueta_campo("Tamaño", "expresión entera, ej. 10 o n");
      dibujar_campo_expresion("Tamaño", d->size, nombres, false);
    }
  } else if (auto* a = c.como<C::Asignar>()) {
    dibujar_etiqueta_campo("Variable", "ej. x  ·  lista[i]");
    campo("Variable", a->target, primera);
    dibujar_etiqueta_campo("Expresión", "ej. a + b * 2  ·  \"Hola \" & nombre");
    dibujar_campo_expresion("Expresión", a->expr, nombres, false);
  } else if (auto* e = c.como<C::Entrada>()) {
    dibujar_etiqueta_campo("Variable destino", "donde se guarda el dato");
    const ImGuiID destino = campo("Variable destino", e->target, primera);
    // The name chooser appears only when there are names to pick, and it writes into the same
    // target field.
    if (!nombres.empty()) dibujar_nombres_elegibles(nombres, e->target, destino);
    dibujar_etiqueta_campo("Mensaje para el usuario", "opcional, ej. ¿Cuál es tu edad?");
    campo_texto_dialogo("##mensaje", e->prompt, "Mensaje para el usuario", "", 16.0f);
    espacio(4);
    // The required box.
    const char* explicacion = e->required ? "El usuario debe capturar un valor válido para continuar."
                                          : "Si se deja vacío se usa el valor por omisión (0, \"\", Falso).";
    // The frame is drawn after its contents. The switch goes 14 pixels in and 12 down, and the
    // rectangle's height is known only once the group ends, so the border is added afterwards with
    // 12 pixels below.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float ancho = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorScreenPos(ImVec2(p.x + 14, p.y + 12));
    ImGui::BeginGroup();
    dibujar_interruptor(e->required, "Dato requerido", explicacion);
    ImGui::EndGroup();
    const float fin_y = ImGui::GetItemRectMax().y + 12;
    ImGui::GetWindowDrawList()->AddRect(p, ImVec2(p.x + ancho, fin_y), borde(), 6.0f, 0, 1.0f);
    ImGui::SetCursorScreenPos(ImVec2(p.x, fin_y));
    // Moving the cursor alone claims no layout space; the zero-height dummy makes the window take
    // the box's full width and its bottom edge.
    ImGui::Dummy(ImVec2(ancho, 0));
  } else if (auto* s = c.como<C::Salida>()) {
    dibujar_etiqueta_campo("Expresión", "ej. \"Total: \" & total");
    dibujar_campo_expresion("Expresión", s->expr, nombres, primera);
    casilla("Salto de línea al final", s->newline);
  } else if (auto* si = c.como<C::Si>()) {
    dibujar_etiqueta_campo("Condición", "ej. x > 0 and x < 10");
    dibujar_campo_expresion("Condición", si->cond, nombres, primera);
  } else if (auto* m = c.como<C::Mientras>()) {
    dibujar_etiqueta_campo("Condición", "ej. x > 0 and x < 10");
    dibujar_campo_expresion("Condición", m->cond, nombres, primera);
  } else if (auto* h = c.como<C::HacerMientras>()) {
    dibujar_etiqueta_campo("Condición", "ej. x > 0 and x < 10");
    dibujar_campo_expresion("Condición", h->cond, nombres, primera);
  } else if (auto* pa = c.como<C::Para>()) {
    dibujar_etiqueta_campo("Variable de control", "debe estar declarada (Entero)");
    campo("Variable de control", pa->variable, primera);
    const float espacio_x = ImGui::GetStyle().ItemSpacing.x;
    // Three equal columns fill the available width minus two gaps. With 400 available and 8
    // spacing, each column is 128 wide.
    const float col = (ImGui::GetContentRegionAvail().x - 2 * espacio_x) / 3;
    std::string* miembros[] = {&pa->from, &pa->to, &pa->step};
    const char* rotulos[] = {"Desde", "Hasta", "Paso"};
    // Groups in the body's own window, not child windows: Tab goes on from
    // one column to the next. Each column starts at the row's top (a column
    // put on the same line would take the text baseline of the field before
    // it, and sit lower).
    const ImVec2 fila = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 3; ++i) {
      ImGui::SetCursorScreenPos(ImVec2(fila.x + static_cast<float>(i) * (col + espacio_x), fila.y));
      ImGui::BeginGroup();
      ImGui::PushItemWidth(col);
      {
        // The limit sits in its own scope, so it ends before the item width is popped and the
        // group closes.
        const LimiteDerecho limite(ImGui::GetCursorScreenPos().x + col);
        dibujar_etiqueta_campo(rotulos[i], "");
        dibujar_campo_expresion(rotulos[i], *miembros[i], {}, false);
      }
      ImGui::PopItemWidth();
      ImGui::EndGroup();
    }
  } else if (auto* ll = c.como<C::Llamar>()) {
    dibujar_etiqueta_campo("Función", "");
    // With no callable functions a hint replaces the chooser, but the arguments field is still
    // shown.
    if (llamables.empty()) {
      texto_con(Familia::Proporcional, 13.0f, texto_tenue(), "Aún no hay funciones. Créelas en la barra lateral → Funciones.");
    } else {
      ImGui::SetNextItemWidth(300);
      ui::Empuje e;
      e.fuente(Familia::Proporcional, 14.0f).emergente();
      // An empty name shows the placeholder instead of a blank chooser.
      const bool abierto = ImGui::BeginCombo("##llamar", ll->name.empty() ? "— elegir —" : ll->name.c_str());
      ui::de_ultimo(false, "Función");
      if (abierto) {
        for (std::size_t i = 0; i < llamables.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          // The selectable row has a hidden label; the name is then drawn over it on the same
          // line, cut from the end to 480 pixels.
          const bool elegido = ImGui::Selectable("##fila", llamables[i] == ll->name);
          ui::de_ultimo(elegido, llamables[i]);
          ImGui::SameLine(ImGui::GetStyle().FramePadding.x);
          ui::texto(ui::acortar_final(llamables[i], 480, Familia::Proporcional, 14.0f));
          // The name is written only when a different function is picked.
          if (elegido && llamables[i] != ll->name) ll->name = llamables[i];
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      e.soltar();
    }
    dibujar_etiqueta_campo("Argumentos", "separados por comas");
    dibujar_campo_expresion("Argumentos", ll->args, nombres, false);
  } else if (auto* co = c.como<C::Comentario>()) {
    dibujar_etiqueta_campo("Texto", "");
    campo("Texto", co->text, primera);
  }
}

}  // namespace

// Every TipoBloque case returns; the empty text after the switch is reached only for a value
// outside the listed enumerators.
std::string_view descripcion_bloque(TipoBloque tipo) {
  switch (tipo) {
    case TipoBloque::Declarar: return "Crea variables antes de usarlas. Separa varios nombres con comas.";
    case TipoBloque::Asignar: return "Guarda el resultado de una expresión en una variable.";
    case TipoBloque::Entrada:
      return "Pide un dato al usuario durante la ejecución. Si es requerido, no se podrá dejar vacío.";
    case TipoBloque::Salida: return "Muestra un valor en la consola. Usa & para unir texto.";
    case TipoBloque::Si: return "Evalúa una condición lógica y elige el camino Verdadero o Falso.";
    case TipoBloque::Mientras: return "Repite el cuerpo mientras la condición sea Verdadera (se evalúa antes).";
    case TipoBloque::Para: return "Repite el cuerpo variando una variable desde un valor inicial hasta uno final.";
    case TipoBloque::HacerMientras: return "Ejecuta el cuerpo y luego repite mientras la condición sea Verdadera.";
    case TipoBloque::Llamar: return "Ejecuta una función definida por ti.";
    case TipoBloque::Comentario: return "Nota para documentar el diagrama. No se ejecuta.";
  }
  return "";
}

void cuerpo_dialogo_bloque(float ancho, TipoBloque tipo_bloque, Bloque& copia_bloque, bool primera,
                           const std::vector<std::string>& nombres, const std::vector<std::string>& funciones_llamables,
                           const std::optional<std::string>& mensaje_validacion, TeclasDialogo teclas, bool& aceptar,
                           bool& cancelar) {
  // The same 12-pixel right margin as the other bodies; every field takes the full width w.
  const float w = ancho - 12;
  ImGui::PushItemWidth(w);
  const LimiteDerecho limite(ImGui::GetCursorScreenPos().x + w);
  ImGui::BeginGroup();
  ImGui::Dummy(ImVec2(w, 0));
  texto_con(Familia::Proporcional, 13.5f, texto_tenue(), descripcion_bloque(tipo_bloque), w);
  espacio(6);
  // The fields edit copia_bloque's content in place, frame by frame; the caller decides what to do
  // with the copy.
  campos_bloque(copia_bloque.contenido, primera, nombres, funciones_llamables);
  espacio(10);
  const float espacio_x = ImGui::GetStyle().ItemSpacing.x;
  // The button area is two 96-pixel buttons plus one gap, so the status wraps before it.
  fila_estado(w, mensaje_validacion, 96 * 2 + espacio_x, [&] {
    if (boton("Cancelar", false, ImVec2(96, 36))) cancelar = true;
    ImGui::SameLine();
    if (boton("Aceptar", true, ImVec2(96, 36))) aceptar = true;
  });
  ImGui::EndGroup();
  ImGui::PopItemWidth();
  // Enter accepts except on the first frame and except with Shift held; this check is not tied to
  // the validation message.
  if (!primera && teclas.enter && !teclas.mayus) aceptar = true;
}

void cuerpo_dialogo_funcion(float ancho, bool es_main, Funcion& copia, const std::vector<std::string>& nombres,
                            const std::optional<std::string>& mensaje_validacion, bool es_nueva, bool& aceptar,
                            bool& cancelar) {
  const float w = ancho - 12;
  const LimiteDerecho limite(ImGui::GetCursorScreenPos().x + w);
  ImGui::BeginGroup();
  ImGui::Dummy(ImVec2(w, 0));
  texto_con(Familia::Proporcional, 13.5f, texto_tenue(),
            "Las funciones reciben parámetros por valor (los arreglos por referencia) y pueden retornar un valor.", w);
  espacio(6);
  ImGui::PushItemWidth(w);
  dibujar_etiqueta_campo("Nombre", "");
  // For the main function the name is shown but closed to input, and no parameters or return type
  // are offered.
  ImGui::BeginDisabled(es_main);
  campo_texto_dialogo("##nombre", copia.name, "Nombre de la función", "", 16.0f, w);
  ImGui::EndDisabled();
  if (!es_main) {
    dibujar_etiqueta_campo("Parámetros", "");
    // A removal is only noted while the rows are drawn and carried out after the loop, so the
    // vector never changes under the loop.
    std::optional<std::size_t> quitar;
    for (std::size_t i = 0; i < copia.params.size(); ++i) {
      Param& p = copia.params[i];
      ImGui::PushID(static_cast<int>(i));
      campo_texto_dialogo("##parametro", p.name, "Nombre del parámetro", "nombre", 14.0f, 130);
      ImGui::SameLine();
      dibujar_selector_tipo(p.type);
      ImGui::SameLine();
      casilla("[ ]", p.isArray);
      ImGui::SameLine();
      if (dibujar_boton_icono(GLIFO_QUITAR, "Quitar").clic) quitar = i;
      ImGui::PopID();
    }
    if (quitar) {
      // The rows below move up: no field may keep editing under a shifted id.
      ImGui::ClearActiveID();
      copia.params.erase(copia.params.begin() + static_cast<std::ptrdiff_t>(*quitar));
    }
    // parametro_nuevo is given the current parameters to build the new one from.
    if (boton(std::string(GLIFO_MAS) + "  Agregar parámetro", false, ImVec2(0, 32), "Agregar parámetro")) copia.params.push_back(parametro_nuevo(copia.params));
    dibujar_etiqueta_campo("Tipo de retorno", "");
    dibujar_selector_retorno(copia.returnType);
    // The return-variable field is shown only with a return type; a value typed earlier stays in
    // the copy when the type goes back to none.
    if (copia.returnType != TipoRetorno::Ninguno) {
      dibujar_etiqueta_campo("Variable de retorno", "se declara dentro de la función");
      campo_texto_dialogo("##retorno", copia.returnVar, "Variable de retorno", "", 16.0f, w);
      dibujar_nombres_elegibles(nombres, copia.returnVar, ImGui::GetID("##retorno"), false);
    }
  }
  ImGui::PopItemWidth();
  espacio(10);
  const float espacio_x = ImGui::GetStyle().ItemSpacing.x;
  fila_estado(w, mensaje_validacion, 96 * 2 + espacio_x, [&] {
    if (boton("Cancelar", false, ImVec2(96, 36))) cancelar = true;
    ImGui::SameLine();
    // Create or Accept is closed while any validation message is shown; this dialog has no Enter
    // shortcut.
    ImGui::BeginDisabled(mensaje_validacion.has_value());
    if (boton(es_nueva ? "Crear" : "Aceptar", true, ImVec2(96, 36))) aceptar = true;
    ImGui::EndDisabled();
  });
  ImGui::EndGroup();
}

void cuerpo_dialogo_confirmar(float ancho, const Confirmacion& c, TeclasDialogo teclas, bool& confirmar,
                              bool& cancelar) {
  const float w = ancho - 12;
  const LimiteDerecho limite(ImGui::GetCursorScreenPos().x + w);
  ImGui::BeginGroup();
  ImGui::Dummy(ImVec2(w, 0));
  texto_con(Familia::Proporcional, 13.5f, texto_tenue(), c.mensaje, w);
  espacio(12);
  empujar_fuente(Familia::Proporcional, 13.5f);
  // The button is at least 100 wide, or its text plus 24; a 120-pixel text gives 144. This width
  // only sets where the row starts, pushing it right by w − ancho_boton − 100 − gap.
  const float ancho_boton = std::max(100.0f, ImGui::CalcTextSize(c.boton.c_str()).x + 24);
  ImGui::PopFont();
  const float espacio_x = ImGui::GetStyle().ItemSpacing.x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + w - ancho_boton - 100 - espacio_x);
  if (boton("Cancelar", false, ImVec2(100, 36))) cancelar = true;
  ImGui::SameLine();
  const bool pulsado = c.peligro ? boton_peligro(c.boton, ImVec2(100, 36)) : boton(c.boton, true, ImVec2(100, 36));
  // Enter confirms on any frame, the first one included.
  if (pulsado || teclas.enter) confirmar = true;
  ImGui::EndGroup();
}

void cuerpo_dialogo_punto(float ancho, DialogoPunto& punto, const std::vector<std::string>& nombres, bool primera,
                          const std::optional<std::string>& mensaje, bool tiene_punto, TeclasDialogo teclas,
                          bool& aceptar, bool& cancelar, bool& quitar) {
  const float w = ancho - 12;
  const LimiteDerecho limite(ImGui::GetCursorScreenPos().x + w);
  ImGui::BeginGroup();
  ImGui::Dummy(ImVec2(w, 0));
  ImGui::PushItemWidth(w);
  texto_con(Familia::Proporcional, 13.5f, texto_tenue(),
            "Al ejecutar con F5, el programa se pausa al llegar a este bloque, antes de ejecutarlo. Con una "
            "condición, sólo se pausa cuando la condición es Verdadera.",
            w);
  espacio(6);
  // The switch in a bordered group.
  {
    const char* explicacion = punto.activo ? "La ejecución se detendrá aquí." : "Sin punto de interrupción.";
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(p.x + 14, p.y + 12));
    ImGui::BeginGroup();
    dibujar_interruptor(punto.activo, "Pausar en este bloque", explicacion);
    ImGui::EndGroup();
    const float fin_y = ImGui::GetItemRectMax().y + 12;
    ImGui::GetWindowDrawList()->AddRect(p, ImVec2(p.x + w, fin_y), borde(), 6.0f, 0, 1.0f);
    ImGui::SetCursorScreenPos(ImVec2(p.x, fin_y));
    ImGui::Dummy(ImVec2(w, 0));
  }
  espacio(4);
  // The condition, dimmed and closed to input while the switch is off.
  ImGui::BeginDisabled(!punto.activo);
  dibujar_etiqueta_campo("Pausar sólo si (opcional)", "vacío = siempre · ej. i = 5 · total > 1000");
  // Focus goes to the condition only on the first frame and only while the switch is on.
  dibujar_campo_expresion("Condición de paro", punto.condicion, nombres, primera && punto.activo);
  texto_con(Familia::Proporcional, 12.5f, texto_pista(),
            "Se evalúa con los valores de las variables justo antes de ejecutar el bloque.", w);
  ImGui::EndDisabled();
  ImGui::PopItemWidth();
  espacio(10);
  // Only an active breakpoint with a message blocks acceptance. With the switch off, applying the
  // dialog clears the condition, so its message does not matter.
  const bool bloqueado = punto.activo && mensaje.has_value();
  const float espacio_x = ImGui::GetStyle().ItemSpacing.x;
  // With 8 spacing the buttons take 200 pixels, or 292 when a Quitar button is added for an
  // existing breakpoint.
  const float ancho_botones = 96 * 2 + espacio_x + (tiene_punto ? 84 + espacio_x : 0);
  fila_estado(w, mensaje, ancho_botones, [&] {
    if (tiene_punto) {
      if (boton_peligro("Quitar", ImVec2(84, 36))) quitar = true;
      ImGui::SameLine();
    }
    if (boton("Cancelar", false, ImVec2(96, 36))) cancelar = true;
    ImGui::SameLine();
    ImGui::BeginDisabled(bloqueado);
    if (boton("Aceptar", true, ImVec2(96, 36))) aceptar = true;
    ImGui::EndDisabled();
  });
  ImGui::EndGroup();
  // Enter follows the same block as the Aceptar button and is ignored on the first frame.
  if (!primera && teclas.enter && !bloqueado) aceptar = true;
}

}  // namespace tesmora
