#pragma once
// The window as the per-frame update sees it, and the native runner that owns
// it. The interfaces here need no windowing library, so the update can be
// driven headless with a stand-in (tests, benchmarks).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tesmora {

// An 8-bit RGBA image with straight alpha, rows top to bottom.
struct ImagenRgba {
  int ancho = 0;
  int alto = 0;
  std::vector<unsigned char> pixeles;
};

// Decodes a PNG (or any format the decoder knows) to RGBA; none when it cannot.
std::optional<ImagenRgba> decodificar_imagen(std::string_view bytes);

// One file-type filter of a native file dialog: a name and one extension
// without the dot ("Tesmora", "tesmora").
struct FiltroArchivo {
  std::string nombre;
  std::string extension;
};

// Native open and save dialogs. Both block until the user answers; none means
// the dialog was cancelled.
class DialogosArchivo {
 public:
  virtual ~DialogosArchivo() = default;
  virtual std::optional<std::filesystem::path> abrir(const std::string& titulo, const FiltroArchivo& filtro) = 0;
  // An empty title leaves the platform's default. With `agrega_extension` the
  // caller will add the filter's extension to a name chosen without one, so
  // replacing that file is confirmed too.
  virtual std::optional<std::filesystem::path> guardar(const std::string& titulo, const FiltroArchivo& filtro,
                                                       const std::string& nombre_propuesto,
                                                       bool agrega_extension) = 0;
};

// The GTK file chooser (the first use initialises GTK).
std::unique_ptr<DialogosArchivo> dialogos_nativos();

// Pointer shapes the toolkit does not have.
enum class CursorVentana { DelToolkit, ManoAbierta, ManoCerrada };

// What the per-frame update asks of the window and reads from it.
class Ventana {
 public:
  virtual ~Ventana() = default;
  // Sent only when the text changed (the update keeps track of that).
  virtual void poner_titulo(const std::string& titulo) = 0;
  // Asks for another frame after that delay (zero: at once). The earliest
  // request wins; without one the window waits for input.
  virtual void repintar_tras(std::chrono::nanoseconds espera) = 0;
  // Files dropped on the window since the previous frame, in drop order.
  virtual const std::vector<std::filesystem::path>& archivos_soltados() const = 0;
  // Pointer shape for this frame only.
  virtual void poner_cursor(CursorVentana cursor) = 0;
};

// The object the runner drives: one call per frame between the toolkit's
// NewFrame and Render, on the main thread.
class AplicacionVentana {
 public:
  virtual ~AplicacionVentana() = default;
  virtual void actualizar(Ventana& ventana) = 0;
  // Called once when the window is closing, before anything is torn down.
  virtual void al_cerrar() {}
};

struct OpcionesVentana {
  std::string titulo;
  int ancho = 1440;
  int alto = 900;
  int ancho_minimo = 1100;
  int alto_minimo = 700;
  ImagenRgba icono;
  std::string nombre_aplicacion;
};

// Opens the window, makes the toolkit context current, calls `crear` once
// before the first frame and then drives the returned application until the
// window is closed. Returns an error text when the window could not be
// created.
std::optional<std::string> ejecutar_ventana(
    const OpcionesVentana& opciones,
    const std::function<std::unique_ptr<AplicacionVentana>()>& crear);

// The native window the runner drives: GLFW, the OpenGL 3 renderer and the
// toolkit's context with their back ends. ejecutar_ventana opens one and
// alternates esperar_eventos and cuadro until it is closed; a test can open
// one and draw its frames itself, with input of its own.
class VentanaNativa {
 public:
  // Opens the window and makes its toolkit context current; the error text
  // when it could not be created.
  static std::variant<std::unique_ptr<VentanaNativa>, std::string> abrir(const OpcionesVentana& opciones);
  // Closes the window and destroys the toolkit's context.
  ~VentanaNativa();
  VentanaNativa(const VentanaNativa&) = delete;
  VentanaNativa& operator=(const VentanaNativa&) = delete;

  // What the application's frames are given.
  Ventana& servicios();
  // Waits for what the next frame needs: the window system's events, or the
  // earliest repaint asked for, or nothing while frames are owed after
  // input. False once the window is to close.
  bool esperar_eventos();
  // Takes the window system's pending events without waiting.
  void atender_eventos();
  // One frame: this frame's keyboard events, the back ends' view of the
  // devices, then `entrada` (when given; it may set the toolkit's input over
  // what the devices said), the application's update, render and present.
  void cuadro(AplicacionVentana& app, const std::function<void()>& entrada = {});
  // Asks the window system for another size (in screen coordinates).
  void cambiar_tamano(int ancho, int alto);

 private:
  VentanaNativa() = default;
  struct Impl;
  std::unique_ptr<Impl> i_;
};

// A keyboard event as the window system reported it (GLFW key codes and
// actions: 0 release, 1 press, 2 repeat).
struct EventoTeclado {
  bool es_caracter = false;
  int tecla = 0, codigo = 0, accion = 0, modificadores = 0;
  unsigned int caracter = 0;
};

// How many of the queued events the toolkit gets this frame: all of them up
// to the release of a key that was pressed within those same events, which
// waits for the next frame so that the press is seen first; and up to the
// release of a modifier after another key went down, so that a chord pressed
// and let go at once still reaches the frame whole.
std::size_t eventos_de_este_cuadro(const std::vector<EventoTeclado>& cola);

// The modifier state a key event carries (GLFW modifier bits). Replaying a
// key press sets the toolkit's modifiers to it, so the shortcut seen is the
// chord pressed.
struct EstadoModificadores {
  bool ctrl = false, mayus = false, alt = false, super = false;
  bool operator==(const EstadoModificadores&) const = default;
};
EstadoModificadores modificadores_de(int mods);
bool es_modificador(int tecla);

// Registers an RGBA image as a texture of the current renderer; returns the
// toolkit's texture id, or a null id when no renderer exists (headless).
void* crear_textura(const ImagenRgba& imagen);

}  // namespace tesmora
