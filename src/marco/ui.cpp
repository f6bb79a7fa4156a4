// The shared drawing and interaction layer: frames, shadows, dashed lines,
// text, shortening, click areas, delayed tooltips and the per-frame registry
// of accessible names.
#include "marco/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "texto/texto.hpp"

namespace tesmora::ui {
namespace {

constexpr float PI = 3.14159265358979f;

ImVec2 mas(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }

ImFont* fuente_o_actual(Familia familia, float tamano) {
  ImFont* f = fuente(familia, tamano);
  return f ? f : ImGui::GetFont();
}

// State kept per frame of one toolkit context: the registry of names, the
// repaint request. A new frame (or another context) starts both afresh.
struct EstadoCuadro {
  ImGuiContext* contexto = nullptr;
  int cuadro = -1;
  std::vector<ControlAccesible> controles;
  std::optional<double> repintado;
};
thread_local EstadoCuadro g_cuadro;

EstadoCuadro& cuadro_actual() {
  ImGuiContext* c = ImGui::GetCurrentContext();
  const int n = c ? ImGui::GetFrameCount() : -1;
  if (g_cuadro.contexto != c || g_cuadro.cuadro != n) {
    g_cuadro.contexto = c;
    g_cuadro.cuadro = n;
    g_cuadro.controles.clear();
    g_cuadro.repintado.reset();
  }
  return g_cuadro;
}

// The item the pointer rests on and since when (toolkit time).
struct Reposo {
  ImGuiContext* contexto = nullptr;
  ImGuiID clave = 0;
  int ultimo_cuadro = -2;
  double desde = 0;
  int cuadros_visible = 0;  // frames the tooltip has been shown
  bool pulsado = false;     // pressed while hovered: no tooltip until the pointer leaves it
};
thread_local Reposo g_reposo;

// A frame being laid out.
struct MarcoAbierto {
  ImDrawListSplitter divisor;
  ImDrawList* lista = nullptr;
  EstiloMarco estilo;
  Margenes margenes;
  float ancho = 0;
  ImVec2 inicio;
  bool ajusta_envoltura = false;
};
thread_local std::vector<std::unique_ptr<MarcoAbierto>> g_marcos;

}  // namespace

// --- drawing ---

void camino_redondeado(ImDrawList* lista, ImVec2 min, ImVec2 max, const Radios& r) {
  const float limite = std::max(0.0f, std::min(max.x - min.x, max.y - min.y) / 2);
  auto esquina = [&](float radio, ImVec2 punta, ImVec2 centro, float a0) {
    radio = std::clamp(radio, 0.0f, limite);
    if (radio < 0.5f) {
      lista->PathLineTo(punta);
    } else {
      lista->PathArcTo(centro, radio, a0, a0 + PI / 2);
    }
  };
  const float si = std::clamp(r.sup_izq, 0.0f, limite), sd = std::clamp(r.sup_der, 0.0f, limite);
  const float id = std::clamp(r.inf_der, 0.0f, limite), ii = std::clamp(r.inf_izq, 0.0f, limite);
  esquina(si, min, ImVec2(min.x + si, min.y + si), PI);
  esquina(sd, ImVec2(max.x, min.y), ImVec2(max.x - sd, min.y + sd), PI * 1.5f);
  esquina(id, max, ImVec2(max.x - id, max.y - id), 0);
  esquina(ii, ImVec2(min.x, max.y), ImVec2(min.x + ii, max.y - ii), PI / 2);
  // Where two arcs meet (fully rounded ends) they share a point; a repeated
  // point would bend the stroke's joint.
  ImVector<ImVec2>& c = lista->_Path;
  int n = 0;
  for (int i = 0; i < c.Size; ++i) {
    if (n > 0 && ImLengthSqr(ImVec2(c[i].x - c[n - 1].x, c[i].y - c[n - 1].y)) < 1e-4f) continue;
    c[n++] = c[i];
  }
  if (n > 1 && ImLengthSqr(ImVec2(c[0].x - c[n - 1].x, c[0].y - c[n - 1].y)) < 1e-4f) --n;
  c.resize(n);
}

void rect_relleno(ImDrawList* lista, ImVec2 min, ImVec2 max, ImU32 color, const Radios& radios) {
  if ((color & IM_COL32_A_MASK) == 0 || max.x <= min.x || max.y <= min.y) return;
  camino_redondeado(lista, min, max, radios);
  lista->PathFillConvex(color);
}

void rect_trazo(ImDrawList* lista, ImVec2 min, ImVec2 max, ImU32 color, const Radios& radios, float grosor) {
  if ((color & IM_COL32_A_MASK) == 0 || grosor <= 0 || max.x <= min.x || max.y <= min.y) return;
  // Half a point inwards, as the toolkit strokes its own rectangles.
  camino_redondeado(lista, ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.49f), radios);
  lista->PathStroke(color, ImDrawFlags_Closed, grosor);
}

void sombra(ImDrawList* lista, ImVec2 min, ImVec2 max, const Radios& radios, const Sombra& s) {
  // The blur approximated by eight widening layers whose alphas add up to
  // about the shadow's alpha at its core.
  constexpr int CAPAS = 8;
  const float peso = static_cast<float>(s.alfa) / CAPAS;
  for (int i = CAPAS; i >= 1; --i) {
    const float crecer = s.desenfoque * 0.5f * static_cast<float>(i) / CAPAS;
    Radios r = radios;
    r.sup_izq += crecer;
    r.sup_der += crecer;
    r.inf_der += crecer;
    r.inf_izq += crecer;
    const ImVec2 a(min.x - crecer + s.desplazamiento.x, min.y - crecer + s.desplazamiento.y);
    const ImVec2 b(max.x + crecer + s.desplazamiento.x, max.y + crecer + s.desplazamiento.y);
    rect_relleno(lista, a, b, IM_COL32(0, 0, 0, static_cast<int>(peso + 0.5f)), r);
  }
}

void marco(ImDrawList* lista, ImVec2 min, ImVec2 max, const EstiloMarco& e) {
  if (e.sombra) sombra(lista, min, max, e.radios, *e.sombra);
  rect_relleno(lista, min, max, e.relleno, e.radios);
  rect_trazo(lista, min, max, e.trazo, e.radios, e.grosor);
}

void linea_discontinua(ImDrawList* lista, const ImVec2* puntos, int n, bool cerrada, ImU32 color, float grosor,
                       float trazo, float hueco) {
  if (n < 2 || trazo <= 0) return;
  const float periodo = trazo + std::max(0.0f, hueco);
  float fase = 0;  // distance along the pattern
  const int tramos = cerrada ? n : n - 1;
  for (int i = 0; i < tramos; ++i) {
    const ImVec2 a = puntos[i];
    const ImVec2 b = puntos[(i + 1) % n];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float largo = std::sqrt(dx * dx + dy * dy);
    if (largo <= 0) continue;
    float t = 0;
    while (t < largo) {
      const float en_periodo = std::fmod(fase, periodo);
      if (en_periodo < trazo) {
        const float fin = std::min(largo, t + (trazo - en_periodo));
        lista->AddLine(ImVec2(a.x + dx * t / largo, a.y + dy * t / largo),
                       ImVec2(a.x + dx * fin / largo, a.y + dy * fin / largo), color, grosor);
        fase += fin - t;
        t = fin;
      } else {
        const float fin = std::min(largo, t + (periodo - en_periodo));
        fase += fin - t;
        t = fin;
      }
    }
  }
}

void rect_discontinuo(ImDrawList* lista, ImVec2 min, ImVec2 max, ImU32 color, float grosor, float trazo,
                      float hueco) {
  const ImVec2 p[4] = {min, ImVec2(max.x, min.y), max, ImVec2(min.x, max.y)};
  linea_discontinua(lista, p, 4, true, color, grosor, trazo, hueco);
}

void empezar_marco(const EstiloMarco& estilo, Margenes margenes, float ancho) {
  auto m = std::make_unique<MarcoAbierto>();
  m->lista = ImGui::GetWindowDrawList();
  m->estilo = estilo;
  m->margenes = margenes;
  m->ancho = ancho;
  m->inicio = ImGui::GetCursorScreenPos();
  m->divisor.Split(m->lista, 2);
  m->divisor.SetCurrentChannel(m->lista, 1);
  ImGui::SetCursorScreenPos(ImVec2(m->inicio.x + margenes.izq, m->inicio.y + margenes.arr));
  ImGui::BeginGroup();
  if (ancho > 0) {
    // Text wraps and widgets stretch up to the right margin.
    const float derecha = m->inicio.x + ancho - margenes.der;
    ImGui::PushTextWrapPos(derecha - ImGui::GetWindowPos().x + ImGui::GetScrollX());
    ImGui::PushItemWidth(std::max(1.0f, ancho - margenes.izq - margenes.der));
    m->ajusta_envoltura = true;
  }
  g_marcos.push_back(std::move(m));
}

Rect terminar_marco() {
  if (g_marcos.empty()) return {};
  std::unique_ptr<MarcoAbierto> m = std::move(g_marcos.back());
  g_marcos.pop_back();
  if (m->ajusta_envoltura) {
    ImGui::PopItemWidth();
    ImGui::PopTextWrapPos();
  }
  ImGui::EndGroup();
  const ImVec2 contenido = ImGui::GetItemRectMax();
  const ImVec2 max(m->ancho > 0 ? m->inicio.x + m->ancho : contenido.x + m->margenes.der,
                   contenido.y + m->margenes.aba);
  m->divisor.SetCurrentChannel(m->lista, 0);
  marco(m->lista, m->inicio, max, m->estilo);
  m->divisor.Merge(m->lista);
  ImGui::SetCursorScreenPos(m->inicio);
  ImGui::Dummy(ImVec2(max.x - m->inicio.x, max.y - m->inicio.y));
  return {m->inicio, max};
}

// --- text ---

ImVec2 medir(Familia familia, float tamano, std::string_view t) {
  ImFont* f = fuente_o_actual(familia, tamano);
  return f->CalcTextSizeA(tamano, FLT_MAX, 0.0f, t.data(), t.data() + t.size());
}

void texto(std::string_view t) { ImGui::TextUnformatted(t.data(), t.data() + t.size()); }

void texto(Familia familia, float tamano, ImU32 color, std::string_view t) {
  empujar_fuente(familia, tamano);
  if (color != 0) ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(t.data(), t.data() + t.size());
  if (color != 0) ImGui::PopStyleColor();
  ImGui::PopFont();
}

void texto_en(ImDrawList* lista, Familia familia, float tamano, ImVec2 pos, ImU32 color, std::string_view t) {
  if (t.empty()) return;
  lista->AddText(fuente_o_actual(familia, tamano), tamano, pos, color, t.data(), t.data() + t.size());
}

void texto_anclado(ImDrawList* lista, Familia familia, float tamano, ImVec2 punto, ImVec2 pivote, ImU32 color,
                   std::string_view t) {
  const ImVec2 m = medir(familia, tamano, t);
  texto_en(lista, familia, tamano, ImVec2(std::round(punto.x - m.x * pivote.x), std::round(punto.y - m.y * pivote.y)),
           color, t);
}

std::string acortar_medio(std::string_view t, float maximo, Familia familia, float tamano) {
  if (medir(familia, tamano, t).x <= maximo) return std::string(t);
  std::u32string c = texto::a_u32(t);
  auto con_puntos = [&](const std::u32string& s) {
    std::u32string r = s;
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(s.size() / 2), U'…');
    return texto::a_utf8(r);
  };
  while (c.size() >= 5 && medir(familia, tamano, texto::a_utf8(c) + "…").x > maximo) {
    c.erase(c.begin() + static_cast<std::ptrdiff_t>(c.size() / 2));
  }
  return con_puntos(c);
}

std::string acortar_final(std::string_view t, float maximo, Familia familia, float tamano) {
  if (medir(familia, tamano, t).x <= maximo) return std::string(t);
  std::u32string c = texto::a_u32(t);
  while (!c.empty() && medir(familia, tamano, texto::a_utf8(c) + "…").x > maximo) c.pop_back();
  return texto::a_utf8(c) + "…";
}

// --- interaction ---

bool deshabilitado() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0; }

Respuesta zona(std::string_view id, ImVec2 tamano, std::string_view nombre) {
  ImGuiWindow* ventana = ImGui::GetCurrentWindow();
  Respuesta r;
  r.id = ventana->GetID(id.data(), id.data() + id.size());
  r.min = ventana->DC.CursorPos;
  r.max = mas(r.min, tamano);
  r.habilitado = !deshabilitado();
  const ImRect caja(r.min, r.max);
  ImGui::ItemSize(tamano);
  if (!ImGui::ItemAdd(caja, r.id)) return r;
  if (r.habilitado) {
    bool encima = false, sostenido = false;
    r.clic = ImGui::ButtonBehavior(caja, r.id, &encima, &sostenido, ImGuiButtonFlags_MouseButtonLeft);
    r.encima = encima;
    r.sostenido = sostenido;
    r.presion = encima && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    r.clic_derecho = encima && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  } else {
    r.encima = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  }
  if (!nombre.empty()) registrar(nombre, r.min, r.max, r.habilitado);
  return r;
}

Respuesta de_ultimo(bool clic, std::string_view nombre) {
  const ImGuiLastItemData& u = GImGui->LastItemData;
  Respuesta r;
  r.id = u.ID;
  r.min = u.Rect.Min;
  r.max = u.Rect.Max;
  r.habilitado = (u.InFlags & ImGuiItemFlags_Disabled) == 0;
  r.clic = clic && r.habilitado;
  r.encima = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  r.sostenido = ImGui::IsItemActive();
  r.presion = r.habilitado && ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  r.clic_derecho = r.habilitado && ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  r.foco_ganado = ImGui::IsItemActivated();
  r.foco_perdido = ImGui::IsItemDeactivated();
  r.con_foco = ImGui::IsItemActive();
  if (!nombre.empty()) registrar(nombre, r.min, r.max, r.habilitado);
  return r;
}

void ayuda(std::string_view t) {
  if (t.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  const ImGuiLastItemData& u = GImGui->LastItemData;
  ImGuiContext* c = ImGui::GetCurrentContext();
  const int n = ImGui::GetFrameCount();
  // An item is known by its window, id and rectangle (items without an id too).
  ImGuiID clave = ImHashData(&u.Rect, sizeof(u.Rect), ImGui::GetCurrentWindowRead()->ID);
  clave = ImHashData(&u.ID, sizeof(u.ID), clave);
  const double ahora = ImGui::GetTime();
  if (g_reposo.contexto != c || g_reposo.clave != clave || g_reposo.ultimo_cuadro < n - 1) {
    g_reposo.contexto = c;
    g_reposo.clave = clave;
    g_reposo.desde = ahora;
    g_reposo.cuadros_visible = 0;
    g_reposo.pulsado = false;
  }
  g_reposo.ultimo_cuadro = n;
  // A press on the item (which may open a menu or a dialog right under the
  // pointer) hides its tooltip until the pointer leaves the item.
  for (int b = 0; b < 3; ++b) {
    if (ImGui::IsMouseClicked(b)) g_reposo.pulsado = true;
  }
  if (g_reposo.pulsado) return;
  const double falta = g_reposo.desde + RETARDO_AYUDA - ahora;
  if (falta > 1e-9) {
    pedir_repintado(falta);
    return;
  }
  // A new tooltip window measures itself in its first frame and shows from
  // the second: ask for that frame.
  if (g_reposo.cuadros_visible++ < 2) pedir_repintado(0);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
  texto(t);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void pedir_repintado(double segundos) {
  EstadoCuadro& e = cuadro_actual();
  segundos = std::max(0.0, segundos);
  if (!e.repintado || segundos < *e.repintado) e.repintado = segundos;
}

std::optional<double> repintado_pedido() { return cuadro_actual().repintado; }

// --- accessible names ---

void registrar(std::string_view nombre, ImVec2 min, ImVec2 max, bool habilitado) {
  EstadoCuadro& e = cuadro_actual();
  if (ImGui::GetCurrentContext() && GImGui->CurrentWindow) {
    ImDrawList* lista = ImGui::GetWindowDrawList();
    const ImVec2 a = lista->GetClipRectMin(), b = lista->GetClipRectMax();
    min = ImVec2(std::max(min.x, a.x), std::max(min.y, a.y));
    max = ImVec2(std::min(max.x, b.x), std::min(max.y, b.y));
    if (max.x <= min.x || max.y <= min.y) return;
  }
  e.controles.push_back({std::string(nombre), min, max, habilitado});
}

const std::vector<ControlAccesible>& controles() { return cuadro_actual().controles; }

const ControlAccesible* control(std::string_view nombre) {
  const auto& c = controles();
  for (auto it = c.rbegin(); it != c.rend(); ++it) {
    if (it->nombre == nombre) return &*it;
  }
  return nullptr;
}

}  // namespace tesmora::ui
