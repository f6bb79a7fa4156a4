#pragma once
// Files and folders: whole-file reads, atomic writes, folder creation, the
// per-user data folder and the display name of a path.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tesmora {

// Looks up an environment variable; none when it is not set.
using BuscarVariable = std::function<std::optional<std::string>(const char* nombre)>;
// The process environment.
std::optional<std::string> variable_entorno(const char* nombre);

// The largest file the program reads (programs, settings, the backup): far
// above any real one, and small enough that reading it cannot exhaust memory.
inline constexpr std::size_t TAMANO_MAXIMO_ARCHIVO = std::size_t{256} << 20;
// The description of a file over that size.
inline constexpr const char* MENSAJE_ARCHIVO_GRANDE = "el archivo es demasiado grande (más de 256 MiB)";
// The description of a path that leaves the folder it was opened below.
inline constexpr const char* MENSAJE_SALE_DE_CARPETA = "la ruta sale de la carpeta por un enlace";

// Reads the whole regular file into `datos`. On failure returns false and,
// when asked, puts the system's description of the error in `error`; a file
// over TAMANO_MAXIMO_ARCHIVO is refused with MENSAJE_ARCHIVO_GRANDE.
bool leer_archivo(const std::filesystem::path& ruta, std::string& datos, std::string* error = nullptr);

// Reads whatever the path names as a stream (a regular file, a pipe, a device
// such as /dev/stdin), waiting for a pipe's writer. At most `maximo` bytes are
// read: a longer stream is refused with MENSAJE_ARCHIVO_GRANDE.
bool leer_flujo(const std::filesystem::path& ruta, std::string& datos, std::string* error = nullptr,
                std::size_t maximo = TAMANO_MAXIMO_ARCHIVO);

// Writes `datos` to `destino` so that the file is either the old one or the
// whole new one: a temporary file in the same folder is written, flushed to
// disk and renamed over the target. A failure leaves the old file as it was,
// removes the temporary file and returns false with the system's error text.
// The temporary file is named ".<name>.<process id>.<random>", so that a later
// write of the same target removes what a writer that no longer runs (killed
// during its save) left behind, and never the file of a live writer.
// `modo` gives the new file's permission bits exactly (0600 for secrets); by
// default an existing file keeps its bits and a new one gets 0666 less the
// process's file-creation mask.
bool escribir_atomico(const std::filesystem::path& destino, std::string_view datos, std::string* error = nullptr,
                      std::optional<mode_t> modo = std::nullopt);

// Writes like `escribir_atomico` inside an opened folder: the temporary file,
// the rename and the target `nombre` (a plain name) are all in the folder of
// the descriptor `carpeta`, whatever happens to its path meanwhile.
bool escribir_atomico_en(int carpeta, const std::string& nombre, std::string_view datos, std::string* error = nullptr,
                         std::optional<mode_t> modo = std::nullopt);

// A file descriptor that closes itself.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& otro) noexcept : fd_(otro.fd_) { otro.fd_ = -1; }
  Descriptor& operator=(Descriptor&& otro) noexcept;
  ~Descriptor();
  int get() const { return fd_; }
  bool valido() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opening below a folder without leaving it, so that checking a path and
// using it are one operation. `base` is a descriptor of the folder and
// `relativa` a relative path of plain names (empty for the folder itself).
// Every step of the resolution must stay below the folder: links that stay
// inside are followed, a link that leads out (or any absolute link) fails with
// EXDEV. Where the system refuses that kind of open, the path is walked name
// by name without following any link (a link then fails with EXDEV as well).
// Returns the new descriptor or -1 with errno set.
int abrir_debajo(int base, const std::filesystem::path& relativa, int flags, mode_t modo = 0);

// Reads a regular file below the folder `base`, as `leer_archivo` does; a path
// that leaves the folder gives MENSAJE_SALE_DE_CARPETA.
bool leer_archivo_debajo(int base, const std::filesystem::path& relativa, std::string& datos,
                         std::string* error = nullptr);

// Reads the regular file `relativa` below the folder `carpeta`, which is opened
// by its path first: the path inside is resolved as `abrir_debajo` does, so a
// link that leads out of the folder gives MENSAJE_SALE_DE_CARPETA, whenever it
// was put there. Other failures give the system's description.
bool leer_archivo_en_carpeta(const std::filesystem::path& carpeta, const std::filesystem::path& relativa,
                             std::string& datos, std::string* error = nullptr);

// Checks, without reading it, what `leer_archivo_en_carpeta` needs of the file:
// that it opens below the folder and is a regular file within the size limit.
// Nothing when it is so, else the description that reading would give.
std::optional<std::string> revisar_archivo_en_carpeta(const std::filesystem::path& carpeta,
                                                      const std::filesystem::path& relativa);

// Whether the last component of the path has the extension "tesmora" exactly
// (the text after its last dot; a name whose only dot is its first character,
// and "..", have none). The window opens only such files.
bool extension_tesmora(const std::filesystem::path& ruta);

// Writes the file `relativa` below the folder `carpeta` as `escribir_atomico`
// does, resolving the path as `leer_archivo_en_carpeta` does: the folder is
// opened by its path, then the folder of the file below it, so a folder on the
// way that leads out (swapped for a link at any time) gives
// MENSAJE_SALE_DE_CARPETA and nothing is written. A link standing at the file's
// own name is looked at as opening looks at it: one that opening refuses is
// refused the same way; one it follows is replaced by the new file, as an
// atomic write replaces any link.
bool escribir_atomico_en_carpeta(const std::filesystem::path& carpeta, const std::filesystem::path& relativa,
                                 std::string_view datos, std::string* error = nullptr);

// Opens the folder `relativa` below `base` for reading and for creating files
// in it; with `crear`, missing folders are made on the way (mode `modo`, less
// the file-creation mask), each one below the last. Returns an invalid
// descriptor and the system's description (MENSAJE_SALE_DE_CARPETA for a path
// that leaves the folder) on failure.
Descriptor carpeta_debajo(int base, const std::filesystem::path& relativa, bool crear, mode_t modo = 0777,
                          std::string* error = nullptr);

namespace prueba {
// Tests walk paths name by name as on systems without openat2.
void abrir_sin_openat2(bool activo);
}  // namespace prueba

// Creates the folder and its missing parents; new folders get `modo` (reduced
// by the file-creation mask). True when the folder exists afterwards.
bool crear_directorios(const std::filesystem::path& carpeta, mode_t modo = 0777, std::string* error = nullptr);

// The per-user data folder that holds the settings, the backup and the API
// key: "$XDG_DATA_HOME/tesmora" when that variable is an absolute path, else
// "<home>/.local/share/tesmora" (home from HOME, else the user database).
// Without a home folder: "tesmora" under TMPDIR (or /tmp), created with mode
// 0700 and used only when it belongs to this user and is no symbolic link;
// otherwise the empty path, meaning there is no data folder. It never creates
// the folder in the other cases; writers do.
std::filesystem::path directorio_datos();
std::filesystem::path directorio_datos(const BuscarVariable& variable,
                                       const std::function<std::optional<std::string>()>& home_de_usuario);
// The home folder of the current user in the user database, or none.
std::optional<std::string> home_de_usuario();

// The last component of a path as text (invalid UTF-8 replaced by U+FFFD);
// empty when the path is empty, is the root or ends in "..".
std::string nombre_de_archivo(const std::filesystem::path& ruta);

// A path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string texto_de_ruta(const std::filesystem::path& ruta);

}  // namespace tesmora
