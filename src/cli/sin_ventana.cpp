#include "cli/sin_ventana.hpp"

#include "ejecucion/sesion.hpp"
#include "modelo/arbol.hpp"

#include <cstdio>
#include <ostream>
#include <utility>

namespace tesmora {

namespace {

nlohmann::json texto_o_nulo(const std::optional<std::string>& t) {
  return t ? nlohmann::json(*t) : nlohmann::json(nullptr);
}

std::string nombre_estado(EstadoSesion estado) {
  switch (estado) {
    case EstadoSesion::EnPaso: return "limite_de_pasos";
    case EstadoSesion::EsperandoEntrada: return "faltan_entradas";
    case EstadoSesion::Terminada: return "terminado";
    case EstadoSesion::Detenida: return "error";
  }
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
    if (const Funcion* f = buscar_funcion(programa.functions, *funcion)) solo = f->id;
  }
  SesionEjecucion sesion = SesionEjecucion::iniciar(programa.clonar(), SEMILLA_SIN_VENTANA, solo);
  std::uint64_t usadas = 0;
  bool seguir = true;
  while (seguir && sesion.pasos < max_pasos) {
    switch (sesion.estado) {
      case EstadoSesion::EnPaso:
        sesion.avanzar(max_pasos - sesion.pasos);
        break;
      case EstadoSesion::EsperandoEntrada:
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
  return marcos.empty() ? nullptr : &marcos.back().variables;
}

// A JSON text value, written as the JSON documents of the command line write it.
void escribir_texto(std::ostream& salida, const std::string& texto) {
  salida << nlohmann::json(texto).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void escribir_texto_o_nulo(std::ostream& salida, const std::optional<std::string>& texto) {
  if (texto) escribir_texto(salida, *texto);
  else salida << "null";
}

// An array of `n` items at `sangria` spaces, one per line as the pretty form
// writes them; `item(i)` writes item i.
template <typename F>
void escribir_arreglo(std::ostream& salida, std::size_t n, int sangria, F&& item) {
  if (n == 0) {
    salida << "[]";
    return;
  }
  const std::string dentro(static_cast<std::size_t>(sangria + 2), ' ');
  salida << "[\n";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) salida << ",\n";
    salida << dentro;
    item(i);
  }
  salida << '\n' << std::string(static_cast<std::size_t>(sangria), ' ') << ']';
}

}  // namespace

ResultadoEjecucion ejecutar_sin_ventana(const Programa& programa, const std::vector<std::string>& entradas,
                                        std::uint64_t max_pasos, const std::optional<std::string>& funcion) {
  ResultadoEjecucion r;
  {
    auto [sesion, usadas] = correr(programa, entradas, max_pasos, funcion);
    r.estado = nombre_estado(sesion.estado);
    r.pasos = sesion.pasos;
    r.entradas_usadas = usadas;
    for (const LineaConsola& l : sesion.consola) {
      r.consola.push_back({l.texto, texto_tipo_linea(l.tipo)});
      if (l.tipo == TipoLinea::Salida) r.salida.push_back(l.texto);
    }
    if (sesion.estado == EstadoSesion::Detenida && sesion.error_final) {
      r.error = ResultadoEjecucion::Error{sesion.error_final->bloque, sesion.error_final->mensaje};
    }
    if (sesion.pendiente) {
      const SolicitudEntrada& p = *sesion.pendiente;
      r.pide = ResultadoEjecucion::Pide{p.mensaje, std::string(nombre_tipo_dato(p.tipo)), p.etiqueta};
    }
    if (const auto* variables = variables_finales(sesion)) {
      for (const VariableVisible& v : *variables) r.variables_finales.push_back({v.elementos, v.nombre, v.valor});
    }
    r.traza.reserve(sesion.traza.size());
    for (const RegistroTraza& t : sesion.traza) r.traza.push_back(linea_traza(t.paso, t.funcion, t.texto));
  }  // releasing the run closes its command channel and ends the interpreter thread
  return r;
}

std::string escribir_ejecucion_sin_ventana(std::ostream& salida, const Programa& programa,
                                           const std::vector<std::string>& entradas, std::uint64_t max_pasos,
                                           const std::optional<std::string>& funcion) {
  auto [sesion, usadas] = correr(programa, entradas, max_pasos, funcion);
  const std::string estado = nombre_estado(sesion.estado);
  // The members in ascending key order, laid out as json_bonito lays them out.
  salida << "{\n  \"consola\": ";
  escribir_arreglo(salida, sesion.consola.size(), 2, [&](std::size_t i) {
    const LineaConsola& l = sesion.consola[i];
    salida << "{\n      \"texto\": ";
    escribir_texto(salida, l.texto);
    salida << ",\n      \"tipo\": \"" << texto_tipo_linea(l.tipo) << "\"\n    }";
  });
  salida << ",\n  \"entradas_usadas\": " << usadas << ",\n  \"error\": ";
  if (sesion.estado == EstadoSesion::Detenida && sesion.error_final) {
    salida << "{\n    \"bloque\": ";
    escribir_texto(salida, sesion.error_final->bloque);
    salida << ",\n    \"mensaje\": ";
    escribir_texto(salida, sesion.error_final->mensaje);
    salida << "\n  }";
  } else {
    salida << "null";
  }
  salida << ",\n  \"estado\": \"" << estado << "\",\n  \"pasos\": " << sesion.pasos << ",\n  \"pide\": ";
  if (sesion.pendiente) {
    const SolicitudEntrada& p = *sesion.pendiente;
    salida << "{\n    \"mensaje\": ";
    escribir_texto(salida, p.mensaje);
    salida << ",\n    \"tipo\": ";
    escribir_texto(salida, std::string(nombre_tipo_dato(p.tipo)));
    salida << ",\n    \"variable\": ";
    escribir_texto(salida, p.etiqueta);
    salida << "\n  }";
  } else {
    salida << "null";
  }
  std::vector<const std::string*> salidas;
  for (const LineaConsola& l : sesion.consola) {
    if (l.tipo == TipoLinea::Salida) salidas.push_back(&l.texto);
  }
  salida << ",\n  \"salida\": ";
  escribir_arreglo(salida, salidas.size(), 2, [&](std::size_t i) { escribir_texto(salida, *salidas[i]); });
  salida << ",\n  \"traza\": ";
  escribir_arreglo(salida, sesion.traza.size(), 2, [&](std::size_t i) {
    const RegistroTraza& t = sesion.traza[i];
    escribir_texto(salida, linea_traza(t.paso, t.funcion, t.texto));
  });
  salida << ",\n  \"variables_finales\": ";
  const auto* variables = variables_finales(sesion);
  escribir_arreglo(salida, variables ? variables->size() : 0, 2, [&](std::size_t i) {
    const VariableVisible& v = (*variables)[i];
    salida << "{\n      \"elementos\": ";
    escribir_arreglo(salida, v.elementos.size(), 6,
                     [&](std::size_t k) { escribir_texto_o_nulo(salida, v.elementos[k]); });
    salida << ",\n      \"nombre\": ";
    escribir_texto(salida, v.nombre);
    salida << ",\n      \"valor\": ";
    escribir_texto_o_nulo(salida, v.valor);
    salida << "\n    }";
  });
  salida << "\n}";
  return estado;
}

nlohmann::json ResultadoEjecucion::a_json() const {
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

std::string linea_traza(std::uint64_t paso, const std::string& funcion, const std::string& texto) {
  char numero[24];
  std::snprintf(numero, sizeof numero, "%03llu", static_cast<unsigned long long>(paso));
  std::string linea = numero;
  linea += ' ';
  linea += funcion;
  linea += " \u00b7 ";
  linea += texto;
  return linea;
}

}  // namespace tesmora
