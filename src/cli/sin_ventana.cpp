/*
 * Runs a program without a window and reports the stopped run in three shapes: a
 * ResultadoEjecucion that a_json turns into a JSON tree, a lighter SalidaSinVentana with only
 * state, steps, error and output lines, and JSON text written straight to a stream. All three call
 * correr, which starts a session on a copy of the program and steps it until the step budget is
 * spent, an answer is needed that the list no longer has, or the run ends. It hands back the
 * session together with how many answers it used. The builders move or release the session's texts
 * as they go, so large consoles and traces are not held twice, and the streamed writer emits the
 * members in the same ascending key order as a_json.
 */
#include "cli/sin_ventana.hpp"

#include "cli/json_salida.hpp"
#include "ejecucion/sesion.hpp"
#include "modelo/arbol.hpp"

#include <cstdio>
#include <ostream>
#include <utility>

namespace tesmora {

namespace {

// An absent text becomes JSON null.
nlohmann::json texto_o_nulo(const std::optional<std::string>& t) {
  return t ? nlohmann::json(*t) : nlohmann::json(nullptr);
}

std::string nombre_estado(EstadoSesion estado) {
  switch (estado) {
    // The loop in correr only leaves a session still stepping when the budget is spent, hence the
    // step-limit name.
    case EstadoSesion::EnPaso: return "limite_de_pasos";
    case EstadoSesion::EsperandoEntrada: return "faltan_entradas";
    case EstadoSesion::Terminada: return "terminado";
    case EstadoSesion::Detenida: return "error";
  }
  // A value outside the four named states is reported as an error.
  return "error";
}

}  // namespace

namespace {

// Runs `programa` headless (see ejecutar_sin_ventana) and gives the stopped
// run and how many answers it used.
std::pair<SesionEjecucion, std::uint64_t> correr(const Programa& programa, const std::vector<std::string>& entradas,
                                                 std::uint64_t max_pasos, const std::optional<std::string>& funcion) {
  std::optional<IdBloque> solo;
  if (funcion) {
    // An unknown name leaves `solo` empty and the whole program runs; the command line rejects
    // such a name before this point.
    if (const Funcion* f = buscar_funcion(programa.functions, *funcion)) solo = f->id;
  }
  // The session works on a copy made by clonar, so the caller's program is left as it was.
  SesionEjecucion sesion = SesionEjecucion::iniciar(programa.clonar(), SEMILLA_SIN_VENTANA, solo);
  std::uint64_t usadas = 0;
  bool seguir = true;
  // The step count bounds the loop in every state; with max_pasos 0 the session is never advanced.
  while (seguir && sesion.pasos < max_pasos) {
    switch (sesion.estado) {
      case EstadoSesion::EnPaso:
        // Only the remaining budget is given: with a limit of 20000 and 150 steps done, avanzar
        // receives 19850.
        sesion.avanzar(max_pasos - sesion.pasos);
        break;
      case EstadoSesion::EsperandoEntrada:
        // Answers are handed over in list order, each one once; when the list runs out the loop
        // stops with the run still waiting, which is reported as "faltan_entradas".
        if (usadas < entradas.size()) {
          sesion.responder(entradas[usadas]);
          ++usadas;
        } else {
          seguir = false;
        }
        break;
      case EstadoSesion::Terminada:
      case EstadoSesion::Detenida:
        seguir = false;
        break;
    }
  }
  return {std::move(sesion), usadas};
}

// Each step empties the frame snapshot until the next block is reported, so a
// finished run holds its last frames only as the previous snapshot.
const std::vector<VariableVisible>* variables_finales(const SesionEjecucion& sesion) {
  const auto& marcos = sesion.marcos.empty() ? sesion.marcos_previos : sesion.marcos;
  // Null when neither snapshot holds a frame; otherwise the variables of the last frame in the
  // chosen list.
  return marcos.empty() ? nullptr : &marcos.back().variables;
}

}  // namespace

ResultadoEjecucion ejecutar_sin_ventana(const Programa& programa, const std::vector<std::string>& entradas,
                                        std::uint64_t max_pasos, const std::optional<std::string>& funcion) {
  ResultadoEjecucion r;
  {
    // The session lives only in this block, so it is released before the result is returned.
    auto [sesion, usadas] = correr(programa, entradas, max_pasos, funcion);
    r.estado = nombre_estado(sesion.estado);
    r.pasos = sesion.pasos;
    r.entradas_usadas = usadas;
    // Each line's text moves into the result (an output line's is copied once, for `salida`).
    for (LineaConsola& l : sesion.consola) {
      if (l.tipo == TipoLinea::Salida) r.salida.push_back(l.texto);
      r.consola.push_back({std::move(l.texto), texto_tipo_linea(l.tipo)});
    }
    // The moved-from lines are dropped at once, giving their storage back before the trace is
    // built.
    std::vector<LineaConsola>().swap(sesion.consola);
    // An error is reported only for a stopped run that recorded one; any other state leaves
    // `error` empty.
    if (sesion.estado == EstadoSesion::Detenida && sesion.error_final) {
      r.error = ResultadoEjecucion::Error{sesion.error_final->bloque, sesion.error_final->mensaje};
    }
    // A pending request is reported whatever the state, with its type written by name.
    if (sesion.pendiente) {
      const SolicitudEntrada& p = *sesion.pendiente;
      r.pide = ResultadoEjecucion::Pide{p.mensaje, std::string(nombre_tipo_dato(p.tipo)), p.etiqueta};
    }
    if (const auto* variables = variables_finales(sesion)) {
      for (const VariableVisible& v : *variables) r.variables_finales.push_back({v.elementos.textos(), v.nombre, v.valor});
    }
    // A record's text is let go as soon as its line is made, so that the trace
    // (tens of megabytes for a program that builds a long text) is never held
    // twice.
    r.traza.reserve(sesion.traza.size());
    for (RegistroTraza& t : sesion.traza) {
      r.traza.push_back(linea_traza(t.paso, t.funcion, t.texto));
      std::string().swap(t.texto);
    }
  }  // releasing the run closes its command channel and ends the interpreter thread
  return r;
}

SalidaSinVentana salida_sin_ventana(const Programa& programa, const std::vector<std::string>& entradas,
                                    std::uint64_t max_pasos, const std::optional<std::string>& funcion) {
  SalidaSinVentana r;
  // This shape does not report how many answers were used.
  auto [sesion, usadas] = correr(programa, entradas, max_pasos, funcion);
  (void)usadas;
  // What is not needed goes first, so the lines are never held twice.
  std::vector<RegistroTraza>().swap(sesion.traza);
  std::vector<MarcoLlamadaVisible>().swap(sesion.marcos);
  std::vector<MarcoLlamadaVisible>().swap(sesion.marcos_previos);
  r.estado = nombre_estado(sesion.estado);
  r.pasos = sesion.pasos;
  if (sesion.estado == EstadoSesion::Detenida && sesion.error_final) r.error = std::move(sesion.error_final->mensaje);
  // Output lines are counted first so that `salida` is reserved exactly once.
  std::size_t n = 0;
  for (const LineaConsola& l : sesion.consola) n += l.tipo == TipoLinea::Salida;
  r.salida.reserve(n);
  for (LineaConsola& l : sesion.consola) {
    if (l.tipo == TipoLinea::Salida) r.salida.push_back(std::move(l.texto));
    else std::string().swap(l.texto);
  }
  return r;
}

std::string escribir_ejecucion_sin_ventana(std::ostream& salida, const Programa& programa,
                                           const std::vector<std::string>& entradas, std::uint64_t max_pasos,
                                           const std::optional<std::string>& funcion) {
  // Nothing is moved or released here: every text is written straight from the session while it is
  // still alive.
  auto [sesion, usadas] = correr(programa, entradas, max_pasos, funcion);
  const std::string estado = nombre_estado(sesion.estado);
  EscritorFlujoJson e(salida, false);
  // Writes a missing text as null through the writer itself, instead of building a JSON value as
  // the file-level texto_o_nulo does.
  const auto texto_o_nulo = [&e](const auto& t) {
    if (t) {
      e.texto(*t);
    } else {
      e.nulo();
    }
  };
  // The members in ascending key order, as the tree of a_json() sorts them.
  e.abrir_objeto();
  e.clave("consola");
  e.abrir_arreglo();
  // The console is walked twice, once for every line with its type and once more, further down,
  // for the output lines alone.
  for (const LineaConsola& l : sesion.consola) {
    e.abrir_objeto();
    e.clave("texto");
    e.texto(l.texto);
    e.clave("tipo");
    e.texto(texto_tipo_linea(l.tipo));
    e.cerrar_objeto();
  }
  e.cerrar_arreglo();
  e.clave("entradas_usadas");
  e.entero(usadas);
  e.clave("error");
  if (sesion.estado == EstadoSesion::Detenida && sesion.error_final) {
    e.abrir_objeto();
    e.clave("bloque");
    e.texto(sesion.error_final->bloque);
    e.clave("mensaje");
    e.texto(sesion.error_final->mensaje);
    e.cerrar_objeto();
  } else {
    e.nulo();
  }
  e.clave("estado");
  e.texto(estado);
  e.clave("pasos");
  e.entero(sesion.pasos);
  e.clave("pide");
  if (sesion.pendiente) {
    const SolicitudEntrada& p = *sesion.pendiente;
    e.abrir_objeto();
    e.clave("mensaje");
    e.texto(p.mensaje);
    e.clave("tipo");
    e.texto(nombre_tipo_dato(p.tipo));
    e.clave("variable");
    e.texto(p.etiqueta);
    e.cerrar_objeto();
  } else {
    e.nulo();
  }
  e.clave("salida");
  e.abrir_arreglo();
  for (const LineaConsola& l : sesion.consola) {
    if (l.tipo == TipoLinea::Salida) e.texto(l.texto);
  }
  e.cerrar_arreglo();
  e.clave("traza");
  e.abrir_arreglo();
  // Each trace line is formatted and written on its own, so the whole trace is never held as text.
  for (const RegistroTraza& t : sesion.traza) e.texto(linea_traza(t.paso, t.funcion, t.texto));
  e.cerrar_arreglo();
  e.clave("variables_finales");
  e.abrir_arreglo();
  if (const auto* variables = variables_finales(sesion)) {
    for (const VariableVisible& v : *variables) {
      e.abrir_objeto();
      e.clave("elementos");
      e.abrir_arreglo();
      for (std::size_t i = 0; i < v.elementos.size(); ++i) texto_o_nulo(v.elementos[i]);
      e.cerrar_arreglo();
      e.clave("nombre");
      e.texto(v.nombre);
      e.clave("valor");
      texto_o_nulo(v.valor);
      e.cerrar_objeto();
    }
  }
  e.cerrar_arreglo();
  e.cerrar_objeto();
  // The state name lets the caller pick the exit code without parsing what was written.
  return estado;
}

nlohmann::json ResultadoEjecucion::a_json() const {
  // The members may be set in any order, since nlohmann::json objects keep their keys sorted.
  nlohmann::json j = nlohmann::json::object();
  nlohmann::json lineas = nlohmann::json::array();
  for (const auto& l : consola) lineas.push_back({{"texto", l.texto}, {"tipo", l.tipo}});
  j["consola"] = std::move(lineas);
  j["entradas_usadas"] = entradas_usadas;
  j["error"] = error ? nlohmann::json{{"bloque", error->bloque}, {"mensaje", error->mensaje}} : nlohmann::json(nullptr);
  j["estado"] = estado;
  j["pasos"] = pasos;
  j["pide"] = pide ? nlohmann::json{{"mensaje", pide->mensaje}, {"tipo", pide->tipo}, {"variable", pide->variable}}
                   : nlohmann::json(nullptr);
  j["salida"] = salida;
  j["traza"] = traza;
  nlohmann::json variables = nlohmann::json::array();
  for (const auto& v : variables_finales) {
    nlohmann::json elementos = nlohmann::json::array();
    for (const auto& e : v.elementos) elementos.push_back(texto_o_nulo(e));
    variables.push_back({{"elementos", std::move(elementos)}, {"nombre", v.nombre}, {"valor", texto_o_nulo(v.valor)}});
  }
  j["variables_finales"] = std::move(variables);
  return j;
}

void to_json(nlohmann::json& destino, const ResultadoEjecucion& resultado) { destino = resultado.a_json(); }

// Pads the step to at least three digits and joins it with a middle dot: (7, "main", "x = 1")
// gives "007 main · x = 1", and step 1234 stays "1234".
std::string linea_traza(std::uint64_t paso, const std::string& funcion, const std::string& texto) {
  char numero[24];
  // Twenty-four bytes hold the twenty digits of any 64-bit value plus the terminator.
  std::snprintf(numero, sizeof numero, "%03llu", static_cast<unsigned long long>(paso));
  std::string linea = numero;
  linea += ' ';
  linea += funcion;
  linea += " \u00b7 ";
  linea += texto;
  return linea;
}

}  // namespace tesmora
