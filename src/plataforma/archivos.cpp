/*
 * Provides file access on Linux. Whole-file reads open the file, check it with fstat, and then
 * read in a loop capped by a byte limit. Paths inside a folder are resolved by abrir_debajo. It
 * tries openat2 with RESOLVE_BENEATH first, and otherwise walks the path name by name with
 * O_NOFOLLOW; EXDEV then becomes the "leaves the folder" message. An atomic write first removes
 * orphaned temporaries, then creates a fresh temporary with O_EXCL, writes, chmods, fsyncs, closes
 * and renames it over the target, and finally fsyncs the folder. Descriptor owns each opened fd,
 * so every early return closes it.
 */
#include "plataforma/archivos.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/openat2.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "texto/texto.hpp"

namespace fs = std::filesystem;

namespace tesmora {

namespace {

std::string texto_errno(int e) { return std::strerror(e); }

// A null destination means the caller wants no error text.
void poner(std::string* destino, std::string texto) {
  if (destino) *destino = std::move(texto);
}

// The file-creation mask, read without changing it where the system allows.
mode_t mascara_actual() {
  std::ifstream f("/proc/self/status");
  std::string linea;
  while (std::getline(f, linea)) {
    if (linea.rfind("Umask:", 0) == 0) {
      // The text after "Umask:" is octal. For example, "\t0022" gives 022, because strtoul skips
      // the leading whitespace.
      return static_cast<mode_t>(std::strtoul(linea.c_str() + 6, nullptr, 8));
    }
  }
  // umask can only be read by setting it, so the old value is put straight back.
  const mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

// Loops because write may accept fewer bytes than asked. EINTR is retried; any other failure
// leaves its errno in e.
bool escribir_todo(int fd, std::string_view datos, int& e) {
  const char* p = datos.data();
  std::size_t resta = datos.size();
  while (resta > 0) {
    const ssize_t n = ::write(fd, p, resta);
    if (n < 0) {
      if (errno == EINTR) continue;
      e = errno;
      return false;
    }
    p += n;
    resta -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> variable_entorno(const char* nombre) {
  const char* v = std::getenv(nombre);
  if (!v) return std::nullopt;
  return std::string(v);
}

namespace {

// Reads from `fd` to its end, at most `maximo` bytes. False with the error
// text on a read failure or when there is more than `maximo`.
bool leer_descriptor(int fd, std::size_t maximo, std::string& datos, std::string* error) {
  std::string leido;
  // A regular file's size is known: one allocation instead of doublings.
  struct stat st {};
  // Reserves only when the stated size fits the limit, so a huge st_size never causes a huge
  // allocation.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uintmax_t>(st.st_size) <= maximo) {
    leido.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      poner(error, texto_errno(errno));
      return false;
    }
    if (n == 0) break;
    // leido.size() never exceeds maximo, so the subtraction cannot wrap. For example, with maximo
    // 10 and 8 bytes read, a 3-byte chunk is refused because 3 > 2.
    if (static_cast<std::size_t>(n) > maximo - leido.size()) {
      poner(error, MENSAJE_ARCHIVO_GRANDE);
      return false;
    }
    leido.append(buf, static_cast<std::size_t>(n));
  }
  datos = std::move(leido);
  return true;
}

// Whether what is open in `fd` is a regular file the program reads: not a
// folder, a pipe or a device, and within the size limit.
bool es_archivo_legible(int fd, std::string* error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    poner(error, texto_errno(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    // A folder reports the system's EISDIR text. Pipes, devices and sockets get a fixed message.
    poner(error, S_ISDIR(st.st_mode) ? texto_errno(EISDIR) : std::string("No es un archivo regular"));
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > TAMANO_MAXIMO_ARCHIVO) {
    poner(error, MENSAJE_ARCHIVO_GRANDE);
    return false;
  }
  return true;
}

// Reads the regular file open in `fd` (closing it), as `leer_archivo` does.
bool leer_regular(int fd, std::string& datos, std::string* error) {
  // The descriptor is owned before any check, so each return below closes fd.
  const Descriptor d(fd);
  if (!es_archivo_legible(fd, error)) return false;
  return leer_descriptor(fd, TAMANO_MAXIMO_ARCHIVO, datos, error);
}

// EXDEV comes from abrir_debajo when the path escapes, so it becomes the fixed message.
std::string texto_errno_debajo(int e) { return e == EXDEV ? std::string(MENSAJE_SALE_DE_CARPETA) : texto_errno(e); }

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& otro) noexcept {
  // A self-move is a no-op. Otherwise the current fd is closed before the other's is taken, and
  // the other is left at -1.
  if (this != &otro) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = otro.fd_;
    otro.fd_ = -1;
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool leer_archivo(const fs::path& ruta, std::string& datos, std::string* error) {
  // Non-blocking open, so that a named pipe cannot hang the caller.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    poner(error, texto_errno(errno));
    return false;
  }
  // leer_regular refuses anything but a regular file before reading, so the non-blocking flag
  // never shortens a read.
  return leer_regular(fd, datos, error);
}

bool leer_flujo(const fs::path& ruta, std::string& datos, std::string* error, std::size_t maximo) {
  // This open blocks, so a named pipe waits for its writer. The size pre-check applies only to
  // regular files; streams are capped by leer_descriptor while they are read.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    poner(error, texto_errno(errno));
    return false;
  }
  const Descriptor d(fd);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > maximo) {
    poner(error, MENSAJE_ARCHIVO_GRANDE);
    return false;
  }
  return leer_descriptor(fd, maximo, datos, error);
}

namespace {

// When true, abrir_debajo skips openat2 entirely. It is set only through
// prueba::abrir_sin_openat2.
std::atomic<bool> sin_openat2{false};

// After a failed open of `nombre` without following links: a link standing
// there turns the error into EXDEV (the walk does not leave through links).
void senalar_enlace(int carpeta, const std::string& nombre) {
  // errno is saved first because fstatat may overwrite it. ELOOP comes from O_NOFOLLOW on a link;
  // ENOTDIR comes from O_DIRECTORY meeting a link.
  const int e = errno;
  struct stat st {};
  if ((e == ELOOP || e == ENOTDIR) && ::fstatat(carpeta, nombre.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode)) {
    errno = EXDEV;
  } else {
    errno = e;
  }
}

// Walks `relativa` name by name from `base` without following any link.
int abrir_por_nombres(int base, const fs::path& relativa, int flags, mode_t modo) {
  std::vector<std::string> nombres;
  for (const auto& c : relativa) {
    if (c.empty() || c == ".") continue;
    // ".." and absolute components are refused with EXDEV before anything is opened, so the walk
    // can never climb out.
    if (c == ".." || c.native().front() == '/') {
      errno = EXDEV;
      return -1;
    }
    nombres.push_back(c.native());
  }
  // An empty path, or one of only ".", opens the base folder itself.
  if (nombres.empty()) return ::openat(base, ".", flags, modo);
  Descriptor actual;
  int carpeta = base;
  // Every name but the last is opened with O_PATH and no link following. Each new descriptor
  // replaces the previous one in actual, so only the current folder stays open.
  for (std::size_t i = 0; i + 1 < nombres.size(); ++i) {
    const int fd = ::openat(carpeta, nombres[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      senalar_enlace(carpeta, nombres[i]);
      return -1;
    }
    actual = Descriptor(fd);
    carpeta = fd;
  }
  // Only the last name gets the caller's flags, with O_NOFOLLOW added.
  const int fd = ::openat(carpeta, nombres.back().c_str(), flags | O_NOFOLLOW, modo);
  if (fd < 0) senalar_enlace(carpeta, nombres.back());
  return fd;
}

}  // namespace

namespace prueba {
void abrir_sin_openat2(bool activo) { sin_openat2 = activo; }
}  // namespace prueba

int abrir_debajo(int base, const fs::path& relativa, int flags, mode_t modo) {
  if (!sin_openat2) {
    struct open_how como {};
    como.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // openat2 requires the mode to be zero unless the call creates a file.
    como.mode = (flags & (O_CREAT | O_TMPFILE)) ? modo : 0;
    // RESOLVE_BENEATH fails with EXDEV when any step of the resolution escapes base.
    // RESOLVE_NO_MAGICLINKS refuses /proc-style links.
    como.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* ruta = relativa.empty() ? "." : relativa.c_str();
    for (;;) {
      const long fd = ::syscall(SYS_openat2, base, ruta, &como, sizeof como);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EINTR || errno == EAGAIN) continue;
      // Kernels before 5.6 lack the call; some sandboxes forbid it.
      if (errno != ENOSYS && errno != EPERM) return -1;
      // Only ENOSYS or EPERM reach the fallback. The flag is not set, so each call tries openat2
      // again.
      break;
    }
  }
  return abrir_por_nombres(base, relativa, flags | O_CLOEXEC, modo);
}

bool leer_archivo_debajo(int base, const fs::path& relativa, std::string& datos, std::string* error) {
  const int fd = abrir_debajo(base, relativa, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    poner(error, texto_errno_debajo(errno));
    return false;
  }
  return leer_regular(fd, datos, error);
}

bool leer_archivo_en_carpeta(const fs::path& carpeta, const fs::path& relativa, std::string& datos,
                             std::string* error) {
  // An O_PATH descriptor is enough to serve as the base of the *at calls.
  const Descriptor base(::open(carpeta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!base.valido()) {
    poner(error, texto_errno(errno));
    return false;
  }
  return leer_archivo_debajo(base.get(), relativa, datos, error);
}

// Runs the same opens and checks as leer_archivo_en_carpeta but stops before reading, so the
// messages match.
std::optional<std::string> revisar_archivo_en_carpeta(const fs::path& carpeta, const fs::path& relativa) {
  const Descriptor base(::open(carpeta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!base.valido()) return texto_errno(errno);
  const Descriptor archivo(abrir_debajo(base.get(), relativa, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!archivo.valido()) return texto_errno_debajo(errno);
  std::string error;
  if (!es_archivo_legible(archivo.get(), &error)) return error;
  return std::nullopt;
}

// Examples: "a.tesmora" is true, while ".tesmora", "a.tesmora.bak" and "a.TESMORA" are false.
bool extension_tesmora(const fs::path& ruta) {
  const std::string nombre = ruta.filename().string();
  if (nombre == "..") return false;
  const auto punto = nombre.rfind('.');
  if (punto == std::string::npos || punto == 0) return false;
  return nombre.compare(punto + 1, std::string::npos, "tesmora") == 0;
}

Descriptor carpeta_debajo(int base, const fs::path& relativa, bool crear, mode_t modo, std::string* error) {
  constexpr int BANDERAS = O_RDONLY | O_DIRECTORY;
  int fd = abrir_debajo(base, relativa, BANDERAS);
  // Without crear, or on any error other than ENOENT, the first attempt's result is final.
  if (fd >= 0 || !crear || errno != ENOENT) {
    if (fd < 0) poner(error, texto_errno_debajo(errno));
    return Descriptor(fd);
  }
  // Make the missing folders one by one, each in the one opened before it.
  std::vector<fs::path> nombres;
  for (const auto& c : relativa) {
    if (!c.empty() && c != ".") nombres.push_back(c);
  }
  // Each accumulated prefix is reopened from base through abrir_debajo, so every step is checked
  // against the folder. Only the mkdirat runs in the last opened folder.
  Descriptor actual(abrir_debajo(base, fs::path(), BANDERAS));
  if (!actual.valido()) {
    poner(error, texto_errno_debajo(errno));
    return actual;
  }
  fs::path hecho;
  for (const fs::path& nombre : nombres) {
    hecho /= nombre;
    int siguiente = abrir_debajo(base, hecho, BANDERAS);
    if (siguiente < 0 && errno == ENOENT) {
      // EEXIST is tolerated, so a folder made by someone else in the meantime is simply opened.
      if (::mkdirat(actual.get(), nombre.c_str(), modo) != 0 && errno != EEXIST) {
        poner(error, texto_errno(errno));
        return Descriptor();
      }
      siguiente = abrir_debajo(base, hecho, BANDERAS);
    }
    if (siguiente < 0) {
      poner(error, texto_errno_debajo(errno));
      return Descriptor();
    }
    actual = Descriptor(siguiente);
  }
  return actual;
}

// Climbs from the path until stat succeeds, collecting the missing folders, then creates them
// top-down. For example, for "/a/b/c" with only /a existing, /a/b is made first and then /a/b/c.
bool crear_directorios(const fs::path& carpeta, mode_t modo, std::string* error) {
  if (carpeta.empty()) {
    poner(error, texto_errno(ENOENT));
    return false;
  }
  std::vector<fs::path> faltan;
  fs::path p = carpeta;
  struct stat st {};
  while (!p.empty() && ::stat(p.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      poner(error, texto_errno(errno));
      return false;
    }
    faltan.push_back(p);
    const fs::path padre = p.parent_path();
    // The parent of "/" is "/", so the climb stops there. A relative path stops when its parent
    // becomes empty.
    if (padre == p) break;
    p = padre;
  }
  // Nothing was missing, so st describes the existing path, which must be a folder.
  if (faltan.empty() && !S_ISDIR(st.st_mode)) {
    poner(error, texto_errno(ENOTDIR));
    return false;
  }
  for (auto it = faltan.rbegin(); it != faltan.rend(); ++it) {
    if (::mkdir(it->c_str(), modo) != 0 && errno != EEXIST) {
      poner(error, texto_errno(errno));
      return false;
    }
  }
  // The final check catches an EEXIST from something that is not a folder.
  if (::stat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    poner(error, texto_errno(ENOTDIR));
    return false;
  }
  return true;
}

namespace {

// The temporary name of a write of `nombre` by this process, before its
// random part: ".<nombre>.<pid>.".
std::string prefijo_temporal(const std::string& nombre, pid_t pid) {
  // For example, "p.tesmora" in process 42 gives ".p.tesmora.42.".
  return "." + nombre + "." + std::to_string(pid) + ".";
}

// Removes the temporary files of earlier writes of `nombre` in the folder
// whose writer process no longer exists. A live writer's file (this process
// included) is left alone, as is anything that does not have the exact form.
void quitar_temporales_huerfanos(int carpeta, const std::string& nombre) {
  // The folder is reopened because closedir closes the descriptor that fdopendir took, and carpeta
  // must stay open.
  const int fd = ::openat(carpeta, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const std::string inicio = "." + nombre + ".";
  std::vector<std::string> huerfanos;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n = e->d_name;
    if (n.size() <= inicio.size() || n.compare(0, inicio.size(), inicio) != 0) continue;
    const std::string_view resto = n.substr(inicio.size());
    const auto punto = resto.find('.');
    // The pid part must be one to nine characters and the random part exactly six, so
    // ".p.tesmora.42.aB3xY9" is considered.
    if (punto == 0 || punto == std::string_view::npos || punto > 9 || resto.size() - punto - 1 != 6) continue;
    pid_t pid = 0;
    bool digitos = true;
    for (const char c : resto.substr(0, punto)) {
      if (c < '0' || c > '9') digitos = false;
      pid = pid * 10 + (c - '0');
    }
    if (!digitos || pid <= 0 || pid == ::getpid()) continue;
    // ESRCH means no such process exists. EPERM means it exists under another user, so its file is
    // kept.
    if (::kill(pid, 0) != 0 && errno == ESRCH) huerfanos.emplace_back(n);
  }
  ::closedir(dir);
  // Names are removed only after the listing is closed. Only regular files are removed, never
  // links or folders.
  for (const std::string& h : huerfanos) {
    struct stat st {};
    if (::fstatat(carpeta, h.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(carpeta, h.c_str(), 0);
    }
  }
}

// Creates a new temporary file for `nombre` in the folder; its name goes to `temporal`.
int crear_temporal(int carpeta, const std::string& nombre, std::string& temporal) {
  static constexpr char LETRAS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Each thread seeds its own generator once.
  thread_local std::mt19937_64 azar{std::random_device{}()};
  // sizeof counts the terminating NUL, so - 2 leaves indices 0 to 61, covering the 62 letters.
  std::uniform_int_distribution<std::size_t> letra(0, sizeof LETRAS - 2);
  const std::string prefijo = prefijo_temporal(nombre, ::getpid());
  for (int intento = 0; intento < 100; ++intento) {
    temporal = prefijo;
    for (int i = 0; i < 6; ++i) temporal += LETRAS[letra(azar)];
    // O_EXCL never reuses an existing name and O_NOFOLLOW never follows a link. The 0600 mode
    // holds until fchmod sets the final bits.
    const int fd = ::openat(carpeta, temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name collision tries again, at most 100 times. Any other error is returned at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool escribir_atomico_en(int carpeta, const std::string& nombre, std::string_view datos, std::string* error,
                         std::optional<mode_t> modo) {
  // Only a plain name in the folder is accepted. Anything else is reported as EISDIR.
  if (nombre.empty() || nombre == "." || nombre == ".." || nombre.find('/') != std::string::npos) {
    poner(error, texto_errno(EISDIR));
    return false;
  }
  mode_t bits;
  struct stat st {};
  if (modo) {
    bits = *modo;
  } else if (::fstatat(carpeta, nombre.c_str(), &st, 0) == 0) {
    if (S_ISDIR(st.st_mode)) {
      poner(error, texto_errno(EISDIR));
      return false;
    }
    // 07777 keeps the setuid, setgid and sticky bits along with the permissions.
    bits = st.st_mode & 07777;
  } else {
    // For example, a mask of 022 gives 0644.
    bits = 0666 & ~mascara_actual();
  }

  quitar_temporales_huerfanos(carpeta, nombre);
  std::string temporal;
  const int fd = crear_temporal(carpeta, nombre, temporal);
  if (fd < 0) {
    poner(error, texto_errno(errno));
    return false;
  }
  int e = 0;
  bool ok = escribir_todo(fd, datos, e);
  // fchmod is not reduced by the file-creation mask, so the bits end up exactly as chosen.
  if (ok && ::fchmod(fd, bits) != 0) {
    e = errno;
    ok = false;
  }
  // The data is flushed before the rename, so the target never names a file with unwritten data.
  if (ok && ::fsync(fd) != 0) {
    e = errno;
    ok = false;
  }
  // A close failure counts only when nothing failed earlier, so the first error is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    e = errno;
    ok = false;
  }
  if (ok && ::renameat(carpeta, temporal.c_str(), carpeta, nombre.c_str()) != 0) {
    e = errno;
    ok = false;
  }
  // The rename is the last step, so on any failure the target is untouched and only the temporary
  // file is removed.
  if (!ok) {
    ::unlinkat(carpeta, temporal.c_str(), 0);
    poner(error, texto_errno(e));
    return false;
  }
  // Make the rename itself durable; a failure here no longer risks the data.
  ::fsync(carpeta);
  return true;
}

bool escribir_atomico_en_carpeta(const fs::path& carpeta, const fs::path& relativa, std::string_view datos,
                                 std::string* error) {
  const fs::path nombre = relativa.filename();
  if (nombre.empty() || nombre == "." || nombre == "..") {
    poner(error, texto_errno(EISDIR));
    return false;
  }
  const Descriptor base(::open(carpeta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!base.valido()) {
    poner(error, texto_errno(errno));
    return false;
  }
  // crear is false, so a missing parent folder fails instead of being made.
  const Descriptor destino = carpeta_debajo(base.get(), relativa.parent_path(), false, 0777, error);
  if (!destino.valido()) return false;
  struct stat st {};
  if (::fstatat(destino.get(), nombre.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    // The link is opened below the folder only to see where it leads. Only EXDEV refuses; a
    // dangling link is replaced by the rename.
    const Descriptor enlazado(abrir_debajo(base.get(), relativa, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (!enlazado.valido() && errno == EXDEV) {
      poner(error, MENSAJE_SALE_DE_CARPETA);
      return false;
    }
  }
  return escribir_atomico_en(destino.get(), nombre.native(), datos, error);
}

bool escribir_atomico(const fs::path& destino, std::string_view datos, std::string* error,
                      std::optional<mode_t> modo) {
  if (destino.empty() || !destino.has_filename()) {
    poner(error, texto_errno(EISDIR));
    return false;
  }
  fs::path carpeta = destino.parent_path();
  // A bare file name is written in the current folder.
  if (carpeta.empty()) carpeta = ".";
  const Descriptor d(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!d.valido()) {
    poner(error, texto_errno(errno));
    return false;
  }
  return escribir_atomico_en(d.get(), destino.filename().native(), datos, error, modo);
}

std::optional<std::string> home_de_usuario() {
  long tam = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may give -1 when there is no fixed limit, so 16384 bytes is used instead.
  if (tam <= 0) tam = 16384;
  std::vector<char> buf(static_cast<std::size_t>(tam));
  struct passwd pw {};
  struct passwd* res = nullptr;
  // The buffer doubles on ERANGE, up to 1 MiB. A lookup without an entry leaves res null.
  while (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == ERANGE && buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  if (!res || !res->pw_dir || !*res->pw_dir) return std::nullopt;
  return std::string(res->pw_dir);
}

fs::path directorio_datos(const BuscarVariable& variable,
                          const std::function<std::optional<std::string>()>& home_usuario) {
  // A relative XDG_DATA_HOME is ignored.
  if (auto xdg = variable("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / "tesmora";
  }
  std::optional<std::string> home = variable("HOME");
  if (!home || home->empty()) home = home_usuario();
  if (home && !home->empty()) return fs::path(*home) / ".local" / "share" / "tesmora";

  // No home folder: a private folder under the temporary folder, trusted only
  // when it is a real folder of ours (another user may have made it first).
  std::optional<std::string> tmp = variable("TMPDIR");
  fs::path base = (tmp && !tmp->empty()) ? fs::path(*tmp) : fs::path("/tmp");
  fs::path carpeta = base / "tesmora";
  ::mkdir(carpeta.c_str(), 0700);
  struct stat st {};
  // lstat does not follow links, so a link planted at that name fails. The folder must also belong
  // to this user.
  if (::lstat(carpeta.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    // The empty path means there is no data folder.
    return {};
  }
  // Group and other bits are removed from an existing folder of ours.
  if ((st.st_mode & 077) != 0) ::chmod(carpeta.c_str(), 0700);
  return carpeta;
}

fs::path directorio_datos() { return directorio_datos(variable_entorno, home_de_usuario); }

std::string texto_de_ruta(const fs::path& ruta) { return texto::sanear_utf8(ruta.native()); }

// Examples: "a/b/" gives "b", "/" gives "", "a/." gives "a", and "a/.." gives "".
std::string nombre_de_archivo(const fs::path& ruta) {
  const std::string& s = ruta.native();
  if (s.empty()) return "";
  // The last component, ignoring trailing separators ("a/b/" names b).
  std::size_t fin = s.size();
  while (fin > 0 && s[fin - 1] == '/') --fin;
  if (fin == 0) return "";
  std::size_t ini = s.rfind('/', fin - 1);
  ini = (ini == std::string::npos) ? 0 : ini + 1;
  const std::string ultimo = s.substr(ini, fin - ini);
  if (ultimo == "..") return "";
  if (ultimo == ".") {
    // "a/." names a; resolve it from what stands before.
    return nombre_de_archivo(fs::path(s.substr(0, ini)));
  }
  return texto::sanear_utf8(ultimo);
}

}  // namespace tesmora
