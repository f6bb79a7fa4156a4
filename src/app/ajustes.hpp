#pragma once
// The user's settings, kept as "ajustes.json" in the data folder. Read once at
// start-up; the whole file is rewritten on every change.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {

struct Ajustes {
  std::string modelo;                // AI model chosen in the agent tab; empty = none chosen
  std::vector<std::string> recientes;  // recent program files, newest first, at most 8, no two equal
  std::uint64_t velocidad = 1;       // index into VELOCIDADES (4 and above: "Instantáneo")
  bool fijo_izq = true;              // left side bar pinned
  bool fijo_der = true;              // right side bar pinned
  bool depurar = true;               // debug display on the canvas during a run
  bool consola_min = false;          // console panel minimised
  bool oscuro = false;               // dark theme

  // Folder the file lives in, set by cargar; empty: nowhere to save.
  std::filesystem::path carpeta;

  static constexpr std::size_t MAX_RECIENTES = 8;

  // Reads "ajustes.json" of the data folder (directorio_datos). Never fails:
  // a missing, unreadable or invalid file gives the defaults.
  static Ajustes cargar();
  // The same from another folder; an empty path gives the defaults.
  static Ajustes cargar(const std::filesystem::path& carpeta);
  // Parses the file's text; the defaults on any fault (see cargar).
  static Ajustes desde_texto(std::string_view texto);

  // Writes the whole record (folder created first). Failures leave the old
  // file intact and are otherwise ignored; the result says whether it worked.
  bool guardar() const;
  // Puts the path first in `recientes` (no duplicates, at most 8) and saves.
  void agregar_reciente(std::string ruta);

  // The file's text: pretty JSON with the eight keys in table order.
  std::string a_texto() const;

  bool operator==(const Ajustes& o) const {
    return modelo == o.modelo && recientes == o.recientes && velocidad == o.velocidad && fijo_izq == o.fijo_izq &&
           fijo_der == o.fijo_der && depurar == o.depurar && consola_min == o.consola_min && oscuro == o.oscuro;
  }
};

// The run speeds, indexed by Ajustes::velocidad.
struct Velocidad {
  std::string_view nombre;
  std::uint32_t retardo_ms;  // step delay; 0 for the top speed, which steps for 12 ms per frame
};
inline constexpr Velocidad VELOCIDADES[] = {
    {"Lento", 1100}, {"Normal", 550}, {"Rápido", 180}, {"Turbo", 40}, {"Instantáneo", 0}};
inline constexpr std::size_t NUM_VELOCIDADES = sizeof(VELOCIDADES) / sizeof(VELOCIDADES[0]);
// Index 4 and above run as the last row; never indexes past the table.
inline constexpr std::size_t indice_velocidad(std::uint64_t v) {
  return v >= NUM_VELOCIDADES ? NUM_VELOCIDADES - 1 : static_cast<std::size_t>(v);
}
inline constexpr const Velocidad& velocidad_de(std::uint64_t v) { return VELOCIDADES[indice_velocidad(v)]; }
inline constexpr bool es_instantanea(std::uint64_t v) { return v >= NUM_VELOCIDADES - 1; }

}  // namespace tesmora
