// The agent tab: header with the model selector and the key and new
// conversation buttons, the key panel, the chat with its working indicator
// and revert button, and the send row. Everything is drawn from the agent
// state of the App each frame; what is sent goes to iniciar_turno_agente.
#include "marco/campo_texto.hpp"
#include "marco/pestana_agente.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "agente/cliente_api.hpp"
#include "app/app.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "marco/texto_seleccionable.hpp"
#include "marco/ui.hpp"
#include "marco/widgets.hpp"
#include "texto/texto.hpp"
#include "plataforma/teclas.hpp"

namespace tesmora {
namespace {

// Theme colours of the tab.
constexpr ColorTema SECUNDARIO{rgb(0x5c6660), rgb(0x9ba7a0)};
constexpr ColorTema TENUE{rgb(0x9aa49e), rgb(0x5e6a63)};
constexpr ColorTema FUERTE{rgb(0x0a0d0b), rgb(0xe6ece8)};
constexpr ColorTema ERROR_TEXTO{rgb(0xb91c1c), rgb(0xef4444)};
constexpr ColorTema ERROR_TINTE{rgb(0xfee2e2), rgb(0x3b1313)};
constexpr ColorTema BORDE_CHIP{rgb(0xd5dad7), rgb(0x2a342e)};
constexpr ColorTema SUPERFICIE{rgb(0xf2f3f2), rgb(0x0a0e0b)};
constexpr ImU32 ACENTO = rgb(0x16a34a);
// A selection in a bubble: a darker green on the user's, the accent behind
// the assistant's letters.
constexpr ImU32 RESALTADO_USUARIO = IM_COL32(0x03, 0x06, 0x04, 130);
constexpr ColorTema RESALTADO_ASISTENTE{IM_COL32(0x16, 0xa3, 0x4a, 80), IM_COL32(0x16, 0xa3, 0x4a, 120)};

// Phosphor glyphs.
constexpr std::string_view GLIFO_LLAVE = GLIFO_LLAVE_AGENTE;  // U+E2D6
constexpr const char* GLIFO_NUEVA = "\xee\x8f\x94";        // U+E3D4
constexpr const char* GLIFO_DETENER = "\xee\x91\xac";      // U+E46C
constexpr const char* GLIFO_ERROR = "\xee\x93\xb6";        // U+E4F6
constexpr const char* GLIFO_HERRAMIENTA = "\xee\x8e\xb4";  // U+E3B4
constexpr const char* GLIFO_REVERTIR = "\xee\x80\xb8";     // U+E038

constexpr const char* SUGERENCIAS[] = {
    "Explícame qué hace este diagrama",
    "Revisa si hay errores y corrígelos",
    "Valida que los números ingresados sean positivos",
    "Crea un programa que calcule el promedio de N calificaciones",
};

// Where the key is kept, told as it is on this system.
constexpr const char* EXPLICACION_LLAVE =
    "Se guarda sólo en este equipo, en un archivo de su carpeta de datos que sólo su usuario puede leer "
    "(no se cifra). Al guardarla se trae la lista oficial de modelos de su cuenta. Consígala en "
    "console.anthropic.com.";

constexpr float ANCHO_SELECTOR = 170;

// A frame of the shared layer around what `cuerpo` lays out; `ancho` 0 sizes
// it to its content.
template <typename F>
ui::Rect marco(const ui::EstiloMarco& estilo, ui::Margenes margenes, float ancho, F&& cuerpo) {
  ui::empezar_marco(estilo, margenes, ancho);
  cuerpo();
  return ui::terminar_marco();
}

ui::EstiloMarco relleno(ImU32 color, float radio) { return ui::EstiloMarco{color, 0, 0, ui::Radios::todos(radio), {}}; }
ui::EstiloMarco bordeado(ImU32 color, float radio) { return ui::EstiloMarco{0, color, 1.0f, ui::Radios::todos(radio), {}}; }
ui::Margenes margenes(float todos) { return {todos, todos, todos, todos}; }

// Text in a font, size and colour, wrapped at `ancho` from the cursor when given.
void texto_en(Familia familia, float tamano, ImU32 color, std::string_view t, float ancho = 0) {
  if (ancho > 0) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ancho);
  ui::texto(familia, tamano, color, t);
  if (ancho > 0) ImGui::PopTextWrapPos();
}

void imagen(const Textura& t, float lado) {
  if (t.id == 0) {
    ImGui::Dummy(ImVec2(lado, lado));
    return;
  }
  ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t.id)), ImVec2(lado, lado));
}

// A rotating arc in a square as tall as a standard control.
void girador() {
  const float lado = ImGui::GetFrameHeight();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(lado, lado));
  const ImVec2 centro(p.x + lado / 2, p.y + lado / 2);
  const float a0 = static_cast<float>(ImGui::GetTime()) * 6.0f;
  ImDrawList* lista = ImGui::GetWindowDrawList();
  lista->PathArcTo(centro, lado * 0.32f, a0, a0 + 4.2f, 24);
  lista->PathStroke(SECUNDARIO(), 0, 2.0f);
  ui::pedir_repintado(0.05);
}

// The last four characters of the key (all of it when shorter).
std::string final_de_llave(const std::string& llave) {
  const std::size_t n = texto::contar(llave);
  return n <= 4 ? llave : texto::subcadena(llave, n - 4, 4);
}

// ---------------------------------------------------------------------------
// Header

void dibujar_selector_modelo(App& app) {
  EstadoAgente& ag = app.agente;
  std::string mostrado = ag.modelo;
  for (const ModeloInfo& m : ag.modelos) {
    if (m.id == ag.modelo) {
      mostrado = m.display_name;
      break;
    }
  }
  ImGui::BeginDisabled(ag.trabajando || ag.modelos.empty());
  ui::Empuje e;
  e.fuente(Familia::Proporcional, 12.5f).emergente();
  ImGui::SetNextItemWidth(ANCHO_SELECTOR);
  const bool abierto = ImGui::BeginCombo("##modelo", mostrado.c_str());
  ui::de_ultimo(false, "Modelo");
  if (abierto) {
    ui::Empuje filas;
    filas.fuente(Familia::Proporcional, 13.0f);
    for (const ModeloInfo& m : ag.modelos) {
      ImGui::PushID(m.id.c_str());
      const ImVec2 p = ImGui::GetCursorScreenPos();
      const ImVec2 medida = ui::medir(Familia::Proporcional, 13.0f, m.display_name);
      const bool elegido = ImGui::Selectable("##modelo-fila", m.id == ag.modelo, 0, ImVec2(0, medida.y));
      ui::de_ultimo(elegido, m.display_name);
      ui::ayuda(m.id);
      ui::texto_en(ImGui::GetWindowDrawList(), Familia::Proporcional, 13.0f, p, ImGui::GetColorU32(ImGuiCol_Text),
                   m.display_name);
      if (elegido) {
        ag.modelo = m.id;
        app.ajustes.modelo = m.id;
        app.ajustes.guardar();
      }
      ImGui::PopID();
    }
    filas.soltar();
    ImGui::EndCombo();
  }
  e.soltar();
  ImGui::EndDisabled();
}

// From the right edge leftwards: key, new conversation, model, and the
// spinner of a running key check; all centred on `centro_y`.
void dibujar_ajustes_agente(App& app, float derecha, float centro_y) {
  empujar_fuente(Familia::Proporcional, 12.5f);
  const float alto_selector = ImGui::GetFrameHeight();
  ImGui::PopFont();
  float x = derecha - 26;
  ImGui::SetCursorScreenPos(ImVec2(x, centro_y - 13));
  if (dibujar_boton_icono(GLIFO_LLAVE, "API key", "Panel de API key")) app.agente.mostrar_llave = !app.agente.mostrar_llave;
  x -= 6 + 26;
  ImGui::SetCursorScreenPos(ImVec2(x, centro_y - 13));
  if (dibujar_boton_icono(GLIFO_NUEVA, "Nueva conversación")) app.nueva_conversacion();
  x -= 6 + ANCHO_SELECTOR;
  ImGui::SetCursorScreenPos(ImVec2(x, centro_y - alto_selector / 2));
  dibujar_selector_modelo(app);
  if (app.agente.respuesta_modelos) {
    const float lado = ImGui::GetFrameHeight();
    x -= 6 + lado;
    ImGui::SetCursorScreenPos(ImVec2(x, centro_y - lado / 2));
    girador();
  }
}

void dibujar_cabecera_agente(App& app, float ancho) {
  constexpr float ALTO = 26;
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float centro_y = inicio.y + ALTO / 2;
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, centro_y - 9));
  imagen(app.textura_claude, 18);
  const ImVec2 medida = ui::medir(Familia::Negrita, 15.0f, "Claude");
  ImGui::SetCursorScreenPos(ImVec2(inicio.x + 18 + 8, centro_y - medida.y / 2));
  ui::texto(Familia::Negrita, 15.0f, 0, "Claude");
  dibujar_ajustes_agente(app, inicio.x + ancho, centro_y);
  ImGui::SetCursorScreenPos(inicio);
  ImGui::Dummy(ImVec2(ancho, ALTO));
}

// ---------------------------------------------------------------------------
// Key panel

void dibujar_fila_llave(App& app, float ancho) {
  EstadoAgente& ag = app.agente;
  const bool validando = ag.respuesta_modelos.has_value();
  empujar_fuente(Familia::Proporcional, TAM_CUERPO);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, (34 - ImGui::GetFontSize()) / 2));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, SUPERFICIE());
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, TENUE());
  ImGui::SetNextItemWidth(std::max(40.0f, ancho - 90));
  OpcionesTexto llave;
  llave.pista = "sk-ant-…";
  llave.banderas = ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue;
  const bool enter = editar_texto("##llave", ag.llave_escrita, llave);
  ui::de_ultimo(false, "API key");
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  ImGui::PopFont();
  ImGui::SameLine(0, 8);
  const bool habilitado = !texto::en_blanco(ag.llave_escrita) && !validando;
  ImGui::BeginDisabled(!habilitado);
  const bool pulsado = boton(validando ? "Validando…##guardar-llave" : "Guardar##guardar-llave", true, ImVec2(82, 34));
  ImGui::EndDisabled();
  if ((pulsado || enter) && habilitado) app.pedir_modelos(std::string(texto::recortar(ag.llave_escrita)));
}

void dibujar_panel_llave(App& app, float ancho) {
  EstadoAgente& ag = app.agente;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6));
  ui::texto(Familia::Negrita, 14.0f, FUERTE(), "API key de Anthropic");
  texto_en(Familia::Proporcional, 12.5f, SECUNDARIO(), EXPLICACION_LLAVE, ancho);
  if (ag.llave) {
    const std::string guardada = "Llave guardada …" + final_de_llave(*ag.llave);
    ui::texto(Familia::Proporcional, 12.5f, ACENTO, guardada);
    ui::de_ultimo(false, guardada);
  }
  dibujar_fila_llave(app, ancho);
  if (ag.error_llave) texto_en(Familia::Proporcional, 12.5f, ERROR_TEXTO(), *ag.error_llave, ancho);
  if (ag.llave) {
    constexpr const char* BORRAR = "Borrar la llave guardada";
    const ImVec2 medida = ui::medir(Familia::Proporcional, 12.5f, BORRAR);
    const ui::Respuesta r = ui::zona("##borrar-llave", medida, BORRAR);
    ui::texto_en(ImGui::GetWindowDrawList(), Familia::Proporcional, 12.5f, r.min, ERROR_TEXTO(), BORRAR);
    if (r.encima) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (r.clic) {
      // A missing file (a key from the environment) is no failure worth telling.
      if (const auto archivo = app.archivo_datos(ARCHIVO_LLAVE)) {
        std::error_code ec;
        std::filesystem::remove(*archivo, ec);
      }
      ag.llave.reset();
      ag.modelos.clear();
    }
  }
  ImGui::PopStyleVar();
}

// ---------------------------------------------------------------------------
// Chat

// A bubble in a column `w` wide, at its right edge when `derecha`. Its text
// can be selected with the pointer; its context menu copies the selection,
// or the whole text when nothing of it is selected.
void dibujar_burbuja_chat(App& app, const std::string& t, float w, bool derecha, ImU32 fondo_burbuja, ImU32 color,
                          ImU32 resaltado, int indice) {
  const float limite = 0.9f * w;
  ImGui::PushID(indice);
  empujar_fuente(Familia::Proporcional, 14.0f);
  ImFont* f = ImGui::GetFont();
  const float tam = ImGui::GetFontSize();
  const ImVec2 medida = ui::medir_envuelto(f, tam, t, limite);
  const float ancho = std::min(limite, medida.x) + 22;
  const ImVec2 columna = ImGui::GetCursorScreenPos();
  if (derecha) ImGui::SetCursorScreenPos(ImVec2(columna.x + std::max(0.0f, w - ancho), columna.y));
  const ImGuiID id = ImGui::GetID("##texto");
  marco(relleno(fondo_burbuja, 8), {11, 11, 7, 7}, 0, [&] {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImRect caja(pos, ImVec2(pos.x + medida.x, pos.y + medida.y));
    ImGui::ItemSize(medida, 0.0f);
    if (!ImGui::ItemAdd(caja, id)) {
      ui::seleccion_fuera_de_vista(id);
      return;
    }
    const ImRect burbuja(ImVec2(pos.x - 11, pos.y - 7), ImVec2(pos.x + medida.x + 11, pos.y + medida.y + 7));
    ui::texto_seleccionable(id, burbuja, ImGui::GetWindowDrawList(), f, tam, pos, color, resaltado, t, limite);
  });
  ImGui::PopFont();
  {
    ui::Empuje e;
    e.emergente();
    if (ImGui::BeginPopupContextItem("##burbuja")) {
      if (ui::de_ultimo(ImGui::MenuItem("Copiar"), "Copiar") && app.entorno.portapapeles) {
        app.entorno.portapapeles->escribir_texto(ui::seleccion_de(id).value_or(t));
      }
      ImGui::EndPopup();
    }
  }
  ImGui::PopID();
}

// A fully rounded chip: a glyph, two spaces and a line of text.
void chip(const char* glifo, const std::string& t, ImU32 borde_chip, ImU32 color) {
  marco(bordeado(borde_chip, 255), {10, 10, 3, 3}, 0,
        [&] { ui::texto(Familia::Proporcional, 12.5f, color, std::string(glifo) + "  " + t); });
}

void dibujar_indicador_trabajo(const App& app, const std::string& estado) {
  imagen(app.textura_claude, 15);
  ImGui::SameLine(0, 8);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(34, 14));
  ImDrawList* lista = ImGui::GetWindowDrawList();
  const float t = static_cast<float>(ImGui::GetTime());
  for (int k = 0; k < 3; ++k) {
    const float opacidad = 0.18f + 0.82f * (0.5f + 0.5f * std::sin(2.4f * t - 0.55f * static_cast<float>(k)));
    const float cx = p.x + 5 + 12.0f * static_cast<float>(k);
    const float cy = p.y + 7;
    lista->AddRectFilled(ImVec2(cx - 4, cy - 4), ImVec2(cx + 4, cy + 4),
                         IM_COL32(22, 163, 74, static_cast<int>(std::clamp(opacidad, 0.0f, 1.0f) * 255.0f + 0.5f)), 2);
  }
  ImGui::SameLine(0, 8);
  ui::texto(Familia::Proporcional, TAM_CUERPO, FUERTE(), estado);
  long long segundos = 0;
  if (app.agente.inicio_turno) {
    segundos = std::chrono::duration_cast<std::chrono::seconds>(app.ahora() - *app.agente.inicio_turno).count();
    segundos = std::max(0LL, segundos);
  }
  if (segundos != 0) {
    ImGui::SameLine(0, 8);
    ui::texto(Familia::Proporcional, 12.5f, TENUE(), std::to_string(segundos) + " s");
  }
}

// A suggestion: a plain button `w` wide and at least 36 high whose label
// wraps onto a second line when the panel is too narrow for it.
bool dibujar_sugerencia(const char* texto, float w) {
  ImFont* f = fuente(Familia::Proporcional, TAM_BOTON);
  const float limite = std::max(1.0f, w - 24);
  const ImVec2 medida = f ? f->CalcTextSizeA(TAM_BOTON, FLT_MAX, limite, texto) : ImVec2(limite, TAM_BOTON);
  const ui::Respuesta r = ui::zona(texto, ImVec2(w, std::max(36.0f, medida.y + 16)), texto);
  ImDrawList* lista = ImGui::GetWindowDrawList();
  ui::rect_relleno(lista, r.min, r.max, ImGui::GetColorU32(papel()), ui::Radios::todos(4));
  ui::rect_trazo(lista, r.min, r.max, ImGui::GetColorU32(borde()), ui::Radios::todos(4), 1.0f);
  if (f) {
    // Each line centred on its own.
    const char* linea = texto;
    const char* fin = texto + std::char_traits<char>::length(texto);
    float y = (r.min.y + r.max.y - medida.y) / 2;
    while (linea < fin) {
      const char* corte = f->CalcWordWrapPositionA(TAM_BOTON / f->FontSize, linea, fin, limite);
      if (corte == linea) corte = linea + 1;
      const float ancho = f->CalcTextSizeA(TAM_BOTON, FLT_MAX, 0, linea, corte).x;
      lista->AddText(f, TAM_BOTON, ImVec2((r.min.x + r.max.x - ancho) / 2, y), ImGui::GetColorU32(tinta()), linea, corte);
      y += TAM_BOTON;
      linea = corte;
      while (linea < fin && *linea == ' ') ++linea;
    }
  }
  if (r.encima && r.habilitado) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r.clic;
}

void dibujar_chat_agente(App& app, float w, std::optional<std::string>& enviar) {
  EstadoAgente& ag = app.agente;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 8));
  if (ag.chat_agente.empty()) {
    texto_en(Familia::Negrita, 19.0f, FUERTE(), "Pida cambios en lenguaje natural", w);
    ui::registrar("Pida cambios en lenguaje natural", ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    texto_en(Familia::Proporcional, 13.5f, SECUNDARIO(),
             "El agente ve el diagrama actual, lo modifica por usted y prueba el resultado. Todo cambio se puede "
             "deshacer (" TESMORA_ATAJO("Z") ").",
             w);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::BeginDisabled(ag.trabajando);
    for (const char* s : SUGERENCIAS) {
      if (dibujar_sugerencia(s, w)) enviar = s;
    }
    ImGui::EndDisabled();
  } else {
    int indice = 0;
    for (const EntradaChat& e : ag.chat_agente) {
      ++indice;
      if (const auto* u = e.como<EntradaChat::Usuario>()) {
        dibujar_burbuja_chat(app, u->texto, w, true, ACENTO, IM_COL32_WHITE, RESALTADO_USUARIO, indice);
      } else if (const auto* a = e.como<EntradaChat::Asistente>()) {
        dibujar_burbuja_chat(app, a->texto, w, false, SUPERFICIE(), FUERTE(), RESALTADO_ASISTENTE(), indice);
      } else if (const auto* v = e.como<EntradaChat::Aviso>()) {
        chip(GLIFO_DETENER, v->texto, BORDE_CHIP(), SECUNDARIO());
      } else if (const auto* h = e.como<EntradaChat::Herramienta>()) {
        chip(h->es_error ? GLIFO_ERROR : GLIFO_HERRAMIENTA, h->texto, h->es_error ? ERROR_TINTE() : BORDE_CHIP(),
             h->es_error ? ERROR_TEXTO() : SECUNDARIO());
      } else if (const auto* f = e.como<EntradaChat::Error>()) {
        marco(relleno(ERROR_TINTE(), 6), {11, 11, 8, 8}, w,
              [&] { texto_en(Familia::Proporcional, 13.5f, ERROR_TEXTO(), f->texto, w - 22); });
      }
    }
  }
  if (ag.trabajando) {
    const std::string estado = ag.estado_agente.value_or("Pensando…");
    const ui::Rect r = marco(relleno(SUPERFICIE(), 8), {11, 11, 9, 9}, 0, [&] { dibujar_indicador_trabajo(app, estado); });
    ui::registrar("Claude: " + estado, r.min, r.max);
    ui::pedir_repintado(0.05);
  } else if (ag.respaldo_agente) {
    const bool pulsado = boton(std::string(GLIFO_REVERTIR) + "  Revertir cambios del agente", false);
    ui::registrar("Revertir cambios del agente", ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (pulsado) app.revertir_cambios_agente();
  }
  ImGui::PopStyleVar();
}

// ---------------------------------------------------------------------------
// Send row

struct EstadoCaja {
  bool enter = false;  // Enter without Shift was pressed in the box
};

// Enter without Shift never breaks the line: it sends (or, while a turn
// runs, does nothing). Shift+Enter breaks it; pasted line feeds stay.
int filtrar_caja(ImGuiInputTextCallbackData* datos) {
  if (datos->EventFlag != ImGuiInputTextFlags_CallbackCharFilter || datos->EventChar != '\n') return 0;
  const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
  if (!enter || ImGui::GetIO().KeyShift) return 0;
  static_cast<EstadoCaja*>(datos->UserData)->enter = true;
  return 1;
}

// The message box; true when Enter without Shift was pressed in it.
bool dibujar_caja_mensaje(App& app, float ancho) {
  EstadoAgente& ag = app.agente;
  EstadoCaja estado;
  empujar_fuente(Familia::Proporcional, TAM_CUERPO);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, SUPERFICIE());
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // Esc stops the agent and must not also take back what was typed, as the
  // toolkit's editor would: the box lets the keyboard go first.
  const ImGuiID id = ImGui::GetID("##mensaje-agente");
  if (ImGui::GetActiveID() == id && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) ImGui::ClearActiveID();
  editar_texto("##mensaje-agente", ag.mensaje_agente,
               {.banderas = ImGuiInputTextFlags_CallbackCharFilter,
                .llamada = filtrar_caja,
                .datos = &estado,
                .multilinea = ImVec2(ancho, 42)});
  ui::de_ultimo(false, "Mensaje para Claude");
  if (estado.enter && !ag.trabajando && !texto::en_blanco(ag.mensaje_agente)) {
    // The message leaves the box: the editor drops its copy of the text and
    // takes the keyboard again in the next frame.
    ImGui::ClearActiveID();
    ImGui::SetKeyboardFocusHere(-1);
  }
  if (ag.mensaje_agente.empty()) {
    const char* pista = ag.trabajando ? "El agente está trabajando… (Esc para detener)"
                                      : "Ej. «agrega un ciclo que repita hasta que el usuario escriba 0»";
    ImDrawList* lista = ImGui::GetWindowDrawList();
    lista->PushClipRect(p, ImVec2(p.x + ancho - 10, p.y + 42), true);
    lista->AddText(ImVec2(p.x + 10, p.y + 8), TENUE(), pista);
    lista->PopClipRect();
  }
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  ImGui::PopFont();
  return estado.enter;
}

void dibujar_envio_agente(App& app, float ancho, std::optional<std::string>& enviar) {
  EstadoAgente& ag = app.agente;
  const bool enter = dibujar_caja_mensaje(app, std::max(60.0f, ancho - 92));
  ImGui::SameLine(0, 8);
  if (ag.trabajando) {
    const std::string etiqueta = std::string(GLIFO_DETENER) + "  Detener##detener-agente";
    empujar_fuente(Familia::Proporcional, TAM_CUERPO);
    ImGui::PushStyleColor(ImGuiCol_Button, ERROR_TEXTO());
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ERROR_TEXTO());
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ERROR_TEXTO());
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    const bool pulsado = ImGui::Button(etiqueta.c_str(), ImVec2(84, 42));
    ui::de_ultimo(pulsado, "Detener al agente");
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ui::ayuda("Detener la petición (Esc). Su mensaje vuelve al cuadro para corregirlo.");
    if (pulsado) app.detener_agente();
    return;
  }
  const bool habilitado = !texto::en_blanco(ag.mensaje_agente);
  ImGui::BeginDisabled(!habilitado);
  const bool pulsado = boton("Enviar##enviar-agente", true, ImVec2(84, 42));
  ImGui::EndDisabled();
  if ((pulsado || enter) && habilitado) enviar = ag.mensaje_agente;
}

}  // namespace

void dibujar_pestana_agente(App& app) {
  std::optional<std::string> enviar;
  const float ancho = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  marco({}, {12, 12, 10, 10}, ancho, [&] { dibujar_cabecera_agente(app, ancho - 24); });
  ImGui::Separator();
  if (app.agente.mostrar_llave) {
    marco({}, margenes(12), ancho, [&] {
      marco(bordeado(BORDE_CHIP(), 6), margenes(14), ancho - 24, [&] { dibujar_panel_llave(app, ancho - 52); });
    });
  }
  const float alto = std::max(ImGui::GetContentRegionAvail().y - 66, 60.0f);
  ImGui::BeginChild("##chat-agente", ImVec2(ancho, alto), false);
  const float interior = ImGui::GetContentRegionAvail().x;
  marco({}, margenes(14), interior, [&] { dibujar_chat_agente(app, interior - 28, enviar); });
  // Sticks to the bottom while the chat grows; the introduction shows from its
  // top; a scroll asked for in this frame (a selection dragged past the edge) wins.
  if (!app.agente.chat_agente.empty() && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f &&
      ImGui::GetCurrentWindow()->ScrollTarget.y == FLT_MAX) {
    ImGui::SetScrollHereY(1.0f);
  }
  ImGui::EndChild();
  ImGui::Separator();
  marco({}, margenes(12), ancho, [&] { dibujar_envio_agente(app, ancho - 24, enviar); });
  ImGui::PopStyleVar();
  if (enviar) app.iniciar_turno_agente(std::move(*enviar));
}

}  // namespace tesmora
