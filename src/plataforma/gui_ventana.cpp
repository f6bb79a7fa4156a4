// The native runner: one GLFW window with an OpenGL 3 context, Dear ImGui on
// top, and an event loop that sleeps until input arrives or the earliest
// repaint the application asked for is due, so an idle window costs nothing.
#include "plataforma/gui_ventana.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <set>

#include "marco/campo_texto.hpp"

namespace tesmora {

// True for the eight left and right shift, control, alt and super keys. It decides where a batch
// of keyboard events is cut, and which presses reset the toolkit's modifier flags.
bool es_modificador(int tecla) {
  switch (tecla) {
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT:
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL:
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT:
    case GLFW_KEY_LEFT_SUPER:
    case GLFW_KEY_RIGHT_SUPER: return true;
    default: return false;
  }
}

// Worked case: the queue holds press Ctrl, press S, release S, release Ctrl. Index 1 sets
// otra_pulsada, and index 2 releases S, which was pressed in this batch, so the result is 2. This
// frame sees both presses, and the next frame starts at release S. In the next frame nothing was
// pressed, so neither release cuts and the whole rest goes through. Character events and repeats
// never cut a batch. An empty queue gives 0.
std::size_t eventos_de_este_cuadro(const std::vector<EventoTeclado>& cola) {
  std::set<int> pulsadas;
  bool otra_pulsada = false;  // a key other than a modifier went down in these events
  for (std::size_t i = 0; i < cola.size(); ++i) {
    const EventoTeclado& ev = cola[i];
    if (ev.es_caracter) continue;
    // The cut index is excluded, so the release is left as the first event of the next frame.
    if (ev.accion == GLFW_RELEASE && pulsadas.count(ev.tecla)) return i;
    // A modifier let go after a key of its chord waits too, so the chord's
    // key is seen with the modifier still held.
    if (ev.accion == GLFW_RELEASE && otra_pulsada && es_modificador(ev.tecla)) return i;
    if (ev.accion == GLFW_PRESS) {
      pulsadas.insert(ev.tecla);
      if (!es_modificador(ev.tecla)) otra_pulsada = true;
    }
  }
  // No release had to wait, so the whole queue is delivered.
  return cola.size();
}

// The bits map onto the fields in the order ctrl, mayus, alt, super. For example, GLFW_MOD_CONTROL
// | GLFW_MOD_SHIFT gives {true, true, false, false}.
EstadoModificadores modificadores_de(int mods) {
  return {(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0, (mods & GLFW_MOD_ALT) != 0,
          (mods & GLFW_MOD_SUPER) != 0};
}

// Asking the decoder for 4 channels makes the output RGBA whatever the source holds, so the buffer
// is always ancho * alto * 4 bytes. The source's own channel count lands in canales and is not
// used.
std::optional<ImagenRgba> decodificar_imagen(std::string_view bytes) {
  int ancho = 0, alto = 0, canales = 0;
  unsigned char* datos = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                               static_cast<int>(bytes.size()), &ancho, &alto, &canales, 4);
  if (datos == nullptr) return std::nullopt;
  ImagenRgba imagen;
  imagen.ancho = ancho;
  imagen.alto = alto;
  // The product is taken in size_t rather than int, so large sizes do not overflow it. For 256 x
  // 256 the product is 262144 bytes. The pixels are copied into the vector before the decoder's
  // buffer is freed, so the image owns its data.
  imagen.pixeles.assign(datos, datos + static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto) * 4);
  stbi_image_free(datos);
  return imagen;
}

namespace {

using Reloj = std::chrono::steady_clock;

// Only one window exists; the GLFW callbacks find the runner's state here.
bool g_hay_contexto_gl = false;

// State shared by the GLFW callbacks through g_estado. The *_previo and *_previa fields hold the
// callbacks that GLFW returned when they were replaced here.
struct Estado {
  GLFWwindow* ventana = nullptr;
  // Keyboard events recorded by the callbacks and handed to the toolkit
  // frame by frame: ImGui 1.86 reads key state, not events.
  std::vector<EventoTeclado> cola;
  // Filled by al_soltar and moved into the window's services at the start of the next frame.
  std::vector<std::filesystem::path> soltados_pendientes;
  // Set by every callback. esperar_eventos reads it, clears it and then owes frames.
  bool hubo_eventos = false;
  GLFWkeyfun tecla_previa = nullptr;
  GLFWcharfun caracter_previo = nullptr;
  GLFWmousebuttonfun boton_previo = nullptr;
  GLFWscrollfun rueda_previa = nullptr;
  GLFWcursorenterfun entrada_previa = nullptr;
  GLFWwindowfocusfun foco_previo = nullptr;
};
// Points into the Impl from abrir until the destructor. The callbacks dereference it unchecked, so
// GLFW may only call them while the window exists.
Estado* g_estado = nullptr;

// Key events are only queued here. entregar_teclado later replays each one through the back end's
// key callback, in the frame chosen for it.
void al_teclear(GLFWwindow*, int tecla, int codigo, int accion, int mods) {
  g_estado->cola.push_back({false, tecla, codigo, accion, mods, 0});
  g_estado->hubo_eventos = true;
}
// A character event leaves tecla, codigo, accion and modificadores at zero. Only caracter matters.
void al_escribir(GLFWwindow*, unsigned int c) {
  EventoTeclado e;
  e.es_caracter = true;
  e.caracter = c;
  g_estado->cola.push_back(e);
  g_estado->hubo_eventos = true;
}
// The back end's own handler runs first, so the toolkit still sees the button live. Then the next
// wait is told that a frame is owed.
void al_pulsar_boton(GLFWwindow* v, int boton, int accion, int mods) {
  if (g_estado->boton_previo) g_estado->boton_previo(v, boton, accion, mods);
  g_estado->hubo_eventos = true;
}
void al_girar_rueda(GLFWwindow* v, double x, double y) {
  if (g_estado->rueda_previa) g_estado->rueda_previa(v, x, y);
  g_estado->hubo_eventos = true;
}
void al_entrar(GLFWwindow* v, int dentro) {
  if (g_estado->entrada_previa) g_estado->entrada_previa(v, dentro);
  g_estado->hubo_eventos = true;
}
void al_enfocar(GLFWwindow* v, int foco) {
  if (g_estado->foco_previo) g_estado->foco_previo(v, foco);
  g_estado->hubo_eventos = true;
}
// Pointer motion, resize and refresh carry nothing of their own here. They only mark that a frame
// is owed.
void al_mover(GLFWwindow*, double, double) { g_estado->hubo_eventos = true; }
void al_redimensionar(GLFWwindow*, int, int) { g_estado->hubo_eventos = true; }
void al_refrescar(GLFWwindow*) { g_estado->hubo_eventos = true; }
// Each path is copied into a std::filesystem::path, because GLFW's string array is only valid
// during the callback.
void al_soltar(GLFWwindow*, int n, const char** rutas) {
  for (int i = 0; i < n; ++i) g_estado->soltados_pendientes.emplace_back(rutas[i]);
  g_estado->hubo_eventos = true;
}

// Hands this frame's share of the queued keyboard events to the toolkit;
// returns whether events remain for the next frame.
bool entregar_teclado(Estado& e) {
  ImGuiIO& io = ImGui::GetIO();
  // Modifiers as the held keys say, until a key event tells otherwise.
  io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
  io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
  // Only the first n events are replayed. The rest stay queued for later frames.
  const std::size_t n = eventos_de_este_cuadro(e.cola);
  for (std::size_t i = 0; i < n; ++i) {
    const EventoTeclado& ev = e.cola[i];
    if (ev.es_caracter) {
      recibir_caracter(ev.caracter);  // whole code points, which the toolkit could not hold
      continue;
    }
    // Replaying through the back end's callback updates KeysDown exactly as a live event would
    // have.
    ImGui_ImplGlfw_KeyCallback(e.ventana, ev.tecla, ev.codigo, ev.accion, ev.modificadores);
    // Presses and repeats of ordinary keys replace the modifier flags. Modifier keys and releases
    // leave them to the held-key state set above.
    if (ev.accion != GLFW_RELEASE && !es_modificador(ev.tecla)) {
      // The chord as pressed: the modifiers the window system reported with
      // this key, whatever modifier events came (or did not come) around it.
      const EstadoModificadores m = modificadores_de(ev.modificadores);
      io.KeyCtrl = m.ctrl;
      io.KeyShift = m.mayus;
      io.KeyAlt = m.alt;
      io.KeySuper = m.super;
    }
  }
  // The delivered prefix is removed. A true result makes cuadro owe at least one more frame, so
  // the remainder is not stranded.
  e.cola.erase(e.cola.begin(), e.cola.begin() + static_cast<std::ptrdiff_t>(n));
  return !e.cola.empty();
}

// Hand cursors drawn here: GLFW 3.3 has only the pointing hand.
// 'X' black, '.' white, anything else transparent; 16 x 16, hot spot (8, 8).
constexpr std::array<const char*, 16> MANO_ABIERTA = {
    "      XX        ", "  XX X..XXX     ", " X..XX..X..X    ", " X..XX..X..X X  ",
    "  X..X..X..XX.X ", "  X..X..X..X..X ", " XX..X..X..X..X ", "X..X.........X.X",
    "X...........X..X", " X.............X", "  X............X", "  X...........X ",
    "   X..........X ", "    X........X  ", "     X.......X  ", "     X.......X  "};
constexpr std::array<const char*, 16> MANO_CERRADA = {
    "                ", "                ", "                ", "                ",
    "    XX XX XX    ", "   X..X..X..XX  ", "   X.........X.X", "    X..........X",
    "   XX..........X", "  X............X", "  X............X", "  X...........X ",
    "   X..........X ", "    X........X  ", "     X.......X  ", "     X.......X  "};

// The buffer starts zeroed, so any character other than 'X' or '.' stays fully transparent. For
// example, the pixel at x = 3, y = 2 starts at byte (2 * 16 + 3) * 4 = 140.
GLFWcursor* crear_cursor(const std::array<const char*, 16>& dibujo) {
  unsigned char pixeles[16 * 16 * 4] = {};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      unsigned char* p = pixeles + (y * 16 + x) * 4;
      const char c = dibujo[static_cast<std::size_t>(y)][x];
      if (c == 'X' || c == '.') {
        const unsigned char v = c == 'X' ? 0 : 255;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    }
  }
  GLFWimage imagen{16, 16, pixeles};
  return glfwCreateCursor(&imagen, 8, 8);
}

// Implements the Ventana services for one GLFW window. Its per-frame requests are reset by
// empezar_cuadro and applied after the application's update.
class VentanaGlfw final : public Ventana {
 public:
  // Toolkit cursor slots that have no GLFW standard shape fall back to the arrow. The array has
  // one slot per toolkit cursor, indexed by the toolkit's cursor value.
  explicit VentanaGlfw(GLFWwindow* v) : ventana_(v) {
    cursores_[ImGuiMouseCursor_Arrow] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    cursores_[ImGuiMouseCursor_TextInput] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    cursores_[ImGuiMouseCursor_ResizeAll] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    cursores_[ImGuiMouseCursor_ResizeNS] = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    cursores_[ImGuiMouseCursor_ResizeEW] = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
    cursores_[ImGuiMouseCursor_ResizeNESW] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    cursores_[ImGuiMouseCursor_ResizeNWSE] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    cursores_[ImGuiMouseCursor_Hand] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    cursores_[ImGuiMouseCursor_NotAllowed] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    mano_abierta_ = crear_cursor(MANO_ABIERTA);
    mano_cerrada_ = crear_cursor(MANO_CERRADA);
  }
  // Only the cursors created here are destroyed. The window itself belongs to VentanaNativa.
  ~VentanaGlfw() override {
    for (GLFWcursor* c : cursores_) {
      if (c) glfwDestroyCursor(c);
    }
    if (mano_abierta_) glfwDestroyCursor(mano_abierta_);
    if (mano_cerrada_) glfwDestroyCursor(mano_cerrada_);
  }

  void poner_titulo(const std::string& titulo) override { glfwSetWindowTitle(ventana_, titulo.c_str()); }
  void repintar_tras(std::chrono::nanoseconds espera) override {
    // A negative delay is clamped to zero, meaning now. Example: requests of 50 ms and then 10 ms
    // keep the 10 ms deadline, and a later 30 ms request is ignored.
    const auto cuando = Reloj::now() + std::max(espera, std::chrono::nanoseconds(0));
    if (!repintar_ || cuando < *repintar_) repintar_ = cuando;
  }
  const std::vector<std::filesystem::path>& archivos_soltados() const override { return soltados_; }
  void poner_cursor(CursorVentana cursor) override { cursor_ = cursor; }

  // Must run before the application's update. Repaint requests and the hand cursor last only one
  // frame.
  void empezar_cuadro(std::vector<std::filesystem::path> soltados) {
    soltados_ = std::move(soltados);
    repintar_.reset();
    cursor_ = CursorVentana::DelToolkit;
  }
  std::optional<Reloj::time_point> repintar() const { return repintar_; }

  // The toolkit's wish unless the application asked for a hand this frame.
  void aplicar_cursor() {
    GLFWcursor* c = nullptr;
    bool oculto = false;
    if (cursor_ == CursorVentana::ManoAbierta) {
      c = mano_abierta_;
    } else if (cursor_ == CursorVentana::ManoCerrada) {
      c = mano_cerrada_;
    } else {
      const ImGuiMouseCursor i = ImGui::GetMouseCursor();
      if (i == ImGuiMouseCursor_None) {
        oculto = true;
      } else if (i >= 0 && i < ImGuiMouseCursor_COUNT) {
        c = cursores_[static_cast<std::size_t>(i)];
      }
    }
    // GLFW is only called when the hidden state or the cursor actually changes from the last one
    // set.
    if (oculto != oculto_actual_) {
      glfwSetInputMode(ventana_, GLFW_CURSOR, oculto ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);
      oculto_actual_ = oculto;
    }
    // While the pointer is hidden, cursor_actual_ is left alone. It is set again once the pointer
    // shows.
    if (!oculto && c != cursor_actual_) {
      glfwSetCursor(ventana_, c);
      cursor_actual_ = c;
    }
  }

 private:
  GLFWwindow* ventana_;
  std::vector<std::filesystem::path> soltados_;
  std::optional<Reloj::time_point> repintar_;
  CursorVentana cursor_ = CursorVentana::DelToolkit;
  std::array<GLFWcursor*, ImGuiMouseCursor_COUNT> cursores_{};
  GLFWcursor* mano_abierta_ = nullptr;
  GLFWcursor* mano_cerrada_ = nullptr;
  GLFWcursor* cursor_actual_ = nullptr;
  bool oculto_actual_ = false;
};

}  // namespace

// The GL texture name, cast to a pointer, is the id the toolkit draws with. Without a context, or
// for an empty image, the result is a null id. The texture is left bound.
void* crear_textura(const ImagenRgba& imagen) {
  if (!g_hay_contexto_gl || imagen.ancho <= 0 || imagen.alto <= 0) return nullptr;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x812F /* GL_CLAMP_TO_EDGE */);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x812F);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, imagen.ancho, imagen.alto, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               imagen.pixeles.data());
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

// cuadros_pendientes starts at 3, so the first frames are drawn without waiting for input.
struct VentanaNativa::Impl {
  GLFWwindow* ventana = nullptr;
  Estado estado;
  std::optional<VentanaGlfw> servicios;
  // Frames still owed after input: the toolkit settles hover and pop-up
  // state over a couple of frames.
  int cuadros_pendientes = 3;
};

// The steps run in a fixed order: GLFW, window hints, window, current context, toolkit context,
// then the back ends. g_estado is set before any callback can fire.
std::variant<std::unique_ptr<VentanaNativa>, std::string> VentanaNativa::abrir(const OpcionesVentana& opciones) {
  if (!glfwInit()) {
    const char* texto = nullptr;
    // glfwGetError leaves texto null when GLFW has no description, and the message then ends
    // without a colon.
    glfwGetError(&texto);
    return std::string("no se pudo iniciar el sistema de ventanas") + (texto ? std::string(": ") + texto : "");
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  if (!opciones.nombre_aplicacion.empty()) {
    // The name the desktop groups the window under.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, opciones.nombre_aplicacion.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, opciones.nombre_aplicacion.c_str());
  }
  GLFWwindow* ventana =
      glfwCreateWindow(opciones.ancho, opciones.alto, opciones.titulo.c_str(), nullptr, nullptr);
  if (ventana == nullptr) {
    const char* texto = nullptr;
    glfwGetError(&texto);
    std::string error = std::string("no se pudo crear la ventana") + (texto ? std::string(": ") + texto : "");
    // GLFW is shut down again, so a failed open leaves nothing initialised.
    glfwTerminate();
    return error;
  }
  glfwSetWindowSizeLimits(ventana, opciones.ancho_minimo, opciones.alto_minimo, GLFW_DONT_CARE, GLFW_DONT_CARE);
  // A zero width means no icon was given. The height and pixels are taken as they are.
  if (opciones.icono.ancho > 0) {
    GLFWimage icono{opciones.icono.ancho, opciones.icono.alto,
                    const_cast<unsigned char*>(opciones.icono.pixeles.data())};
    glfwSetWindowIcon(ventana, 1, &icono);
  }
  glfwMakeContextCurrent(ventana);
  // Buffer swaps wait for the display's refresh, which caps continuous repaints at its rate.
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the window is kept between runs
  io.LogFilename = nullptr;
  io.ConfigInputTextCursorBlink = false;  // a blinking cursor would need endless frames
  // The back end leaves the pointer shape alone. aplicar_cursor is the only code that sets it.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;

  std::unique_ptr<VentanaNativa> nativa(new VentanaNativa);
  nativa->i_ = std::make_unique<Impl>();
  Impl& i = *nativa->i_;
  i.ventana = ventana;
  Estado& estado = i.estado;
  estado.ventana = ventana;
  g_estado = &estado;
  // With callbacks installed by the back end, the calls below replace its handlers. For keys and
  // characters, the back end is reached only through the replay in entregar_teclado.
  ImGui_ImplGlfw_InitForOpenGL(ventana, true);
  // The backend's callbacks stay in the chain; keys and characters are queued.
  glfwSetKeyCallback(ventana, al_teclear);
  glfwSetCharCallback(ventana, al_escribir);
  estado.boton_previo = glfwSetMouseButtonCallback(ventana, al_pulsar_boton);
  estado.rueda_previa = glfwSetScrollCallback(ventana, al_girar_rueda);
  estado.entrada_previa = glfwSetCursorEnterCallback(ventana, al_entrar);
  estado.foco_previo = glfwSetWindowFocusCallback(ventana, al_enfocar);
  glfwSetCursorPosCallback(ventana, al_mover);
  glfwSetWindowSizeCallback(ventana, al_redimensionar);
  glfwSetWindowRefreshCallback(ventana, al_refrescar);
  glfwSetDropCallback(ventana, al_soltar);
  // GLSL 130 goes with the OpenGL 3.0 context asked for above.
  ImGui_ImplOpenGL3_Init("#version 130");
  g_hay_contexto_gl = true;
  i.servicios.emplace(ventana);
  return nativa;
}

// The services go first, so their cursors are destroyed while GLFW still runs. Clearing
// g_hay_contexto_gl makes crear_textura return null from now on. g_estado is cleared before the
// window goes away.
VentanaNativa::~VentanaNativa() {
  i_->servicios.reset();
  g_hay_contexto_gl = false;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  g_estado = nullptr;
  glfwDestroyWindow(i_->ventana);
  glfwTerminate();
}

Ventana& VentanaNativa::servicios() { return *i_->servicios; }

bool VentanaNativa::esperar_eventos() {
  Impl& i = *i_;
  // A window already asked to close gets no wait and no frame.
  if (glfwWindowShouldClose(i.ventana)) return false;
  if (i.cuadros_pendientes > 0 || !i.estado.cola.empty()) {
    glfwPollEvents();
  } else if (auto cuando = i.servicios->repintar()) {
    // Example: a repaint due in 20 ms waits up to 0.02 s for events. One already past its time
    // only polls.
    const double espera = std::chrono::duration<double>(*cuando - Reloj::now()).count();
    if (espera > 0) glfwWaitEventsTimeout(espera);
    else glfwPollEvents();
  } else {
    glfwWaitEvents();
  }
  if (i.estado.hubo_eventos) {
    // max keeps a larger debt from being shortened. Any event owes at least three frames.
    i.cuadros_pendientes = std::max(i.cuadros_pendientes, 3);
    i.estado.hubo_eventos = false;
  }
  return !glfwWindowShouldClose(i.ventana);
}

void VentanaNativa::atender_eventos() {
  glfwPollEvents();
  // Events taken here add no owed frames.
  i_->estado.hubo_eventos = false;
}

void VentanaNativa::cuadro(AplicacionVentana& app, const std::function<void()>& entrada) {
  Impl& i = *i_;
  Estado& estado = i.estado;
  const bool quedan_teclas = entregar_teclado(estado);
  // The paths are moved, and the vector is cleared afterwards because a moved-from vector's
  // contents are unspecified.
  i.servicios->empezar_cuadro(std::move(estado.soltados_pendientes));
  estado.soltados_pendientes.clear();

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  // entrada runs after the back ends read the devices and before NewFrame, so the input it sets
  // overrides theirs for this frame.
  if (entrada) entrada();
  ImGui::NewFrame();
  app.actualizar(*i.servicios);
  // Runs after the update, so a hand cursor asked for during it takes effect this same frame.
  i.servicios->aplicar_cursor();
  ImGui::Render();
  int ancho = 0, alto = 0;
  glfwGetFramebufferSize(i.ventana, &ancho, &alto);
  glViewport(0, 0, ancho, alto);
  const ImVec4 fondo = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  // The background is cleared to the style's window colour with alpha forced to opaque.
  glClearColor(fondo.x, fondo.y, fondo.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(i.ventana);

  if (i.cuadros_pendientes > 0) --i.cuadros_pendientes;
  // Events still queued keep at least one frame owed, so the next wait polls instead of blocking.
  if (quedan_teclas) i.cuadros_pendientes = std::max(i.cuadros_pendientes, 1);
}

void VentanaNativa::cambiar_tamano(int ancho, int alto) {
  glfwSetWindowSize(i_->ventana, ancho, alto);
}

std::optional<std::string> ejecutar_ventana(const OpcionesVentana& opciones,
                                            const std::function<std::unique_ptr<AplicacionVentana>()>& crear) {
  auto abierta = VentanaNativa::abrir(opciones);
  if (auto* error = std::get_if<std::string>(&abierta)) return *error;
  std::unique_ptr<VentanaNativa> nativa = std::move(std::get<std::unique_ptr<VentanaNativa>>(abierta));
  // crear is called after the window and its GL context exist, so the application can create
  // textures at once.
  std::unique_ptr<AplicacionVentana> app = crear();
  while (nativa->esperar_eventos()) nativa->cuadro(*app);
  app->al_cerrar();
  // al_cerrar runs first, and then the application is destroyed while the window and toolkit
  // context still exist.
  app.reset();
  return std::nullopt;
}

}  // namespace tesmora
