/*
 * Turns one function of the flowchart program into a drawable layout of nodes, strokes and
 * insertion slots. medir_bloques first walks the block tree bottom-up and gives each block three
 * things: its box size, how far it reaches left and right of its centre line, and its total
 * height. colocar_bloques then walks the same measures top-down from a centre x and a top y,
 * emitting lines, arrows, labels, nodes and a slot at every connector. disponer_funcion drives
 * both passes, adds the start and end terminals and reserves the output from contar_lista, whose
 * stroke counts follow what colocar_bloque emits.
 */
#include "lienzo/disposicion.hpp"

#include <cmath>

#include "texto/texto.hpp"

namespace tesmora {

// Palette index of a block's node; the start and end terminals use 5 (see nodo_terminal). A value
// outside the listed enumerators falls through to 1.
std::uint8_t color_de(TipoBloque t) {
  switch (t) {
    case TipoBloque::Entrada:
    case TipoBloque::Salida: return 0;
    case TipoBloque::Declarar:
    case TipoBloque::Asignar: return 1;
    case TipoBloque::Si: return 2;
    case TipoBloque::Mientras:
    case TipoBloque::HacerMientras:
    case TipoBloque::Para: return 3;
    case TipoBloque::Llamar: return 4;
    case TipoBloque::Comentario: return 6;
  }
  return 1;
}

namespace {

// Height of one connector between two blocks (or above the end of a list).
constexpr float CONECTOR = 44.f;

// Maximum that ignores NaN, like fmax.
float mayor(float a, float b) { return std::fmax(a, b); }


// A value outside the listed enumerators is drawn as a plain process box.
FormaNodo forma_de(TipoBloque t) {
  switch (t) {
    case TipoBloque::Declarar: return FormaNodo::Declaracion;
    case TipoBloque::Asignar: return FormaNodo::Proceso;
    case TipoBloque::Entrada:
    case TipoBloque::Salida: return FormaNodo::Datos;
    case TipoBloque::Si:
    case TipoBloque::Mientras:
    case TipoBloque::HacerMientras: return FormaNodo::Decision;
    case TipoBloque::Para: return FormaNodo::Ciclo;
    case TipoBloque::Llamar: return FormaNodo::Llamada;
    case TipoBloque::Comentario: return FormaNodo::Nota;
  }
  return FormaNodo::Proceso;
}

// Text shown dimmed in place of an empty label: one marker for comments, another for every other
// type.
std::string_view marcador(const Bloque& b) {
  return b.contenido.es<ContenidoBloque::Comentario>() ? MARCADOR_COMENTARIO : MARCADOR_VACIO;
}

// Measures one block and, recursively, everything nested in it. ancho and alto are the node's own
// box. izquierda and derecha are how far the block with its branches reaches left and right of its
// centre line. alto_total is its whole height, including the lines drawn around it.
MedidaBloque medir_bloque(const Bloque& b, const MedirTexto& medir) {
  using C = ContenidoBloque;
  MedidaBloque m;
  m.bloque = &b;
  m.rotulo = acortar_rotulo(rotulo_bloque(b));
  // Label width, never below 48, and mayor keeps it at 48 if the measure gives NaN. Example: a
  // label 100 wide gives an Asignar ancho max(136, 130) = 136 and a Si max(181, 130) = 181.
  const float W = mayor(medir(m.rotulo.empty() ? marcador(b) : std::string_view(m.rotulo)), 48.f);

  switch (b.tipo()) {
    case TipoBloque::Declarar:
    case TipoBloque::Asignar:
    case TipoBloque::Llamar:
    case TipoBloque::Comentario:
      m.ancho = mayor(W + 36.f, 130.f);
      m.alto = 42.f;
      break;
    case TipoBloque::Entrada:
    case TipoBloque::Salida:
      m.ancho = mayor(W + 52.f, 140.f);
      m.alto = 42.f;
      break;
    case TipoBloque::Si:
    case TipoBloque::Mientras:
    case TipoBloque::HacerMientras:
      m.ancho = mayor(1.25f * W + 56.f, 130.f);
      m.alto = 58.f;
      break;
    case TipoBloque::Para:
      m.ancho = mayor(W + 56.f, 150.f);
      m.alto = 46.f;
      break;
  }

  const float w = m.ancho;
  const float h = m.alto;
  if (const auto* si = b.contenido.como<C::Si>()) {
    MedidaBloque::Si r;
    r.no = medir_bloques(si->no, b.id, Rama::No, medir);
    r.si = medir_bloques(si->yes, b.id, Rama::Si, medir);
    // Horizontal distance from the diamond's centre to each branch column. It is at least half the
    // diamond plus 24, and far enough that the branch's extent toward the centre ends 22 short of
    // it (the right side for the No branch, the left side for Si).
    r.desvio_no = mayor(w / 2 + 24.f, r.no.derecha + 22.f);
    r.desvio_si = mayor(w / 2 + 24.f, r.si.izquierda + 22.f);
    r.alto_ramas = mayor(r.no.alto, r.si.alto);
    m.izquierda = mayor(r.desvio_no + r.no.izquierda, w / 2);
    m.derecha = mayor(r.desvio_si + r.si.derecha, w / 2);
    // The branches start at the diamond's mid-height and join 16 below the longer one.
    m.alto_total = h / 2 + r.alto_ramas + 16.f;
    m.hijos = std::move(r);
  } else if (b.contenido.es<C::Mientras>() || b.contenido.es<C::Para>()) {
    const auto& cuerpo = b.contenido.es<C::Mientras>() ? b.contenido.como<C::Mientras>()->body
                                                       : b.contenido.como<C::Para>()->body;
    MedidaBloque::Cuerpo r;
    r.cuerpo = medir_bloques(cuerpo, b.id, Rama::Cuerpo, medir);
    // retorno is the offset of the loop-back line on the left and salida that of the exit line on
    // the right; each clears both the box and the body.
    r.retorno = mayor(w / 2 + 6.f, r.cuerpo.izquierda) + 26.f;
    r.salida = mayor(w / 2 + 52.f, r.cuerpo.derecha + 26.f);
    m.izquierda = r.retorno + 4.f;
    m.derecha = r.salida + 4.f;
    // The height is 28 for the entry line above the box, then the box, the body, 16 down to the
    // loop-back turn and 18 for the exit line below it; colocar_bloque uses the same numbers.
    m.alto_total = h + 28.f + r.cuerpo.alto + 16.f + 18.f;
    m.hijos = std::move(r);
  } else if (const auto* hacer = b.contenido.como<C::HacerMientras>()) {
    MedidaBloque::Hacer r;
    r.cuerpo = medir_bloques(hacer->body, b.id, Rama::Cuerpo, medir);
    // The condition sits below the body, so its loop-back line on the left has to clear the wider
    // of the box and the body.
    r.retorno = mayor(w / 2 + 82.f, r.cuerpo.izquierda + 26.f);
    m.izquierda = r.retorno + 4.f;
    m.derecha = mayor(r.cuerpo.derecha, w / 2) + 4.f;
    m.alto_total = r.cuerpo.alto + 28.f + h + 18.f;
    m.hijos = std::move(r);
  } else {
    // Room for the breakpoint dot on the left and the run count on the right.
    m.izquierda = w / 2 + (b.breakpoint ? 22.f : 0.f);
    m.derecha = w / 2 + 34.f;
    m.alto_total = h;
  }
  return m;
}

void agregar_linea(Disposicion& d, std::initializer_list<PuntoDiagrama> puntos) {
  d.trazos.push_back(TrazoDiagrama{TrazoDiagrama::Linea(puntos)});
}

template <typename T> void agregar_punto(Disposicion& d, float x, float y) {
  d.trazos.push_back(TrazoDiagrama{T{PuntoDiagrama{x, y}}});
}

void agregar_etiqueta(Disposicion& d, const IdBloque& bloque, bool verdadero, float x, float y, Anclaje h,
                      Anclaje v) {
  TrazoDiagrama::Etiqueta e;
  e.bloque = bloque;
  e.texto = verdadero ? "Verdadero" : "Falso";
  e.pos = {x, y};
  e.anclaje_h = h;
  e.anclaje_v = v;
  e.verdadero = verdadero;
  d.trazos.push_back(TrazoDiagrama{std::move(e)});
}

void agregar_nodo(Disposicion& d, const MedidaBloque& m, float cx, float y0) {
  const Bloque& b = *m.bloque;
  NodoDiagrama n;
  n.id = b.id;
  n.atenuado = m.rotulo.empty();
  n.texto = n.atenuado ? std::string(marcador(b)) : m.rotulo;
  if (b.breakpoint) n.condicion = b.breakpointCondition;
  n.rect = {cx - m.ancho / 2, y0, cx + m.ancho / 2, y0 + m.alto};
  if (const auto* e = b.contenido.como<ContenidoBloque::Entrada>()) n.requerido = e->required;
  n.punto = b.breakpoint;
  n.color = color_de(b.tipo());
  n.forma = forma_de(b.tipo());
  d.nodos.push_back(std::move(n));
}

// One connector: a vertical line of CONECTOR from y, plus an insertion slot at its midpoint. The
// slot points at position indice of this list, within its parent block and branch.
void agregar_conector(Disposicion& d, const IdBloque& funcion, const MedidaLista& lista, std::size_t indice,
                      float cx, float y) {
  agregar_linea(d, {{cx, y}, {cx, y + CONECTOR}});
  HuecoInsercion h;
  h.ubicacion.funcion = funcion;
  h.ubicacion.padre = lista.padre;
  h.ubicacion.rama = lista.rama;
  h.ubicacion.indice = static_cast<decltype(h.ubicacion.indice)>(indice);
  h.pos = {cx, y + CONECTOR / 2};
  d.huecos.push_back(std::move(h));
}

void colocar_bloques(Disposicion& d, const IdBloque& funcion, const MedidaLista& lista, float cx, float y);

// Emits the strokes and the node of a block whose lines start at top t on centre cx, using the
// offsets medir_bloque computed. For a block with children, its own node is appended after the
// nodes of its children. The number of strokes emitted here has to match what contar_lista counts.
void colocar_bloque(Disposicion& d, const IdBloque& funcion, const MedidaBloque& m, float cx, float t) {
  const float w = m.ancho;
  const float h = m.alto;
  const IdBloque& id = m.bloque->id;

  if (const auto* si = std::get_if<MedidaBloque::Si>(&m.hijos)) {
    const float mm = t + h / 2;
    const float xn = cx - si->desvio_no;
    const float xs = cx + si->desvio_si;
    // j is the join line, 16 below the longer branch, which matches the alto_total medir_bloque
    // gave.
    const float j = mm + si->alto_ramas + 16.f;
    agregar_linea(d, {{cx - w / 2, mm}, {xn, mm}});
    agregar_linea(d, {{cx + w / 2, mm}, {xs, mm}});
    agregar_etiqueta(d, id, false, cx - w / 2 - 6.f, mm - 8.f, Anclaje::Fin, Anclaje::Fin);
    agregar_etiqueta(d, id, true, cx + w / 2 + 6.f, mm - 8.f, Anclaje::Inicio, Anclaje::Fin);
    colocar_bloques(d, funcion, si->no, xn, mm);
    colocar_bloques(d, funcion, si->si, xs, mm);
    // Drops each branch's column to the join line and links the two columns there, so the shorter
    // branch gets the longer vertical.
    agregar_linea(d, {{xn, mm + si->no.alto}, {xn, j}, {xs, j}, {xs, mm + si->si.alto}});
    agregar_punto<TrazoDiagrama::Union>(d, cx, j);
    agregar_punto<TrazoDiagrama::FlechaAbajo>(d, cx, t);
    agregar_nodo(d, m, cx, t);
  } else if (const auto* c = std::get_if<MedidaBloque::Cuerpo>(&m.hijos)) {
    // The box starts 28 below the top; the body hangs from the box's bottom b and ends at e.
    const float y0 = t + 28.f;
    const float mm = y0 + h / 2;
    const float b = y0 + h;
    const float e = b + c->cuerpo.alto;
    const float z = t + m.alto_total;
    agregar_linea(d, {{cx, t}, {cx, y0}});
    colocar_bloques(d, funcion, c->cuerpo, cx, b);
    // Loop-back path: from the body's end down 16, left to retorno, up to t + 14 and back to the
    // centre, where a right arrow marks where it comes in.
    agregar_linea(d, {{cx, e}, {cx, e + 16.f}, {cx - c->retorno, e + 16.f}, {cx - c->retorno, t + 14.f},
                      {cx, t + 14.f}});
    agregar_punto<TrazoDiagrama::FlechaDerecha>(d, cx, t + 14.f);
    // Exit path: from the box's right side out to salida, down to 2 above the block's bottom, back
    // to the centre and down to z, where the next connector begins.
    agregar_linea(d, {{cx + w / 2, mm}, {cx + c->salida, mm}, {cx + c->salida, z - 2.f}, {cx, z - 2.f}, {cx, z}});
    agregar_punto<TrazoDiagrama::Union>(d, cx, z - 2.f);
    agregar_etiqueta(d, id, true, cx + 10.f, b + 3.f, Anclaje::Inicio, Anclaje::Inicio);
    agregar_etiqueta(d, id, false, cx + w / 2 + 8.f, mm - 7.f, Anclaje::Inicio, Anclaje::Fin);
    agregar_punto<TrazoDiagrama::FlechaAbajo>(d, cx, y0);
    agregar_nodo(d, m, cx, y0);
  } else if (const auto* hacer = std::get_if<MedidaBloque::Hacer>(&m.hijos)) {
    // The body comes first, from t + 28, and the condition box at dy sits right under it.
    const float dy = t + 28.f + hacer->cuerpo.alto;
    const float mm = dy + h / 2;
    const float z = t + m.alto_total;
    agregar_linea(d, {{cx, t}, {cx, t + 28.f}});
    colocar_bloques(d, funcion, hacer->cuerpo, cx, t + 28.f);
    // Verdadero goes back from the box's left side up to t + 14, above the body; Falso goes down
    // from the box's bottom to z.
    agregar_linea(d, {{cx - w / 2, mm}, {cx - hacer->retorno, mm}, {cx - hacer->retorno, t + 14.f}, {cx, t + 14.f}});
    agregar_punto<TrazoDiagrama::FlechaDerecha>(d, cx, t + 14.f);
    agregar_linea(d, {{cx, dy + h}, {cx, z}});
    agregar_etiqueta(d, id, true, cx - w / 2 - 8.f, mm - 7.f, Anclaje::Fin, Anclaje::Fin);
    agregar_etiqueta(d, id, false, cx + 10.f, dy + h + 3.f, Anclaje::Inicio, Anclaje::Inicio);
    agregar_punto<TrazoDiagrama::FlechaAbajo>(d, cx, dy);
    agregar_nodo(d, m, cx, dy);
  } else {
    agregar_punto<TrazoDiagrama::FlechaAbajo>(d, cx, t);
    agregar_nodo(d, m, cx, t);
  }
}

// Places the list from y with a connector before every block and one after the last, so n blocks
// give n + 1 slots with indices 0..n. y advances by CONECTOR plus each alto_total, the same sum
// medir_bloques puts in alto.
void colocar_bloques(Disposicion& d, const IdBloque& funcion, const MedidaLista& lista, float cx, float y) {
  for (std::size_t i = 0; i < lista.medidas.size(); ++i) {
    agregar_conector(d, funcion, lista, i, cx, y);
    const float t = y + CONECTOR;
    const MedidaBloque& m = lista.medidas[i];
    colocar_bloque(d, funcion, m, cx, t);
    y = t + m.alto_total;
  }
  agregar_conector(d, funcion, lista, lista.medidas.size(), cx, y);
}

// How many nodes, strokes and slots a list adds, so the result is allocated once.
struct Cuenta {
  std::size_t nodos = 0, trazos = 0, huecos = 0;
};

// Follows colocar_bloques and colocar_bloque exactly: one line and one slot per connector, and one
// arrow for a plain block. A Si adds 7 strokes, a Mientras or Para 8 and a HacerMientras 7, as
// those functions emit them.
void contar_lista(const MedidaLista& lista, Cuenta& c) {
  c.huecos += lista.medidas.size() + 1;
  c.trazos += lista.medidas.size() + 1;
  for (const MedidaBloque& m : lista.medidas) {
    c.nodos += 1;
    if (const auto* si = std::get_if<MedidaBloque::Si>(&m.hijos)) {
      c.trazos += 7;
      contar_lista(si->no, c);
      contar_lista(si->si, c);
    } else if (const auto* cuerpo = std::get_if<MedidaBloque::Cuerpo>(&m.hijos)) {
      c.trazos += 8;
      contar_lista(cuerpo->cuerpo, c);
    } else if (const auto* hacer = std::get_if<MedidaBloque::Hacer>(&m.hijos)) {
      c.trazos += 7;
      contar_lista(hacer->cuerpo, c);
    } else {
      c.trazos += 1;
    }
  }
}

// Start or end oval, spanning y0 to y1 and centred on cx; it has no breakpoint, condition or
// marker.
NodoDiagrama nodo_terminal(std::string id, std::string texto, float cx, float ancho, float y0, float y1) {
  NodoDiagrama n;
  n.id = std::move(id);
  n.texto = std::move(texto);
  n.rect = {cx - ancho / 2, y0, cx + ancho / 2, y1};
  n.color = 5;
  n.forma = FormaNodo::Terminal;
  return n;
}

}  // namespace

// A blank step, or a step of "1", is left out of the Para label.
bool paso_omitido(std::string_view paso) {
  const auto p = texto::recortar(paso);
  return p.empty() || p == "1";
}

// Fallback measure of 7.7 units per character as texto::contar counts them; for example, 10
// characters give 77.
float medir_texto_sin_fuente(std::string_view texto) {
  return static_cast<float>(texto::contar(texto)) * 7.7f;
}

// Label of a block's node. An empty result means the block's key fields are empty, and the node
// then shows the dimmed marker instead. Conditions and comment texts are used as they are.
std::string rotulo_bloque(const Bloque& bloque) {
  using C = ContenidoBloque;
  return std::visit(
      [](const auto& c) -> std::string {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, C::Declarar>) {
          if (texto::en_blanco(c.names)) return {};
          std::string r(nombre_tipo_dato(c.varType));
          r += ' ';
          r += c.names;
          if (c.isArray) r += "[" + c.size + "]";
          return r;
        } else if constexpr (std::is_same_v<T, C::Asignar>) {
          if (c.target.empty() && c.expr.empty()) return {};
          return c.target + " ← " + c.expr;
        } else if constexpr (std::is_same_v<T, C::Entrada>) {
          return c.target.empty() ? std::string() : "Leer " + c.target;
        } else if constexpr (std::is_same_v<T, C::Salida>) {
          return c.expr.empty() ? std::string() : "Escribir " + c.expr;
        } else if constexpr (std::is_same_v<T, C::Si> || std::is_same_v<T, C::Mientras> ||
                             std::is_same_v<T, C::HacerMientras>) {
          return c.cond;
        } else if constexpr (std::is_same_v<T, C::Para>) {
          if (c.variable.empty()) return {};
          std::string r = c.variable + " ← " + c.from + " → " + c.to;
          if (!paso_omitido(c.step)) r += "  paso " + c.step;
          return r;
        } else if constexpr (std::is_same_v<T, C::Llamar>) {
          return c.name.empty() ? std::string() : c.name + "(" + c.args + ")";
        } else {
          return c.text;
        }
      },
      bloque.contenido.v);
}

// A label of more than 46 characters becomes its first 45 plus an ellipsis, 46 in all; any shorter
// label comes back unchanged.
std::string acortar_rotulo(std::string rotulo) {
  // Fast path: a text of at most 46 bytes has at most 46 characters.
  if (rotulo.size() <= 46 || texto::contar(rotulo) <= 46) return rotulo;
  std::string r = texto::subcadena(rotulo, 0, 45);
  r += "…";
  return r;
}

// Measures a list. Its extents are those of its widest blocks, never below 20 on either side. Its
// height is one CONECTOR per slot plus every block's alto_total, so an empty list is 44 high with
// one slot.
MedidaLista medir_bloques(const ListaBloques& lista, const std::optional<IdBloque>& padre, Rama rama,
                          const MedirTexto& medir) {
  MedidaLista r;
  r.padre = padre;
  r.rama = rama;
  r.izquierda = 20.f;
  r.derecha = 20.f;
  r.medidas.reserve(lista.size());
  float suma = 0;
  for (const Bloque& b : lista) {
    MedidaBloque m = medir_bloque(b, medir);
    r.izquierda = mayor(r.izquierda, m.izquierda);
    r.derecha = mayor(r.derecha, m.derecha);
    suma += m.alto_total;
    r.medidas.push_back(std::move(m));
  }
  r.alto = static_cast<float>(lista.size() + 1) * CONECTOR + suma;
  return r;
}

// Lays out one whole function. The start terminal spans 60 to 102, the body starts at 102 and the
// end terminal takes the 42 below it, with a margin of 60 around the whole drawing.
Disposicion disponer_funcion(const Funcion& funcion, const MedirTexto& medir) {
  std::string inicio;
  // Main with no parameters shows just its name; any other function shows its parameters, with []
  // after an array parameter.
  if (funcion.name == "Main" && funcion.params.empty()) {
    inicio = "Main";
  } else {
    inicio = funcion.name + "(";
    for (std::size_t i = 0; i < funcion.params.size(); ++i) {
      if (i > 0) inicio += ", ";
      inicio += funcion.params[i].name;
      if (funcion.params[i].isArray) inicio += "[]";
    }
    inicio += ")";
  }
  inicio = acortar_rotulo(std::move(inicio));
  // A function with a return type ends in "Retornar" and its return variable, or "?" when none is
  // set.
  std::string fin = funcion.returnType == TipoRetorno::Ninguno
                        ? std::string("Fin")
                        : "Retornar " + (funcion.returnVar.empty() ? std::string("?") : funcion.returnVar);

  const float ws = mayor(medir(inicio) + 40.f, 120.f);
  const float we = mayor(medir(fin) + 40.f, 120.f);
  const MedidaLista cuerpo = medir_bloques(funcion.body, std::nullopt, Rama::Cuerpo, medir);
  const float medio = mayor(ws / 2, we / 2);
  // The centre line sits far enough from the left edge for whichever is wider, the body's left
  // extent or the terminals' half widths, plus a margin of 60.
  const float cx = mayor(cuerpo.izquierda, medio) + 60.f;

  Disposicion d;
  Cuenta cuenta;
  contar_lista(cuerpo, cuenta);
  // Two more nodes for the terminals, and one more stroke for the arrow into the end terminal.
  d.nodos.reserve(cuenta.nodos + 2);
  d.trazos.reserve(cuenta.trazos + 1);
  d.huecos.reserve(cuenta.huecos);
  d.nodos.push_back(nodo_terminal(funcion.id + ":start", std::move(inicio), cx, ws, 60.f, 102.f));
  colocar_bloques(d, funcion.id, cuerpo, cx, 102.f);
  const float h = cuerpo.alto;
  agregar_punto<TrazoDiagrama::FlechaAbajo>(d, cx, 102.f + h);
  d.nodos.push_back(nodo_terminal(funcion.id + ":end", std::move(fin), cx, we, 102.f + h, 144.f + h));
  d.ancho = cx + mayor(cuerpo.derecha, medio) + 60.f;
  d.alto = 144.f + h + 60.f;
  return d;
}

}  // namespace tesmora
