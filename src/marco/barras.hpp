#pragma once
// The side bars and the status strip: the left bar (program title, function
// list, block palette), the right bar (tab strip, tab bodies, console), the
// folded strips with their auto-hide overlays, the pin toggles and the
// bottom status strip. The pure rules they follow (names, texts, heights and
// the overlay's open/close timing) are exposed for tests.
#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "marco/marco.hpp"

namespace tesmora {

class Ventana;

// ---------------------------------------------------------------------------
// Left bar

// One palette tile: the kind's name and its one-line description.
struct TeselaPaleta {
  TipoBloque tipo;
  std::string_view nombre;
  std::string_view descripcion;
};
extern const std::array<TeselaPaleta, 10> PALETA;

inline constexpr const char* PISTA_PALETA =
    "Arrastre un bloque a un «+» del diagrama, o haga clic para agregarlo tras el bloque seleccionado.";

// An edit of the title field: new title, change counter + 1, unsaved, backup
// due 800 ms from now; no undo snapshot.
void cambiar_titulo(App& app, std::string titulo);
// The file line under the title: the file name or "sin guardar", then "  •"
// while there are unsaved changes.
std::string linea_archivo(const App& app);
// The tag of the function at index i: "principal", "func." or "proc.".
std::string_view etiqueta_funcion(const Funcion& funcion, std::size_t indice);
// The request of the confirmation dialog for deleting a function.
Confirmacion confirmacion_eliminar_funcion(const Funcion& funcion);

// The body of the left bar, filling the current region: "Programa",
// "Funciones" and "Bloques".
void dibujar_barra_izquierda(App& app, Ventana& ventana);
// The function rows.
void dibujar_lista_funciones(App& app);
// The ten tiles and the hint line.
void dibujar_paleta(App& app, Ventana& ventana);

// ---------------------------------------------------------------------------
// Pins and folded strips

// The pin toggle inside a bar's body: flips the side's pinned setting, closes
// its overlay and saves the settings.
void dibujar_botones_fijar(App& app, LadoBarra lado);
// The glyph column of a folded bar with its pin button (which pins the side
// and saves the settings).
void dibujar_franja_plegada(LadoBarra lado, Ajustes& ajustes);

// ---------------------------------------------------------------------------
// Auto-hide overlays

// Where the overlay of a folded side sits and where the pointer counts, from
// the folded side panel's rectangle.
struct ZonasOcultable {
  Rectf caja;       // the overlay
  Rectf zona;       // the strip with a few points to spare: entering it opens the overlay
  Rectf conservar;  // the overlay grown by 14: inside it an open overlay stays open
};
ZonasOcultable zonas_ocultable(LadoBarra lado, const Rectf& panel);

// What the overlay sees in one frame.
struct SenalesOcultable {
  std::optional<Vec2f> puntero;   // none: the pointer is outside the window
  double ahora = 0;               // toolkit input clock, seconds
  bool emergente_abierto = false; // any pop-up of the toolkit is open
};
// What the frame does with it.
struct DecisionOcultable {
  bool dibujar = false;               // the overlay is drawn this frame
  std::optional<double> repintar_tras;  // seconds after which a frame is needed to close on time
};
inline constexpr double RETARDO_CIERRE = 0.28;
inline constexpr float MARGEN_CONSERVAR = 14.0f;

// One frame of the open/close rule of a folded side's overlay. Opens at once
// when the pointer is in `zona`; an open overlay closes 0.28 s after the
// pointer left `conservar` (or the window), never while a pop-up is open.
DecisionOcultable avanzar_ocultable(bool& abierta, std::optional<double>& cierre, const ZonasOcultable& zonas,
                                    const SenalesOcultable& senales);

// ---------------------------------------------------------------------------
// Status strip

// The caption of where the run stands: "{kind} · {block caption}" for a block
// of the program, "Inicio" for a start node, "Fin" otherwise.
std::string rotulo_lugar(const Programa& programa, const std::string& bloque);
// The first block with an error in program order (functions in order, each
// body in pre-order); any entry when none of them is in the program.
std::optional<IdBloque> primer_error(const Programa& programa, const ErroresValidacion& errores);
// "{n} bloque(s) con error", or "Diagrama válido" for n = 0.
std::string texto_validacion(std::size_t errores);
// The owner's notice and the maker's web link of the strip.
inline constexpr const char* AVISO_PROPIETARIO = "© 2026 QUENLAR S.A. de C.V.";
inline constexpr const char* DOMINIO_FABRICANTE = "quenlar.com";
inline constexpr const char* SITIO_FABRICANTE = "https://quenlar.com";

// The left texts and the right group of the strip, in a left-to-right row;
// `franja` is the strip's rectangle.
void dibujar_barra_estado(App& app, const Rectf& franja);

// ---------------------------------------------------------------------------
// Right bar

inline constexpr std::array<const char*, 5> ETIQUETAS_PESTANA = {"Variables", "Agente", "Traza", "Código",
                                                                 "Referencia"};
// The console's height under the tabs for an available height H.
float alto_consola(bool consola_min, PestanaDerecha pestana, float alto_disponible);

// The full right bar in the current region: the tab card above the console.
void dibujar_barra_derecha(App& app, Ventana& ventana);
// The tab strip and the chosen tab's body, `alto` high.
void dibujar_panel_derecho(App& app, Ventana& ventana, float alto);
// The tab strip row; writes App::pestana_derecha.
void dibujar_pestanas_derecha(App& app, Ventana& ventana);
// The empty-state note of a tab.
void dibujar_estado_vacio(const char* titulo, const char* subtitulo);

// The bodies the right bar hosts (cuerpos_pestanas.cpp): the run panels and
// the agent fill them in; each draws in the current region.
void cuerpo_variables(App& app);
// The trace rows; the id of a clicked row.
std::optional<IdBloque> cuerpo_traza(App& app);
void cuerpo_codigo(App& app, const std::string& pseudocodigo);
void cuerpo_agente(App& app, Ventana& ventana);
// The console, `alto` high (46 when minimised).
void cuerpo_consola(App& app, float alto);

// ---------------------------------------------------------------------------
// Reference tab (dialogos/referencia.cpp)

struct FilaReferencia {
  std::string clave;
  std::string descripcion;
};
// The operator rows, the built-in function rows (from the interpreter's own
// table) and the shortcut rows.
const std::vector<FilaReferencia>& filas_operadores();
std::vector<FilaReferencia> filas_funciones_integradas();
const std::vector<FilaReferencia>& filas_atajos();
// One row: the key in bold in a 124-point cell, then the muted description.
void fila_referencia(std::string_view clave, std::string_view descripcion);
// The whole reference: "Operadores", "Funciones integradas", "Atajos".
void mostrar_referencia();

}  // namespace tesmora
