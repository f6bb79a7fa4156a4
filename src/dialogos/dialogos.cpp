// The open dialogs of one frame, in the order they opened, so that a dialog
// opened over another (the unsaved-changes question raised by a dropped file
// while a block is being edited) is drawn on top of it: each takes its state
// out of App, draws its window and hands the result to App's appliers, which
// put the state back while the dialog stays open. Only the last one, the
// top-most, hears Enter and Esc.
#include <imgui.h>
#include <imgui_internal.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogos/dialogos.hpp"
#include "dialogos/edicion.hpp"
#include "expr/expresion.hpp"
#include "lienzo/disposicion.hpp"
#include "modelo/arbol.hpp"
#include "modelo/validacion.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

// The function whose variables a dialog of that block offers: the first one
// holding it, else the visible one, else the first one.
const Funcion* funcion_del_bloque(const App& app, const IdBloque& id) {
  for (const Funcion& f : app.programa.functions) {
    if (buscar_bloque(f.body, id)) return &f;
  }
  if (const Funcion* f = funcion_por_id(app.programa.functions, app.funcion_visible)) return f;
  return app.programa.functions.empty() ? nullptr : &app.programa.functions.front();
}

void dialogo_bloque(App& app, TeclasDialogo teclas, bool superior) {
  DialogoBloque d = std::move(*app.bloque_editado);
  app.bloque_editado.reset();
  const Funcion* dueno = funcion_del_bloque(app, d.bloque.id);
  const std::vector<std::string> nombres = dueno ? nombres_de_funcion(*dueno) : std::vector<std::string>{};
  std::vector<std::string> llamables;
  for (std::size_t i = 1; i < app.programa.functions.size(); ++i) llamables.push_back(app.programa.functions[i].name);
  const std::optional<std::string> mensaje = validar_bloque(d.bloque, app.programa.functions);
  const TipoBloque tipo = d.bloque.tipo();
  const std::string titulo(etiqueta_tipo_bloque(tipo));
  bool aceptar = false, cancelar = false;
  const bool cerrar = marco_dialogo(ID_DIALOGO_BLOQUE, TOPE_BLOQUE, "Bloque", titulo, superior, [&](float ancho) {
    cuerpo_dialogo_bloque(ancho, tipo, d.bloque, d.recien_abierto, nombres, llamables, mensaje, teclas, aceptar,
                          cancelar);
  });
  app.aplicar_dialogo_bloque(std::move(d), aceptar, cancelar || cerrar);
}

void dialogo_funcion(App& app, bool superior) {
  DialogoFuncion d = std::move(*app.funcion_editada);
  app.funcion_editada.reset();
  const bool es_main = !app.programa.functions.empty() && app.programa.functions.front().id == d.funcion.id;
  const std::vector<std::string> nombres = nombres_de_funcion(d.funcion);
  const std::optional<std::string> mensaje = validar_funcion(d.funcion, app.programa.functions);
  const std::string titulo = d.funcion.name.empty() ? "Sin nombre" : d.funcion.name;
  bool aceptar = false, cancelar = false;
  const bool cerrar = marco_dialogo(ID_DIALOGO_FUNCION, TOPE_FUNCION, d.es_nueva ? "Nueva función" : "Función",
                                    titulo, superior, [&](float ancho) {
                                      cuerpo_dialogo_funcion(ancho, es_main, d.funcion, nombres, mensaje, d.es_nueva,
                                                             aceptar, cancelar);
                                    });
  app.aplicar_dialogo_funcion(std::move(d), aceptar, cancelar || cerrar);
}

void dialogo_confirmar(App& app, TeclasDialogo teclas, bool superior) {
  Confirmacion c = std::move(*app.confirmacion);
  app.confirmacion.reset();
  bool confirmar = false, cancelar = false;
  const bool cerrar = marco_dialogo(ID_DIALOGO_CONFIRMAR, TOPE_CONFIRMAR, c.titulo, c.pregunta, superior,
                                    [&](float ancho) { cuerpo_dialogo_confirmar(ancho, c, teclas, confirmar, cancelar); });
  app.aplicar_confirmacion(std::move(c), confirmar, cancelar || cerrar);
}

void dialogo_punto(App& app, TeclasDialogo teclas, bool superior) {
  DialogoPunto d = std::move(*app.punto_editado);
  app.punto_editado.reset();
  const Funcion* dueno = nullptr;
  const Bloque* bloque = nullptr;
  for (const Funcion& f : app.programa.functions) {
    if ((bloque = buscar_bloque(f.body, d.bloque))) {
      dueno = &f;
      break;
    }
  }
  if (!bloque) return;  // the block is gone: the dialog closes
  std::string titulo = rotulo_bloque(*bloque);
  if (titulo.empty()) titulo = "Bloque";
  const std::vector<std::string> nombres = nombres_de_funcion(*dueno);
  std::optional<std::string> mensaje;
  if (!texto::en_blanco(d.condicion)) {
    auto r = analizar_expresion(d.condicion);
    if (!r) mensaje = r.error();
  }
  const bool tiene_punto = bloque->breakpoint;
  bool aceptar = false, cancelar = false, quitar = false;
  const bool cerrar = marco_dialogo(ID_DIALOGO_PUNTO, TOPE_PUNTO, "Punto de interrupción", titulo, superior,
                                    [&](float ancho) {
                                      cuerpo_dialogo_punto(ancho, d, nombres, d.recien_abierto, mensaje, tiene_punto,
                                                           teclas, aceptar, cancelar, quitar);
                                    });
  app.aplicar_dialogo_punto(std::move(d), aceptar, cancelar || cerrar, quitar);
}

void ventana_ayuda(App& app, bool superior) {
  if (marco_dialogo(ID_AYUDA, TOPE_AYUDA, "Ayuda", "Cómo funciona", superior,
                    [&](float ancho) { cuerpo_ayuda(ancho, app.logo); })) {
    app.mostrar_ayuda = false;
  }
}

bool abierto(const App& app, VentanaDialogo d) {
  switch (d) {
    case VentanaDialogo::Bloque: return app.bloque_editado.has_value();
    case VentanaDialogo::Funcion: return app.funcion_editada.has_value();
    case VentanaDialogo::Confirmar: return app.confirmacion.has_value();
    case VentanaDialogo::Punto: return app.punto_editado.has_value();
    case VentanaDialogo::Ayuda: return app.mostrar_ayuda;
  }
  return false;
}

// Drops the dialogs that closed, then puts those opened since on top (several
// opened at once in the enum's order).
void seguir_orden(App& app) {
  std::erase_if(app.orden_dialogos, [&](VentanaDialogo d) { return !abierto(app, d); });
  for (VentanaDialogo d : {VentanaDialogo::Bloque, VentanaDialogo::Funcion, VentanaDialogo::Confirmar,
                           VentanaDialogo::Punto, VentanaDialogo::Ayuda}) {
    if (abierto(app, d) && std::find(app.orden_dialogos.begin(), app.orden_dialogos.end(), d) ==
                               app.orden_dialogos.end()) {
      app.orden_dialogos.push_back(d);
    }
  }
}

}  // namespace

void App::mostrar_dialogos() {
  seguir_orden(*this);
  if (orden_dialogos.empty()) return;
  const VentanaDialogo superior = orden_dialogos.back();
  TeclasDialogo teclas;
  teclas.enter = ImGui::IsKeyPressed(GLFW_KEY_ENTER, false) || ImGui::IsKeyPressed(GLFW_KEY_KP_ENTER, false);
  teclas.mayus = ImGui::GetIO().KeyShift;

  // A copy: a result may close another dialog (a confirmed "Abrir" closes the
  // editors), which is then no longer drawn.
  const std::vector<VentanaDialogo> orden = orden_dialogos;
  for (VentanaDialogo d : orden) {
    if (!abierto(*this, d)) continue;
    const bool arriba = d == superior;
    const TeclasDialogo suyas = arriba ? teclas : TeclasDialogo{};
    switch (d) {
      case VentanaDialogo::Bloque: dialogo_bloque(*this, suyas, arriba); break;
      case VentanaDialogo::Funcion: dialogo_funcion(*this, arriba); break;
      case VentanaDialogo::Confirmar: dialogo_confirmar(*this, suyas, arriba); break;
      case VentanaDialogo::Punto: dialogo_punto(*this, suyas, arriba); break;
      case VentanaDialogo::Ayuda: ventana_ayuda(*this, arriba); break;
    }
  }
  // One that closes now and opens again later comes back on top.
  seguir_orden(*this);

  // Pop-up lists (the call chooser) and tooltips opened inside a dialog stay
  // in front of the dialog windows, which were brought forward this frame.
  std::vector<ImGuiWindow*> delante;
  for (ImGuiWindow* w : GImGui->Windows) {
    if (w->Active && (w->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip))) delante.push_back(w);
  }
  for (ImGuiWindow* w : delante) ImGui::BringWindowToDisplayFront(w);
}

}  // namespace tesmora
