/*
 * Reads and writes the settings record as JSON text in the data folder. desde_texto checks UTF-8,
 * refuses duplicate keys, and accepts either an object keyed by CLAVES or an array whose positions
 * follow CLAVES; any wrong type gives the defaults. a_texto writes the eight keys back in table
 * order, guardar replaces the whole file atomically, and agregar_reciente saves after each change.
 */
#include "app/ajustes.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "plataforma/archivos.hpp"
#include "texto/texto.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace tesmora {

namespace {

constexpr const char* ARCHIVO = "ajustes.json";
// The order is the index poner_campo switches on; positions 3 to 7 must match its array of
// booleans.
constexpr const char* CLAVES[] = {"modelo", "recientes", "velocidad", "fijo_izq", "fijo_der", "depurar", "consola_min",
                                  "oscuro"};

// Sets one field from a JSON value of the right type; false when the type is wrong.
bool poner_campo(Ajustes& a, std::size_t indice, const json& v) {
  switch (indice) {
    case 0:
      if (!v.is_string()) return false;
      a.modelo = v.get<std::string>();
      return true;
    case 1:
      if (!v.is_array()) return false;
      a.recientes.clear();
      for (const json& e : v) {
        if (!e.is_string()) return false;
        a.recientes.push_back(e.get<std::string>());
      }
      return true;
    case 2:
      // Negative and fractional numbers fail here, so -1 or 1.5 for velocidad makes the whole file
      // fall back to the defaults.
      if (!v.is_number_unsigned()) return false;
      a.velocidad = v.get<std::uint64_t>();
      return true;
    default: {
      if (!v.is_boolean()) return false;
      const bool b = v.get<bool>();
      // Index 3 lands on fijo_izq and index 7 on oscuro, so this array follows CLAVES from its
      // fourth entry.
      bool* campos[] = {&a.fijo_izq, &a.fijo_der, &a.depurar, &a.consola_min, &a.oscuro};
      *campos[indice - 3] = b;
      return true;
    }
  }
}

std::string cadena_json(const std::string& s) {
  // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing, and indent -1 keeps
  // the string on one line.
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

Ajustes Ajustes::desde_texto(std::string_view texto) {
  const Ajustes defecto;
  if (!texto::utf8_valido(texto)) return defecto;

  // Duplicate keys are refused: the parser would silently keep the last one.
  bool duplicada = false;
  // One key set per open object, so the same key in two different nested objects is not a
  // duplicate.
  std::vector<std::set<std::string>> vistas;
  json::parser_callback_t cb = [&](int, json::parse_event_t ev, json& valor) {
    switch (ev) {
      case json::parse_event_t::object_start:
        vistas.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!vistas.empty()) vistas.pop_back();
        break;
      case json::parse_event_t::key:
        if (!vistas.empty() && !vistas.back().insert(valor.get<std::string>()).second) duplicada = true;
        break;
      default:
        break;
    }
    return true;
  };
  json doc;
  try {
    doc = json::parse(texto.begin(), texto.end(), cb);
  } catch (const json::exception&) {
    return defecto;
  }
  if (duplicada) return defecto;

  // A valid file starts from the missing-key defaults, which differ in speed.
  Ajustes a;
  // A valid file without "velocidad" gives 0: "{}" yields velocidad 0, while unparsable text
  // yields the default 1.
  a.velocidad = 0;
  if (doc.is_object()) {
    for (std::size_t i = 0; i < std::size(CLAVES); ++i) {
      auto it = doc.find(CLAVES[i]);
      if (it != doc.end() && !poner_campo(a, i, *it)) return defecto;
    }
  } else if (doc.is_array()) {
    // A shorter array sets only the leading fields: ["m"] changes modelo and keeps the rest as
    // defaults.
    if (doc.size() > std::size(CLAVES)) return defecto;
    for (std::size_t i = 0; i < doc.size(); ++i) {
      if (!poner_campo(a, i, doc[i])) return defecto;
    }
  } else {
    return defecto;
  }
  return a;
}

Ajustes Ajustes::cargar() { return cargar(directorio_datos()); }

Ajustes Ajustes::cargar(const fs::path& carpeta) {
  Ajustes a;
  std::string datos;
  // carpeta is set even when reading fails, so a later guardar still writes to this folder.
  if (!carpeta.empty() && leer_archivo(carpeta / ARCHIVO, datos)) a = desde_texto(datos);
  a.carpeta = carpeta;
  return a;
}

std::string Ajustes::a_texto() const {
  std::string s = "{\n";
  s += "  \"modelo\": " + cadena_json(modelo) + ",\n";
  if (recientes.empty()) {
    s += "  \"recientes\": [],\n";
  } else {
    s += "  \"recientes\": [\n";
    for (std::size_t i = 0; i < recientes.size(); ++i) {
      s += "    " + cadena_json(recientes[i]) + (i + 1 < recientes.size() ? ",\n" : "\n");
    }
    s += "  ],\n";
  }
  auto flag = [](bool b) { return b ? "true" : "false"; };
  s += "  \"velocidad\": " + std::to_string(velocidad) + ",\n";
  s += std::string("  \"fijo_izq\": ") + flag(fijo_izq) + ",\n";
  s += std::string("  \"fijo_der\": ") + flag(fijo_der) + ",\n";
  s += std::string("  \"depurar\": ") + flag(depurar) + ",\n";
  s += std::string("  \"consola_min\": ") + flag(consola_min) + ",\n";
  s += std::string("  \"oscuro\": ") + flag(oscuro) + "\n";
  s += "}";
  return s;
}

bool Ajustes::guardar() const {
  if (carpeta.empty() || !crear_directorios(carpeta)) return false;
  return escribir_atomico(carpeta / ARCHIVO, a_texto());
}

void Ajustes::agregar_reciente(std::string ruta) {
  // Removing the equal path first keeps entries unique: [a,b,c] plus b gives [b,a,c].
  recientes.erase(std::remove(recientes.begin(), recientes.end(), ruta), recientes.end());
  recientes.insert(recientes.begin(), std::move(ruta));
  if (recientes.size() > MAX_RECIENTES) recientes.resize(MAX_RECIENTES);
  // The save's result is dropped; the list in memory changes either way.
  guardar();
}

}  // namespace tesmora
