// The run's overlays on the canvas, rebuilt from the run every frame.
#include "lienzo/superposiciones.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "estilo/tema.hpp"
#include "expr/expresion.hpp"
#include "lienzo/entrada_en_linea.hpp"
#include "lienzo/lienzo.hpp"
#include "marco/paneles.hpp"
#include "marco/ui.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

constexpr ColorTema COLOR_TENUE{rgb(0x5c6660), rgb(0x9ba7a0)};
constexpr ColorTema BLANCO_PAPEL{IM_COL32_WHITE, rgb(0x121914)};
constexpr ColorTema RELLENO_VERDE{rgb(0xd3f9de), rgb(0x10341d)};
constexpr ColorTema TEXTO_RAMA{rgb(0x0b5d29), rgb(0x86efac)};

// Fraction of the text's size taken back from the anchor point: 0 at the start, 0.5 at the centre,
// 1 at the end.
float pivote(Anclaje a) { return a == Anclaje::Inicio ? 0.0f : a == Anclaje::Centro ? 0.5f : 1.0f; }

// A block lies inside a function when one of its top-level blocks is it or holds it.
bool dentro_de(const Funcion& f, const std::string& id) {
  return std::any_of(f.body.begin(), f.body.end(), [&](const Bloque& b) { return contiene_bloque(b, id); });
}

// Puts sep only between items; an empty list gives an empty string.
std::string unir(const std::vector<std::string>& partes, std::string_view sep) {
  std::string r;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i) r += sep;
    r += partes[i];
  }
  return r;
}

// The comma-separated parts of a text, each trimmed.
std::vector<std::string> partes(std::string_view t) {
  // "a ,  b" gives {"a", "b"}.
  std::vector<std::string> r = dividir_por_comas(t);
  for (std::string& p : r) p = std::string(texto::recortar(p));
  return r;
}

// The expressions a block evaluates, as shown above it while it is current.
std::vector<std::string> expresiones(const Bloque& b) {
  using C = ContenidoBloque;
  const auto& c = b.contenido;
  // A scalar declaration evaluates nothing shown, so it gets no current-expression overlay; an
  // array one shows its size. A for loop shows its test as "variable <= to". A call's arguments
  // are listed one by one, so each can get its values filled in.
  if (const auto* x = c.como<C::Declarar>()) return x->isArray ? std::vector<std::string>{x->size} : std::vector<std::string>{};
  if (const auto* x = c.como<C::Asignar>()) return {x->expr};
  if (const auto* x = c.como<C::Salida>()) return {x->expr};
  if (const auto* x = c.como<C::Si>()) return {x->cond};
  if (const auto* x = c.como<C::Mientras>()) return {x->cond};
  if (const auto* x = c.como<C::HacerMientras>()) return {x->cond};
  if (const auto* x = c.como<C::Para>()) return {x->variable + " <= " + x->to};
  if (const auto* x = c.como<C::Llamar>()) return partes(x->args);
  return {};
}

}  // namespace

// The age is the steps since the result, and a result from a later step counts as age 0. Ages 0
// and 1 give 1; age 10 gives 0.75; age 26 and anything older give the floor of 0.35.
float frescura(std::uint64_t pasos, std::uint64_t paso) {
  const std::uint64_t edad = paso > pasos ? 0 : pasos - paso;
  if (edad < 2) return 1.0f;
  return std::max(1.0f - static_cast<float>(edad) / 40.0f, 0.35f);
}

// Values are filled into each expression. If that changes the text, both forms are shown, each cut
// to 50 characters; if nothing changed, only the expression is shown, cut to 70.
std::optional<std::string> texto_expresion_actual(const Bloque& bloque, const TablaValores& valores) {
  const std::vector<std::string> es = expresiones(bloque);
  if (es.empty()) return std::nullopt;
  std::vector<std::string> vs;
  vs.reserve(es.size());
  for (const std::string& e : es) vs.push_back(sustituir_valores(e, valores));
  const std::string E = unir(es, ", "), V = unir(vs, ", ");
  if (V != E) return recortar_texto(E, 50) + "   →   " + recortar_texto(V, 50);
  return recortar_texto(E, 70);
}

// Filled in a fixed order. Nothing is filled without a run. Counts appear when the option is on
// and some exist. Everything else needs debug mode: taken branches, last-result pills, then the
// visible function's values, then declaration pills and the current expression, and these last two
// need those values.
SuperposicionesEjecucion preparar_superposiciones(const App& app, const Funcion& visible) {
  SuperposicionesEjecucion s;
  if (!app.ejecucion) return s;
  const SesionEjecucion& run = *app.ejecucion;
  if (app.conteo && !run.conteo.empty()) s.conteo = &run.conteo;
  if (!app.ajustes.depurar) return s;
  s.depurar = true;
  if (!run.rama.empty()) s.rama = &run.rama;
  // Result pills go in first, so a declaration pill added below replaces any result pill with the
  // same block id.
  for (const auto& [id, r] : run.ultimo_resultado) {
    s.pastillas[id] = {recortar_texto("⇒ " + r.texto, 42), frescura(run.pasos, r.paso)};
  }
  // Reverse order: the last frame whose name is the visible function's supplies the values. Keys
  // are lowercased, and a variable without a value shows "?".
  for (auto it = run.marcos.rbegin(); it != run.marcos.rend(); ++it) {
    if (it->nombre != visible.name) continue;
    TablaValores t;
    for (const VariableVisible& v : it->variables) {
      t[texto::minusculas(v.nombre)] = ValorVisible{v.valor.value_or("?"), v.elementos};
    }
    s.valores = std::move(t);
    break;
  }
  if (!s.valores) return s;
  // Every function is walked, but dentro_de lets through only declarations inside the visible
  // function. Their pills have full freshness.
  for (const Funcion& f : app.programa.functions) {
    visitar_bloques(f.body, [&](const Bloque& b) {
      const auto* d = b.contenido.como<ContenidoBloque::Declarar>();
      if (d == nullptr || !dentro_de(visible, b.id)) return;
      const std::vector<std::string> nombres = partes(d->names);
      // The watch text is limited to 60 characters when built and cut to 60 again after the parts
      // are joined with " · ".
      constexpr std::size_t LETRAS = 60;
      s.pastillas[b.id] = {recortar_texto(unir(textos_vigilancia(nombres, *s.valores, LETRAS), " · "), LETRAS), 1.0f};
    });
  }
  if (run.lugar) {
    // The current block is looked up across all functions, but the expression is shown only where
    // that block has a node on the canvas.
    if (const Bloque* b = buscar_bloque_en_funciones(app.programa.functions, run.lugar->bloque)) {
      if (auto t = texto_expresion_actual(*b, *s.valores)) s.expresion = std::make_pair(b->id, std::move(*t));
    }
  }
  return s;
}

// If the run recorded a branch for this label's block, the side taken is drawn in bold inside a
// green pill and the other side is dimmed. A label with no recorded branch gets the usual muted
// text. Plain text is never below 4 px.
void pintar_etiqueta(ImDrawList* dl, const trazo::Etiqueta& e, ImVec2 pos, float z,
                     const SuperposicionesEjecucion& sup) {
  const ImVec2 piv(pivote(e.anclaje_h), pivote(e.anclaje_v));
  if (sup.rama) {
    if (auto it = sup.rama->find(e.bloque); it != sup.rama->end()) {
      if (it->second == e.verdadero) {
        const float t = 11 * z;
        const ImVec2 m = medir_en(Familia::Negrita, t, e.texto);
        const ImVec2 p(pos.x - m.x * piv.x, pos.y - m.y * piv.y);
        pastilla(dl, p, m, 5 * z, 2 * z, 4 * z, RELLENO_VERDE(), std::nullopt);
        ui::pintar_envuelto(dl, fuente_lienzo(Familia::Negrita, t), t, p, TEXTO_RAMA(), e.texto, 0.0f);
      } else {
        const ImU32 c = OSCURO ? desde_premultiplicado(62, 67, 64, 102) : desde_premultiplicado(37, 41, 38, 102);
        texto_lienzo(dl, Familia::Proporcional, std::max(11 * z, 4.0f), pos, piv, c, e.texto);
      }
      return;
    }
  }
  texto_lienzo(dl, Familia::Proporcional, std::max(11 * z, 4.0f), pos, piv, COLOR_TENUE(), e.texto);
}

namespace {
bool forma_alta(FormaNodo f) { return f == FormaNodo::Decision || f == FormaNodo::Ciclo; }
}  // namespace

void pintar_conteo(ImDrawList* dl, const NodoDiagrama& n, ImVec2 a, ImVec2 b, float z,
                   const SuperposicionesEjecucion& sup) {
  // Counts are hidden at zoom 0.4 or below. For decisions and loops the count sits under the node,
  // ending 12 units left of its centre; for other shapes it sits 10 units to the right, centred
  // vertically.
  if (!sup.conteo || z <= 0.4f) return;
  const auto it = sup.conteo->find(n.id);
  if (it == sup.conteo->end()) return;
  const std::string t = "×" + std::to_string(it->second);
  const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
  if (forma_alta(n.forma)) {
    texto_lienzo(dl, Familia::Proporcional, 11.5f * z, ImVec2(cx - 12 * z, b.y + 4 * z), ImVec2(1, 0), COLOR_TENUE(), t);
  } else {
    texto_lienzo(dl, Familia::Proporcional, 11.5f * z, ImVec2(b.x + 10 * z, cy), ImVec2(0, 0.5f), COLOR_TENUE(), t);
  }
}

// Each round looks for the first occupied box that overlaps the box (with the gap added) at its
// current lift, then raises the box so its bottom rests hueco above that box's top. A box at y
// 100..120, an occupied box at 110..130 and a gap of 4: the lift is 120 - 106 = 14, giving
// 86..106, which then touches nothing.
float subir_sin_tapar(const Rectf& caja, const std::vector<Rectf>& ocupados, float hueco) {
  float subida = 0;
  // Each round clears one pill; a pill is cleared once, so this ends.
  for (std::size_t ronda = 0; ronda <= ocupados.size(); ++ronda) {
    const float y0 = caja.min.y - subida, y1 = caja.max.y - subida;
    const Rectf* choque = nullptr;
    for (const Rectf& r : ocupados) {
      if (caja.min.x < r.max.x && r.min.x < caja.max.x && y0 < r.max.y + hueco && r.min.y - hueco < y1) {
        choque = &r;
        break;
      }
    }
    if (!choque) break;
    subida += y1 - (choque->min.y - hueco);
  }
  return subida;
}

std::vector<Rectf> pintar_pastillas(ImDrawList* dl, const App& app, const SuperposicionesEjecucion& sup, ImVec2 o,
                                    float borde_derecho) {
  const float z = app.zoom;
  // Pills need debug mode and a zoom above 0.4. Nodes more than 200 px outside the canvas are
  // skipped. Each pill painted is recorded so the expression pill can avoid it.
  if (!sup.depurar || z <= 0.4f) return {};
  const Rectf& c = app.rect_lienzo;
  auto pantalla = [&](float x, float y) { return ImVec2(o.x + x * z, o.y + y * z); };
  auto lejos = [&](ImVec2 a, ImVec2 b) {
    return b.x < c.min.x - 200 || a.x > c.max.x + 200 || b.y < c.min.y - 200 || a.y > c.max.y + 200;
  };
  std::vector<Rectf> ocupados;  // the value pills painted, for the current expression to keep clear of
  if (!sup.pastillas.empty()) {
    const float tam = std::max(11.5f * z, 7.0f);
    ImFont* f = fuente_lienzo(Familia::Proporcional, tam);
    for (const NodoDiagrama& n : app.disposicion.nodos) {
      const auto it = sup.pastillas.find(n.id);
      if (it == sup.pastillas.end()) continue;
      const ImVec2 a = pantalla(n.rect.x0, n.rect.y0), b = pantalla(n.rect.x1, n.rect.y1);
      if (lejos(a, b)) continue;
      // The label loses characters from its end until it fits; one longer
      // than any row can show starts from its first 1000 characters.
      std::string t = it->second.first;
      if (const std::size_t corte = texto::desplazamiento(t, 1000); corte < t.size()) t = t.substr(0, corte) + "…";
      std::optional<std::uint32_t> conteo;
      if (sup.conteo) {
        if (const auto c = sup.conteo->find(n.id); c != sup.conteo->end()) conteo = c->second;
      }
      // For decisions and loops the pill starts 22% of the node's width in from its right edge,
      // above the node. Other shapes put it to the right of the node, 40 units out when a count is
      // shown and 12 units out when not.
      float x = forma_alta(n.forma) ? b.x - 0.22f * (b.x - a.x) : b.x + (conteo ? 40 * z : 12 * z);
      if (conteo && !forma_alta(n.forma)) {
        // A count of many digits ends past the usual place: the pill keeps clear of it.
        const float ancho_conteo = medir_en(Familia::Proporcional, 11.5f * z, "×" + std::to_string(*conteo)).x;
        // At zoom 1 with a count 45 px wide: max(b.x+40, b.x+10+45+12) = b.x+67.
        x = std::max(x, b.x + 10 * z + ancho_conteo + 12 * z);
      }
      // The pill gets at least 60 px even when the right border is closer.
      const float limite = std::max(borde_derecho - x - 22 * z, 60.0f);
      ImVec2 m = f->CalcTextSizeA(tam, FLT_MAX, 0, t.c_str());
      // Each round keeps all but the last 4 characters, drops any ellipses left at the end, and
      // adds one "…", so the text shrinks by 3 characters per round. "⇒ abcdefgh" (10) becomes "⇒
      // abcd…" (7) and then "⇒ a…" (4). Shortening stops below 7 characters even if the text still
      // does not fit.
      while (m.x > limite && texto::contar(t) >= 7) {
        std::string corto = texto::subcadena(t, 0, texto::contar(t) - 4);
        while (corto.size() >= 3 && corto.compare(corto.size() - 3, 3, "…") == 0) corto.resize(corto.size() - 3);
        t = corto + "…";
        m = f->CalcTextSizeA(tam, FLT_MAX, 0, t.c_str());
      }
      const float y = forma_alta(n.forma) ? a.y - 3 * z - m.y : (a.y + b.y) / 2 - m.y / 2;
      // Freshness 1 gives full opacity, and the 0.35 floor gives 0.5125, which is alpha 131 on the
      // ink colour.
      const float opacidad = 0.25f + 0.75f * it->second.second;
      const ImU32 relleno = (tinta() & ~IM_COL32_A_MASK) |
                            (static_cast<ImU32>(std::lround(255 * opacidad)) << IM_COL32_A_SHIFT);
      pastilla(dl, ImVec2(x, y), m, 7 * z, 3 * z, 5 * z, relleno, std::nullopt);
      ui::pintar_envuelto(dl, f, tam, ImVec2(x, y), BLANCO_PAPEL(), t, 0.0f);
      // The padding recorded (7 and 3) matches the padding the pill is drawn with.
      ocupados.push_back(Rectf{{x - 7 * z, y - 3 * z}, {x + m.x + 7 * z, y + m.y + 3 * z}});
    }
  }
  // The expression pill is centred 12 units above its node, lifted clear of the value pills with a
  // 4-unit gap and then added to the occupied boxes. Only the first node with that id gets one.
  if (sup.expresion) {
    for (const NodoDiagrama& n : app.disposicion.nodos) {
      if (n.id != sup.expresion->first) continue;
      const ImVec2 a = pantalla(n.rect.x0, n.rect.y0), b = pantalla(n.rect.x1, n.rect.y1);
      const float tam = std::max(12.5f * z, 8.0f);
      const std::string& t = sup.expresion->second;
      const ImVec2 m = medir_en(Familia::Proporcional, tam, t);
      ImVec2 p((a.x + b.x) / 2 - m.x / 2, a.y - 12 * z - m.y);
      const Rectf propia{{p.x - 9 * z, p.y - 5 * z}, {p.x + m.x + 9 * z, p.y + m.y + 5 * z}};
      const float subida = subir_sin_tapar(propia, ocupados, 4 * z);
      p.y -= subida;
      ocupados.push_back(Rectf{{propia.min.x, propia.min.y - subida}, {propia.max.x, propia.max.y - subida}});
      pastilla(dl, p, m, 9 * z, 5 * z, 6 * z, RELLENO_VERDE(), std::make_pair(rgb(0x16a34a), 1.2f));
      ui::pintar_envuelto(dl, fuente_lienzo(Familia::Proporcional, tam), tam, p, tinta(), t, 0.0f);
      break;
    }
  }
  return ocupados;
}

namespace {

// The box beside the input block the run waits at, when that block is on the canvas.
void caja_entrada(App& app) {
  // Shown only while the run waits for input with a pending request whose block is laid out on the
  // canvas. Node coordinates go to the screen as canvas corner + scroll offset + position × zoom.
  if (!app.ejecucion) return;
  SesionEjecucion& run = *app.ejecucion;
  if (run.estado != EstadoSesion::EsperandoEntrada || !run.pendiente) return;
  const auto it = std::find_if(app.disposicion.nodos.begin(), app.disposicion.nodos.end(),
                               [&](const NodoDiagrama& n) { return n.id == run.pendiente->bloque; });
  if (it == app.disposicion.nodos.end()) return;
  const float z = app.zoom;
  const Rectf& c = app.rect_lienzo;
  const float ox = c.min.x + app.desplazamiento.x, oy = c.min.y + app.desplazamiento.y;
  const float x0 = ox + it->rect.x0 * z, x1 = ox + it->rect.x1 * z;
  const float y0 = oy + it->rect.y0 * z, y1 = oy + it->rect.y1 * z;
  Vec2f pos = posicion_entrada_en_linea(x0, y0, x1, y1, c.min.x, c.max.x);
  // Its height as laid out on the previous frame (a typical one before that).
  const ImGuiWindow* caja = ImGui::FindWindowByName("##entrada-en-linea");
  const float alto = caja && caja->Size.y > 0 ? caja->Size.y : 130.0f;
  pos.y = ajustar_entrada_vertical(pos.y, y0, y1, c.min.y, c.max.y, alto);
  const SolicitudEntrada solicitud = *run.pendiente;
  bool enviado = false;
  mostrar_caja_entrada(ImVec2(pos.x, pos.y), solicitud, app.entrada_en_linea, app.enfocar_entrada, enviado,
                       app.menu_abierto.has_value());
  // On send, the typed text is moved out and the field is left empty. The run is checked again
  // before answering, and focus is asked for the next request.
  if (enviado) {
    std::string respuesta = std::exchange(app.entrada_en_linea, std::string());
    if (app.ejecucion) app.ejecucion->responder(std::move(respuesta));
    app.enfocar_entrada = true;
  }
}

// The console floating in the canvas's lower right corner while the right
// bar is out of sight.
void consola_flotante(App& app) {
  // Visible in the wide view, or during a run while the right bar is neither pinned nor open. It
  // is 360 wide, 46 high when minimised and 240 otherwise, and kept 16 px from the canvas's right
  // and bottom edges.
  const bool visible = app.vista_amplia || (app.ejecucion && !app.ajustes.fijo_der && !app.abierta_der);
  if (!visible) return;
  const float alto = app.ajustes.consola_min ? 46.0f : 240.0f;
  const Rectf& c = app.rect_lienzo;
  const ImVec2 a(c.max.x - 376, c.max.y - alto - 16);
  // The shadow goes on the canvas, under the console's own window.
  dibujar_sombra(ImGui::GetWindowDrawList(), a, ImVec2(a.x + 360, a.y + alto), 12.0f, alfa_sombra());
  ImGui::SetNextWindowPos(a);
  ImGui::SetNextWindowSize(ImVec2(360, alto));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
  ImGui::Begin("##consola-flotante", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  // Brought to the front every frame so the canvas's own windows do not cover it, even though it
  // never takes focus when it appears.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  dibujar_consola(app, alto);
  ImGui::End();
}

}  // namespace

// The input box is placed before the floating console.
void mostrar_paneles_ejecucion(App& app, const SuperposicionesEjecucion&) {
  caja_entrada(app);
  consola_flotante(app);
}

}  // namespace tesmora
