#include "marco/texto_seleccionable.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "texto/texto.hpp"

namespace tesmora::ui {
namespace {

// The one selection of the window, per toolkit context.
struct EstadoSeleccion {
  ImGuiContext* contexto = nullptr;
  ImGuiID id = 0;  // the item that holds it; 0: none
  std::uint64_t huella = 0;
  std::size_t largo = 0;  // the text it was made in (fingerprint and length)
  std::size_t ancla = 0, cursor = 0;  // byte offsets: where it started, where it ends now
  bool arrastrando = false;  // the button that started it is still down
  bool movio = false;        // the pointer went past the drag threshold
  bool palabra = false;      // it started with a double click
  int visto = -10;           // the last frame its item was laid out in
  std::string copia;         // the selected bytes
};
thread_local EstadoSeleccion g_sel;

EstadoSeleccion& estado() {
  EstadoSeleccion& s = g_sel;
  ImGuiContext* c = ImGui::GetCurrentContext();
  if (s.contexto != c) {
    s = EstadoSeleccion{};
    s.contexto = c;
  }
  return s;
}

void vaciar(EstadoSeleccion& s) {
  ImGuiContext* c = s.contexto;
  std::string copia = std::move(s.copia);
  copia.clear();
  s = EstadoSeleccion{};
  s.contexto = c;
  s.copia = std::move(copia);
}

// Its item was laid out in this frame or the last one (a later frame is
// another context's, made where a destroyed one was).
bool vigente(const EstadoSeleccion& s) {
  const int cuadro = ImGui::GetFrameCount();
  return s.id != 0 && s.visto >= cuadro - 1 && s.visto <= cuadro;
}

void copiar(EstadoSeleccion& s, std::string_view t) {
  const std::size_t a = std::min({s.ancla, s.cursor, t.size()});
  const std::size_t b = std::min(std::max(s.ancla, s.cursor), t.size());
  s.copia.assign(t.data() + a, b - a);
}

// The byte where the character that ends at `i` starts.
std::size_t anterior(std::string_view t, std::size_t i) {
  if (i == 0) return 0;
  std::size_t j = i - 1;
  while (j > 0 && i - j < 4 && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80) --j;
  return j;
}

// A character's advance as the toolkit measures a line (no kerning).
struct Avances {
  ImFont* f;
  float escala;
  float de(unsigned int c) const {
    if (c == '\r') return 0;
    const float a = static_cast<int>(c) < f->IndexAdvanceX.Size ? f->IndexAdvanceX.Data[c] : f->FallbackAdvanceX;
    return a * escala;
  }
  float ancho(std::string_view t) const {
    float x = 0;
    for (std::size_t i = 0; i < t.size();) x += de(caracter(t, i));
    return x;
  }
};

// 0 letters, digits and "_", 1 blanks, 2 anything else.
int clase(unsigned int c) {
  if (c < 0x80) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return 0;
    return c == ' ' || c == '\t' ? 1 : 2;
  }
  const auto u = static_cast<char32_t>(c);
  if (texto::es_letra(u) || texto::es_numerico(u)) return 0;
  return texto::es_espacio(u) ? 1 : 2;
}

// The scroll area the text is in follows a pointer dragged past its top or
// bottom edge, faster the farther it is.
void seguir_puntero(ImGuiWindow* ventana, float y) {
  const float arriba = ventana->InnerRect.Min.y, abajo = ventana->InnerRect.Max.y;
  float d = 0;
  if (y < arriba) d = y - arriba;
  if (y > abajo) d = y - abajo;
  if (d == 0 || ventana->ScrollMax.y <= 0) return;
  const float paso = std::clamp(d, -200.0f, 200.0f) * 12.0f * ImGui::GetIO().DeltaTime;
  ImGui::SetScrollY(ventana, std::clamp(ventana->Scroll.y + paso, 0.0f, ventana->ScrollMax.y));
  pedir_repintado(1.0 / 60.0);
}

// The selection's highlight on the lines of the text inside the clip rectangle.
void pintar_resaltado(ImDrawList* lista, ImFont* f, float tamano, ImVec2 pos, std::string_view t, float ajuste,
                      std::size_t a, std::size_t b, ImU32 color) {
  const Renglones& r = renglones(f, tamano, t, ajuste);
  const float alto = r.alto_linea;
  if (alto <= 0 || r.lineas.empty() || a >= b) return;
  const Avances av{f, tamano / f->FontSize};
  const ImVec4 recorte = lista->_CmdHeader.ClipRect;
  const auto n = static_cast<long long>(r.lineas.size());
  const long long primero = std::max(0LL, static_cast<long long>(std::floor((recorte.y - pos.y) / alto)));
  const long long ultimo = std::min(n - 1, static_cast<long long>(std::ceil((recorte.w - pos.y) / alto)));
  const float salto = av.de(' ');
  for (long long i = primero; i <= ultimo; ++i) {
    const Renglones::Linea& ln = r.lineas[static_cast<std::size_t>(i)];
    if (b <= ln.desde || a > ln.hasta) continue;
    const std::size_t d = std::max<std::size_t>(a, ln.desde), h = std::min<std::size_t>(b, ln.hasta);
    const float x0 = pos.x + av.ancho(t.substr(ln.desde, d - ln.desde));
    float x1 = x0 + av.ancho(t.substr(d, h - d));
    // The selection goes on past the line's end: its break shows selected too.
    if (b > ln.hasta && i + 1 < n) x1 += salto;
    if (x1 <= x0) continue;
    const float y = pos.y + static_cast<float>(i) * alto;
    lista->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + alto), color);
  }
}

}  // namespace

std::size_t desplazamiento_en(ImFont* f, float tamano, std::string_view t, float ajuste, ImVec2 pos, ImVec2 p) {
  if (t.empty()) return 0;
  const Renglones& r = renglones(f, tamano, t, ajuste);
  if (r.lineas.empty() || r.alto_linea <= 0) return 0;
  if (p.y < pos.y) return 0;
  const double fila = std::floor((p.y - pos.y) / r.alto_linea);
  if (fila >= static_cast<double>(r.lineas.size())) return t.size();
  const Renglones::Linea& ln = r.lineas[static_cast<std::size_t>(fila)];
  const Avances av{f, tamano / f->FontSize};
  float x = pos.x;
  for (std::size_t i = ln.desde; i < ln.hasta;) {
    const std::size_t antes = i;
    const float w = av.de(caracter(t, i));
    if (p.x < x + w / 2) return antes;
    x += w;
  }
  return ln.hasta;
}

std::pair<std::size_t, std::size_t> palabra_en(std::string_view t, std::size_t i) {
  i = std::min(i, t.size());
  if (i == t.size() || t[i] == '\n') {
    if (i == 0 || t[i - 1] == '\n') return {i, i};
    i = anterior(t, i);
  }
  std::size_t fin = i;
  const int k = clase(caracter(t, fin));
  if (k == 2) return {i, fin};
  std::size_t inicio = i;
  while (inicio > 0) {
    const std::size_t previo = anterior(t, inicio);
    std::size_t j = previo;
    if (clase(caracter(t, j)) != k) break;
    inicio = previo;
  }
  while (fin < t.size()) {
    std::size_t j = fin;
    if (clase(caracter(t, j)) != k) break;
    fin = j;
  }
  return {inicio, fin};
}

RespuestaTexto texto_seleccionable(ImGuiID id, const ImRect& zona, ImDrawList* lista, ImFont* f, float tamano,
                                   ImVec2 pos, ImU32 color, ImU32 resaltado, std::string_view t, float ajuste) {
  EstadoSeleccion& s = estado();
  ImGuiContext& g = *GImGui;
  ImGuiWindow* ventana = g.CurrentWindow;
  const ImGuiIO& io = g.IO;
  RespuestaTexto r;

  bool propia = s.id == id;
  if (propia && (!vigente(s) || s.largo != t.size() || s.huella != huella(t))) {
    vaciar(s);
    propia = false;
  }
  if (propia) s.visto = g.FrameCount;

  r.encima = ImGui::ItemHoverable(zona, id);
  auto donde = [&] { return desplazamiento_en(f, tamano, t, ajuste, pos, io.MousePos); };
  if (r.encima && io.MouseClicked[0]) {
    vaciar(s);
    s.id = id;
    s.huella = huella(t);
    s.largo = t.size();
    s.visto = g.FrameCount;
    s.arrastrando = true;
    const std::size_t o = donde();
    if (io.MouseDoubleClicked[0]) {
      const auto [a, b] = palabra_en(t, o);
      s.ancla = a;
      s.cursor = b;
      s.palabra = true;
    } else {
      s.ancla = s.cursor = o;
    }
    copiar(s, t);
    propia = true;
    ImGui::SetActiveID(id, ventana);
    ImGui::SetFocusID(id, ventana);
    ImGui::FocusWindow(ventana);
  } else if (propia && !s.arrastrando && !r.encima && (io.MouseClicked[0] || io.MouseClicked[1])) {
    // A press somewhere else; the rows of a pop-up menu (its "Copiar") keep it.
    const bool en_emergente = g.HoveredWindow && (g.HoveredWindow->Flags & ImGuiWindowFlags_Popup);
    if (!en_emergente) {
      vaciar(s);
      propia = false;
    }
  }

  if (propia && s.arrastrando) {
    if (g.ActiveId == id && io.MouseDown[0]) {
      r.arrastrando = true;
      if (!s.palabra && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) s.movio = true;
      if (s.movio) {
        seguir_puntero(ventana, io.MousePos.y);
        const std::size_t o = donde();
        if (o != s.cursor) {
          s.cursor = o;
          copiar(s, t);
        }
      }
    } else {
      s.arrastrando = false;
      if (g.ActiveId == id) {
        ImGui::ClearActiveID();
        if (!s.movio && !s.palabra) {
          r.clic = ImGui::IsMouseHoveringRect(zona.Min, zona.Max);
          s.cursor = s.ancla;
          s.copia.clear();
        }
      }
    }
  }
  if (r.encima || r.arrastrando) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);

  if (propia && s.ancla != s.cursor) {
    pintar_resaltado(lista, f, tamano, pos, t, ajuste, std::min(s.ancla, s.cursor), std::max(s.ancla, s.cursor),
                     resaltado);
  }
  pintar_envuelto(lista, f, tamano, pos, color, t, ajuste);
  return r;
}

void seleccion_fuera_de_vista(ImGuiID id) {
  EstadoSeleccion& s = estado();
  if (s.id != id || !vigente(s)) return;
  s.visto = ImGui::GetFrameCount();
  if (s.arrastrando && !ImGui::GetIO().MouseDown[0]) {
    s.arrastrando = false;
    if (GImGui->ActiveId == id) ImGui::ClearActiveID();
  }
}

bool hay_seleccion() {
  const EstadoSeleccion& s = estado();
  return vigente(s) && s.ancla != s.cursor;
}

const std::string& texto_seleccionado() {
  EstadoSeleccion& s = estado();
  if (!hay_seleccion()) s.copia.clear();
  return s.copia;
}

std::optional<std::string> seleccion_de(ImGuiID id) {
  const EstadoSeleccion& s = estado();
  if (s.id != id || !hay_seleccion()) return std::nullopt;
  return s.copia;
}

void quitar_seleccion() { vaciar(estado()); }

}  // namespace tesmora::ui
