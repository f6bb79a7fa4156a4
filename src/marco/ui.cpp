// The shared drawing and interaction layer: frames, shadows, dashed lines,
// text, shortening, click areas, delayed tooltips and the per-frame registry
// of accessible names.
#include "marco/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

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

// --- pushed style ---

void Empuje::anotar() {
  const void* actual = GImGui->CurrentWindow;
  IM_ASSERT((ventana_ == nullptr || ventana_ == actual) && "pushes of one scope go into one window");
  ventana_ = actual;
}

Empuje& Empuje::fuente(Familia familia, float tamano) {
  anotar();
  empujar_fuente(familia, tamano);
  ++fuentes_;
  return *this;
}

Empuje& Empuje::color(ImGuiCol cual, ImU32 valor) {
  anotar();
  ImGui::PushStyleColor(cual, valor);
  ++colores_;
  return *this;
}

Empuje& Empuje::var(ImGuiStyleVar cual, float valor) {
  anotar();
  ImGui::PushStyleVar(cual, valor);
  ++vars_;
  return *this;
}

Empuje& Empuje::var(ImGuiStyleVar cual, ImVec2 valor) {
  anotar();
  ImGui::PushStyleVar(cual, valor);
  ++vars_;
  return *this;
}

namespace {

// The value a style variable had before the oldest of its pushes still in
// force: the theme's own (the current one when nothing pushed it).
const ImGuiStyleMod* empuje_mas_antiguo(ImGuiStyleVar cual) {
  for (const ImGuiStyleMod& m : GImGui->StyleVarStack) {
    if (m.VarIdx == cual) return &m;
  }
  return nullptr;
}

}  // namespace

Empuje& Empuje::emergente() {
  if (const ImGuiStyleMod* m = empuje_mas_antiguo(ImGuiStyleVar_WindowPadding)) {
    var(ImGuiStyleVar_WindowPadding, ImVec2(m->BackupFloat[0], m->BackupFloat[1]));
  }
  for (ImGuiStyleVar cual : {ImGuiStyleVar_PopupRounding, ImGuiStyleVar_PopupBorderSize}) {
    if (const ImGuiStyleMod* m = empuje_mas_antiguo(cual)) var(cual, m->BackupFloat[0]);
  }
  return *this;
}

void Empuje::soltar() {
  if (fuentes_ + colores_ + vars_ == 0) return;
  IM_ASSERT(ventana_ == GImGui->CurrentWindow && "a scope's pushes are popped in the window they were pushed in");
  if (vars_ > 0) ImGui::PopStyleVar(vars_);
  if (colores_ > 0) ImGui::PopStyleColor(colores_);
  for (; fuentes_ > 0; --fuentes_) ImGui::PopFont();
  vars_ = colores_ = 0;
  ventana_ = nullptr;
}

// --- text ---

ImVec2 medir(Familia familia, float tamano, std::string_view t) {
  return medir_envuelto(fuente_o_actual(familia, tamano), tamano, t, 0.0f);
}

namespace {

// A label of the current layout, in the current font, wrapped as the
// toolkit wraps a label (at the pushed wrap position): a long text is laid
// out once and only its visible lines are painted.
void etiqueta(std::string_view t) {
  if (t.size() <= TEXTO_CORTO) {
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    return;
  }
  ImGuiWindow* ventana = ImGui::GetCurrentWindow();
  if (ventana->SkipItems) return;
  const ImVec2 pos(ventana->DC.CursorPos.x, ventana->DC.CursorPos.y + ventana->DC.CurrLineTextBaseOffset);
  const float ajuste = ImGui::CalcWrapWidthForPos(ventana->DC.CursorPos, ventana->DC.TextWrapPos);
  ImFont* f = ImGui::GetFont();
  const float tam = ImGui::GetFontSize();
  const ImVec2 m = medir_envuelto(f, tam, t, ajuste);
  const ImRect caja(pos, ImVec2(pos.x + m.x, pos.y + m.y));
  ImGui::ItemSize(m, 0.0f);
  if (!ImGui::ItemAdd(caja, 0)) return;
  pintar_envuelto(ventana->DrawList, f, tam, pos, ImGui::GetColorU32(ImGuiCol_Text), t, ajuste);
}

}  // namespace

void texto(std::string_view t) { etiqueta(t); }

void texto(Familia familia, float tamano, ImU32 color, std::string_view t) {
  Empuje e;
  e.fuente(familia, tamano);
  if (color != 0) e.color(ImGuiCol_Text, color);
  etiqueta(t);
}

void texto_en(ImDrawList* lista, Familia familia, float tamano, ImVec2 pos, ImU32 color, std::string_view t) {
  pintar_envuelto(lista, fuente_o_actual(familia, tamano), tamano, pos, color, t, 0.0f);
}

void texto_anclado(ImDrawList* lista, Familia familia, float tamano, ImVec2 punto, ImVec2 pivote, ImU32 color,
                   std::string_view t) {
  const ImVec2 m = medir(familia, tamano, t);
  texto_en(lista, familia, tamano, ImVec2(std::round(punto.x - m.x * pivote.x), std::round(punto.y - m.y * pivote.y)),
           color, t);
}

// --- user text of any length ---

std::uint64_t huella(std::string_view t) {
  // The length and the first and last 64 bytes, eight at a time: a few
  // cache lines of the text, so that thousands of long texts are told apart
  // in a frame without reading them.
  const std::size_t n = t.size();
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  auto mezclar = [&](std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
  };
  auto palabra = [&](std::size_t i) {
    std::uint64_t v = 0;
    std::memcpy(&v, t.data() + i, std::min<std::size_t>(8, n - i));
    return v;
  };
  const std::size_t cabeza = std::min<std::size_t>(n, 64);
  for (std::size_t i = 0; i < cabeza; i += 8) mezclar(palabra(i));
  if (n > 64) {
    const std::size_t cola = std::max<std::size_t>(64, n - 64);
    for (std::size_t i = cola; i < n; i += 8) mezclar(palabra(i));
  }
  return h;
}

unsigned int caracter(std::string_view t, std::size_t& i) {
  unsigned int c = static_cast<unsigned char>(t[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  const int n = ImTextCharFromUtf8(&c, t.data() + i, t.data() + t.size());
  i += static_cast<std::size_t>(std::max(n, 1));
  return c;
}

namespace {

// The character that ends before byte `i` and the byte it starts at.
unsigned int caracter_previo(std::string_view t, std::size_t& i) {
  std::size_t j = i - 1;
  while (j > 0 && i - j < 4 && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80) --j;
  std::size_t k = j;
  const unsigned int c = caracter(t, k);
  i = j;
  return c;
}

struct ClaveRenglones {
  const ImFont* fuente = nullptr;
  float tamano = 0, ajuste = 0;
  std::uint64_t huella = 0;
  bool operator==(const ClaveRenglones&) const = default;
};

struct HashClave {
  std::size_t operator()(const ClaveRenglones& k) const {
    std::uint64_t h = k.huella;
    h ^= reinterpret_cast<std::uintptr_t>(k.fuente) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<float>{}(k.tamano) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<float>{}(k.ajuste) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

struct RenglonesGuardados {
  Renglones renglones;
  int usado = 0;  // frame of the last use
};

// Layouts of the long texts drawn lately, per toolkit context; a layout not
// used for a few seconds' worth of frames is dropped.
struct CacheRenglones {
  ImGuiContext* contexto = nullptr;
  std::unordered_map<ClaveRenglones, RenglonesGuardados, HashClave> mapa;
  int barrido = 0;
};
thread_local CacheRenglones g_renglones;
constexpr int CUADROS_SIN_USO = 300;

Renglones disponer(ImFont* f, float tamano, std::string_view t, float ajuste) {
  Renglones r;
  r.alto_linea = tamano;
  const char* base = t.data();
  const std::size_t n = t.size();
  const float escala = tamano / f->FontSize;
  auto agregar = [&](std::size_t a, std::size_t b) {
    r.lineas.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
    r.tamano.x = std::max(r.tamano.x, f->CalcTextSizeA(tamano, FLT_MAX, 0.0f, base + a, base + b).x);
  };
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t salto = std::min(t.find('\n', pos), n);
    if (ajuste <= 0 || salto == pos) {
      agregar(pos, salto);
    } else {
      // As the toolkit wraps: at the last word that fits (inside a word
      // wider than the line), and the blanks after a wrap are skipped.
      std::size_t i = pos;
      while (i < salto) {
        std::size_t fin = static_cast<std::size_t>(f->CalcWordWrapPositionA(escala, base + i, base + salto, ajuste) - base);
        if (fin <= i) {
          fin = i;
          caracter(t, fin);
          fin = std::min(fin, salto);
        }
        agregar(i, fin);
        i = fin;
        while (i < salto && (base[i] == ' ' || base[i] == '\t')) ++i;
      }
    }
    pos = salto + 1;
  }
  r.tamano.y = static_cast<float>(std::max<std::size_t>(r.lineas.size(), 1)) * r.alto_linea;
  return r;
}

// One line in pieces of at most PIEZA bytes (4 vertices a character), the
// pieces beyond the clip rectangle's right edge not drawn.
constexpr std::size_t PIEZA = 1024;

void pintar_linea(ImDrawList* l, ImFont* f, float tamano, ImVec2 pos, ImU32 color, std::string_view t,
                  const ImVec4& recorte) {
  float x = pos.x;
  std::size_t i = 0;
  while (i < t.size() && x <= recorte.z) {
    std::size_t fin = std::min(t.size(), i + PIEZA);
    while (fin < t.size() && fin > i + 1 && (static_cast<unsigned char>(t[fin]) & 0xC0) == 0x80) --fin;
    const char* a = t.data() + i;
    const char* b = t.data() + fin;
    const float ancho = fin < t.size() ? f->CalcTextSizeA(tamano, FLT_MAX, 0.0f, a, b).x : 0.0f;
    if (fin == t.size() || x + ancho >= recorte.x) l->AddText(f, tamano, ImVec2(x, pos.y), color, a, b);
    x += ancho;
    i = fin;
  }
}

}  // namespace

const Renglones& renglones(ImFont* f, float tamano, std::string_view t, float ajuste) {
  CacheRenglones& c = g_renglones;
  ImGuiContext* contexto = ImGui::GetCurrentContext();
  if (c.contexto != contexto) {
    c.mapa.clear();
    c.contexto = contexto;
  }
  const int cuadro = contexto ? ImGui::GetFrameCount() : 0;
  if (cuadro - c.barrido > 60 || cuadro < c.barrido) {
    std::erase_if(c.mapa, [&](const auto& e) { return cuadro - e.second.usado > CUADROS_SIN_USO; });
    c.barrido = cuadro;
  }
  const ClaveRenglones clave{f, tamano, std::max(ajuste, 0.0f), huella(t)};
  auto it = c.mapa.find(clave);
  if (it == c.mapa.end() || (!it->second.renglones.lineas.empty() &&
                             it->second.renglones.lineas.back().hasta > t.size())) {
    it = c.mapa.insert_or_assign(clave, RenglonesGuardados{disponer(f, tamano, t, clave.ajuste), cuadro}).first;
  }
  it->second.usado = cuadro;
  return it->second.renglones;
}

ImVec2 medir_envuelto(ImFont* f, float tamano, std::string_view t, float ajuste) {
  if (t.size() <= TEXTO_CORTO) return f->CalcTextSizeA(tamano, FLT_MAX, std::max(ajuste, 0.0f), t.data(), t.data() + t.size());
  return renglones(f, tamano, t, ajuste).tamano;
}

void pintar_envuelto(ImDrawList* lista, ImFont* f, float tamano, ImVec2 pos, ImU32 color, std::string_view t,
                     float ajuste) {
  if (t.empty() || (color & IM_COL32_A_MASK) == 0) return;
  if (t.size() <= TEXTO_CORTO) {
    lista->AddText(f, tamano, pos, color, t.data(), t.data() + t.size(), std::max(ajuste, 0.0f));
    return;
  }
  const Renglones& r = renglones(f, tamano, t, ajuste);
  const ImVec4 recorte = lista->_CmdHeader.ClipRect;
  const float alto = r.alto_linea;
  if (alto <= 0 || r.lineas.empty()) return;
  const auto n = static_cast<long long>(r.lineas.size());
  const long long primero = std::max(0LL, static_cast<long long>(std::floor((recorte.y - pos.y) / alto)));
  const long long ultimo = std::min(n - 1, static_cast<long long>(std::ceil((recorte.w - pos.y) / alto)));
  for (long long i = primero; i <= ultimo; ++i) {
    const Renglones::Linea& ln = r.lineas[static_cast<std::size_t>(i)];
    pintar_linea(lista, f, tamano, ImVec2(pos.x, pos.y + static_cast<float>(i) * alto), color,
                 t.substr(ln.desde, ln.hasta - ln.desde), recorte);
  }
}

namespace {

// The advance of each character as the toolkit measures it (no kerning):
// a text's width is the sum of its characters' advances.
struct Avances {
  ImFont* f;
  float escala;
  float de(unsigned int c) const {
    const float a = static_cast<int>(c) < f->IndexAdvanceX.Size ? f->IndexAdvanceX.Data[c] : f->FallbackAdvanceX;
    return a * escala;
  }
};

Avances avances(Familia familia, float tamano) {
  ImFont* f = fuente_o_actual(familia, tamano);
  return {f, tamano / f->FontSize};
}

// True when the text measures at most `maximo` on its lines (stops early).
bool cabe(std::string_view t, float maximo, const Avances& av) {
  float linea = 0;
  for (std::size_t i = 0; i < t.size();) {
    const unsigned int c = caracter(t, i);
    if (c == '\n') {
      linea = 0;
    } else if (c != '\r') {
      linea += av.de(c);
      if (linea > maximo) return false;
    }
  }
  return true;
}

}  // namespace

std::string acortar_medio(std::string_view t, float maximo, Familia familia, float tamano) {
  const Avances av = avances(familia, tamano);
  if (cabe(t, maximo, av)) return std::string(t);
  // Taking out the middle character again and again leaves the first
  // ceil(m / 2) and the last floor(m / 2) characters of the text (m kept):
  // the widest such pair that fits with "…", at least 4 characters, found by
  // growing both ends, never reading more of the text than is kept.
  const float puntos = av.de(0x2026);
  std::size_t fin_prefijo = 0, inicio_sufijo = t.size();
  float ancho = puntos;
  std::size_t m = 0;
  bool total = false;  // the text has fewer than 5 characters
  while (true) {
    // Character m + 1 joins the prefix when m + 1 is odd, else the suffix.
    const bool al_prefijo = (m % 2) == 0;
    if (fin_prefijo >= inicio_sufijo) {
      total = true;
      break;
    }
    std::size_t i = al_prefijo ? fin_prefijo : inicio_sufijo;
    const unsigned int c = al_prefijo ? caracter(t, i) : caracter_previo(t, i);
    const float nuevo = ancho + av.de(c);
    if (m >= 4 && nuevo > maximo) break;
    ancho = nuevo;
    (al_prefijo ? fin_prefijo : inicio_sufijo) = i;
    ++m;
  }
  if (total && m < 5) {
    // Too few characters to take any out: the dots go in the middle.
    std::u32string c = texto::a_u32(t);
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(c.size() / 2), U'…');
    return texto::a_utf8(c);
  }
  // The dots at index floor(m / 2) of the kept characters.
  std::string prefijo(t.substr(0, fin_prefijo)), sufijo(t.substr(inicio_sufijo));
  const std::size_t antes = m / 2, en_prefijo = (m + 1) / 2;
  if (antes < en_prefijo) {
    // The last character of the prefix goes after the dots.
    std::size_t i = prefijo.size();
    caracter_previo(prefijo, i);
    sufijo.insert(0, prefijo.substr(i));
    prefijo.resize(i);
  }
  return prefijo + "…" + sufijo;
}

std::string acortar_final(std::string_view t, float maximo, Familia familia, float tamano) {
  const Avances av = avances(familia, tamano);
  if (cabe(t, maximo, av)) return std::string(t);
  // The longest beginning that fits with "…" (its lines measured as the toolkit does).
  const float puntos = av.de(0x2026);
  float linea = 0, mayor = 0;
  std::size_t corte = 0;
  for (std::size_t i = 0; i < t.size();) {
    const unsigned int c = caracter(t, i);
    if (c == '\n') {
      linea = 0;
    } else if (c != '\r') {
      linea += av.de(c);
      mayor = std::max(mayor, linea);
    }
    if (std::max(mayor, linea + puntos) > maximo) break;
    corte = i;
  }
  return std::string(t.substr(0, corte)) + "…";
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
  Empuje e;
  e.emergente();
  // A disabled control's tooltip is read as any other: not dimmed with it.
  if (GImGui->DisabledStackSize > 0) e.var(ImGuiStyleVar_Alpha, GImGui->DisabledAlphaBackup);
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
