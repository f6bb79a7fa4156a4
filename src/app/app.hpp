#pragma once
// The application state of the window program: the program being edited with
// its undo history, what the canvas shows, the current run, the dialogs, the
// settings and the agent. Built once before the first frame and lent to the
// per-frame update, the panels, the dialogs and the commands one frame at a
// time. Nothing here needs the GUI toolkit; the window fills in the hooks of
// EntornoApp (fonts, theme, textures, file dialogs, the model-list request).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agente/cliente_api.hpp"
#include "agente/mensajes.hpp"
#include "app/ajustes.hpp"
#include "ejecucion/sesion.hpp"
#include "lienzo/disposicion.hpp"
#include "modelo/arbol.hpp"
#include "modelo/programa.hpp"
#include "modelo/resultado.hpp"
#include "modelo/validacion.hpp"
#include "plataforma/archivos.hpp"

namespace tesmora {

class App;
class Ventana;

// Instants of the monotonic clock.
using Reloj = std::chrono::steady_clock;
using Instante = Reloj::time_point;

// A point or size on screen, in toolkit points.
struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Vec2f&) const = default;
};
// A rectangle on screen; the default one is empty (min +inf, max -inf).
struct Rectf {
  Vec2f min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  Vec2f max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  bool operator==(const Rectf&) const = default;
};

// An image registered with the window's renderer (0 = none).
struct Textura {
  std::uint64_t id = 0;
  int ancho = 0;
  int alto = 0;
};

// The status notice, shown for 3.2 s from `desde`.
struct Aviso {
  std::string texto;
  bool es_error = false;
  Instante desde{};
};
inline constexpr std::chrono::milliseconds DURACION_AVISO{3200};

// The drag in progress: a block of the diagram (by id) or a new block of a
// kind from the palette.
struct Arrastre {
  struct Bloque {
    IdBloque id;
  };
  struct Tipo {
    TipoBloque tipo = TipoBloque::Declarar;
  };
  std::variant<Bloque, Tipo> v;
};

// The one open pop-up menu and its anchor point (window coordinates).
struct MenuEmergente {
  struct Archivo {
    Vec2f posicion;
  };
  struct Ejemplos {
    Vec2f posicion;
  };
  // A block id, or "{function id}:start" / "{function id}:end".
  struct DeBloque {
    std::string nodo;
    Vec2f posicion;
  };
  // The "+" insertion point of the diagram.
  struct Insertar {
    Ubicacion ubicacion;
    Vec2f posicion;
  };
  std::variant<Archivo, Ejemplos, DeBloque, Insertar> v;

  Vec2f posicion() const;
};

// A file action that may need the unsaved-changes question.
struct AccionArchivo {
  struct Nuevo {};
  struct Ejemplo {
    std::size_t indice = 0;  // row of EJEMPLOS
  };
  struct AbrirDialogo {};
  struct AbrirRuta {
    std::filesystem::path ruta;
  };
  struct EliminarFuncion {
    IdBloque id;
  };
  std::variant<Nuevo, Ejemplo, AbrirDialogo, AbrirRuta, EliminarFuncion> v;
};

// The confirmation window's record.
struct Confirmacion {
  AccionArchivo accion;
  std::string titulo;    // eyebrow line
  std::string pregunta;  // the question (window title)
  std::string mensaje;   // explanation
  std::string boton;     // caption of the confirming button
  bool peligro = false;  // the confirming button is a danger button
};

// The block dialog's state: a working copy of the block (only its content is
// edited) and whether the block was inserted just before the dialog opened.
struct DialogoBloque {
  Bloque bloque;
  bool es_nuevo = false;
  bool recien_abierto = true;  // no frame of the dialog has been drawn yet
};
// The function dialog's state: a working copy of the function (name,
// parameters, return type and variable; its body only lists variable names)
// and whether the function is not in the program yet ("Nueva función").
struct DialogoFuncion {
  Funcion funcion;
  bool es_nueva = false;
};
// The breakpoint dialog's state: the block's id, the "Pausar en este bloque"
// switch and the condition being typed.
struct DialogoPunto {
  IdBloque bloque;
  bool activo = true;
  std::string condicion;
  bool recien_abierto = true;  // no frame of the dialog has been drawn yet
};

// The five dialog windows, in the order they are drawn when several open in
// the same frame.
enum class VentanaDialogo : std::uint8_t { Bloque, Funcion, Confirmar, Punto, Ayuda };

// The right panel's tab.
enum class PestanaDerecha : std::uint8_t { Variables = 0, Agente = 1, Traza = 2, Codigo = 3, Referencia = 4 };

// A deferred command of the pop-up menu: run once, after the menu was drawn.
using AccionPendiente = std::function<void(App&)>;

// The system's text clipboard (console and pseudocode copies). The block
// clipboard `App::portapapeles` never goes through it.
class PortapapelesSistema {
 public:
  virtual ~PortapapelesSistema() = default;
  virtual std::optional<std::string> leer_texto() = 0;
  virtual void escribir_texto(const std::string& texto) = 0;
};
// A clipboard that lives in memory (headless runs and tests).
class PortapapelesMemoria : public PortapapelesSistema {
 public:
  std::optional<std::string> leer_texto() override { return texto; }
  void escribir_texto(const std::string& t) override { texto = t; }
  std::optional<std::string> texto;
};

// A native file dialog request (the window supplies the dialogs).
struct PeticionDialogo {
  bool guardar = false;                  // save dialog; else open one file
  std::optional<std::string> titulo;     // none: the platform's default
  std::string filtro;                    // filter name ("Tesmora", "Imagen SVG", "Texto")
  std::string extension;                 // "tesmora", "svg", "txt"
  std::optional<std::string> sugerido;   // proposed file name (save only)
  bool agrega_extension = false;         // a name chosen without extension gets `extension`
};

// What the application state takes from its surroundings, so that tests can
// give a temporary folder, a fake clock and a fake environment. Every hook may
// be left empty; an empty hook does nothing.
struct EntornoApp {
  // Data folder holding ajustes.json, respaldo.tesmora and ia.key; empty: none.
  std::filesystem::path datos;
  // Environment variables (ANTHROPIC_API_KEY).
  BuscarVariable variable;
  // Monotonic clock for notices, pacing and the backup deadline.
  std::function<Instante()> ahora;
  // Wall clock in ns since the Unix epoch (seeds of runs); none before the epoch.
  std::function<std::optional<std::uint64_t>()> reloj_pared_ns;
  // The system's text clipboard.
  std::shared_ptr<PortapapelesSistema> portapapeles;

  // Hooks the window fills in.
  // Builds and installs the font set (start-up step 2).
  std::function<void(App&)> instalar_fuentes;
  // Applies the light or dark theme to the toolkit and sets OSCURO (step 3).
  std::function<void(App&, bool oscuro)> aplicar_tema;
  // Loads the embedded images into `logo` and `textura_claude` (step 7).
  std::function<void(App&)> cargar_texturas;
  // Starts the model-list request with a key (step 9; the agent fills it in).
  std::function<void(App&, std::string clave)> pedir_modelos;
  // Shows a native file dialog; none when cancelled.
  std::function<std::optional<std::filesystem::path>(const PeticionDialogo&)> dialogo_archivo;

  // The real environment: directorio_datos, the process environment, the
  // system clocks and an in-memory clipboard (the window replaces it).
  static EntornoApp del_sistema();
};

// What the backup files hold besides the program's text: its unsaved mark,
// its file path and the folder that path is confined to; and, in memory only,
// the program's change count when they were written.
struct EstadoRespaldo {
  std::uint64_t version = 0;
  bool sucio = false;
  std::optional<std::filesystem::path> ruta;
  std::optional<std::filesystem::path> proyecto;
  bool operator==(const EstadoRespaldo&) const = default;
};

// The text of respaldo.json for a backup text and the path, folder and mark
// that go with it; paths are kept absolute.
std::string texto_estado_respaldo(std::string_view respaldo, const EstadoRespaldo& estado);
// The path, folder and unsaved mark recorded for exactly that backup text;
// none when the record is unreadable or belongs to another backup text.
std::optional<EstadoRespaldo> leer_estado_respaldo(std::string_view texto, std::string_view respaldo);

// The agent's fields of the application state.
struct EstadoAgente {
  std::optional<Receptor<EventoAgente>> eventos_agente;         // the running turn's channel
  std::optional<Receptor<RespuestaModelos>> respuesta_modelos;  // a key check is running
  std::vector<EntradaChat> chat_agente;
  std::string mensaje_agente;                 // the message box
  std::vector<ModeloInfo> modelos;
  std::string modelo = "claude-opus-5";       // model id used for turns
  std::string llave_escrita;                  // the API-key entry field
  std::optional<std::string> estado_agente;   // status line of the running turn
  std::optional<std::string> llave;           // the API key in use
  std::optional<std::string> error_llave;
  std::optional<Programa> programa_inicio;    // copy taken when the last turn started
  std::optional<Programa> respaldo_agente;    // restored by "Revertir cambios del agente"
  std::optional<Instante> inicio_turno;
  std::shared_ptr<ConversacionCompartida> conversacion = std::make_shared<ConversacionCompartida>();
  std::shared_ptr<std::atomic<bool>> cancelar_agente = std::make_shared<std::atomic<bool>>(false);
  bool trabajando = false;
  bool mostrar_llave = true;                  // the key panel is open
  // Where the turns and key checks send their requests: the API's own host.
  // Only code in this process can change it (tests point it at 127.0.0.1).
  DestinoApi destino_api;
};

inline constexpr std::size_t LIMITE_DESHACER = 200;
inline constexpr std::chrono::milliseconds RETARDO_RESPALDO{800};
inline constexpr const char* MODELO_PREDETERMINADO = "claude-opus-5";
inline constexpr const char* ARCHIVO_RESPALDO = "respaldo.tesmora";
inline constexpr const char* ARCHIVO_RESPALDO_ANTERIOR = "respaldo.anterior.tesmora";
// Beside the backup: the file path and the unsaved mark of the program in it,
// with a fingerprint of the backup text they go with.
inline constexpr const char* ARCHIVO_ESTADO_RESPALDO = "respaldo.json";
inline constexpr const char* ARCHIVO_LLAVE = "ia.key";

class App {
 public:
  // Start-up, in order: settings, fonts, theme, start program (the backup
  // file, else "Mayor de tres"), API key (ia.key, else ANTHROPIC_API_KEY),
  // model, images, the model-list request when a key was found, and last the
  // start-up file.
  explicit App(EntornoApp entorno, std::optional<std::filesystem::path> ruta_inicial = std::nullopt);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  App(App&&) = default;
  App& operator=(App&&) = default;
  ~App();

  // --- the program and its history ---
  Programa programa;
  std::deque<Programa> pila_deshacer;  // undo snapshots, oldest first, at most 200
  std::deque<Programa> pila_rehacer;  // redo snapshots, newest last
  std::uint64_t version = 1;
  bool sucio = false;
  std::optional<std::filesystem::path> ruta;
  // The folder the file was opened below (the window's "--proyecto"): files
  // inside it are written below it as they are read, never through a link
  // that leads out. Kept with the path in the backup.
  std::optional<std::filesystem::path> proyecto;
  std::optional<Instante> respaldo_pendiente;
  // What the backup files on disk hold; none when they may lag behind.
  std::optional<EstadoRespaldo> respaldado;
  ErroresValidacion errores;
  std::uint64_t version_errores = 0;
  std::string pseudocodigo_hecho;  // the program's pseudocode as of `version_pseudocodigo`
  std::uint64_t version_pseudocodigo = 0;

  // --- what the canvas shows ---
  IdBloque funcion_visible;
  std::optional<IdBloque> seleccion;
  std::optional<Bloque> portapapeles;  // the block clipboard
  Disposicion disposicion;
  IdBloque disposicion_funcion;
  std::uint64_t disposicion_version = 0;
  float zoom = 1.0f;
  Vec2f desplazamiento;
  Rectf rect_lienzo;
  bool ajustar_vista = false;
  bool centrar_vista = true;
  bool vista_amplia = false;
  std::optional<IdBloque> mostrar_bloque;
  std::optional<IdBloque> ultimo_seguido;
  bool seguir = true;
  bool conteo = true;
  std::optional<Arrastre> arrastre;
  std::optional<MenuEmergente> menu_abierto;
  // Paints the visible function's flowchart in all the space left in the
  // current window and lets the pointer edit it (lienzo/lienzo.cpp).
  void mostrar_lienzo(Ventana& ventana);

  // --- the run ---
  std::optional<SesionEjecucion> ejecucion;
  std::optional<IdBloque> alcance;  // function run alone; none = whole program
  bool ejecutando = false;
  bool paso_a_paso = false;
  Instante ultimo_paso{};
  // The step at which the playing run last looked at its breakpoint: a block
  // reached by an answer or at the start is looked at before it runs, and the
  // block the user goes on from is not looked at again.
  std::optional<std::uint64_t> paso_revisado;
  std::string entrada_en_linea;
  bool enfocar_entrada = false;

  // --- dialogs and notices ---
  // A dialog is open exactly while its field is set. Openers only fill the
  // field; the dialogs are drawn and applied by mostrar_dialogos.
  std::optional<DialogoBloque> bloque_editado;
  std::optional<DialogoFuncion> funcion_editada;
  std::optional<DialogoPunto> punto_editado;
  std::optional<Confirmacion> confirmacion;
  bool mostrar_ayuda = false;
  // The open dialogs in the order they opened: the last one is drawn on top
  // and takes the keys (kept by mostrar_dialogos).
  std::vector<VentanaDialogo> orden_dialogos;
  std::optional<Aviso> aviso;

  // --- window frame ---
  PestanaDerecha pestana_derecha = PestanaDerecha::Variables;
  bool abierta_izq = false;  // folded left bar's overlay is open
  bool abierta_der = false;
  std::optional<double> cierre_izq;  // toolkit time at which the open overlay closes
  std::optional<double> cierre_der;
  std::string titulo_ventana;

  // --- settings, agent and images ---
  Ajustes ajustes;
  EstadoAgente agente;
  Textura logo;
  Textura textura_claude;

  // The surroundings given at start-up.
  EntornoApp entorno;
  // True while the program came from the backup file and the backup has not
  // been kept aside yet (see reemplazar_programa).
  bool programa_de_respaldo = false;

  // --- clock and notices ---
  Instante ahora() const;
  // Replaces the notice with a new one set now.
  void avisar(std::string texto, bool es_error);
  // Drops the notice once it is older than 3.2 s; while it shows, the time
  // after which the next frame is wanted (300 ms).
  std::optional<Reloj::duration> atender_aviso();
  // The window title: "{title} — {file name or "sin guardar"}{" •" when unsaved} · Tesmora".
  std::string titulo() const;
  // The data folder's file of that name; none without a data folder.
  std::optional<std::filesystem::path> archivo_datos(const char* nombre) const;

  // --- edit path ---
  // Stops the current run: not playing, no step mode, run dropped, inline input emptied.
  void detener_ejecucion();
  // Before a change: stops the run, pushes a snapshot (at most 200), empties redo.
  void guardar_deshacer();
  // After a change: version + 1, unsaved, backup due 800 ms from now.
  void marcar_cambio();
  void deshacer();  // undo
  void rehacer();  // redo
  // Installs another program (open, new, example) and forgets the history.
  // A program without functions is refused with a notice (false).
  bool reemplazar_programa(Programa nuevo, std::optional<std::filesystem::path> ruta_nueva);
  // Makes funcion_visible name an existing function (the first one otherwise).
  void reparar_funcion_visible();
  // The visible function (the first one when funcion_visible names none).
  const Funcion& funcion_en_vista() const;

  // --- files ---
  // Opens a program file; a failure leaves everything as it was and shows the error.
  void abrir_ruta(std::filesystem::path ruta);
  // The same for the path `relativa` inside the folder `carpeta`, opened below
  // it without leaving it (a link that leads out is refused); the program's
  // path is then the folder joined with `relativa`.
  void abrir_en_carpeta(const std::filesystem::path& carpeta, const std::filesystem::path& relativa);
  // Reads the text of a program file that `ruta` names and installs the program.
  void abrir_texto(const std::string& datos, std::filesystem::path ruta);
  // The program as file text; a failure (nesting too deep to read back) gives the message.
  Resultado<std::string> texto_del_programa() const;
  // Writes the program to the backup file now (deadline disarmed), then the
  // path and unsaved mark that go with it (respaldo.json). A first overwrite
  // by a program other than the restored one keeps the old backup as
  // respaldo.anterior.tesmora. Failures are silent.
  void escribir_respaldo();
  // At start-up, after the program came back from the backup text: its path,
  // folder and unsaved mark from respaldo.json. A backup without a record
  // that goes with it counts as unsaved work with no file; saved work whose
  // file reads back comes from that file as it is now, and whose file is gone
  // keeps its path and counts as unsaved.
  void restaurar_estado(const std::string& texto_respaldo);
  // The state the backup files should hold now.
  EstadoRespaldo estado_respaldo() const;
  // When the window closes: writes the backup when it lacks anything (edits
  // still waiting, a breakpoint, the path or the unsaved mark).
  void antes_de_cerrar();
  // The path of `destino` inside `proyecto`, when it lies there.
  std::optional<std::filesystem::path> relativa_en_proyecto(const std::filesystem::path& destino) const;
  // Writes a program file atomically; inside `proyecto`, only below it.
  bool escribir_archivo_programa(const std::filesystem::path& destino, std::string_view texto,
                                 std::string* error) const;
  // Keeps the program restored from the backup as respaldo.anterior.tesmora.
  void conservar_respaldo();
  // Writes the backup when its deadline has passed; the time left otherwise.
  std::optional<Reloj::duration> atender_respaldo();

  // --- block commands ---
  void ir_a_bloque(const IdBloque& id);
  void eliminar_bloque(const IdBloque& id);
  void insertar_bloque(const Ubicacion& donde, Bloque bloque, bool abrir_editor);
  void agregar_bloque(Bloque bloque);
  void duplicar_bloque(const IdBloque& id);
  // Clipboard commands shared by the menu and the shortcuts.
  void copiar_bloque(const IdBloque& id);
  void cortar_bloque(const IdBloque& id);
  // Pastes a copy (fresh ids) of the block clipboard after the selection; the pasted block is selected.
  void pegar_bloque();
  // Inverts the breakpoint flag of the block (no undo snapshot, the run goes on).
  void alternar_punto(const IdBloque& id);

  // --- running ---
  // Starts a run after validating the reachable functions; true when a run exists afterwards.
  bool ejecutar();
  // One step back, by replaying the run from its start.
  void paso_atras();
  // True when the run must pause at the block where it stands.
  bool evaluar_condicion_paro();
  // The validation errors of the program, recomputed only when `version` changed.
  const ErroresValidacion& errores_validacion();
  // The program's pseudocode, rewritten only when `version` changed.
  const std::string& pseudocodigo();
  // The functions reachable from `raiz` (its id included).
  std::vector<IdBloque> funciones_alcanzables(const IdBloque& raiz) const;
  // F5 and the toolbar's run button: pauses a playing run; otherwise starts or
  // continues one (ejecutar) and plays it, its first step due at once.
  void ejecutar_o_pausar();
  // F10 and the step button: stops playing and takes one step in step mode
  // (a new run shows its first block; a run waiting for input only switches mode).
  void paso_adelante();
  // Advances a playing run as the per-frame pacing does; the delay after which
  // the next frame is wanted (zero: at once), none when nothing is playing.
  std::optional<Reloj::duration> avanzar_ejecucion();

  // The start-up key: ia.key trimmed, else ANTHROPIC_API_KEY as set; none for
  // blank values or values holding control characters.
  static std::optional<std::string> buscar_llave(const std::optional<std::filesystem::path>& archivo,
                                                 const BuscarVariable& variable);
  // Writes the API key file with mode 0600 (folder 0700), atomically.
  static bool escribir_llave(const std::filesystem::path& carpeta, const std::string& llave, std::string* error);

  // --- the window (actualizar.cpp, atajos.cpp, comandos_archivo.cpp) ---
  // One frame: timers, shortcuts, dropped files, pacing, backup, title,
  // notice, then the panels, the pop-up menu and its command, the dialogs,
  // the drag label and the notice toast. Needs a current toolkit frame.
  void update(Ventana& ventana);
  // Lays out the open dialog windows and applies their results (dialogos/).
  void mostrar_dialogos();
  // Dialog openers: fill the dialog's state, replacing an earlier one.
  // The block dialog for the block with that id (nothing when none has it).
  void editar_bloque(const IdBloque& id);
  // The function dialog for a copy of that function.
  void editar_funcion(const Funcion& funcion);
  // The function dialog for a new function "Funcion{n}" (n the smallest free number).
  void nueva_funcion();
  // The breakpoint dialog for that block: switch on, the block's condition.
  void editar_punto(const IdBloque& id);
  // Dialog results, applied once per frame after the dialog was drawn; the
  // state is taken out of App first and goes back when the dialog stays open
  // (neither accepted nor cancelled). Accept wins over cancel.
  void aplicar_dialogo_bloque(DialogoBloque dialogo, bool aceptar, bool cancelar);
  void aplicar_dialogo_funcion(DialogoFuncion dialogo, bool aceptar, bool cancelar);
  void aplicar_confirmacion(Confirmacion confirmacion, bool confirmar, bool cancelar);
  void aplicar_dialogo_punto(DialogoPunto dialogo, bool aceptar, bool cancelar, bool quitar);
  // A cancelled new block: takes out exactly the block with that id and
  // keeps every other change. With nothing changed since the insertion this
  // is the insertion's own undo (a redo brings the bare block back); else the
  // block also leaves the undo and redo snapshots and the agent's copies, so
  // that nothing brings back a block the user cancelled.
  void descartar_bloque_nuevo(const IdBloque& id);
  // Closes the block, function and breakpoint dialogs without applying them:
  // all of them when another program is installed, or only those whose block
  // or function the program no longer has.
  void cerrar_dialogos_de_programa(bool todos);
  // Esc while the agent works: cancels the turn and says so in the chat.
  void detener_agente();

  // --- the agent (agente.cpp) ---
  // Sends a message: trims it; a blank one, one sent while a turn runs and
  // one sent without a key (the key panel opens) start nothing.
  void iniciar_turno_agente(std::string texto);
  // Takes every waiting message of the running turn and handles it; each tool
  // request is executed and answered in this call.
  void atender_eventos_agente();
  // Installs a program copy changed by a tool: only a turn's first change
  // pushes an undo snapshot and keeps the revert point.
  void instalar_cambio_agente(Programa copia);
  // Back to the program as it was before the last turn's first change.
  void revertir_cambios_agente();
  // Forgets the history and the chat; a running turn is abandoned.
  void nueva_conversacion();
  // Starts a key check with the model list; an earlier check's reply is lost.
  void pedir_modelos(std::string clave);
  // Takes the key check's reply when it has come: stores a new key and
  // installs the model list, or keeps the error.
  void atender_respuesta_modelos();
  // New, example, open (dialog or path), delete a function: asks first when
  // there are unsaved changes (deleting a function never asks).
  void pedir_accion_archivo(AccionArchivo accion);
  // Performs the action without asking.
  void realizar_accion_archivo(AccionArchivo accion);
  // Saves to `ruta`, or through the save dialog with `como` or without a path.
  void guardar(bool como);
  // Writes an export through the save dialog (no extension added).
  void exportar(std::string texto, std::string extension, std::string filtro);
  // Adds the functions of another program file, as one undoable change.
  void importar_funciones();
};

// Deferred commands of the pop-up menu's block items.
AccionPendiente accion_editar_bloque(IdBloque id);
AccionPendiente accion_cortar(IdBloque id);
AccionPendiente accion_copiar(IdBloque id);
AccionPendiente accion_pegar(Ubicacion donde, Bloque bloque);
AccionPendiente accion_duplicar(IdBloque id);
AccionPendiente accion_eliminar(IdBloque id);
AccionPendiente accion_punto_interrupcion(IdBloque id);
AccionPendiente accion_editar_funcion(Funcion funcion);
AccionPendiente accion_insertar_bloque(Ubicacion donde, TipoBloque tipo);

}  // namespace tesmora
