#pragma once
// The panels a student watches while a program runs: the console, the
// variables, trace and code tabs of the right bar. The texts they show and the
// rules behind them are plain functions, so they can be checked without a
// window; the drawing functions lay themselves out at the cursor of the
// current toolkit window.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/app.hpp"
#include "ejecucion/mensajes.hpp"
#include "ejecucion/sesion.hpp"

namespace tesmora {

// ---------------------------------------------------------------------------
// Console

// The text one line contributes to "Copiar consola": output as is, an answer
// as "> {prompt} · {label} = {answer}" (no prompt part without a prompt), a
// system line after "-- " and an error after "[error] ".
std::string texto_copia_linea(const LineaConsola& linea);
// Every line's copy text joined with "\n", no newline after the last.
std::string texto_copia_consola(const std::vector<LineaConsola>& lineas);

// Lines counted by kind (system lines are not counted).
struct CuentaConsola {
  std::size_t salidas = 0;
  std::size_t entradas = 0;
  std::size_t errores = 0;
};
CuentaConsola contar_lineas(const std::vector<LineaConsola>& lineas);
// "{n} {word}": the singular word for exactly one, the plural otherwise.
std::string texto_contador(std::size_t n, std::string_view singular, std::string_view plural);

// The one-line preview of the minimised console.
enum class TonoVistaPrevia { Esperando, Error, Salida, Vacia };
struct VistaPrevia {
  std::string texto;
  TonoVistaPrevia tono = TonoVistaPrevia::Vacia;
};
// "esperando un dato…" while the run waits for an answer, else the last line
// that is not a system line, else "sin salida" (also without a run).
VistaPrevia vista_previa_consola(const SesionEjecucion* run);

// The block a line links to: its block id when it has a non-empty one.
std::optional<std::string> enlace_linea(const LineaConsola& linea);

// Caption of an error's block, "en «{caption}» · paso {step}", the caption
// cut to 33 characters and "…" when longer than 34; empty when the block is
// not in the program or has an empty caption.
std::string pie_error(const Programa& programa, const LineaConsola& linea);

// The dot grid painted behind the full console, anchored 10 points inside
// the lower right corner of the rectangle (x0, y0)-(x1, y1).
struct RejillaPuntos {
  int columnas = 0;
  int filas = 0;
  float gx = 0, gy = 0;  // top-left corner of the first square
  float ex = 0, ey = 0;  // the anchor
  float gw = 0, gh = 0;  // extent from the first square to the anchor
};
RejillaPuntos calcular_rejilla(float x0, float y0, float x1, float y1);
// Hash of a square of the grid, in unsigned 32-bit arithmetic.
std::uint32_t hash_casilla(std::uint32_t columna, std::uint32_t fila);
// A square with hash k and closeness v (0..1 towards the anchor) is lit at `tick`.
bool casilla_encendida(std::uint32_t k, float v, std::uint32_t tick);
// tick = ⌊time / 0.9⌋ as an unsigned 32-bit value (time in seconds, >= 0).
std::uint32_t tick_rejilla(double tiempo);

// ---------------------------------------------------------------------------
// Variables

// Where a variable of the previous report is found: its call's serial and name.
struct ClaveVariable {
  std::uint64_t serie = 0;
  std::string_view nombre;
  bool operator==(const ClaveVariable&) const = default;
};
struct HashClaveVariable {
  std::size_t operator()(const ClaveVariable& c) const noexcept;
};
// Every variable of every previous frame; the views point into the frames,
// which must outlive the map.
using ValoresPrevios = std::unordered_map<ClaveVariable, const VariableVisible*, HashClaveVariable>;
ValoresPrevios valores_previos(const std::vector<MarcoLlamadaVisible>& marcos_previos);

// Whether a variable of the call with serial `serie` changed in the last step:
// compared with the same call's variable of the previous report (value, element
// count, each element); a variable the previous report lacked counts as
// changed only when there was a previous report.
bool variable_cambio(const ValoresPrevios& previos, bool hay_previos, std::uint64_t serie,
                     const VariableVisible& variable);
// One flag per variable of the innermost frame of `marcos`, by that rule
// (empty without frames).
std::vector<bool> cambios_marco_actual(const std::vector<MarcoLlamadaVisible>& marcos,
                                       const std::vector<MarcoLlamadaVisible>& marcos_previos);

// Header of the card at `posicion` (0 = innermost) of `n` frames: "ámbito
// actual" on top, else "nivel {}" counting from Main at 0.
std::string encabezado_marco(std::size_t posicion, std::size_t n);
// "Entero", or "Entero[]" for an array.
std::string texto_tipo_variable(const VariableVisible& variable);
// An element cell: "{i}  {text}", or "{i}  —" without a value.
std::string texto_elemento(std::size_t indice, const std::optional<std::string>& elemento);

// ---------------------------------------------------------------------------
// Trace

// The step with at least three digits, zeros on the left.
std::string texto_paso_traza(std::uint64_t paso);
// A function name of more than 9 characters becomes its first 8 and "…".
struct NombreTraza {
  std::string texto;
  bool recortado = false;
};
NombreTraza nombre_funcion_traza(std::string_view nombre);
// The kind bar's colour.
ImU32 color_tipo_traza(TipoTraza tipo);

// ---------------------------------------------------------------------------
// Drawing (main thread, inside a toolkit window)

// The console, `alto` points high (46 when minimised) and as wide as the room
// left: minimised row, or header, counters and the line list.
void dibujar_consola(App& app, float alto);
// The call frames of the run as cards, the innermost first, `ancho` wide
// (0: all the available width).
void dibujar_pila_llamadas(const SesionEjecucion& run, float ancho = 0);
// The trace rows; a clicked row's block id is put in `clic`. Call it inside
// a scroll area: rows outside its visible part are only allocated.
void dibujar_traza(const SesionEjecucion& run, std::optional<std::string>& clic);
// The code tab: the title with "Copiar" and the read-only pseudocode, `ancho`
// × `alto` points in all (0: the rest of the region).
void mostrar_codigo(App& app, const std::string& pseudocodigo, float ancho = 0, float alto = 0);

}  // namespace tesmora
