/*
 * Wraps the block constructors in short helpers that tests nest to build a program. programa
 * gathers functions under the title "Prueba", and its one-list form makes that list the body of a
 * function named Main. correr starts a session and keeps calling avanzar and responder until the
 * session stops. consola, traza and error then read its texts back as plain strings.
 * hilos_terminados polls the count of live interpreter threads.
 */
#pragma once
// Builders of small programs and a driver that runs one to its end with a list of answers.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ejecucion/hilo.hpp"
#include "ejecucion/sesion.hpp"
#include "modelo/programa.hpp"
#include "../../bench/comun/cargas.hpp"

namespace tesmora::prueba {

using C = ContenidoBloque;

inline Bloque declarar(std::string nombres, TipoDato tipo = TipoDato::Entero) {
  return bloque_declarar(std::move(nombres), tipo);
}
inline Bloque arreglo(std::string nombres, TipoDato tipo, std::string tamano) {
  // The true flag marks the declaration as an array, and the size is kept as text like any other
  // expression.
  return bloque_con(C::Declarar{std::move(nombres), tipo, true, std::move(tamano)});
}
inline Bloque asignar(std::string destino, std::string expr) { return bloque_asignar(std::move(destino), std::move(expr)); }
inline Bloque leer(std::string destino, bool requerido = true, std::string mensaje = "") {
  // bloque_entrada takes the message before the required flag, which is the reverse of leer's
  // order, so the arguments are swapped here.
  return bloque_entrada(std::move(destino), std::move(mensaje), requerido);
}
inline Bloque escribir(std::string expr, bool salto = true) { return bloque_con(C::Salida{std::move(expr), salto}); }
inline Bloque si(std::string cond, ListaBloques si, ListaBloques no = {}) {
  return bloque_si(std::move(cond), std::move(si), std::move(no));
}
inline Bloque mientras(std::string cond, ListaBloques cuerpo) {
  return bloque_con(C::Mientras{std::move(cond), std::move(cuerpo)});
}
inline Bloque hacer(std::string cond, ListaBloques cuerpo) {
  return bloque_con(C::HacerMientras{std::move(cond), std::move(cuerpo)});
}
inline Bloque para(std::string var, std::string desde, std::string hasta, std::string paso, ListaBloques cuerpo) {
  return bloque_con(C::Para{std::move(var), std::move(desde), std::move(hasta), std::move(paso), std::move(cuerpo)});
}
inline Bloque llamar(std::string nombre, std::string args) {
  return bloque_con(C::Llamar{std::move(nombre), std::move(args)});
}
inline Bloque comentario(std::string texto) { return bloque_con(C::Comentario{std::move(texto)}); }

inline Funcion funcion(std::string nombre, ListaBloques cuerpo, std::vector<Param> params = {},
                       TipoRetorno retorno = TipoRetorno::Ninguno, std::string var_retorno = "") {
  return cargas::funcion_carga(std::move(nombre), std::move(cuerpo), std::move(params), retorno, std::move(var_retorno));
}

inline Programa programa(std::vector<Funcion> funciones) {
  Programa p;
  p.title = "Prueba";
  p.functions = std::move(funciones);
  return p;
}
inline Programa programa(ListaBloques main) { return programa({funcion("Main", std::move(main))}); }

// Runs until the end, or until an input is asked and no answer is left,
// asking for `bloques` blocks at a time.
inline SesionEjecucion correr(const Programa& p, std::vector<std::string> respuestas = {},
                              std::optional<IdBloque> solo = std::nullopt, std::uint64_t semilla = 12345,
                              std::uint64_t bloques = LIMITE_PASOS) {
  SesionEjecucion s = SesionEjecucion::iniciar(p, semilla, std::move(solo));
  std::size_t i = 0;
  // Each pass either advances, hands over the next unused answer, or returns. Answers are used in
  // order, and extras are left unread. With two reads and answers {"1"}, the first read gets "1"
  // and the session comes back in EsperandoEntrada at the second read.
  for (;;) {
    if (s.estado == EstadoSesion::EnPaso) {
      s.avanzar(bloques);
    } else if (s.estado == EstadoSesion::EsperandoEntrada && i < respuestas.size()) {
      s.responder(respuestas[i++]);
    } else {
      return s;
    }
  }
}

inline std::vector<std::string> consola(const SesionEjecucion& s) {
  std::vector<std::string> r;
  for (const auto& l : s.consola) r.push_back(l.texto);
  return r;
}

inline std::vector<std::string> traza(const SesionEjecucion& s) {
  std::vector<std::string> r;
  for (const auto& t : s.traza) r.push_back(t.texto);
  return r;
}

// An empty string stands for a run with no final error, so a test can compare against "".
inline std::string error(const SesionEjecucion& s) { return s.error_final ? s.error_final->mensaje : ""; }

// Waits (up to two seconds) until every interpreter thread has ended.
inline bool hilos_terminados() {
  // 400 checks 5 ms apart make the two-second bound; only the count after the loop decides the
  // result.
  for (int i = 0; i < 400 && hilos_interprete_activos() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return hilos_interprete_activos() == 0;
}

}  // namespace tesmora::prueba
