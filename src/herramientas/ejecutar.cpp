// Execution of the agent's tools on a copy of the program.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cli/json_salida.hpp"
#include "cli/sin_ventana.hpp"
#include "ejecucion/sesion.hpp"
#include "expr/expresion.hpp"
#include "herramientas/herramientas.hpp"
#include "modelo/arbol.hpp"
#include "modelo/json.hpp"
#include "modelo/validacion.hpp"
#include "texto/texto.hpp"

using nlohmann::json;

namespace tesmora {

namespace {

// Error text used when the given value is not a JSON array.
constexpr const char* NO_ES_LISTA = "'blocks'/'body' debe ser una lista de bloques";

// Puts the separator only between parts, so an empty vector gives "" and one part gives just that
// part.
std::string unir(const std::vector<std::string>& partes, std::string_view separador) {
  std::string s;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i > 0) s += separador;
    s += partes[i];
  }
  return s;
}

// Failure result: the content starts with "Error: ", the summary names the tool, the third field
// is true and the change flag is false.
ResultadoHerramienta fallo(std::string_view herramienta, std::string mensaje) {
  return ResultadoHerramienta{"Error: " + mensaje, "Error en " + std::string(herramienta), true, false};
}

// `cambio` is false for the tools that only read or run the program (get_program, run_program) and
// for a delete_blocks that removed nothing.
ResultadoHerramienta exito(std::string contenido, std::string resumen, bool cambio) {
  return ResultadoHerramienta{std::move(contenido), std::move(resumen), false, cambio};
}

// The ids already in the program, handed as the used set to leer_bloques_json so that new blocks
// get ids that don't clash with them.
std::unordered_set<IdBloque> ids_del_programa(const Programa& p) {
  std::unordered_set<IdBloque> ids;
  for (const Funcion& f : p.functions) visitar_bloques(f.body, [&](const Bloque& b) { ids.insert(b.id); });
  return ids;
}

// The ids of every block outside the subtree of `fuera` (that block and its nested blocks).
void ids_fuera_de(const ListaBloques& lista, const Bloque* fuera, std::unordered_set<IdBloque>& ids) {
  for (const Bloque& b : lista) {
    // The `continue` also skips the recursion, so the nested blocks of `fuera` are left out along
    // with it.
    if (&b == fuera) continue;
    ids.insert(b.id);
    for (const auto& [r, hija] : listas_hijas(b)) ids_fuera_de(*hija, fuera, ids);
  }
}

// Index of the first function whose lower-cased name equals `nombre` lower-cased.
std::optional<std::size_t> indice_funcion(const Programa& p, std::string_view nombre) {
  // The lookup ignores case; if two names differ only in case, the earlier function wins.
  const std::string buscado = texto::minusculas(nombre);
  for (std::size_t i = 0; i < p.functions.size(); ++i) {
    if (texto::minusculas(p.functions[i].name) == buscado) return i;
  }
  return std::nullopt;
}

// Only reads, so the change flag is false.
ResultadoHerramienta get_program(Programa& p) { return exito(resumir_programa(p), "Leyó el diagrama", false); }

// Every check runs before `p` is changed, so any failure returns with the program as it was.
// Fields left out of the request take the values of the existing function with that name, or
// defaults for a new one.
ResultadoHerramienta replace_function(std::string_view herramienta, const json& entrada, Programa& p) {
  const std::string* dado = texto_json(entrada, "name");
  const std::string nombre(texto::recortar(dado ? *dado : std::string()));
  if (!es_identificador(nombre)) return fallo(herramienta, "Nombre de función inválido '" + nombre + "'");

  std::unordered_set<IdBloque> usados = ids_del_programa(p);
  const json* cuerpo_json = miembro_json(entrada, "body");
  // A missing body becomes JSON null, which leer_bloques_json rejects with NO_ES_LISTA.
  auto cuerpo = leer_bloques_json(cuerpo_json ? *cuerpo_json : json(), usados);
  if (!cuerpo) return fallo(herramienta, cuerpo.error());

  const std::optional<std::size_t> destino = indice_funcion(p, nombre);
  const Funcion* actual = destino ? &p.functions[*destino] : nullptr;

  std::vector<Param> params;
  const json* params_json = miembro_json(entrada, "params");
  // A params array replaces every parameter. A missing or non-array params keeps the existing
  // ones, and a new function gets none.
  if (params_json != nullptr && params_json->is_array()) {
    for (const json& e : *params_json) {
      const std::string* n = texto_json(e, "name");
      Param par;
      par.name = std::string(texto::recortar(n ? *n : std::string()));
      if (!es_identificador(par.name)) return fallo(herramienta, "Parámetro inválido '" + par.name + "'");
      const json* t = miembro_json(e, "type");
      const json tipo_json = t ? *t : json();
      auto tipo = tipo_dato_desde_valor(tipo_json);
      if (!tipo) {
        return fallo(herramienta, "Tipo inválido " + json_compacto(tipo_json) + ". Usa Integer, Real, String o Boolean.");
      }
      par.type = *tipo;
      const json* a = miembro_json(e, "isArray");
      // Only a JSON true counts; the string "true" or the number 1 leaves the parameter scalar.
      par.isArray = a != nullptr && a->is_boolean() && a->get<bool>();
      params.push_back(std::move(par));
    }
  } else if (actual != nullptr) {
    params = clonar_params(actual->params);
  }

  TipoRetorno retorno = TipoRetorno::Ninguno;
  const json* retorno_json = miembro_json(entrada, "returnType");
  // An explicit null is treated the same as a missing returnType.
  if (retorno_json != nullptr && !retorno_json->is_null()) {
    auto r = tipo_retorno_desde_valor(*retorno_json);
    if (!r) return fallo(herramienta, "returnType inválido");
    retorno = *r;
  } else if (actual != nullptr) {
    retorno = actual->returnType;
  }

  std::string variable_retorno;
  if (const std::string* v = texto_json(entrada, "returnVar")) {
    variable_retorno = *v;
  } else if (actual != nullptr) {
    variable_retorno = actual->returnVar;
  }

  // Main is whichever function sits at index 0, found through the case-insensitive name match.
  const bool es_main = destino && *destino == 0;
  if (es_main && (!params.empty() || retorno != TipoRetorno::Ninguno)) {
    return fallo(herramienta, "Main no puede tener parámetros ni valor de retorno");
  }
  // The check also applies to a returnVar inherited from the existing function.
  if (retorno != TipoRetorno::Ninguno && !es_identificador(variable_retorno)) {
    return fallo(herramienta, "Falta returnVar para una función con retorno");
  }

  // Counted before the body is moved out of `cuerpo` below.
  const std::size_t primer_nivel = cuerpo->size();
  std::string verbo;
  if (destino) {
    Funcion& f = p.functions[*destino];
    f.params = std::move(params);
    f.returnType = retorno;
    f.returnVar = std::move(variable_retorno);
    f.body = std::move(cuerpo).valor();
    // Main keeps its stored name, so a request named "main" doesn't rename it; other functions
    // take the given spelling, for example "suma" becomes "Suma".
    if (!es_main) f.name = nombre;
    verbo = "Reescribió";
  } else {
    Funcion f;
    f.id = nuevo_id();
    f.name = nombre;
    f.params = std::move(params);
    f.returnType = retorno;
    f.returnVar = std::move(variable_retorno);
    f.body = std::move(cuerpo).valor();
    p.functions.push_back(std::move(f));
    verbo = "Creó";
  }
  return exito("OK. Función '" + nombre + "' con " + std::to_string(primer_nivel) + " bloque(s) de primer nivel.\n" +
                   texto_validacion(p) + "\nPrograma: " + resumir_programa(p),
               verbo + " la función " + nombre, true);
}

ResultadoHerramienta insert_blocks(std::string_view herramienta, const json& entrada, Programa& p) {
  // The new blocks are parsed and given unique ids before the target is found, so a bad body fails
  // before any lookup.
  std::unordered_set<IdBloque> usados = ids_del_programa(p);
  const json* bloques_json = miembro_json(entrada, "blocks");
  auto bloques = leer_bloques_json(bloques_json ? *bloques_json : json(), usados);
  if (!bloques) return fallo(herramienta, bloques.error());

  ListaBloques* lista = nullptr;
  std::size_t posicion = 0;
  // When after_id is present it wins, and function, parent_id, branch and index are ignored.
  if (const std::string* despues = texto_json(entrada, "after_id")) {
    const auto u = ubicar_bloque(p.functions, *despues);
    if (!u) return fallo(herramienta, "No existe el bloque '" + *despues + "'");
    lista = lista_de_bloques_mut(p.functions, u->funcion, u->padre, u->rama);
    // Inserts right after the referenced block, in the same list that holds it.
    posicion = u->indice + 1;
  } else {
    const std::string* dada = texto_json(entrada, "function");
    const std::string nombre_funcion = dada ? *dada : std::string("Main");
    const Funcion* funcion = buscar_funcion(p.functions, nombre_funcion);
    if (funcion == nullptr) return fallo(herramienta, "No existe la función '" + nombre_funcion + "'");

    Rama rama = Rama::Cuerpo;
    bool rama_dada = false;
    // Any branch other than "yes" or "no", including "body", leaves the body list selected and
    // rama_dada false.
    if (const std::string* b = texto_json(entrada, "branch")) {
      if (*b == "yes") {
        rama = Rama::Si;
        rama_dada = true;
      } else if (*b == "no") {
        rama = Rama::No;
        rama_dada = true;
      }
    }

    std::optional<IdBloque> padre;
    if (const std::string* id_padre = texto_json(entrada, "parent_id")) {
      const Bloque* b = buscar_bloque_en_funciones(p.functions, *id_padre);
      if (b == nullptr) return fallo(herramienta, "No existe el bloque padre '" + *id_padre + "'");
      // A Si parent with no branch given defaults to its yes branch; any other parent rejects
      // "yes" and "no".
      if (b->contenido.es<ContenidoBloque::Si>()) {
        if (!rama_dada) rama = Rama::Si;
      } else if (rama_dada) {
        return fallo(herramienta, "El bloque '" + *id_padre + "' sólo tiene la rama 'body'");
      }
      padre = *id_padre;
    }

    lista = lista_de_bloques_mut(p.functions, funcion->id, padre, rama);
    if (lista == nullptr) return fallo(herramienta, "El bloque padre no es un contenedor (if/while/do/for)");

    // With no usable index the blocks are appended at the end.
    posicion = lista->size();
    const json* indice = miembro_json(entrada, "index");
    // Both unsigned and non-negative signed indexes are clamped to the list length: index 99 in a
    // 3-block list gives 3.
    if (indice != nullptr && indice->is_number_unsigned()) {
      posicion = static_cast<std::size_t>(std::min<std::uint64_t>(indice->get<std::uint64_t>(), lista->size()));
    } else if (indice != nullptr && indice->is_number_integer() && indice->get<std::int64_t>() >= 0) {
      posicion = static_cast<std::size_t>(std::min<std::uint64_t>(indice->get<std::int64_t>(), lista->size()));
    }
  }

  std::vector<std::string> ids;
  // The ids are copied before the blocks are moved into the list.
  for (const Bloque& b : *bloques) ids.push_back(b.id);
  const std::size_t n = bloques->size();
  // Clamps again so the after_id path is held to the same bound before the iterator arithmetic.
  posicion = std::min(posicion, lista->size());
  lista->insert(lista->begin() + static_cast<std::ptrdiff_t>(posicion), std::make_move_iterator(bloques->begin()),
                std::make_move_iterator(bloques->end()));
  return exito("OK. Insertados " + std::to_string(n) + " bloque(s) con ids: " + unir(ids, ", ") + ".\n" +
                   texto_validacion(p),
               "Insertó " + std::to_string(n) + " bloque(s)", true);
}

// The block is turned into JSON, the changes are laid over it and the block is rebuilt, so every
// field passes the full block parser again and the type can't change.
ResultadoHerramienta update_block(std::string_view herramienta, const json& entrada, Programa& p) {
  const std::string* dado = texto_json(entrada, "id");
  const std::string id = dado ? *dado : std::string();
  Bloque* bloque = buscar_bloque_en_funciones_mut(p.functions, id);
  if (bloque == nullptr) return fallo(herramienta, "No existe el bloque '" + id + "'");

  json objeto = bloque_a_valor(*bloque);
  const json tipo = objeto["type"];
  if (const json* cambios = miembro_json(entrada, "changes"); cambios != nullptr && cambios->is_object()) {
    for (const auto& [clave, valor] : cambios->items()) {
      // A changed id or type is ignored, and the original type is put back below in any case.
      if (clave == "id" || clave == "type") continue;
      objeto[clave] = valor;
    }
  }
  objeto["type"] = tipo;

  auto nuevo = bloque_desde_valor(objeto);
  if (!nuevo) return fallo(herramienta, "Cambios inválidos: " + nuevo.error());
  nuevo->id = id;
  // A nested block given in `changes` keeps its id unless another block has
  // it: one elsewhere in the program, the block itself, one of a list carried
  // over, or an earlier one of the given lists. The old nested blocks are
  // replaced, so their ids are free.
  std::unordered_set<IdBloque> usados;
  for (const Funcion& f : p.functions) ids_fuera_de(f.body, bloque, usados);
  usados.insert(id);
  // `cambios` is looked up again because the earlier one is scoped to the if statement above.
  const json* cambios = miembro_json(entrada, "changes");
  const auto dada = [&](Rama r) {
    const char* clave = r == Rama::Si ? "yes" : r == Rama::No ? "no" : "body";
    return cambios != nullptr && miembro_json(*cambios, clave) != nullptr;
  };
  // The first pass (dadas false) runs on the carried-over child lists, so their ids are reserved
  // before the given lists are checked and a clash renames the given block.
  for (const bool dadas : {false, true}) {
    for (const auto& [r, hija] : listas_hijas_mut(*nuevo)) {
      if (dada(r) == dadas)
        for (Bloque& h : *hija) asegurar_ids_unicos(h, usados);
    }
  }
  *bloque = std::move(nuevo).valor();
  return exito("OK. Bloque " + id + " actualizado.\n" + texto_validacion(p),
               "Editó un bloque " + std::string(etiqueta_tipo_bloque(bloque->tipo())), true);
}

ResultadoHerramienta delete_blocks(const json& entrada, Programa& p) {
  std::size_t eliminados = 0;
  std::vector<std::string> faltan;
  const json* ids = miembro_json(entrada, "ids");
  if (ids != nullptr && ids->is_array()) {
    for (const json& e : *ids) {
      // Non-string entries are skipped and are not counted as missing.
      if (!e.is_string()) continue;
      const std::string& id = e.get_ref<const std::string&>();
      if (quitar_bloque(p.functions, id)) ++eliminados;
      else faltan.push_back(id);
    }
  }
  const std::string sufijo = faltan.empty() ? std::string() : " No encontrados: " + unir(faltan, ", ");
  // The change flag is true only when at least one block was removed.
  return exito("OK. Eliminados " + std::to_string(eliminados) + " bloque(s)." + sufijo + "\n" + texto_validacion(p),
               "Eliminó " + std::to_string(eliminados) + " bloque(s)", eliminados > 0);
}

ResultadoHerramienta delete_function(std::string_view herramienta, const json& entrada, Programa& p) {
  const std::string* dado = texto_json(entrada, "name");
  const std::string nombre = dado ? *dado : std::string();
  const std::optional<std::size_t> i = indice_funcion(p, nombre);
  if (!i) return fallo(herramienta, "No existe la función '" + nombre + "'");
  // Index 0 is Main, which is never removed.
  if (*i == 0) return fallo(herramienta, "No se puede eliminar Main");
  // The name is copied before the erase destroys the function.
  const std::string eliminada = p.functions[*i].name;
  p.functions.erase(p.functions.begin() + static_cast<std::ptrdiff_t>(*i));
  return exito("OK. Función '" + eliminada + "' eliminada.\n" + texto_validacion(p), "Eliminó la función " + eliminada,
               true);
}

// A field that is missing or not a string is left untouched, but the reply always reports a
// change.
ResultadoHerramienta set_program_info(const json& entrada, Programa& p) {
  if (const std::string* t = texto_json(entrada, "title")) p.title = *t;
  if (const std::string* d = texto_json(entrada, "description")) p.description = *d;
  return exito("OK.", "Actualizó el título", true);
}

ResultadoHerramienta run_program(const json& entrada, const Programa& p) {
  // A program with validation errors is not run; the reply lists the errors with the error flag
  // raised and no change.
  if (!validar_programa(p).empty()) {
    return ResultadoHerramienta{"No se puede ejecutar. " + texto_validacion(p), "Ejecución bloqueada por errores",
                                true, false};
  }
  std::vector<std::string> entradas;
  if (const json* e = miembro_json(entrada, "inputs"); e != nullptr && e->is_array()) {
    // A non-string input is given as its compact JSON text, so 5 becomes "5".
    for (const json& v : *e) entradas.push_back(v.is_string() ? v.get<std::string>() : json_compacto(v));
  }

  std::string descripcion;
  std::string estado;
  std::string consola;
  std::string variables;
  std::uint64_t pasos = 0;
  {
    // The session runs on a clone, so the tool never changes `p`.
    SesionEjecucion sesion = SesionEjecucion::iniciar(p.clonar(), SEMILLA_SIN_VENTANA, std::nullopt);
    std::size_t usadas = 0;
    bool seguir = true;
    // Stops at the step limit, when the program ends or halts, or when it asks for input after all
    // inputs are used.
    while (seguir && sesion.pasos < LIMITE_PASOS_PRUEBA) {
      switch (sesion.estado) {
        case EstadoSesion::EnPaso:
          // Passes only the steps left in the budget, so the total can't go past
          // LIMITE_PASOS_PRUEBA.
          sesion.avanzar(LIMITE_PASOS_PRUEBA - sesion.pasos);
          break;
        case EstadoSesion::EsperandoEntrada:
          if (usadas < entradas.size()) sesion.responder(entradas[usadas++]);
          else seguir = false;
          break;
        case EstadoSesion::Terminada:
        case EstadoSesion::Detenida:
          seguir = false;
          break;
      }
    }
    pasos = sesion.pasos;
    // A session still EnPaso after the loop has used up its step budget.
    switch (sesion.estado) {
      case EstadoSesion::EsperandoEntrada:
        descripcion = "se detuvo esperando más entradas (pide: " +
                      (sesion.pendiente ? sesion.pendiente->etiqueta : std::string("?")) + "); se usaron " +
                      std::to_string(usadas);
        estado = "incompleto";
        break;
      case EstadoSesion::Terminada:
        descripcion = "terminó correctamente";
        estado = "OK";
        break;
      case EstadoSesion::Detenida: {
        // Falls back to an empty ErrorFinal when the halted session recorded none.
        const ErrorFinal e = sesion.error_final.value_or(ErrorFinal{});
        descripcion = "error en bloque " + e.bloque + ": " + e.mensaje;
        estado = "error";
        break;
      }
      case EstadoSesion::EnPaso:
        descripcion = "se detuvo tras " + std::to_string(pasos) + " pasos (límite de la prueba)";
        estado = "incompleto";
        break;
    }

    std::vector<std::string> lineas;
    for (const LineaConsola& l : sesion.consola) {
      lineas.push_back("[" + std::string(texto_tipo_linea(l.tipo)) + "] " + l.texto);
    }
    consola = lineas.empty() ? std::string("(vacía)") : unir(lineas, "\n");

    // A finished run keeps its last frames only as the previous snapshot.
    const auto& marcos = sesion.marcos.empty() ? sesion.marcos_previos : sesion.marcos;
    if (!marcos.empty()) {
      std::vector<std::string> partes;
      for (const VariableVisible& v : marcos.back().variables) {
        // A variable with no value is shown as "sin valor".
        partes.push_back(v.nombre + "=" + v.valor.value_or("sin valor"));
      }
      variables = unir(partes, ", ");
    }
  }  // dropping the run ends its interpreter thread
  return exito("Resultado: " + descripcion + ". Pasos: " + std::to_string(pasos) + ".\nConsola:\n" + consola +
                   "\nVariables finales: " + variables,
               "Probó el programa (" + estado + ")", false);
}

}  // namespace

// Stops at the first invalid element. The ids of blocks accepted before it stay in `ids_usados`,
// which the callers keep only as local copies.
Resultado<ListaBloques> leer_bloques_json(const json& valor, std::unordered_set<IdBloque>& ids_usados) {
  if (!valor.is_array()) return ErrorTexto{NO_ES_LISTA};
  ListaBloques bloques;
  bloques.reserve(valor.size());
  for (const json& e : valor) {
    auto b = bloque_desde_valor(e);
    if (!b) {
      return ErrorTexto{"Bloque inválido (" + b.error() +
                        "). Tipos válidos: declare, assign, input, output, if, while, do, for, call, comment"};
    }
    asegurar_ids_unicos(*b, ids_usados);
    bloques.push_back(std::move(b).valor());
  }
  return bloques;
}

std::string texto_validacion(const Programa& programa) {
  const ErroresValidacion errores = validar_programa(programa);
  if (errores.empty()) return "Validación: sin errores.";
  std::vector<std::string> lineas;
  lineas.reserve(errores.size());
  for (const auto& [id, mensaje] : errores) lineas.push_back("- " + id + ": " + mensaje);
  // Sorting makes the listing independent of the iteration order of `errores`.
  std::sort(lineas.begin(), lineas.end());
  return "Validación: " + std::to_string(errores.size()) + " bloque(s) con error:\n" + unir(lineas, "\n");
}

// Dispatches on the exact tool name; any other name gives an error result and leaves the program
// unchanged.
ResultadoHerramienta ejecutar_herramienta(std::string_view nombre, const json& entrada, Programa& programa) {
  if (nombre == "get_program") return get_program(programa);
  if (nombre == "replace_function") return replace_function(nombre, entrada, programa);
  if (nombre == "insert_blocks") return insert_blocks(nombre, entrada, programa);
  if (nombre == "update_block") return update_block(nombre, entrada, programa);
  if (nombre == "delete_blocks") return delete_blocks(entrada, programa);
  if (nombre == "delete_function") return delete_function(nombre, entrada, programa);
  if (nombre == "set_program_info") return set_program_info(entrada, programa);
  if (nombre == "run_program") return run_program(entrada, programa);
  return fallo(nombre, "Herramienta desconocida '" + std::string(nombre) + "'");
}

}  // namespace tesmora
