#pragma once
// Flowchart layout of one function: positioned nodes, connecting strokes,
// branch labels and insertion slots. Headless: the canvas paints the result
// and the SVG writer writes it out; nothing here draws.
//
// Coordinates are 32-bit floats in the diagram's own space: origin at the top
// left, x to the right, y downwards.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "modelo/arbol.hpp"
#include "modelo/programa.hpp"

namespace tesmora {

struct PuntoDiagrama {
  float x = 0;
  float y = 0;
  bool operator==(const PuntoDiagrama&) const = default;
};

// Min corner (x0, y0), max corner (x1, y1).
struct RectDiagrama {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  bool operator==(const RectDiagrama&) const = default;
};

enum class FormaNodo : std::uint8_t { Proceso, Declaracion, Datos, Decision, Ciclo, Llamada, Terminal, Nota };

// How a label's text sits at its anchor point: Inicio puts the left (or top)
// edge there, Fin the right (or bottom) edge.
enum class Anclaje : std::uint8_t { Inicio, Centro, Fin };

struct NodoDiagrama {
  std::string id;         // block id, or "{function id}:start" / "{function id}:end"
  std::string texto;      // shortened caption, or the placeholder when the caption is empty
  std::string condicion;  // breakpoint condition when the breakpoint is set
  RectDiagrama rect;
  bool atenuado = false;   // the placeholder is shown
  bool requerido = false;  // required input block
  bool punto = false;      // breakpoint set
  std::uint8_t color = 0;  // colour class 0..6
  FormaNodo forma = FormaNodo::Proceso;
};

namespace trazo {
// A polyline of two to five points, kept inline: a large diagram has tens of
// thousands of them.
struct Linea {
  static constexpr std::size_t MAX_PUNTOS = 5;
  std::array<PuntoDiagrama, MAX_PUNTOS> p{};
  std::uint8_t n = 0;

  Linea() = default;
  Linea(std::initializer_list<PuntoDiagrama> lista) {
    for (const auto& q : lista)
      if (n < MAX_PUNTOS) p[n++] = q;
  }
  std::span<const PuntoDiagrama> puntos() const { return {p.data(), n}; }
};
struct FlechaAbajo {
  PuntoDiagrama pos;  // tip, touching the top of a node
};
struct FlechaDerecha {
  PuntoDiagrama pos;  // tip, where a loop-back line re-enters the centre line
};
struct Union {
  PuntoDiagrama pos;  // centre of a junction dot
};
struct Etiqueta {
  IdBloque bloque;
  std::string_view texto;  // "Verdadero" or "Falso" (static text)
  PuntoDiagrama pos;
  Anclaje anclaje_h = Anclaje::Inicio;
  Anclaje anclaje_v = Anclaje::Inicio;
  bool verdadero = false;
};
}  // namespace trazo

struct TrazoDiagrama {
  using Linea = trazo::Linea;
  using FlechaAbajo = trazo::FlechaAbajo;
  using FlechaDerecha = trazo::FlechaDerecha;
  using Union = trazo::Union;
  using Etiqueta = trazo::Etiqueta;
  using Variante = std::variant<Linea, FlechaAbajo, FlechaDerecha, Union, Etiqueta>;
  Variante v;

  template <typename T> bool es() const { return std::holds_alternative<T>(v); }
  template <typename T> const T* como() const { return std::get_if<T>(&v); }
};

struct HuecoInsercion {
  Ubicacion ubicacion;  // where a block dropped here is inserted
  PuntoDiagrama pos;    // middle of the slot's connector
};

struct Disposicion {
  std::vector<NodoDiagrama> nodos;    // start node, body (children before their block), end node
  std::vector<TrazoDiagrama> trazos;  // in emission order
  std::vector<HuecoInsercion> huecos; // one per connector, in emission order
  float ancho = 0;
  float alto = 0;
};

// Width in pixels of one line of text.
using MedirTexto = std::function<float(std::string_view)>;

// The measure of callers without a font: 7.7 px per character (Unicode scalar value).
float medir_texto_sin_fuente(std::string_view texto);

// Lays out one function. `medir` is called once per block caption (or
// placeholder) and once each for the start and end captions.
Disposicion disponer_funcion(const Funcion& funcion, const MedirTexto& medir);

// One-line caption of a block (possibly empty). Also names blocks in the
// console and the dialogs.
std::string rotulo_bloque(const Bloque& bloque);
// Whether a for loop's step goes unmentioned in captions and pseudocode:
// blank, or exactly "1" once trimmed.
bool paso_omitido(std::string_view paso);
// Captions of more than 46 characters become their first 45 and "…".
std::string acortar_rotulo(std::string rotulo);

// Captions shown in place of an empty one.
inline constexpr std::string_view MARCADOR_COMENTARIO = "// comentario";
inline constexpr std::string_view MARCADOR_VACIO = "(vacío — doble clic)";

// Colour class of a block kind: input and output 0, declare and assign 1, if 2,
// loops 3, call 4, comment 6 (5 is the start and end nodes).
std::uint8_t color_de(TipoBloque t);

// Base colours of the colour classes 0..6, as 0xRRGGBB.
inline constexpr std::uint32_t COLORES_CLASE[7] = {0x16a34a, 0x0284c7, 0xca8a04, 0xea580c,
                                                   0xdb2777, 0x000000, 0x5c6660};

// Internal records of the first pass, exposed for the tests of the extents.
struct MedidaBloque;
struct MedidaLista {
  std::vector<MedidaBloque> medidas;
  std::optional<IdBloque> padre;
  Rama rama = Rama::Cuerpo;
  float izquierda = 0;
  float derecha = 0;
  float alto = 0;
};

struct MedidaBloque {
  struct Ninguno {};
  struct Si {
    MedidaLista no;
    MedidaLista si;
    float desvio_no = 0;
    float desvio_si = 0;
    float alto_ramas = 0;
  };
  struct Cuerpo {
    MedidaLista cuerpo;
    float retorno = 0;
    float salida = 0;
  };
  struct Hacer {
    MedidaLista cuerpo;
    float retorno = 0;
  };

  std::string rotulo;  // shortened caption, possibly empty
  const Bloque* bloque = nullptr;
  float ancho = 0;
  float alto = 0;
  float izquierda = 0;
  float derecha = 0;
  float alto_total = 0;
  std::variant<Ninguno, Si, Cuerpo, Hacer> hijos;
};

// First pass: sizes and extents of a block list and everything nested in it.
MedidaLista medir_bloques(const ListaBloques& lista, const std::optional<IdBloque>& padre, Rama rama,
                          const MedirTexto& medir);

}  // namespace tesmora
