// Running from the window: validation of the reachable functions, starting a
// run, pacing a playing run, stepping back by replay and breakpoint conditions.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "app/app.hpp"
#include "exportar/pseudocodigo.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {

// The result is cached per program version. Validation runs again only when `version` has changed
// since the last call, so repeated calls within one frame cost nothing.
const ErroresValidacion& App::errores_validacion() {
  if (version_errores != version) {
    errores = validar_programa(programa);
    version_errores = version;
  }
  return errores;
}

const std::string& App::pseudocodigo() {
  if (version_pseudocodigo != version) {
    pseudocodigo_hecho = pseudocodigo_programa(programa);
    version_pseudocodigo = version;
  }
  return pseudocodigo_hecho;
}

namespace {

// Every block of every function is visited; there is no early stop.
bool hay_puntos_de_paro(const Programa& p) {
  bool hay = false;
  for (const Funcion& f : p.functions) {
    visitar_bloques(f.body, [&](const Bloque& b) { hay = hay || b.breakpoint; });
  }
  return hay;
}

// The words of a text: runs of letters, digits and "_", lower-cased.
std::unordered_set<std::string> palabras(std::string_view s) {
  std::unordered_set<std::string> r;
  std::string actual;
  std::size_t pos = 0;
  auto cerrar = [&] {
    if (!actual.empty()) r.insert(texto::minusculas(actual));
    actual.clear();
  };
  while (pos < s.size()) {
    const char32_t c = texto::siguiente(s, pos);
    if (c == U'_' || texto::es_letra(c) || texto::es_numerico(c)) {
      texto::agregar(actual, c);
    } else {
      cerrar();
    }
  }
  cerrar();
  return r;
}

}  // namespace

// Walks depth-first from `raiz`. A function is reached when its name, lower-cased, is one of the
// words in the text of a reached function's blocks. The root is listed first. An id that names no
// function is still listed, but nothing is searched from it.
std::vector<IdBloque> App::funciones_alcanzables(const IdBloque& raiz) const {
  std::vector<IdBloque> alcanzadas;
  std::unordered_set<IdBloque> vistas;
  std::vector<IdBloque> pendientes{raiz};
  while (!pendientes.empty()) {
    IdBloque id = std::move(pendientes.back());
    pendientes.pop_back();
    // A function can be pushed twice before it is reached; the second pop is skipped here.
    if (!vistas.insert(id).second) continue;
    alcanzadas.push_back(id);
    const Funcion* f = funcion_por_id(programa.functions, id);
    if (!f) continue;
    std::string texto;
    texto_de_bloques(f->body, texto);
    const auto dichas = palabras(texto);
    for (const Funcion& otra : programa.functions) {
      // The name is matched as one whole word, so a name containing a space or punctuation never
      // matches.
      if (!vistas.count(otra.id) && dichas.count(texto::minusculas(otra.name))) pendientes.push_back(otra.id);
    }
  }
  return alcanzadas;
}

// Returns true when a run is already going or a new one started. It returns false with no
// functions, or after it jumps to and warns about the first validation error found in a reachable
// function.
bool App::ejecutar() {
  if (ejecucion && ejecucion->en_curso()) return true;
  if (programa.functions.empty()) return false;

  // The root: the chosen function when it is another than the first.
  const IdBloque& primera = programa.functions.front().id;
  // A scope naming the first function, or a function that no longer exists, is dropped, so the
  // root falls back to the first function.
  if (alcance && (*alcance == primera || !funcion_por_id(programa.functions, *alcance))) alcance.reset();
  const IdBloque raiz = alcance ? *alcance : primera;

  const std::vector<IdBloque> alcanzables = funciones_alcanzables(raiz);
  const std::unordered_set<IdBloque> r(alcanzables.begin(), alcanzables.end());
  for (const auto& [bloque, mensaje] : errores_validacion()) {
    for (const Funcion& f : programa.functions) {
      if (!buscar_bloque(f.body, bloque)) continue;
      if (r.count(f.id)) {
        const IdBloque id = bloque;
        const std::string texto = "No se puede ejecutar: " + mensaje;
        ir_a_bloque(id);
        avisar(texto, true);
        return false;
      }
      // The block lies in a function the run cannot reach, so this error is ignored and the next
      // one is examined.
      break;
    }
  }

  // The seed is the wall-clock nanoseconds when a clock is available, else 7.
  std::uint64_t semilla = 7;
  if (entorno.reloj_pared_ns) {
    if (auto ns = entorno.reloj_pared_ns()) semilla = *ns;
  }
  ejecucion.reset();
  ejecucion.emplace(SesionEjecucion::iniciar(programa.clonar(), semilla, alcance));
  ultimo_seguido.reset();
  if (alcance) funcion_visible = *alcance;
  return true;
}

// Rebuilds the run from the start with the same program, seed and scope. It replays it to one step
// fewer, answering input requests with the recorded inputs in order. With 10 steps the new session
// is driven to 9. Replay stops early when the inputs run out or the session leaves the waiting and
// stepping states.
void App::paso_atras() {
  ejecutando = false;
  if (!ejecucion || ejecucion->pasos < 2) return;
  const SesionEjecucion& vieja = *ejecucion;
  const std::uint64_t objetivo = vieja.pasos - 1;
  SesionEjecucion nueva = SesionEjecucion::iniciar(vieja.programa.clonar(), vieja.semilla, vieja.solo_funcion);
  std::size_t i = 0;
  while (nueva.pasos < objetivo) {
    if (nueva.estado == EstadoSesion::EsperandoEntrada) {
      if (i >= vieja.entradas.size()) break;
      nueva.responder(vieja.entradas[i]);
      ++i;
    } else if (nueva.estado == EstadoSesion::EnPaso) {
      // Asks for all remaining steps at once; the loop resumes only when the session pauses for
      // input.
      nueva.avanzar(objetivo - nueva.pasos);
    } else {
      break;
    }
  }
  ejecucion.reset();
  ejecucion.emplace(std::move(nueva));
}

// Returns true when the run should stop at the current block. An empty condition always stops. A
// condition that cannot be evaluated warns and stops; otherwise its boolean result decides.
bool App::evaluar_condicion_paro() {
  if (!ejecucion || !ejecucion->lugar) return false;
  const Bloque* b = buscar_bloque_en_funciones(programa.functions, ejecucion->lugar->bloque);
  if (!b || !b->breakpoint) return false;
  const std::string condicion(texto::recortar(b->breakpointCondition));
  if (condicion.empty()) return true;
  auto fallo = [&](const std::string& porque) {
    avisar("Condición de paro «" + condicion + "»: " + porque, true);
    return true;
  };
  if (ejecucion->estado != EstadoSesion::EnPaso) return fallo("la ejecución no está en pausa");
  auto respuesta = ejecucion->evaluar_condicion(condicion);
  if (!respuesta) return fallo("la ejecución terminó");
  if (const bool* si = std::get_if<bool>(&*respuesta)) return *si;
  return fallo(std::get<std::string>(*respuesta));
}

// Toggles playing. `ultimo_paso` is set 5 seconds back so the first paced step is not delayed when
// the delay is under 5 s. A run already paused counts its current block as checked, so resuming
// does not stop again at that same breakpoint.
void App::ejecutar_o_pausar() {
  if (ejecutando) {
    ejecutando = false;
    return;
  }
  const bool seguia = ejecucion && ejecucion->estado == EstadoSesion::EnPaso;
  if (ejecutar()) {
    ejecutando = true;
    ultimo_paso = ahora() - std::chrono::seconds(5);
    paso_revisado = seguia ? std::optional<std::uint64_t>(ejecucion->pasos) : std::nullopt;
  }
}

// When the session was already paused at a step, one block is advanced. Otherwise ejecutar just
// started the run, and that start is the step.
void App::paso_adelante() {
  ejecutando = false;
  const std::optional<EstadoSesion> antes =
      ejecucion ? std::optional<EstadoSesion>(ejecucion->estado) : std::nullopt;
  if (!ejecutar()) return;
  paso_a_paso = true;
  if (antes == EstadoSesion::EnPaso && ejecucion) ejecucion->avanzar();
}

// Returns how long until the next repaint, or nothing when playing stopped, ended, or waits for
// input.
std::optional<Reloj::duration> App::avanzar_ejecucion() {
  if (!ejecutando) return std::nullopt;
  auto terminada = [&] {
    return !ejecucion || ejecucion->estado == EstadoSesion::Terminada || ejecucion->estado == EstadoSesion::Detenida;
  };
  if (terminada()) {
    ejecutando = false;
    return std::nullopt;
  }
  if (ejecucion->estado == EstadoSesion::EsperandoEntrada) return std::nullopt;
  // A block the run came to without a step of this pacing (after an answer,
  // or the first block) has its breakpoint looked at before it runs.
  if (paso_revisado != ejecucion->pasos) {
    paso_revisado = ejecucion->pasos;
    if (evaluar_condicion_paro()) {
      ejecutando = false;
      return std::nullopt;
    }
  }

  std::optional<Reloj::duration> repintar;
  // With a 200 ms delay and 50 ms since the last step, the repaint comes in 150 ms. Once 200 ms
  // have passed, one block runs and the next repaint is 200 ms away.
  if (!es_instantanea(ajustes.velocidad)) {
    const Reloj::duration d = std::chrono::milliseconds(velocidad_de(ajustes.velocidad).retardo_ms);
    const Instante t = ahora();
    // A clock reading not after the last step counts as no time elapsed.
    const Reloj::duration e = t > ultimo_paso ? t - ultimo_paso : Reloj::duration::zero();
    if (e < d) {
      repintar = d - e;
    } else {
      ultimo_paso = t;
      ejecucion->avanzar();
      paso_revisado = ejecucion->pasos;
      if (evaluar_condicion_paro()) ejecutando = false;
      repintar = d;
    }
  } else {
    // Without any breakpoint nothing is checked between blocks, so they run in
    // growing batches (no hand-off between the threads at every block) while
    // a batch stays well inside the frame's time.
    const bool sin_paros = !hay_puntos_de_paro(programa);
    std::uint64_t lote = 1;
    Instante inicio = ahora();
    const Instante limite = inicio + std::chrono::milliseconds(12);
    while (inicio < limite) {
      ejecucion->avanzar(lote);
      if (ejecucion->estado != EstadoSesion::EnPaso) break;
      paso_revisado = ejecucion->pasos;
      if (evaluar_condicion_paro()) {
        ejecutando = false;
        break;
      }
      const Instante fin = ahora();
      // The batch doubles (1, 2, 4, …, capped at 4096) only while a batch takes under 1 ms. With
      // breakpoints it stays at 1, so each block is checked; the loop ends after 12 ms or when the
      // session leaves the stepping state.
      if (sin_paros && fin - inicio < std::chrono::milliseconds(1)) lote = std::min<std::uint64_t>(lote * 2, 4096);
      inicio = fin;
    }
    // A zero delay asks for a repaint right away.
    repintar = Reloj::duration::zero();
  }
  if (terminada()) ejecutando = false;
  return repintar;
}

}  // namespace tesmora
