// Commands that act on one block: show, delete, insert, add after the
// selection, duplicate, the block clipboard, and the pop-up menu's deferred
// commands built from them.
#include <utility>

#include "app/app.hpp"

namespace tesmora {

// Finds the first function whose body holds the block and makes it the visible one. The block is
// then selected and asked to be shown. When no function holds the id, the visible function stays
// as it was, but the selection is still set.
void App::ir_a_bloque(const IdBloque& id) {
  for (const Funcion& f : programa.functions) {
    if (buscar_bloque(f.body, id)) {
      funcion_visible = f.id;
      break;
    }
  }
  seleccion = id;
  ultimo_seguido.reset();
  mostrar_bloque = id;
}

// The undo snapshot is taken before the removal, so undo brings the block back. The selection is
// cleared because it named the block just removed.
void App::eliminar_bloque(const IdBloque& id) {
  guardar_deshacer();
  quitar_bloque(programa.functions, id);
  marcar_cambio();
  seleccion.reset();
}

void App::insertar_bloque(const Ubicacion& donde, Bloque bloque, bool abrir_editor) {
  // The clone for the editor is taken before `bloque` is moved into the list below.
  if (abrir_editor) bloque_editado = DialogoBloque{bloque.clonar(), true};
  guardar_deshacer();
  // The id is copied before the move, so the selection can still name the new block.
  IdBloque id = bloque.id;
  ListaBloques lista;
  lista.push_back(std::move(bloque));
  insertar_bloques(programa.functions, donde, std::move(lista));
  marcar_cambio();
  seleccion = std::move(id);
}

// Puts the block right after the selection when the selection lies in the visible function,
// otherwise at the end of that function's body. A selection at index 2 gives index 3; with no
// selection and a body of 5 blocks, the index is 5.
void App::agregar_bloque(Bloque bloque) {
  const Funcion& visible = funcion_en_vista();
  std::optional<Ubicacion> donde;
  if (seleccion) {
    if (auto u = ubicar_bloque(programa.functions, *seleccion); u && u->funcion == visible.id) {
      // Only the index changes, so the new block lands in the same list as the selected one, just
      // after it.
      u->indice += 1;
      donde = std::move(*u);
    }
  }
  if (!donde) donde = Ubicacion{visible.id, std::nullopt, Rama::Cuerpo, visible.body.size()};
  insertar_bloque(*donde, std::move(bloque), true);
}

// The snapshot and the change mark are taken even when the id is not found. The copy gets fresh
// ids so it shares none with the original.
void App::duplicar_bloque(const IdBloque& id) {
  guardar_deshacer();
  auto u = ubicar_bloque(programa.functions, id);
  const Bloque* original = buscar_bloque_en_funciones(programa.functions, id);
  if (u && original) {
    Bloque copia = original->clonar();
    renovar_ids(copia);
    u->indice += 1;
    ListaBloques lista;
    lista.push_back(std::move(copia));
    insertar_bloques(programa.functions, *u, std::move(lista));
  }
  marcar_cambio();
}

// The clipboard holds a clone, so later edits of the block leave it unchanged; an unknown id
// empties it.
void App::copiar_bloque(const IdBloque& id) {
  if (const Bloque* b = buscar_bloque_en_funciones(programa.functions, id)) {
    portapapeles = b->clonar();
  } else {
    portapapeles.reset();
  }
}

void App::cortar_bloque(const IdBloque& id) {
  // Copying comes first because eliminar_bloque removes the block; the undo snapshot is taken
  // there.
  copiar_bloque(id);
  eliminar_bloque(id);
}

void App::pegar_bloque() {
  if (!portapapeles) return;
  // Each paste clones and renews ids, so one clipboard block can be pasted many times.
  Bloque copia = portapapeles->clonar();
  renovar_ids(copia);
  IdBloque id = copia.id;
  agregar_bloque(std::move(copia));
  // agregar_bloque opened the block editor; pasting closes it again.
  bloque_editado.reset();
  seleccion = std::move(id);
}

void App::alternar_punto(const IdBloque& id) {
  if (Bloque* b = buscar_bloque_en_funciones_mut(programa.functions, id)) {
    b->breakpoint = !b->breakpoint;
    // No snapshot and the run goes on, but the change is backed up as any other.
    marcar_cambio();
  }
}

AccionPendiente accion_editar_bloque(IdBloque id) {
  return [id = std::move(id)](App& app) { app.editar_bloque(id); };
}

AccionPendiente accion_cortar(IdBloque id) {
  return [id = std::move(id)](App& app) { app.cortar_bloque(id); };
}

AccionPendiente accion_copiar(IdBloque id) {
  return [id = std::move(id)](App& app) { app.copiar_bloque(id); };
}

// Each run clones the captured block and renews its ids, so the stored block stays as it was, and
// the editor is not opened.
AccionPendiente accion_pegar(Ubicacion donde, Bloque bloque) {
  return [donde = std::move(donde), bloque = std::move(bloque)](App& app) {
    Bloque copia = bloque.clonar();
    renovar_ids(copia);
    app.insertar_bloque(donde, std::move(copia), false);
  };
}

AccionPendiente accion_duplicar(IdBloque id) {
  return [id = std::move(id)](App& app) { app.duplicar_bloque(id); };
}

AccionPendiente accion_eliminar(IdBloque id) {
  return [id = std::move(id)](App& app) { app.eliminar_bloque(id); };
}

AccionPendiente accion_punto_interrupcion(IdBloque id) {
  return [id = std::move(id)](App& app) { app.editar_punto(id); };
}

AccionPendiente accion_editar_funcion(Funcion funcion) {
  return [funcion = std::move(funcion)](App& app) { app.editar_funcion(funcion); };
}

// A fresh block of the given type is inserted with its editor open.
AccionPendiente accion_insertar_bloque(Ubicacion donde, TipoBloque tipo) {
  return [donde = std::move(donde), tipo](App& app) { app.insertar_bloque(donde, nuevo_bloque(tipo), true); };
}

}  // namespace tesmora
