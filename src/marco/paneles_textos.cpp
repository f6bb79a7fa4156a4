// The texts and rules of the run panels, apart from their drawing.
#include <algorithm>
#include <cmath>
#include <functional>

#include "estilo/tema.hpp"
#include "lienzo/disposicion.hpp"
#include "lienzo/lienzo.hpp"
#include "marco/paneles.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {

// ---------------------------------------------------------------------------
// Console

std::string texto_copia_linea(const LineaConsola& l) {
  switch (l.tipo) {
    case TipoLinea::Salida: return l.texto;
    case TipoLinea::Entrada: {
      std::string r = "> ";
      if (l.entrada) {
        if (!l.entrada->mensaje.empty()) r += l.entrada->mensaje + " · ";
        r += l.entrada->etiqueta;
      }
      return r + " = " + l.texto;
    }
    case TipoLinea::Sistema: return "-- " + l.texto;
    case TipoLinea::Error: return "[error] " + l.texto;
  }
  return l.texto;
}

std::string texto_copia_consola(const std::vector<LineaConsola>& lineas) {
  std::string r;
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    if (i) r += '\n';
    r += texto_copia_linea(lineas[i]);
  }
  return r;
}

CuentaConsola contar_lineas(const std::vector<LineaConsola>& lineas) {
  CuentaConsola c;
  for (const LineaConsola& l : lineas) {
    switch (l.tipo) {
      case TipoLinea::Salida: ++c.salidas; break;
      case TipoLinea::Entrada: ++c.entradas; break;
      case TipoLinea::Error: ++c.errores; break;
      case TipoLinea::Sistema: break;
    }
  }
  return c;
}

std::string texto_contador(std::size_t n, std::string_view singular, std::string_view plural) {
  return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

VistaPrevia vista_previa_consola(const SesionEjecucion* run) {
  if (run == nullptr) return {"sin salida", TonoVistaPrevia::Vacia};
  if (run->estado == EstadoSesion::EsperandoEntrada) return {"esperando un dato…", TonoVistaPrevia::Esperando};
  for (auto it = run->consola.rbegin(); it != run->consola.rend(); ++it) {
    if (it->tipo == TipoLinea::Sistema) continue;
    return {it->texto, it->tipo == TipoLinea::Error ? TonoVistaPrevia::Error : TonoVistaPrevia::Salida};
  }
  return {"sin salida", TonoVistaPrevia::Vacia};
}

std::optional<std::string> enlace_linea(const LineaConsola& l) {
  if (!l.bloque || l.bloque->empty()) return std::nullopt;
  return *l.bloque;
}

std::string pie_error(const Programa& programa, const LineaConsola& l) {
  if (!l.bloque || l.bloque->empty()) return {};
  const Bloque* b = buscar_bloque_en_funciones(programa.functions, *l.bloque);
  if (b == nullptr) return {};
  const std::string rotulo = rotulo_bloque(*b);
  if (rotulo.empty()) return {};
  return "en «" + recortar_texto(rotulo, 34) + "» · paso " + std::to_string(l.paso);
}

RejillaPuntos calcular_rejilla(float x0, float y0, float x1, float y1) {
  RejillaPuntos g;
  g.ex = x1 - 10;
  g.ey = y1 - 10;
  const float cx = (x0 + x1) / 2;
  const float cy = y0 + 0.42f * (y1 - y0);
  const float n = std::floor((g.ex - cx + 4) / 11);
  const float m = std::floor((g.ey - cy + 4) / 11);
  g.columnas = n > 0 && std::isfinite(n) ? static_cast<int>(std::min(n, 100000.0f)) : 0;
  g.filas = m > 0 && std::isfinite(m) ? static_cast<int>(std::min(m, 100000.0f)) : 0;
  if (g.columnas == 0 || g.filas == 0) {
    g.columnas = g.filas = 0;
    return g;
  }
  g.gx = g.ex - (11.0f * static_cast<float>(g.columnas) - 4);
  g.gy = g.ey - (11.0f * static_cast<float>(g.filas) - 4);
  g.gw = g.ex - g.gx;
  g.gh = g.ey - g.gy;
  return g;
}

std::uint32_t hash_casilla(std::uint32_t c, std::uint32_t r) {
  const std::uint32_t a = 19349663u * c;
  const std::uint32_t b = 73856093u * r;
  return (a ^ b) * 0x9E3779B1u;
}

bool casilla_encendida(std::uint32_t k, float v, std::uint32_t tick) {
  const auto umbral = static_cast<std::uint32_t>(std::floor(34.0f * v * v));
  return ((k >> 8) % 100u) < umbral && (k + tick) % 9u != 0;
}

std::uint32_t tick_rejilla(double tiempo) {
  if (!(tiempo > 0)) return 0;
  const double t = std::floor(tiempo / 0.9);
  if (t >= 18446744073709551615.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t));
}

// ---------------------------------------------------------------------------
// Variables

std::size_t HashClaveVariable::operator()(const ClaveVariable& c) const noexcept {
  const std::size_t h = std::hash<std::string_view>{}(c.nombre);
  return h ^ (std::hash<std::uint64_t>{}(c.serie) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

ValoresPrevios valores_previos(const std::vector<MarcoLlamadaVisible>& marcos_previos) {
  ValoresPrevios r;
  for (const MarcoLlamadaVisible& m : marcos_previos) {
    for (const VariableVisible& v : m.variables) r[ClaveVariable{m.id, v.nombre}] = &v;
  }
  return r;
}

bool variable_cambio(const ValoresPrevios& previos, bool hay_previos, std::uint64_t serie,
                     const VariableVisible& v) {
  const auto it = previos.find(ClaveVariable{serie, v.nombre});
  if (it == previos.end()) return hay_previos;
  const VariableVisible& p = *it->second;
  return p.valor != v.valor || p.elementos != v.elementos;
}

std::vector<bool> cambios_marco_actual(const std::vector<MarcoLlamadaVisible>& marcos,
                                       const std::vector<MarcoLlamadaVisible>& marcos_previos) {
  std::vector<bool> r;
  if (marcos.empty()) return r;
  const ValoresPrevios previos = valores_previos(marcos_previos);
  const MarcoLlamadaVisible& actual = marcos.back();
  r.reserve(actual.variables.size());
  for (const VariableVisible& v : actual.variables) {
    r.push_back(variable_cambio(previos, !marcos_previos.empty(), actual.id, v));
  }
  return r;
}

std::string encabezado_marco(std::size_t posicion, std::size_t n) {
  if (posicion == 0) return "ámbito actual";
  return "nivel " + std::to_string(n - posicion - 1);
}

std::string texto_tipo_variable(const VariableVisible& v) {
  std::string r(nombre_tipo_dato(v.tipo));
  if (v.es_arreglo) r += "[]";
  return r;
}

std::string texto_elemento(std::size_t indice, const std::optional<std::string>& elemento) {
  return std::to_string(indice) + "  " + (elemento ? *elemento : std::string("—"));
}

// ---------------------------------------------------------------------------
// Trace

std::string texto_paso_traza(std::uint64_t paso) {
  std::string r = std::to_string(paso);
  if (r.size() < 3) r.insert(0, 3 - r.size(), '0');
  return r;
}

NombreTraza nombre_funcion_traza(std::string_view nombre) {
  if (texto::contar(nombre) <= 9) return {std::string(nombre), false};
  return {texto::subcadena(nombre, 0, 8) + "…", true};
}

ImU32 color_tipo_traza(TipoTraza tipo) {
  switch (tipo) {
    case TipoTraza::Declarar:
    case TipoTraza::Asignar: return rgb(0x0284c7);
    case TipoTraza::Leer:
    case TipoTraza::Escribir: return rgb(0x16a34a);
    case TipoTraza::Condicion: return rgb(0xca8a04);
    case TipoTraza::Llamada: return rgb(0xdb2777);
  }
  return rgb(0x0284c7);
}

}  // namespace tesmora
