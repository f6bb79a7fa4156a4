/*
 * Builds a self-contained SVG document as one string from a laid-out diagram. escribir_svg writes
 * the XML header, a root sized from the layout, a title and a background, then every stroke and
 * only after them every node, so nodes paint over the lines that meet them. Elemento appends tags
 * and attributes straight into the shared output string, while Trazado gathers path data apart so
 * it can go in as one attribute value. Numbers are formatted with std::to_chars, which does not
 * depend on the locale, and node fills are computed tints of the class colours.
 */
#include "exportar/svg.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "texto/texto.hpp"

namespace tesmora {

namespace {

// `v` with exactly `decimales` decimals, rounded like printf's "%.*f" (exact
// halves go to the even neighbour).
void fijo(std::string& s, float v, int decimales) {
  char b[64];
  // The float is widened to double, so the rounding applies to its exact binary value: 2.5f at 0
  // decimals gives "2" and 3.5f gives "4".
  const auto r = std::to_chars(b, b + sizeof b, static_cast<double>(v), std::chars_format::fixed, decimales);
  s.append(b, r.ptr);
}

// Whole number, for the document size.
std::string entero(float v) {
  std::string s;
  fijo(s, v, 0);
  return s;
}

// Shortest text that reads back as the same float, never with an exponent.
void corto(std::string& s, float v) {
  char b[64];
  // The float overload without a precision gives the shortest round-trip digits of the float
  // itself, so 0.1f prints "0.1" and not the longer expansion of its double value.
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
  s.append(b, r.ptr);
}

// One polyline point, one decimal each.
void punto_polilinea(std::string& s, const PuntoDiagrama& p) {
  fijo(s, p.x, 1);
  s += ',';
  fijo(s, p.y, 1);
}

// "#rrggbb" in lower case.
std::string hex(std::uint32_t rgb) {
  char b[8];
  // Masking to 24 bits keeps the output at six digits; the buffer holds '#', six digits and the
  // terminator.
  std::snprintf(b, sizeof b, "#%06x", rgb & 0xffffffu);
  return b;
}

// A light tint of a base colour: every channel moves 94 % of the way to white.
std::uint32_t tinte(std::uint32_t rgb) {
  std::uint32_t r = 0;
  // Red, green and blue are handled at shifts 16, 8 and 0; anything above bit 23 of the input is
  // dropped.
  for (int desplaza = 16; desplaza >= 0; desplaza -= 8) {
    const double c = static_cast<double>((rgb >> desplaza) & 0xffu);
    // Channel 0x40 (64): 255 − 191 × 0.06 = 243.54, rounded to 244 (0xf4).
    double v = std::round(255.0 - (255.0 - c) * 0.06);
    // The clamp keeps a channel from spilling into its neighbour when shifted back.
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    r |= static_cast<std::uint32_t>(v) << desplaza;
  }
  return r;
}

// Writes `<nombre a="v" ...` attribute by attribute.
class Elemento {
 public:
  // The start tag stays open: the caller ends it with vacio or contenido, or writes ">" itself as
  // escribir_svg does for the root. The element writes through a reference, so it must not outlive
  // the string.
  Elemento(std::string& s, std::string_view nombre) : s_(s) {
    s_ += '<';
    s_ += nombre;
  }
  Elemento& attr(std::string_view nombre, std::string_view valor) {
    s_ += ' ';
    s_ += nombre;
    s_ += "=\"";
    // The value is written as given; callers pass fixed text, formatted numbers or text already
    // escaped.
    s_ += valor;
    s_ += '"';
    return *this;
  }
  Elemento& attr(std::string_view nombre, float valor) {
    s_ += ' ';
    s_ += nombre;
    s_ += "=\"";
    corto(s_, valor);
    s_ += '"';
    return *this;
  }
  // The badge rectangle passes false so the badge text follows it on the same line.
  void vacio(bool salto = true) {
    s_ += "/>";
    if (salto) s_ += '\n';
  }
  // `nombre` must be the same name the constructor opened, or the document is not well-formed.
  void contenido(std::string_view nombre, std::string_view texto) {
    s_ += '>';
    s_ += texto;
    s_ += "</";
    s_ += nombre;
    s_ += ">\n";
  }

 private:
  std::string& s_;
};

// "M{} {} L{} {} ..." path data: each command letter followed by its numbers.
class Trazado {
 public:
  // One-number commands such as 'H'; separar puts a single space between commands and none before
  // the first.
  Trazado& orden(char letra, float a) {
    separar();
    d_ += letra;
    corto(d_, a);
    return *this;
  }
  Trazado& orden(char letra, float x, float y) {
    separar();
    d_ += letra;
    corto(d_, x);
    d_ += ' ';
    corto(d_, y);
    return *this;
  }
  std::string cerrar() {
    separar();
    d_ += 'Z';
    // The buffer is moved out, so each Trazado is used once, as a temporary.
    return std::move(d_);
  }

 private:
  void separar() {
    if (!d_.empty()) d_ += ' ';
  }
  std::string d_;
};

// A filled triangle: `a` and `b` are the base corners, `punta` the tip.
void escribir_flecha(std::string& s, PuntoDiagrama a, PuntoDiagrama b, PuntoDiagrama punta) {
  const std::string d = Trazado().orden('M', a.x, a.y).orden('L', b.x, b.y).orden('L', punta.x, punta.y).cerrar();
  Elemento(s, "path").attr("d", d).attr("fill", "#6b7570").vacio();
}

void escribir_trazo(std::string& s, const TrazoDiagrama& t) {
  std::visit(
      [&s](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, TrazoDiagrama::Linea>) {
          std::string puntos;
          for (const PuntoDiagrama& p : v.puntos()) {
            // Points are separated by one space, each written as "x,y" with one decimal.
            if (!puntos.empty()) puntos += ' ';
            punto_polilinea(puntos, p);
          }
          Elemento(s, "polyline")
              .attr("points", puntos)
              .attr("fill", "none")
              .attr("stroke", "#8d9792")
              .attr("stroke-width", "1.4")
              .attr("stroke-linejoin", "round")
              .vacio();
        } else if constexpr (std::is_same_v<T, TrazoDiagrama::FlechaAbajo>) {
          const auto [x, y] = v.pos;
          // The tip sits on pos, the base 8 above and 10 wide: pos (100, 50) gives (95, 42), (105,
          // 42), (100, 50).
          escribir_flecha(s, {x - 5, y - 8}, {x + 5, y - 8}, {x, y});
        } else if constexpr (std::is_same_v<T, TrazoDiagrama::FlechaDerecha>) {
          const auto [x, y] = v.pos;
          // Same triangle turned to point right: the base is 8 to the left of the tip.
          escribir_flecha(s, {x - 8, y - 5}, {x - 8, y + 5}, {x, y});
        } else if constexpr (std::is_same_v<T, TrazoDiagrama::Union>) {
          Elemento(s, "circle").attr("cx", v.pos.x).attr("cy", v.pos.y).attr("r", "3.5").attr("fill", "#6b7570").vacio();
        } else {
          Elemento(s, "text")
              .attr("x", v.pos.x)
              .attr("y", v.anclaje_v == Anclaje::Inicio ? v.pos.y + 10 : v.pos.y)
              .attr("font-size", "11")
              .attr("fill", "#5c6660")
              .attr("text-anchor", v.anclaje_h == Anclaje::Fin ? "end" : "start")
              .contenido("text", v.texto);
        }
      },
      t.v);
}

void escribir_nodo(std::string& s, const NodoDiagrama& n) {
  const auto [x0, y0, x1, y1] = n.rect;
  const float cx = (x0 + x1) / 2;
  const float cy = (y0 + y1) / 2;

  // Colour indices 7 and above fall back to entry 6.
  const std::uint32_t base = COLORES_CLASE[n.color < 7 ? n.color : 6];
  std::string trazo = hex(base);
  std::string relleno = hex(tinte(base));
  // Colour 5 draws black on black; a note then still gets the white fill below.
  if (n.color == 5) trazo = relleno = "#000000";
  if (n.forma == FormaNodo::Nota) relleno = "#ffffff";

  switch (n.forma) {
    case FormaNodo::Proceso:
    case FormaNodo::Declaracion:
    case FormaNodo::Llamada:
    case FormaNodo::Terminal:
    case FormaNodo::Nota: {
      Elemento e(s, "rect");
      e.attr("x", x0).attr("y", y0).attr("width", x1 - x0).attr("height", y1 - y0);
      // A terminal gets a radius of half its height, a pill shape: height 40 gives rx 20. Every
      // other rectangle has corners of 8.
      e.attr("rx", n.forma == FormaNodo::Terminal ? (y1 - y0) / 2 : 8.f);
      e.attr("fill", relleno).attr("stroke", trazo).attr("stroke-width", "1.5");
      if (n.forma == FormaNodo::Nota) e.attr("stroke-dasharray", "4 3");
      e.vacio();
      break;
    }
    case FormaNodo::Datos: {
      // Parallelogram: top edge shifted 14 right, bottom edge 14 left.
      const std::string d =
          Trazado().orden('M', x0 + 14, y0).orden('H', x1).orden('L', x1 - 14, y1).orden('H', x0).cerrar();
      Elemento(s, "path").attr("d", d).attr("fill", relleno).attr("stroke", trazo).attr("stroke-width", "1.5").vacio();
      break;
    }
    case FormaNodo::Decision: {
      const std::string d =
          Trazado().orden('M', cx, y0).orden('L', x1, cy).orden('L', cx, y1).orden('L', x0, cy).cerrar();
      Elemento(s, "path").attr("d", d).attr("fill", relleno).attr("stroke", trazo).attr("stroke-width", "1.5").vacio();
      break;
    }
    case FormaNodo::Ciclo: {
      // Hexagon with points at mid-height on both sides, 18 units deep.
      const std::string d = Trazado()
                                .orden('M', x0 + 18, y0)
                                .orden('H', x1 - 18)
                                .orden('L', x1, cy)
                                .orden('L', x1 - 18, y1)
                                .orden('H', x0 + 18)
                                .orden('L', x0, cy)
                                .cerrar();
      Elemento(s, "path").attr("d", d).attr("fill", relleno).attr("stroke", trazo).attr("stroke-width", "1.5").vacio();
      break;
    }
  }

  // White ink on terminals, grey for dimmed nodes and notes, near-black otherwise.
  const char* tinta = n.forma == FormaNodo::Terminal                  ? "#ffffff"
                      : (n.atenuado || n.forma == FormaNodo::Nota) ? "#5c6660"
                                                                    : "#0a0d0b";
  Elemento(s, "text")
      .attr("x", cx)
      .attr("y", cy + 1)
      .attr("font-size", "14")
      .attr("fill", tinta)
      .attr("text-anchor", "middle")
      .attr("dominant-baseline", "middle")
      .contenido("text", escapar_xml(n.texto));

  // A 32 × 15 badge straddles the top edge near the right corner (y0 − 8 to y0 + 7). Its text at
  // x1 − 20 is the badge's centre, x1 − 36 + 16.
  if (n.requerido) {
    Elemento(s, "rect")
        .attr("x", x1 - 36)
        .attr("y", y0 - 8)
        .attr("width", "32")
        .attr("height", "15")
        .attr("rx", "3")
        .attr("fill", "#0a0d0b")
        .vacio(false);
    Elemento(s, "text")
        .attr("x", x1 - 20)
        .attr("y", y0)
        .attr("font-size", "9")
        .attr("font-weight", "bold")
        .attr("fill", "#fff")
        .attr("text-anchor", "middle")
        .attr("dominant-baseline", "middle")
        .contenido("text", "REQ");
  }
}

}  // namespace

std::string escapar_xml(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  // Reads one character per step with texto::siguiente, which moves `p` past its bytes.
  for (std::size_t p = 0; p < texto.size();) {
    const char32_t c = texto::siguiente(texto, p);
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\t': r += "&#9;"; break;
      case '\n': r += "&#10;"; break;
      case '\r': r += "&#13;"; break;
      default:
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) break;  // not allowed anywhere in XML 1.0
        texto::agregar(r, c);
    }
  }
  return r;
}

std::string escribir_svg(const Disposicion& d, std::string_view titulo) {
  std::string s;
  // Capacity guess only: about 110 bytes per stroke and 300 per node.
  s.reserve(256 + d.trazos.size() * 110 + d.nodos.size() * 300);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Width and height are rounded once and reused in the viewBox, so one user unit is one unit of
  // the document size.
  const std::string ancho = entero(d.ancho);
  const std::string alto = entero(d.alto);
  Elemento(s, "svg")
      .attr("xmlns", "http://www.w3.org/2000/svg")
      .attr("width", ancho)
      .attr("height", alto)
      .attr("viewBox", "0 0 " + ancho + " " + alto)
      .attr("font-family", "Arial, 'Liberation Sans', sans-serif");
  // The root start tag is closed by hand because children follow it.
  s += ">\n";
  Elemento(s, "title").contenido("title", escapar_xml(titulo));
  Elemento(s, "rect").attr("width", "100%").attr("height", "100%").attr("fill", "#fafbfa").vacio();
  for (const auto& t : d.trazos) escribir_trazo(s, t);
  for (const auto& n : d.nodos) escribir_nodo(s, n);
  s += "</svg>\n";
  return s;
}

}  // namespace tesmora
