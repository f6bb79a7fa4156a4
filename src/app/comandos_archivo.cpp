/*
 * Carries out the file commands: new, open, examples, deleting a function, saving, exporting and
 * importing functions. Requests enter through pedir_accion_archivo, which either runs them at once
 * or, when there are unsaved changes, parks them in a confirmation; realizar_accion_archivo then
 * does the work. Saving and exporting share pedir_dialogo and the suggested file name, and only a
 * successful write updates the dirty flag, the path and the recent list. The accion_* functions
 * wrap each command in a callable that takes the App, so menus can hand them over without touching
 * App directly.
 */
#include "app/comandos_archivo.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "ejemplos/ejemplos.hpp"
#include "exportar/pseudocodigo.hpp"
#include "exportar/svg.hpp"
#include "lienzo/disposicion.hpp"
#include "modelo/arbol.hpp"
#include "modelo/archivo.hpp"
#include "plataforma/archivos.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

bool letra_o_digito(char32_t c) { return texto::es_letra(c) || texto::es_numerico(c); }

std::optional<std::filesystem::path> pedir_dialogo(App& app, PeticionDialogo peticion) {
  // With no dialog function in the environment this yields nullopt, which every caller treats the
  // same as a cancelled dialog.
  if (!app.entorno.dialogo_archivo) return std::nullopt;
  return app.entorno.dialogo_archivo(peticion);
}

// The last component has an extension: a dot that is not its first character.
bool tiene_extension(const std::filesystem::path& ruta) {
  const std::string nombre = ruta.filename().string();
  // For example "prog.v2" has its last dot at 4 and counts as having an extension, while
  // ".respaldo" has its only dot at 0 and does not.
  const auto punto = nombre.rfind('.');
  return punto != std::string::npos && punto != 0;
}

// A function name made valid: every character that is not a letter or digit
// becomes "_", and a leading ASCII digit gets "_" in front.
std::string nombre_valido(std::string_view nombre) {
  std::string salida;
  std::size_t pos = 0;
  while (pos < nombre.size()) {
    const char32_t c = texto::siguiente(nombre, pos);
    // Each non-letter code point becomes a single "_", however many bytes it took. "2 pasos"
    // becomes "2_pasos" and then "_2_pasos"; an empty name stays empty.
    if (letra_o_digito(c)) {
      texto::agregar(salida, c);
    } else {
      salida.push_back('_');
    }
  }
  if (!salida.empty() && salida[0] >= '0' && salida[0] <= '9') salida = "_" + salida;
  return salida;
}

}  // namespace

std::string nombre_archivo_sugerido(std::string_view titulo) {
  std::string salida;
  std::size_t pos = 0;
  while (pos < titulo.size()) {
    const char32_t c = texto::siguiente(titulo, pos);
    // Other characters are dropped, not replaced: "Suma: 1+2" gives "Suma 12". A title with
    // nothing left after trimming falls back to "programa".
    if (letra_o_digito(c) || c == U' ' || c == U'-' || c == U'_') texto::agregar(salida, c);
  }
  const std::string_view recortado = texto::recortar(salida);
  return recortado.empty() ? std::string("programa") : std::string(recortado);
}

void App::pedir_accion_archivo(AccionArchivo accion) {
  // Deleting a function never asks about unsaved changes; every other action runs directly only
  // when nothing is dirty.
  if (std::holds_alternative<AccionArchivo::EliminarFuncion>(accion.v) || !sucio) {
    realizar_accion_archivo(std::move(accion));
    return;
  }
  // Instead of running, the action is stored with the prompt texts and is not performed here.
  confirmacion = Confirmacion{std::move(accion),
                              "Cambios sin guardar",
                              "¿Descartar los cambios?",
                              "El programa actual tiene cambios que no se han guardado.",
                              "Descartar",
                              true};
}

void App::realizar_accion_archivo(AccionArchivo accion) {
  if (std::holds_alternative<AccionArchivo::Nuevo>(accion.v)) {
    reemplazar_programa(Programa::nuevo(), std::nullopt);
  } else if (auto* e = std::get_if<AccionArchivo::Ejemplo>(&accion.v)) {
    // An index past the example list is ignored without a message.
    if (e->indice < EJEMPLOS.size()) reemplazar_programa(EJEMPLOS[e->indice].construir(), std::nullopt);
  } else if (std::holds_alternative<AccionArchivo::AbrirDialogo>(accion.v)) {
    PeticionDialogo p;
    p.titulo = "Abrir programa";
    p.filtro = "Tesmora";
    p.extension = "tesmora";
    if (auto ruta = pedir_dialogo(*this, p)) abrir_ruta(std::move(*ruta));
  } else if (auto* a = std::get_if<AccionArchivo::AbrirRuta>(&accion.v)) {
    abrir_ruta(std::move(a->ruta));
  } else if (auto* f = std::get_if<AccionArchivo::EliminarFuncion>(&accion.v)) {
    // quedan counts the functions whose id differs. With 3 functions and an unknown id it is 3,
    // equal to the size; with a lone function matching the id it is 0. Both return early.
    const auto quedan = std::count_if(programa.functions.begin(), programa.functions.end(),
                                      [&](const Funcion& fn) { return fn.id != f->id; });
    // The program keeps at least one function whatever id is asked for.
    if (quedan == 0 || quedan == static_cast<std::ptrdiff_t>(programa.functions.size())) return;
    // The undo snapshot comes after the checks, so a refused deletion leaves no undo entry.
    guardar_deshacer();
    std::erase_if(programa.functions, [&](const Funcion& fn) { return fn.id == f->id; });
    marcar_cambio();
    // The deleted function may have been the one on screen.
    reparar_funcion_visible();
  }
}

void App::guardar(bool como) {
  std::filesystem::path destino;
  if (como || !ruta) {
    PeticionDialogo p;
    p.guardar = true;
    p.titulo = "Guardar programa";
    p.filtro = "Tesmora";
    p.extension = "tesmora";
    p.sugerido = nombre_archivo_sugerido(programa.title) + ".tesmora";
    p.agrega_extension = true;
    auto elegido = pedir_dialogo(*this, p);
    if (!elegido) return;
    destino = std::move(*elegido);
  } else {
    destino = *ruta;
  }
  // A name typed without an extension gets one: "notas" becomes "notas.tesmora", while "notas.txt"
  // is kept as it is.
  if (!tiene_extension(destino)) destino += ".tesmora";
  const Resultado<std::string> texto = texto_del_programa();
  // If serializing fails, nothing is written and the program stays dirty.
  if (!texto) {
    avisar("No se pudo guardar: " + texto.error(), true);
    return;
  }
  std::string error;
  if (!escribir_archivo_programa(destino, *texto, &error)) {
    avisar("No se pudo guardar: " + error, true);
    return;
  }
  // Reached only after a successful write, so a failed save leaves sucio and ruta as they were.
  sucio = false;
  ajustes.agregar_reciente(texto_de_ruta(destino));
  avisar("Guardado: " + nombre_de_archivo(destino), false);
  ruta = std::move(destino);
  // The backup now says the work is saved, and where.
  escribir_respaldo();
}

void App::exportar(std::string texto, std::string extension, std::string filtro) {
  PeticionDialogo p;
  p.guardar = true;
  p.filtro = std::move(filtro);
  // The suggestion reads extension before the next line moves it out; swapping the two lines would
  // leave an empty extension in the suggestion.
  p.sugerido = nombre_archivo_sugerido(programa.title) + "." + extension;
  p.extension = std::move(extension);
  auto destino = pedir_dialogo(*this, p);
  if (!destino) return;
  std::string error;
  // Exporting touches neither sucio nor ruta.
  if (!escribir_atomico(*destino, texto, &error)) {
    avisar("No se pudo exportar: " + error, true);
    return;
  }
  avisar("Exportado: " + nombre_de_archivo(*destino), false);
}

void App::importar_funciones() {
  PeticionDialogo p;
  p.titulo = "Importar funciones";
  p.filtro = "Tesmora";
  p.extension = "tesmora";
  auto origen_ruta = pedir_dialogo(*this, p);
  if (!origen_ruta) return;
  std::string datos, error;
  if (!leer_archivo(*origen_ruta, datos, &error)) {
    avisar(error, true);
    return;
  }
  Resultado<Programa> leido = leer_programa(datos);
  if (!leido) {
    avisar(leido.error(), true);
    return;
  }
  Programa& origen = *leido;
  // The snapshot is taken only once the file has been read and parsed, so a failed import adds no
  // undo step.
  guardar_deshacer();

  std::set<std::string> en_uso;
  // Names are compared in lower case, so "Suma" and "suma" clash.
  for (const Funcion& f : programa.functions) en_uso.insert(texto::minusculas(f.name));

  // (function, name it is imported under)
  std::vector<std::pair<const Funcion*, std::string>> a_importar;
  // A file with one function imports it under the file's title, or "Importada" when the title is
  // blank. Otherwise index 0 is skipped and the rest keep their own names, so a file with 3
  // functions imports 2.
  if (origen.functions.size() == 1) {
    const bool con_titulo = !texto::en_blanco(origen.title);
    a_importar.emplace_back(&origen.functions[0], con_titulo ? origen.title : std::string("Importada"));
  } else {
    for (std::size_t i = 1; i < origen.functions.size(); ++i) {
      a_importar.emplace_back(&origen.functions[i], origen.functions[i].name);
    }
  }

  std::map<std::string, std::string> renombres;
  std::vector<Funcion> nuevas;
  std::vector<std::string> elegidos;
  for (const auto& [funcion, nombre] : a_importar) {
    const std::string base = nombre_valido(nombre);
    std::string candidato = base;
    // With "suma" and "suma_2" already taken, the base "suma" ends up as "suma_3".
    for (int n = 2; en_uso.count(texto::minusculas(candidato)); ++n) candidato = base + "_" + std::to_string(n);
    // Recording the choice keeps later functions of the same batch from taking it.
    en_uso.insert(texto::minusculas(candidato));
    // Keyed by the old name in lower case so that calls can be matched case-insensitively; two
    // imports with the same old name leave the later one in the map.
    renombres[texto::minusculas(funcion->name)] = candidato;
    Funcion nueva = funcion->clonar();
    nueva.id = nuevo_id();
    nueva.name = candidato;
    // Fresh ids for the function and every block inside it keep them distinct from the current
    // program's ids.
    renovar_ids(nueva.body);
    nuevas.push_back(std::move(nueva));
    elegidos.push_back(candidato);
  }
  // Calls are rewritten only inside the imported functions. A call to a name that was not imported
  // keeps its text.
  for (Funcion& f : nuevas) {
    visitar_bloques_mut(f.body, [&](Bloque& b) {
      if (auto* llamada = b.contenido.como<ContenidoBloque::Llamar>()) {
        // The name is read trimmed, as validation and the run read it.
        auto it = renombres.find(texto::minusculas(texto::recortar(llamada->name)));
        if (it != renombres.end()) llamada->name = it->second;
      }
    });
  }
  for (Funcion& f : nuevas) programa.functions.push_back(std::move(f));
  marcar_cambio();

  std::string lista;
  for (const std::string& n : elegidos) lista += (lista.empty() ? "" : ", ") + n;
  avisar("Funciones importadas: " + lista, false);
}

AccionPendiente accion_nuevo() {
  return [](App& app) { app.pedir_accion_archivo(AccionArchivo{AccionArchivo::Nuevo{}}); };
}
AccionPendiente accion_abrir() {
  return [](App& app) { app.pedir_accion_archivo(AccionArchivo{AccionArchivo::AbrirDialogo{}}); };
}
AccionPendiente accion_guardar() {
  return [](App& app) { app.guardar(false); };
}
AccionPendiente accion_guardar_como() {
  return [](App& app) { app.guardar(true); };
}
AccionPendiente accion_importar_funciones() {
  return [](App& app) { app.importar_funciones(); };
}

AccionPendiente accion_exportar_svg() {
  return [](App& app) {
    const Funcion& funcion = app.funcion_en_vista();
    // The canvas keeps the layout of the visible function; lay it out here
    // when that cache is not for this function and version.
    if (app.disposicion_funcion != funcion.id || app.disposicion_version != app.version) {
      // The layout is measured without a font here.
      app.disposicion = disponer_funcion(funcion, medir_texto_sin_fuente);
      app.disposicion_funcion = funcion.id;
      app.disposicion_version = app.version;
    }
    app.exportar(escribir_svg(app.disposicion, app.programa.title + " — " + funcion.name), "svg", "Imagen SVG");
  };
}

AccionPendiente accion_exportar_pseudocodigo() {
  return [](App& app) { app.exportar(pseudocodigo_programa(app.programa), "txt", "Texto"); };
}

AccionPendiente accion_cambiar_tema() {
  return [](App& app) {
    // The toggled theme is saved at once.
    app.ajustes.oscuro = !app.ajustes.oscuro;
    app.ajustes.guardar();
  };
}

AccionPendiente accion_abrir_reciente(std::string ruta) {
  // The path is kept as a string and turned into a path only when the action runs.
  return [ruta = std::move(ruta)](App& app) {
    app.pedir_accion_archivo(AccionArchivo{AccionArchivo::AbrirRuta{std::filesystem::path(ruta)}});
  };
}

AccionPendiente accion_abrir_ejemplo(std::size_t indice) {
  return [indice](App& app) { app.pedir_accion_archivo(AccionArchivo{AccionArchivo::Ejemplo{indice}}); };
}

}  // namespace tesmora
