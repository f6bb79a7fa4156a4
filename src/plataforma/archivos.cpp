#include "plataforma/archivos.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "texto/texto.hpp"

namespace fs = std::filesystem;

namespace tesmora {

namespace {

std::string texto_errno(int e) { return std::strerror(e); }

void poner(std::string* destino, std::string texto) {
  if (destino) *destino = std::move(texto);
}

// The file-creation mask, read without changing it where the system allows.
mode_t mascara_actual() {
  std::ifstream f("/proc/self/status");
  std::string linea;
  while (std::getline(f, linea)) {
    if (linea.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(linea.c_str() + 6, nullptr, 8));
    }
  }
  const mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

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

bool leer_archivo(const fs::path& ruta, std::string& datos, std::string* error) {
  // Non-blocking open, so that a named pipe cannot hang the caller.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    poner(error, texto_errno(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    poner(error, texto_errno(e));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    poner(error, S_ISDIR(st.st_mode) ? texto_errno(EISDIR) : std::string("No es un archivo regular"));
    return false;
  }
  std::string leido;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      poner(error, texto_errno(e));
      return false;
    }
    if (n == 0) break;
    leido.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  datos = std::move(leido);
  return true;
}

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
    if (padre == p) break;
    p = padre;
  }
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
  if (::stat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    poner(error, texto_errno(ENOTDIR));
    return false;
  }
  return true;
}

bool escribir_atomico(const fs::path& destino, std::string_view datos, std::string* error,
                      std::optional<mode_t> modo) {
  if (destino.empty() || !destino.has_filename()) {
    poner(error, texto_errno(EISDIR));
    return false;
  }
  fs::path carpeta = destino.parent_path();
  if (carpeta.empty()) carpeta = ".";

  mode_t bits;
  struct stat st {};
  if (modo) {
    bits = *modo;
  } else if (::stat(destino.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      poner(error, texto_errno(EISDIR));
      return false;
    }
    bits = st.st_mode & 07777;
  } else {
    bits = 0666 & ~mascara_actual();
  }

  std::string plantilla = (carpeta / ("." + destino.filename().string() + ".XXXXXX")).string();
  std::vector<char> nombre(plantilla.begin(), plantilla.end());
  nombre.push_back('\0');
  const int fd = ::mkostemp(nombre.data(), O_CLOEXEC);
  if (fd < 0) {
    poner(error, texto_errno(errno));
    return false;
  }
  const std::string temporal(nombre.data());
  int e = 0;
  bool ok = escribir_todo(fd, datos, e);
  if (ok && ::fchmod(fd, bits) != 0) {
    e = errno;
    ok = false;
  }
  if (ok && ::fsync(fd) != 0) {
    e = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    e = errno;
    ok = false;
  }
  if (ok && ::rename(temporal.c_str(), destino.c_str()) != 0) {
    e = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temporal.c_str());
    poner(error, texto_errno(e));
    return false;
  }
  // Make the rename itself durable; a failure here no longer risks the data.
  const int dfd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::optional<std::string> home_de_usuario() {
  long tam = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (tam <= 0) tam = 16384;
  std::vector<char> buf(static_cast<std::size_t>(tam));
  struct passwd pw {};
  struct passwd* res = nullptr;
  while (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == ERANGE && buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  if (!res || !res->pw_dir || !*res->pw_dir) return std::nullopt;
  return std::string(res->pw_dir);
}

fs::path directorio_datos(const BuscarVariable& variable,
                          const std::function<std::optional<std::string>()>& home_usuario) {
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
  if (::lstat(carpeta.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    return {};
  }
  if ((st.st_mode & 077) != 0) ::chmod(carpeta.c_str(), 0700);
  return carpeta;
}

fs::path directorio_datos() { return directorio_datos(variable_entorno, home_de_usuario); }

std::string texto_de_ruta(const fs::path& ruta) { return texto::sanear_utf8(ruta.native()); }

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
