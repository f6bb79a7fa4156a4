// Opening the dialogs and applying what they return: every change to a block
// or a function goes through the edit path (snapshot before, change mark
// after); a breakpoint is marked as a change without a snapshot.
#include <deque>
#include <utility>

#include "app/app.hpp"
#include "dialogos/edicion.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {

void App::editar_bloque(const IdBloque& id) {
  if (const Bloque* b = buscar_bloque_en_funciones(programa.functions, id)) {
    bloque_editado = DialogoBloque{b->clonar(), false};
  }
}

void App::editar_funcion(const Funcion& funcion) { funcion_editada = DialogoFuncion{funcion.clonar(), false}; }

void App::nueva_funcion() {
  Funcion f;
  f.id = nuevo_id();
  f.name = nombre_funcion_nueva(programa.functions);
  funcion_editada = DialogoFuncion{std::move(f), true};
}

void App::editar_punto(const IdBloque& id) {
  const Bloque* b = buscar_bloque_en_funciones(programa.functions, id);
  punto_editado = DialogoPunto{id, true, b ? b->breakpointCondition : std::string()};
}

void App::aplicar_dialogo_bloque(DialogoBloque dialogo, bool aceptar, bool cancelar) {
  if (aceptar) {
    // A new block's insertion already took the snapshot and stopped the run,
    // so one undo removes the block together with what was typed here.
    if (!dialogo.es_nuevo) guardar_deshacer();
    reemplazar_bloque(std::move(dialogo.bloque), programa.functions);
    marcar_cambio();
  } else if (cancelar) {
    if (dialogo.es_nuevo) descartar_bloque_nuevo(dialogo.bloque.id);
  } else if (!bloque_editado) {
    dialogo.recien_abierto = false;
    bloque_editado = std::move(dialogo);
  }
}

namespace {

// Takes the block out of every snapshot of the history; a snapshot that held
// it and then equals the one pushed before it (or, at the top, the program
// itself) recorded only the block, and goes with it.
void quitar_de_historia(std::deque<Programa>& pila, const IdBloque& id, const Programa& actual) {
  std::deque<Programa> limpia;
  bool ultima_tenia = false;
  for (Programa& p : pila) {
    const bool tenia = quitar_bloque(p.functions, id).has_value();
    if (tenia && !limpia.empty() && limpia.back() == p) continue;
    limpia.push_back(std::move(p));
    ultima_tenia = tenia;
  }
  if (ultima_tenia && limpia.back() == actual) limpia.pop_back();
  pila = std::move(limpia);
}

}  // namespace

void App::descartar_bloque_nuevo(const IdBloque& id) {
  Programa sin = programa.clonar();
  const bool estaba = quitar_bloque(sin.functions, id).has_value();
  seleccion.reset();
  if (estaba && !pila_deshacer.empty() && pila_deshacer.back() == sin) {
    deshacer();
    return;
  }
  if (estaba) {
    detener_ejecucion();
    programa = std::move(sin);
    marcar_cambio();
    reparar_funcion_visible();
  }
  quitar_de_historia(pila_deshacer, id, programa);
  quitar_de_historia(pila_rehacer, id, programa);
  if (agente.programa_inicio) quitar_bloque(agente.programa_inicio->functions, id);
  if (agente.respaldo_agente) quitar_bloque(agente.respaldo_agente->functions, id);
}

void App::cerrar_dialogos_de_programa(bool todos) {
  const auto falta = [this](const IdBloque& id) { return !buscar_bloque_en_funciones(programa.functions, id); };
  if (bloque_editado && (todos || falta(bloque_editado->bloque.id))) bloque_editado.reset();
  if (funcion_editada && (todos || (!funcion_editada->es_nueva &&
                                    !funcion_por_id(programa.functions, funcion_editada->funcion.id)))) {
    funcion_editada.reset();
  }
  if (punto_editado && (todos || falta(punto_editado->bloque))) punto_editado.reset();
}

void App::aplicar_dialogo_funcion(DialogoFuncion dialogo, bool aceptar, bool cancelar) {
  if (aceptar && !validar_funcion(dialogo.funcion, programa.functions)) {
    guardar_deshacer();
    Funcion& copia = dialogo.funcion;
    if (Funcion* f = funcion_por_id_mut(programa.functions, copia.id)) {
      const std::string antes = f->name;
      f->name = copia.name;
      f->params = std::move(copia.params);
      f->returnType = copia.returnType;
      f->returnVar = std::move(copia.returnVar);
      if (antes != copia.name) renombrar_llamadas(programa.functions, antes, copia.name);
    } else {
      copia.body.clear();
      programa.functions.push_back(copia.clonar());
    }
    marcar_cambio();
    if (funcion_visible != copia.id) {
      funcion_visible = copia.id;
      centrar_vista = true;
    }
  } else if (cancelar) {
    // dropped
  } else if (!funcion_editada) {
    funcion_editada = std::move(dialogo);
  }
}

void App::aplicar_confirmacion(Confirmacion c, bool confirmar, bool cancelar) {
  if (confirmar) {
    realizar_accion_archivo(std::move(c.accion));
  } else if (!cancelar && !confirmacion) {
    confirmacion = std::move(c);
  }
}

void App::aplicar_dialogo_punto(DialogoPunto dialogo, bool aceptar, bool cancelar, bool quitar) {
  if (aceptar || quitar) {
    const bool activo = !quitar && dialogo.activo;
    if (Bloque* b = buscar_bloque_en_funciones_mut(programa.functions, dialogo.bloque)) {
      b->breakpoint = activo;
      b->breakpointCondition = activo ? std::string(texto::recortar(dialogo.condicion)) : std::string();
      marcar_cambio();  // no snapshot, the run goes on; backed up as any change
    }
  } else if (!cancelar && !punto_editado) {
    dialogo.recien_abierto = false;
    punto_editado = std::move(dialogo);
  }
}

}  // namespace tesmora
