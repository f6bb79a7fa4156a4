#include "ejecucion/sesion.hpp"

#include <algorithm>

#include "ejecucion/hilo.hpp"
#include "texto/texto.hpp"

namespace tesmora {

namespace {
const std::string INTERRUMPIDA = "La ejecución se interrumpió";

bool empieza_con(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Where the first "⇒" of a trace text starts. A plain byte loop: trace texts
// are short, and a library search pays a start-up cost on every record.
std::size_t buscar_flecha(std::string_view t) {
  constexpr char a = '\xE2', b = '\x87', c = '\x92';  // "⇒" in UTF-8
  for (std::size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i] == a && t[i + 1] == b && t[i + 2] == c) return i;
  }
  return std::string_view::npos;
}
}  // namespace

SesionEjecucion SesionEjecucion::iniciar(Programa programa, std::uint64_t semilla,
                                         std::optional<IdBloque> solo_funcion) {
  auto [envia_ordenes, recibe_ordenes] = crear_canal<Orden>();
  auto [envia_eventos, recibe_eventos] = crear_canal<EventoEjecucion>();
  iniciar_hilo_interprete(std::move(envia_eventos), std::move(recibe_ordenes), programa, semilla, solo_funcion);

  SesionEjecucion s;
  s.ordenes = std::move(envia_ordenes);
  s.eventos = std::move(recibe_eventos);
  s.programa = std::move(programa);
  s.solo_funcion = std::move(solo_funcion);
  s.semilla = semilla;
  s.recibir_eventos();
  return s;
}

void SesionEjecucion::avanzar(std::uint64_t bloques) {
  if (estado != EstadoSesion::EnPaso || bloques == 0) return;
  // While EnPaso the count is below the limit: the step that reaches it ends the run.
  bloques = std::min(bloques, LIMITE_PASOS - pasos);
  marcos_previos = std::move(marcos);
  marcos.clear();
  if (!ordenes.enviar(Orden::Seguir{bloques})) {
    terminar(INTERRUMPIDA, "");
    return;
  }
  for (std::uint64_t i = 0;; ++i) {
    recibir_eventos();
    if (estado != EstadoSesion::EnPaso || i + 1 == bloques) return;
    marcos_previos = std::move(marcos);
    marcos.clear();
  }
}

void SesionEjecucion::responder(std::string texto) {
  if (estado != EstadoSesion::EsperandoEntrada) return;
  SolicitudEntrada solicitud = std::move(*pendiente);
  pendiente.reset();
  entradas.push_back(texto);
  LineaConsola eco;
  eco.texto = texto;
  eco.bloque = solicitud.bloque;
  eco.entrada = DetalleEntrada{solicitud.etiqueta, solicitud.mensaje, solicitud.tipo};
  eco.paso = pasos;
  eco.tipo = TipoLinea::Entrada;
  consola.push_back(std::move(eco));
  linea_abierta = false;
  ordenes.enviar(Orden::Responder{std::move(texto)});
  recibir_eventos();
}

std::optional<std::variant<bool, std::string>> SesionEjecucion::evaluar_condicion(std::string condicion) {
  if (!ordenes.enviar(Orden::Evaluar{std::move(condicion)})) return std::nullopt;
  while (auto e = siguiente_evento()) {
    if (auto* r = e->como<EventoEjecucion::Evaluacion>()) return std::move(r->resultado);
  }
  return std::nullopt;
}

std::optional<EventoEjecucion> SesionEjecucion::siguiente_evento() {
  if (leidos_ == bandeja_.size()) {
    bandeja_.clear();
    leidos_ = 0;
    if (!eventos.recibir_todos(bandeja_)) return std::nullopt;
  }
  return std::move(bandeja_[leidos_++]);
}

void SesionEjecucion::recibir_eventos() {
  for (;;) {
    std::optional<EventoEjecucion> e = siguiente_evento();
    if (!e) {
      terminar(INTERRUMPIDA, "");
      return;
    }
    if (procesar(std::move(*e))) return;
  }
}

bool SesionEjecucion::procesar(EventoEjecucion&& e) {
  switch (e.v.index()) {
    case 0: {  // Paso
      auto& p = std::get<EventoEjecucion::Paso>(e.v);
      ++pasos;
      ++conteo[p.bloque];
      marcos = std::move(p.marcos);
      estado = EstadoSesion::EnPaso;
      if (pasos > LIMITE_PASOS - 1) {
        lugar = LugarEjecucion{p.bloque, std::move(p.funcion)};
        terminar("Se alcanzó el límite de " + std::to_string(LIMITE_PASOS) + " pasos (¿ciclo infinito?)",
                 std::move(p.bloque));
      } else {
        lugar = LugarEjecucion{std::move(p.bloque), std::move(p.funcion)};
      }
      return true;
    }
    case 1: {  // PideEntrada
      auto& s = std::get<EventoEjecucion::PideEntrada>(e.v).solicitud;
      if (s.error && !consola.empty() && consola.back().tipo == TipoLinea::Entrada) {
        consola.push_back(LineaConsola{*s.error, s.bloque, std::nullopt, pasos, TipoLinea::Error});
      }
      pendiente = std::move(s);
      estado = EstadoSesion::EsperandoEntrada;
      if (marcos.empty()) marcos = marcos_previos;
      return true;
    }
    case 2:
      agregar_salida(std::move(std::get<EventoEjecucion::Salida>(e.v)));
      return false;
    case 3:
      agregar_traza(std::move(std::get<EventoEjecucion::Traza>(e.v)));
      return false;
    case 4:  // Terminado
      estado = EstadoSesion::Terminada;
      lugar.reset();
      consola.push_back(LineaConsola{"Programa finalizado · " + std::to_string(pasos) + " pasos", std::nullopt,
                                     std::nullopt, pasos, TipoLinea::Sistema});
      return true;
    case 5: {  // Error
      auto& err = std::get<EventoEjecucion::Error>(e.v);
      terminar(std::move(err.mensaje), std::move(err.bloque));
      return true;
    }
    case 7:  // MarcosAnteriores: the previous block's frames, left out of its report
      marcos_previos = std::move(std::get<EventoEjecucion::MarcosAnteriores>(e.v).marcos);
      return false;
    default:  // Evaluacion: answers are taken by evaluar_condicion itself
      return false;
  }
}

void SesionEjecucion::agregar_salida(evento::Salida&& s) {
  if (!consola.empty() && linea_abierta && consola.back().tipo == TipoLinea::Salida) {
    consola.back().texto += s.texto;
  } else {
    consola.push_back(LineaConsola{std::move(s.texto), std::move(s.bloque), std::nullopt, pasos, TipoLinea::Salida});
  }
  linea_abierta = !s.salto_de_linea;
}

void SesionEjecucion::agregar_traza(evento::Traza&& t) {
  const auto flecha = buscar_flecha(t.texto);
  if (flecha != std::string_view::npos) {
    std::string resultado(texto::recortar(std::string_view(t.texto).substr(flecha + std::string_view("⇒").size())));
    if (t.tipo == TipoTraza::Condicion) {
      rama[t.bloque] = empieza_con(resultado, "Verdadero") || empieza_con(resultado, "continúa");
    }
    auto& u = ultimo_resultado[t.bloque];
    u.paso = pasos;
    u.texto = std::move(resultado);
  }
  if (traza.size() >= LIMITE_TRAZA) {
    traza.erase(traza.begin(), traza.begin() + static_cast<std::ptrdiff_t>(DESCARTE_TRAZA));
  }
  traza.push_back(RegistroTraza{std::move(t.funcion), std::move(t.texto), std::move(t.bloque), pasos, t.tipo});
}

void SesionEjecucion::terminar(std::string mensaje, std::string bloque) {
  estado = EstadoSesion::Detenida;
  consola.push_back(LineaConsola{mensaje, bloque, std::nullopt, pasos, TipoLinea::Error});
  if (!bloque.empty()) {
    std::string funcion = lugar ? lugar->funcion : std::string();
    lugar = LugarEjecucion{bloque, std::move(funcion)};
  }
  error_final = ErrorFinal{std::move(mensaje), std::move(bloque)};
}

}  // namespace tesmora
