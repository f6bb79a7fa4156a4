// A walk through the real window: the GLFW window, the OpenGL 3 renderer and
// the real font atlas, with the application's frames driven one by one and
// pointer and keys fed through the toolkit's input. In each of several states
// of the application (idle, running at each speed, waiting for input, paused
// at a breakpoint, ended by an error, a dialog open, the wide view, folded
// side bars, both themes, two window sizes) every control the frame
// registers under an accessible name is clicked (the first time it is met,
// after resting until its tooltip shows); what a click opens (a list, a menu,
// a tab, a dialog) has a row chosen (every row and every dialog control in
// the first state), and the diagram's blocks and insertion points are
// clicked, double-clicked and right-clicked. It passes when the process
// is alive at the end: the toolkit's assertions abort it.
//
// Runs under a virtual X server (recorrido.sh). The file dialogs are a
// stand-in, the agent's requests go to a closed local port and links reach a
// stand-in xdg-open, so nothing blocks and nothing leaves the machine.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../controles.hpp"
#include "../programas_prueba.hpp"
#include "app/app.hpp"
#include "app/iniciar_ventana.hpp"
#include "ejemplos/ejemplos.hpp"
#include "marco/barra_herramientas.hpp"
#include "estilo/fuentes.hpp"
#include "modelo/archivo.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/gui_ventana.hpp"

namespace tesmora::prueba {
namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

const fs::path PROGRAMA_LARGO = fs::path(TESMORA_FUENTES) / "tests/ventana/recorrido/texto_largo.tesmora";

// The App as the runner's application object.
class Aplicacion final : public AplicacionVentana {
 public:
  explicit Aplicacion(App& app) : app_(app) {}
  void actualizar(Ventana& ventana) override { app_.update(ventana); }

 private:
  App& app_;
};

// One step of a path from a state: a control clicked by its name, or a click
// on the diagram (a block's centre by its id, or an insertion point by its
// index).
struct Paso {
  enum Tipo { Control, BloqueDerecho, BloqueDoble, Hueco } tipo = Control;
  std::string objetivo;
  std::string texto() const {
    switch (tipo) {
      case Control: return objetivo;
      case BloqueDerecho: return "clic derecho en el bloque " + objetivo;
      case BloqueDoble: return "doble clic en el bloque " + objetivo;
      case Hueco: return "clic en el punto de inserción " + objetivo;
    }
    return objetivo;
  }
};

class Recorrido;

// A state of the application a walk starts from.
struct Estado {
  std::string nombre;
  int ancho = 1440, alto = 900;
  bool oscuro = false;
  // Brings the application into the state from wherever it stands.
  std::function<void(Recorrido&)> preparar;
  // Whether the state's run (or dialog) still holds; the frame's layout
  // (program, theme, tab, bars, view) is checked besides.
  std::function<bool(Recorrido&)> vigente;
  bool lienzo = false;  // the diagram's blocks and insertion points too
  bool todas = false;   // every row of what opens (else one row, different in each state)
  int profundidad = 2;  // clicks in one path at most
  // Done before every path once the state holds (e.g. reopening an overlay).
  std::function<void(Recorrido&)> antes = {};
  // Which of the state's controls are walked (all when empty); gets the
  // control and whether it was drawn in the idle frame before the state.
  std::function<bool(const ui::ControlAccesible&, bool en_reposo)> elegir = {};
  // Which of the walk's three processes walks it (recorrido.sh runs them side by side).
  int parte = 0;
};

class Recorrido {
 public:
  Recorrido() : mano([this] { cuadro(); }) {
    char plantilla[] = "/tmp/tesmora-recorrido-XXXXXX";
    if (!mkdtemp(plantilla)) std::abort();
    raiz_ = plantilla;

    OpcionesVentana opciones;
    opciones.titulo = "Tesmora";
    opciones.ancho_minimo = 1100;
    opciones.alto_minimo = 700;
    auto abierta = VentanaNativa::abrir(opciones);
    if (auto* error = std::get_if<std::string>(&abierta)) {
      ADD_FAILURE() << "no se abrió la ventana: " << *error;
      return;
    }
    nativa_ = std::move(std::get<std::unique_ptr<VentanaNativa>>(abierta));

    // The window's own surroundings, but file dialogs that answer at once
    // (open: the long-text program; save: a file in the temporary folder),
    // no API key and a data folder of the walk's own.
    EntornoApp e = entorno_de_ventana();
    e.datos = raiz_ / "datos";
    e.variable = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    const fs::path guardados = raiz_;
    e.dialogo_archivo = [guardados](const PeticionDialogo& p) -> std::optional<fs::path> {
      if (p.guardar) return guardados / ("guardado." + p.extension);
      return PROGRAMA_LARGO;
    };
    app_ = std::make_unique<App>(std::move(e));
    // The agent's requests (key checks) find nobody listening.
    app_->agente.destino_api.origen = "http://127.0.0.1:9";
    aplicacion_ = std::make_unique<Aplicacion>(*app_);

    std::string texto;
    if (!leer_archivo(PROGRAMA_LARGO, texto)) std::abort();
    auto leido = leer_programa(texto);
    if (!leido.ok()) std::abort();
    largo_ = std::move(leido).valor();
  }
  ~Recorrido() {
    app_.reset();
    nativa_.reset();
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }

  bool abierta() const { return nativa_ != nullptr; }
  App& app() { return *app_; }

  // One frame with the input Mano left in io: the pointer, buttons and
  // modifiers are put back after the back end read the (idle) devices; the
  // toolkit's clock advances 1/60 s, or the wait asked for.
  void cuadro() {
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 raton = io.MousePos;
    bool botones[5];
    std::copy(std::begin(io.MouseDown), std::end(io.MouseDown), botones);
    const bool ctrl = io.KeyCtrl, mayus = io.KeyShift, alt = io.KeyAlt;
    const float paso = espera_ > 0 ? espera_ : 1.0f / 60.0f;
    espera_ = 0;
    nativa_->atender_eventos();
    nativa_->cuadro(*aplicacion_, [&] {
      io.MousePos = raton;
      std::copy(std::begin(botones), std::end(botones), io.MouseDown);
      io.KeyCtrl = ctrl;
      io.KeyShift = mayus;
      io.KeyAlt = alt;
      io.DeltaTime = paso;
    });
    ++cuadros;
  }
  void cuadros_n(int n) {
    for (int i = 0; i < n; ++i) cuadro();
  }

  // --- the states' building blocks ---

  void cambiar_tamano(int ancho, int alto) {
    nativa_->cambiar_tamano(ancho, alto);
    for (int i = 0; i < 20; ++i) {
      cuadro();
      const ImVec2 d = ImGui::GetIO().DisplaySize;
      if (static_cast<int>(d.x) == ancho && static_cast<int>(d.y) == alto) return;
    }
    ADD_FAILURE() << "la ventana no tomó el tamaño " << ancho << "x" << alto;
  }
  void tema(bool oscuro) {
    if (app_->ajustes.oscuro == oscuro) return;
    app_->ajustes.oscuro = oscuro;
    if (app_->entorno.aplicar_tema) app_->entorno.aplicar_tema(*app_, oscuro);
  }
  // Everything that opens closed: toolkit pop-ups (a click where no control
  // is), the application's menu and dialogs, a drag; pointer away.
  void cerrar() {
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
      mano.clic_en(punto_neutro());
    }
    App& a = *app_;
    a.menu_abierto.reset();
    a.bloque_editado.reset();
    a.funcion_editada.reset();
    a.punto_editado.reset();
    a.confirmacion.reset();
    a.mostrar_ayuda = false;
    a.arrastre.reset();
    ImGui::GetIO().ClearInputCharacters();
  }
  // The idle window with that program, nothing open, the run stopped.
  void reposo(const Programa& p, bool amplia = false, bool plegadas = false, bool dibujar = true) {
    cerrar();
    tema(oscuro_);
    App& a = *app_;
    a.detener_ejecucion();
    a.reemplazar_programa(p.clonar(), std::nullopt);
    a.vista_amplia = amplia;
    a.ajustes.fijo_izq = a.ajustes.fijo_der = !plegadas;
    a.abierta_izq = a.abierta_der = false;
    a.ajustes.consola_min = false;
    a.ajustes.depurar = true;
    a.pestana_derecha = PestanaDerecha::Variables;
    a.ajustar_vista = true;
    a.alcance.reset();
    if (dibujar) {
      cuadro();
      const std::vector<std::string> n = nombres();
      en_reposo_ = std::set<std::string>(n.begin(), n.end());
    }
    firma_ = firma();
  }
  // The long-text program run at that speed until `listo` holds (a
  // breakpoint on its output block when asked).
  void correr(std::uint64_t velocidad, const std::function<bool(const App&)>& listo, bool punto = false,
              bool amplia = false, bool plegadas = false) {
    reposo(largo_, amplia, plegadas, false);
    App& a = *app_;
    if (punto) a.alternar_punto("esc");
    a.ajustes.velocidad = velocidad;
    a.ejecutar_o_pausar();
    const auto limite = Reloj::now() + std::chrono::seconds(20);
    while (!listo(a) && Reloj::now() < limite) {
      a.avanzar_ejecucion();
      if (a.ejecucion && a.ejecucion->estado == EstadoSesion::EsperandoEntrada && !listo(a)) {
        a.ejecucion->responder("7");
      }
    }
    if (!listo(a)) ADD_FAILURE() << "la ejecución no llegó al estado pedido";
    cuadro();
    firma_ = firma();
  }
  // What the walk's clicks may change of the frame's layout besides the run.
  std::string firma() const {
    const App& a = *app_;
    return std::to_string(a.version) + "|" + a.funcion_visible + "|" + std::to_string(a.vista_amplia) +
           std::to_string(a.ajustes.fijo_izq) + std::to_string(a.ajustes.fijo_der) +
           std::to_string(a.ajustes.consola_min) + std::to_string(a.ajustes.oscuro) +
           std::to_string(a.ajustes.depurar) + std::to_string(static_cast<int>(a.pestana_derecha)) + "|" +
           std::to_string(a.zoom) + "|" + (a.alcance ? *a.alcance : std::string()) + "|" +
           std::to_string(a.agente.mostrar_llave);
  }
  bool sin_cambios() const { return firma() == firma_; }
  // After the state was prepared by hand (a dialog opened).
  void fijar() { firma_ = firma(); }
  const Programa& largo() const { return largo_; }

  // --- the walk ---

  void recorrer(const Estado& e) {
    const auto inicio = Reloj::now();
    const int cuadros_antes = cuadros;
    if (static_cast<int>(ImGui::GetIO().DisplaySize.x) != e.ancho ||
        static_cast<int>(ImGui::GetIO().DisplaySize.y) != e.alto) {
      cambiar_tamano(e.ancho, e.alto);
    }
    oscuro_ = e.oscuro;
    e.preparar(*this);
    std::vector<Paso> raiz;
    for (const std::string& n : nombres()) {
      if (!e.elegir || e.elegir(*ui::control(n), en_reposo_.count(n) > 0)) raiz.push_back({Paso::Control, n});
    }
    if (e.lienzo) {
      // Every block's menu; the dialog of one block of each shape.
      std::set<FormaNodo> formas;
      for (const NodoDiagrama& n : app_->disposicion.nodos) {
        if (formas.insert(n.forma).second) raiz.push_back({Paso::BloqueDoble, n.id});
        raiz.push_back({Paso::BloqueDerecho, n.id});
      }
      for (std::size_t i = 0; i < app_->disposicion.huecos.size(); ++i) {
        raiz.push_back({Paso::Hueco, std::to_string(i)});
      }
    }
    for (const Paso& p : raiz) visitar(e, {p});
    cerrar();
    std::printf("%-44s %4d cuadros %6.1f s\n", e.nombre.c_str(), cuadros - cuadros_antes,
                std::chrono::duration<double>(Reloj::now() - inicio).count());
    std::fflush(stdout);
    ++estados_;
  }

  Mano mano;
  int cuadros = 0;
  std::set<std::string> pulsados;    // every control clicked at least once
  std::set<std::string> no_hallados;  // controls seen in a state that a path could not reach again

 private:
  // The names of the controls of the last frame, each once, in drawing order.
  std::vector<std::string> nombres() const {
    std::vector<std::string> r;
    std::set<std::string> vistos;
    for (const ui::ControlAccesible& c : ui::controles()) {
      if (!vistos.insert(c.nombre).second) continue;
      r.push_back(c.nombre);
    }
    return r;
  }

  // A point where no control is and a click changes nothing: the first
  // corner of the status strip free of controls.
  ImVec2 punto_neutro() const {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    for (ImVec2 p : {ImVec2(6, d.y - 6), ImVec2(d.x / 2, d.y - 6), ImVec2(6, 6)}) {
      bool libre = true;
      for (const ui::ControlAccesible& c : ui::controles()) {
        if (p.x >= c.min.x && p.x <= c.max.x && p.y >= c.min.y && p.y <= c.max.y) libre = false;
      }
      if (libre) return p;
    }
    return ImVec2(6, d.y - 6);
  }

  std::optional<ImVec2> en_pantalla(PuntoDiagrama d) const {
    const App& a = *app_;
    const ImVec2 p(a.rect_lienzo.min.x + a.desplazamiento.x + d.x * a.zoom,
                   a.rect_lienzo.min.y + a.desplazamiento.y + d.y * a.zoom);
    if (p.x < a.rect_lienzo.min.x + 4 || p.y < a.rect_lienzo.min.y + 4 || p.x > a.rect_lienzo.max.x - 4 ||
        p.y > a.rect_lienzo.max.y - 4) {
      return std::nullopt;
    }
    return p;
  }

  // Does one step; false when its target is not on screen. A click moves
  // the pointer and presses in one frame and releases in the next; the first
  // time a control is met the pointer rests on it until its tooltip shows.
  bool dar(const Paso& p) {
    ImGuiIO& io = ImGui::GetIO();
    std::optional<ImVec2> punto;
    switch (p.tipo) {
      case Paso::Control: {
        const ui::ControlAccesible* c = ui::control(p.objetivo);
        if (!c) return false;
        punto = c->centro();
        if (con_ayuda_.insert(p.objetivo).second) {
          mano.mover_a(*punto);
          espera_ = 0.4f;
          cuadro();
        }
        pulsados.insert(p.objetivo);
        break;
      }
      case Paso::BloqueDerecho:
      case Paso::BloqueDoble:
        for (const NodoDiagrama& n : app_->disposicion.nodos) {
          if (n.id == p.objetivo) punto = en_pantalla({(n.rect.x0 + n.rect.x1) / 2, (n.rect.y0 + n.rect.y1) / 2});
        }
        break;
      case Paso::Hueco: {
        const std::size_t i = std::stoul(p.objetivo);
        if (i < app_->disposicion.huecos.size()) punto = en_pantalla(app_->disposicion.huecos[i].pos);
        break;
      }
    }
    if (!punto) return false;
    const int boton = p.tipo == Paso::BloqueDerecho ? 1 : 0;
    io.MousePos = *punto;
    for (int vez = 0; vez < (p.tipo == Paso::BloqueDoble ? 2 : 1); ++vez) {
      io.MouseDown[boton] = true;
      cuadro();
      io.MouseDown[boton] = false;
      cuadro();
    }
    return true;
  }

  // Whether the last click opened a list, a menu or a tab, whose rows are
  // chosen in every state.
  bool lista_abierta(const Paso& p) const {
    return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) ||
           app_->menu_abierto || (p.tipo == Paso::Control && p.objetivo.rfind("Pestaña ", 0) == 0);
  }
  // Whether it opened a dialog (or the help), whose controls are clicked in
  // the state that walks everything.
  bool dialogo_abierto() const {
    const App& a = *app_;
    return a.bloque_editado || a.funcion_editada || a.punto_editado || a.confirmacion || a.mostrar_ayuda;
  }

  // Clicks the path from the state; then types into a field that took the
  // keyboard, and follows what the last click opened.
  void visitar(const Estado& e, const std::vector<Paso>& ruta) {
    cerrar();
    if (!sin_cambios() || !e.vigente(*this)) e.preparar(*this);
    if (e.antes) e.antes(*this);
    for (std::size_t i = 0; i + 1 < ruta.size(); ++i) {
      if (!dar(ruta[i])) return;
    }
    const std::vector<std::string> antes = nombres();
    if (detalle_) {
      std::string t;
      for (const Paso& p : ruta) t += (t.empty() ? "" : " → ") + p.texto();
      std::printf("  [%d] %s\n", cuadros, t.c_str());
      std::fflush(stdout);
    }
    if (!dar(ruta.back())) {
      if (ruta.size() == 1) no_hallados.insert(e.nombre + ": " + ruta.back().texto());
      return;
    }
    // An emoji too: beyond U+FFFF, which the toolkit edits through a stand-in.
    if (ImGui::GetIO().WantTextInput) mano.teclear("Hola 123 😀");
    if (static_cast<int>(ruta.size()) >= e.profundidad) return;
    const bool lista = lista_abierta(ruta.back());
    if (!lista && !(e.todas && dialogo_abierto())) return;
    const std::set<std::string> previos(antes.begin(), antes.end());
    std::vector<std::string> nuevos;
    for (const std::string& n : nombres()) {
      if (!previos.count(n)) nuevos.push_back(n);
    }
    if (nuevos.empty()) return;
    std::vector<std::string> elegidos;
    if (e.todas) {
      // Rows met under another opener are not clicked again.
      for (const std::string& n : nuevos) {
        if (hijos_.insert(n).second) elegidos.push_back(n);
      }
    } else {
      // One row: the first not clicked yet anywhere, else one that changes with the state.
      for (const std::string& n : nuevos) {
        if (!pulsados.count(n)) {
          elegidos = {n};
          break;
        }
      }
      // Every block's menu has the same rows: one more only while some is new.
      if (elegidos.empty() && ruta.back().tipo != Paso::Control) return;
      if (elegidos.empty()) elegidos = {nuevos[static_cast<std::size_t>(estados_) % nuevos.size()]};
    }
    for (const std::string& n : elegidos) {
      std::vector<Paso> hija = ruta;
      hija.push_back({Paso::Control, n});
      visitar(e, hija);
    }
  }

  fs::path raiz_;
  std::unique_ptr<VentanaNativa> nativa_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Aplicacion> aplicacion_;
  Programa largo_;
  std::string firma_;
  float espera_ = 0;
  bool oscuro_ = false;  // the theme of the state being walked
  int estados_ = 0;
  // TESMORA_RECORRIDO_DETALLE=1 prints every path as it is walked.
  const bool detalle_ = std::getenv("TESMORA_RECORRIDO_DETALLE") != nullptr;
  std::set<std::string> con_ayuda_;
  std::set<std::string> hijos_;
  std::set<std::string> en_reposo_;  // the controls of the last idle frame drawn
};

bool corriendo(const App& a) { return a.ejecutando && a.ejecucion && a.ejecucion->estado == EstadoSesion::EnPaso; }
bool esperando(const App& a) { return a.ejecucion && a.ejecucion->estado == EstadoSesion::EsperandoEntrada; }
bool en_pausa(const App& a) {
  return !a.ejecutando && a.ejecucion && a.ejecucion->en_curso() && a.ejecucion->lugar &&
         a.ejecucion->lugar->bloque == "esc";
}
bool con_error(const App& a) {
  return a.ejecucion && a.ejecucion->estado == EstadoSesion::Detenida && a.ejecucion->error_final;
}

// The states, each at one of the two window sizes and in one of the two
// themes, so that every pairing is walked more than once.
std::vector<Estado> estados() {
  std::vector<Estado> r;
  const Programa inicio = ejemplo_mayor();
  auto reposo_inicio = [inicio](Recorrido& w) { w.reposo(inicio); };
  auto reposo_largo = [](Recorrido& w) { w.reposo(w.largo()); };
  auto siempre = [](Recorrido&) { return true; };
  auto esperar = [](Recorrido& w) { w.correr(4, esperando); };
  auto sigue_esperando = [](Recorrido& w) { return esperando(w.app()); };
  auto pausar = [](Recorrido& w) { w.correr(4, en_pausa, true); };
  auto sigue_en_pausa = [](Recorrido& w) { return en_pausa(w.app()); };
  auto fallar = [](Recorrido& w) { w.correr(4, con_error); };
  auto sigue_con_error = [](Recorrido& w) { return con_error(w.app()); };

  // Every row of every list, menu and dialog, and every block's menu and dialog.
  r.push_back({"en reposo (Mayor de tres)", 1440, 900, false, reposo_inicio, siempre, true, true, 3});
  r.push_back({"en reposo con el texto largo", 1180, 800, true, reposo_largo, siempre, true});
  const int anchos[] = {1440, 1180, 1180, 1440, 1440};
  for (std::uint64_t v = 0; v < NUM_VELOCIDADES; ++v) {
    const int ancho = anchos[v];
    Estado e{"corriendo a " + std::string(VELOCIDADES[v].nombre), ancho, ancho == 1440 ? 900 : 800, v % 2 == 1,
             [v](Recorrido& w) { w.correr(v, corriendo); },
             [v](Recorrido& w) { return corriendo(w.app()) && w.app().ajustes.velocidad == v; }};
    // At the slowest and the top speed every control; at the others the
    // toolbar, the tabs and the canvas header (what a run changes).
    if (v != 0 && v + 1 != NUM_VELOCIDADES) {
      e.elegir = [](const ui::ControlAccesible& c, bool) { return c.max.y < 110; };
    }
    r.push_back(std::move(e));
  }
  r.push_back({"esperando una entrada", 1440, 900, true, esperar, sigue_esperando});
  r.push_back({"en pausa en un punto de interrupción", 1180, 800, false, pausar, sigue_en_pausa, true});
  r.push_back({"terminada con un error", 1180, 800, true, fallar, sigue_con_error});
  Estado dialogo{"con el diálogo de un bloque abierto", 1440, 900, false,
                 [](Recorrido& w) {
                   w.reposo(w.largo());
                   w.app().editar_bloque("arm");
                   w.cuadros_n(2);
                   w.fijar();
                 },
                 [](Recorrido& w) { return w.app().bloque_editado.has_value(); }, false, true};
  // The dialog's own controls (a click behind it closes it, as in any state).
  dialogo.elegir = [](const ui::ControlAccesible&, bool en_reposo) { return !en_reposo; };
  r.push_back(std::move(dialogo));
  r.push_back({"vista amplia con la consola flotante", 1440, 900, true,
               [](Recorrido& w) { w.correr(4, esperando, false, true); },
               [](Recorrido& w) { return esperando(w.app()) && w.app().vista_amplia; }});
  for (bool izq : {true, false}) {
    r.push_back({std::string("barras plegadas, capa ") + (izq ? "izquierda" : "derecha"), izq ? 1180 : 1440,
                 izq ? 800 : 900, !izq, [](Recorrido& w) { w.correr(4, en_pausa, true, false, true); },
                 sigue_en_pausa, false, false, 2,
                 [izq](Recorrido& w) {
                   // The pointer at the window's edge opens the bar's overlay.
                   if (izq ? w.app().abierta_izq : w.app().abierta_der) return;
                   const ImVec2 d = ImGui::GetIO().DisplaySize;
                   w.mano.mover_a(ImVec2(izq ? 2.0f : d.x - 2.0f, d.y / 2));
                   w.cuadro();
                 }});
  }
  // Three parts of about the same length: the state that walks everything,
  // the idle and running ones, and the rest.
  for (std::size_t i = 1; i < r.size(); ++i) r[i].parte = i < 7 ? 1 : 2;
  r[11].parte = 0;
  return r;
}

// --- selecting the text of bubbles ---

// Press at `a`, move to `z` in a few frames, release there.
void arrastrar(Recorrido& w, ImVec2 a, ImVec2 z) {
  ImGuiIO& io = ImGui::GetIO();
  w.mano.mover_a(a);
  io.MouseDown[0] = true;
  w.cuadro();
  for (int i = 1; i <= 4; ++i) {
    const float t = static_cast<float>(i) / 4;
    w.mano.mover_a(ImVec2(a.x + (z.x - a.x) * t, a.y + (z.y - a.y) * t));
  }
  io.MouseDown[0] = false;
  w.cuadro();
}

float ancho_texto(float tam, std::string_view t) {
  ImFont* f = fuente_para_escalar(Familia::Proporcional, tam);
  return f->CalcTextSizeA(tam, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
}

// Ctrl+C; what the system clipboard then holds.
std::string copiar(Recorrido& w) {
  w.mano.tecla(GLFW_KEY_C, {.ctrl = true});
  return w.app().entorno.portapapeles->leer_texto().value_or("");
}

// In both themes, part of a console bubble and part of an agent bubble are
// selected by dragging over them and copied with Ctrl+C: the clipboard holds
// exactly the characters dragged over.
void seleccionar_texto(Recorrido& w) {
  const auto inicio = Reloj::now();
  const int cuadros_antes = w.cuadros;
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_con(ContenidoBloque::Salida{"\"Hola mundo cruel\"", true}));
  for (bool oscuro : {false, true}) {
    w.reposo(p);
    w.tema(oscuro);
    App& a = w.app();
    a.ejecucion.emplace(SesionEjecucion::iniciar(a.programa.clonar(), 1, std::nullopt));
    a.ejecucion->avanzar(1000);
    w.cuadros_n(3);
    // The output bubble: its text 11 points in, one line 14 high, 7 above its bottom.
    const ui::ControlAccesible* c = ui::control("Ver el bloque en el diagrama");
    if (!c) {
      ADD_FAILURE() << "no se halló la burbuja de la consola";
      return;
    }
    const float x = c->min.x + 11, y = c->max.y - 14;
    arrastrar(w, ImVec2(x + ancho_texto(14, "Hola ") + 0.5f, y), ImVec2(x + ancho_texto(14, "Hola mundo") + 0.5f, y));
    EXPECT_EQ(copiar(w), "mundo") << (oscuro ? "tema oscuro" : "tema claro");

    // An agent bubble of two lines, under the user's bubble.
    a.pestana_derecha = PestanaDerecha::Agente;
    a.agente.chat_agente.push_back(EntradaChat::Usuario{"¿Qué hace?"});
    a.agente.chat_agente.push_back(EntradaChat::Asistente{"Pide dos números\ny muestra el mayor."});
    w.cuadros_n(3);
    const ImGuiWindow* chat = nullptr;
    for (const ImGuiWindow* v : GImGui->Windows) {
      if (v->Active && std::string_view(v->Name).find("##chat-agente") != std::string_view::npos) chat = v;
    }
    if (!chat) {
      ADD_FAILURE() << "no se halló el chat del agente";
      return;
    }
    const float xa = chat->Pos.x + 14 + 11, ya = chat->Pos.y + 14 + 7 + 14 + 7 + 8 + 7 + 7;
    arrastrar(w, ImVec2(xa + ancho_texto(14, "Pide ") + 0.5f, ya),
              ImVec2(xa + ancho_texto(14, "y muestra") + 0.5f, ya + 14));
    EXPECT_EQ(copiar(w), "dos números\ny muestra") << (oscuro ? "tema oscuro" : "tema claro");
    a.nueva_conversacion();
    a.pestana_derecha = PestanaDerecha::Variables;
  }
  w.cerrar();
  std::printf("%-44s %4d cuadros %6.1f s\n", "selección de texto en burbujas", w.cuadros - cuadros_antes,
              std::chrono::duration<double>(Reloj::now() - inicio).count());
  std::fflush(stdout);
}

// --- the lists while a run waits for an answer ---

bool lista_abierta_ahora() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// Opens the list by its name, waits, and chooses the row; false (with the
// failure noted) when the list did not stay open or the row was not there.
bool elegir_en_lista(Recorrido& w, const std::string& lista, const std::string& fila) {
  if (!ui::control(lista)) {
    ADD_FAILURE() << "no se halló la lista «" << lista << "»";
    return false;
  }
  w.mano.clic(lista);
  w.cuadros_n(3);
  if (!lista_abierta_ahora()) {
    ADD_FAILURE() << "la lista «" << lista << "» no siguió abierta";
    return false;
  }
  if (!ui::control(fila)) {
    ADD_FAILURE() << "la lista «" << lista << "» no tiene la fila «" << fila << "»";
    return false;
  }
  w.mano.clic(fila);
  return true;
}

// In both themes and a narrow window (where the canvas header folds its view
// options into a list), a run of a program that asks twice waits at its first
// question: the speed, view and scope lists each open and take a row, and
// the choice takes effect. Then a list opened while the run plays on towards
// its second question stays open when the question arrives and takes a row.
void listas_en_espera(Recorrido& w) {
  const auto inicio = Reloj::now();
  const int cuadros_antes = w.cuadros;
  Programa p = prueba::dos_entradas();
  const IdBloque id_doble = p.functions[1].id;
  w.cambiar_tamano(1100, 700);
  App& a = w.app();
  auto esperando_ahora = [&a] { return a.ejecucion && a.ejecucion->estado == EstadoSesion::EsperandoEntrada; };
  auto hasta_la_pregunta = [&] {
    const auto limite = Reloj::now() + std::chrono::seconds(10);
    while (!esperando_ahora() && Reloj::now() < limite) w.cuadro();
    w.cuadros_n(3);
    return esperando_ahora();
  };
  for (bool oscuro : {false, true}) {
    const char* tema = oscuro ? "tema oscuro" : "tema claro";
    w.reposo(p);
    w.tema(oscuro);
    a.seguir = true;
    a.conteo = true;
    a.ajustes.velocidad = 4;
    a.ejecutar_o_pausar();
    if (!hasta_la_pregunta()) {
      ADD_FAILURE() << "la ejecución no llegó a la pregunta (" << tema << ")";
      return;
    }
    if (elegir_en_lista(w, "Velocidad de ejecución", texto_velocidad(0))) {
      EXPECT_EQ(a.ajustes.velocidad, 0u) << tema;
    }
    if (elegir_en_lista(w, "Opciones de vista", "Conteo por bloque")) {
      EXPECT_FALSE(a.conteo) << tema;
      w.mano.clic("Opciones de vista");  // its check boxes leave it open
    }
    EXPECT_TRUE(esperando_ahora()) << tema;
    if (elegir_en_lista(w, "Qué ejecutar", "Sólo la función doble")) {
      EXPECT_EQ(a.alcance, std::optional<IdBloque>(id_doble)) << tema;
      EXPECT_FALSE(a.ejecucion) << tema;  // another scope ends the run
    }

    // Between two questions, at the slowest speed.
    w.reposo(p);
    a.ajustes.velocidad = 0;
    a.ejecutar_o_pausar();
    if (!hasta_la_pregunta()) {
      ADD_FAILURE() << "la ejecución no llegó a la primera pregunta (" << tema << ")";
      return;
    }
    w.mano.teclear("4");
    w.mano.tecla(GLFW_KEY_ENTER);
    if (esperando_ahora()) {
      ADD_FAILURE() << "la respuesta escrita en la caja no se envió (" << tema << ")";
      return;
    }
    w.mano.clic("Velocidad de ejecución");
    w.cuadro();
    EXPECT_TRUE(lista_abierta_ahora()) << tema;
    if (!hasta_la_pregunta()) {
      ADD_FAILURE() << "la ejecución no llegó a la segunda pregunta (" << tema << ")";
      return;
    }
    EXPECT_TRUE(lista_abierta_ahora()) << "la lista se cerró al llegar la pregunta (" << tema << ")";
    if (ui::control(texto_velocidad(3))) {
      w.mano.clic(texto_velocidad(3));
      EXPECT_EQ(a.ajustes.velocidad, 3u) << tema;
    } else {
      ADD_FAILURE() << "no se halló la fila «" << texto_velocidad(3) << "» (" << tema << ")";
    }
  }
  w.cerrar();
  std::printf("%-44s %4d cuadros %6.1f s\n", "listas mientras se espera una entrada", w.cuadros - cuadros_antes,
              std::chrono::duration<double>(Reloj::now() - inicio).count());
  std::fflush(stdout);
}

TEST(Recorrido, CadaControlEnCadaEstado) {
  const auto inicio = Reloj::now();
  Recorrido w;
  ASSERT_TRUE(w.abierta());
  // TESMORA_RECORRIDO_PARTE=0, 1 or 2 walks that part of the states (all
  // without it); TESMORA_RECORRIDO_ESTADO=text only the states whose name holds it.
  const char* parte = std::getenv("TESMORA_RECORRIDO_PARTE");
  const char* solo = std::getenv("TESMORA_RECORRIDO_ESTADO");
  for (const Estado& e : estados()) {
    if (parte != nullptr && std::to_string(e.parte) != parte) continue;
    if (solo == nullptr || e.nombre.find(solo) != std::string::npos) w.recorrer(e);
  }
  if ((parte == nullptr || std::string(parte) == "0") &&
      (solo == nullptr || std::string_view("selección de texto en burbujas").find(solo) != std::string_view::npos)) {
    seleccionar_texto(w);
  }
  if ((parte == nullptr || std::string(parte) == "1") &&
      (solo == nullptr || std::string_view("listas mientras se espera una entrada").find(solo) != std::string_view::npos)) {
    listas_en_espera(w);
  }
  std::printf("%zu controles pulsados, %d cuadros, %.1f s\n", w.pulsados.size(), w.cuadros,
              std::chrono::duration<double>(Reloj::now() - inicio).count());
  for (const std::string& n : w.no_hallados) std::printf("  no se volvió a hallar: %s\n", n.c_str());
}

}  // namespace
}  // namespace tesmora::prueba
