/*
 * Keeps the MCP tools inside one project folder. A client's path text is joined to the root,
 * normalised by name, turned into a real path over its existing prefix, and refused unless it
 * still lies under the root. Files and folders are then opened through descriptors relative to an
 * O_PATH handle on the root. Listing walks folders by descriptor to a fixed depth and never
 * descends through links. The remaining functions turn tool arguments into a program, an optional
 * function name or a list of input texts, with error texts for the client.
 */
#include "mcp/proyecto.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

#include "cli/json_salida.hpp"
#include "cli/linea_comandos.hpp"
#include "mcp/json_limitado.hpp"
#include "modelo/archivo.hpp"
#include "modelo/arbol.hpp"
#include "plataforma/archivos.hpp"
#include "texto/texto.hpp"

namespace fs = std::filesystem;

namespace tesmora {

namespace {

// Drops "." and folds ".." into the name before it (a ".." at the root is dropped).
fs::path normalizar(const fs::path& p) {
  // Works on names only and touches no disk; e.g. /p/a/./b/../c becomes /p/a/c, and /.. stays /.
  fs::path resultado;
  for (const auto& comp : p) {
    const auto& s = comp.native();
    if (s.empty() || s == ".") continue;
    if (s == "..") {
      if (resultado.has_filename() && resultado.filename() != "/") resultado = resultado.parent_path();
      continue;
    }
    resultado /= comp;
  }
  return resultado;
}

enum class Existe { No, Si, EnlaceRoto };

Existe existe_sin_seguir(const fs::path& p) {
  struct stat info {};
  // lstat reports on the link itself and stat then follows it, so a link whose target is missing
  // is told apart from a plain missing path.
  if (lstat(p.c_str(), &info) != 0) return Existe::No;
  if (S_ISLNK(info.st_mode) && stat(p.c_str(), &info) != 0) return Existe::EnlaceRoto;
  return Existe::Si;
}

// The normalised absolute path with its longest existing prefix replaced by its
// real path. Nothing when the path passes through a dangling link before its
// last component (where it would lead cannot be known).
std::optional<fs::path> canonizar_prefijo(const fs::path& normal) {
  // Real-paths each existing prefix, so links are followed to where they actually lead; the rest
  // is appended unchanged from the first missing component. E.g. if /p/enlace leads to /q,
  // /p/enlace/nuevo.tesmora becomes /q/nuevo.tesmora, which dentro_de then refuses for root /p.
  std::vector<fs::path> componentes(normal.begin(), normal.end());
  fs::path actual;
  std::size_t i = 0;
  for (; i < componentes.size(); ++i) {
    const fs::path siguiente = actual / componentes[i];
    const Existe e = existe_sin_seguir(siguiente);
    if (e == Existe::No) break;
    if (e == Existe::EnlaceRoto) {
      // The last component may be a dangling link: it is replaced, never followed.
      if (i + 1 != componentes.size()) return std::nullopt;
      actual = siguiente;
      ++i;
      break;
    }
    std::error_code ec;
    fs::path real = fs::canonical(siguiente, ec);
    // A prefix that exists but fails to canonicalise refuses the whole path.
    if (ec) return std::nullopt;
    actual = std::move(real);
  }
  for (; i < componentes.size(); ++i) actual /= componentes[i];
  return actual;
}

ErrorTexto fuera_del_proyecto(std::string_view texto, const fs::path& raiz) {
  return ErrorTexto{"La ruta '" + texto::sanear_utf8(texto) + "' está fuera del proyecto (" + texto_de_ruta(raiz) + ")."};
}

// Orders paths component by component, each component by its bytes.
bool antes_por_componentes(const fs::path& a, const fs::path& b) {
  // Compares whole components, so "a/b.tesmora" sorts before "a-c/x.tesmora", although '-' comes
  // before '/' as bytes.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](const fs::path& x, const fs::path& y) { return x.native() < y.native(); });
}

// Needs a dot that is not the first byte, followed by exactly "tesmora", so ".tesmora" and
// "x.tesmora.bak" are not programs.
bool extension_tesmora(const fs::path& nombre) {
  const std::string& s = nombre.native();
  const auto punto = s.rfind('.');
  if (punto == std::string::npos || punto == 0) return false;
  return s.compare(punto + 1, std::string::npos, "tesmora") == 0;
}

}  // namespace

fs::path raiz_proyecto_mcp() {
  fs::path raiz;
  const char* variable = std::getenv("TESMORA_RAIZ");
  // A non-empty TESMORA_RAIZ takes priority over the working folder, and "." is used when the
  // working folder cannot be read. A root that fails to canonicalise is returned as given.
  if (variable != nullptr && *variable != '\0') {
    raiz = variable;
  } else {
    std::error_code ec;
    raiz = fs::current_path(ec);
    if (ec) raiz = ".";
  }
  std::error_code ec;
  fs::path canonica = fs::canonical(raiz, ec);
  return ec ? raiz : canonica;
}

// Compares component by component, so /p/ab is not inside /p/a, while the root itself counts as
// inside.
bool dentro_de(const fs::path& raiz, const fs::path& ruta) {
  auto r = raiz.begin();
  auto p = ruta.begin();
  for (; r != raiz.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator on the folder
    if (p == ruta.end() || *p != *r) return false;
  }
  return true;
}

Resultado<fs::path> resolver_ruta_proyecto(const fs::path& raiz, std::string_view texto) {
  // The system calls would stop reading the path at a NUL byte.
  if (texto.find('\0') != std::string_view::npos) return fuera_del_proyecto(texto, raiz);
  // Blank text means the root. Text starting with '/' is taken as absolute, and anything else is
  // joined to the root. E.g. with root /p, both ".." and "/etc" are refused.
  const std::string_view recortado = texto::recortar(texto);
  fs::path unida = (!recortado.empty() && recortado.front() == '/') ? fs::path(recortado) : raiz / fs::path(recortado);
  if (recortado.empty()) unida = raiz;
  const auto resuelta = canonizar_prefijo(normalizar(unida));
  if (!resuelta || !dentro_de(raiz, *resuelta)) return fuera_del_proyecto(texto, raiz);
  return *resuelta;
}

Resultado<fs::path> con_extension_en_proyecto(const fs::path& raiz, const fs::path& ruta, std::string_view extension,
                                                 std::string_view texto) {
  fs::path nueva = ruta;
  // The extension is replaced only when it differs, so a.tesmora stays as it is and a.txt becomes
  // a.tesmora.
  if (nueva.extension() != fs::path("." + std::string(extension))) nueva.replace_extension(extension);
  // Checked again because the new name may be a link leading elsewhere; the result may not be the
  // root itself.
  const auto resuelta = canonizar_prefijo(normalizar(nueva));
  if (!resuelta || !dentro_de(raiz, *resuelta) || *resuelta == raiz) return fuera_del_proyecto(texto, raiz);
  return *resuelta;
}

std::string ruta_relativa_proyecto(const fs::path& raiz, const fs::path& ruta) {
  auto r = raiz.begin();
  auto p = ruta.begin();
  while (r != raiz.end() && p != ruta.end() && *r == *p) ++r, ++p;
  std::string texto;
  for (; p != ruta.end(); ++p) {
    if (p->empty()) continue;
    if (!texto.empty()) texto += '/';
    texto += p->native();
  }
  return texto::sanear_utf8(texto);
}

namespace {

// The path of `ruta` below the project folder, as plain names.
fs::path relativa_en_proyecto(const fs::path& raiz, const fs::path& ruta) {
  if (!dentro_de(raiz, ruta)) return "..";  // refused by every open below the folder
  auto p = ruta.begin();
  // Skips one component of ruta for each non-empty root component, which dentro_de has already
  // matched.
  for (auto r = raiz.begin(); r != raiz.end(); ++r) {
    if (!r->empty()) ++p;
  }
  fs::path relativa;
  for (; p != ruta.end(); ++p) {
    if (!p->empty()) relativa /= *p;
  }
  return relativa;
}

}  // namespace

std::vector<std::string> argumentos_ventana_en_proyecto(const fs::path& raiz, const fs::path& ruta) {
  const fs::path relativa = relativa_en_proyecto(raiz, ruta);
  // The root itself is passed as ".".
  return {std::string(OPCION_PROYECTO), raiz.native(), relativa.empty() ? std::string(".") : relativa.native()};
}

namespace {

Descriptor abrir_raiz(const fs::path& raiz) {
  // An O_PATH handle only anchors later lookups relative to it; it cannot be read through.
  return Descriptor(::open(raiz.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Walks the folder open in `fd` (named `ruta` in the results) at `profundidad`.
void listar_en(int fd, const fs::path& ruta, std::vector<fs::path>& lista, int profundidad) {
  // Depth counts from 0, so at most seven folder levels are read.
  if (profundidad >= 7) return;
  // Reopened as a descriptor of its own because closedir closes the descriptor fdopendir takes,
  // and fd stays with its owner.
  const int propio = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (propio < 0) return;
  DIR* dir = ::fdopendir(propio);
  if (dir == nullptr) {
    ::close(propio);
    return;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view bruto = e->d_name;
    if (bruto == "." || bruto == "..") continue;
    // The cleaned name is only tested; the path that is stored keeps the raw bytes of d_name.
    const std::string nombre = texto::sanear_utf8(bruto);
    struct stat info {};
    const bool carpeta_hija =
        ::fstatat(propio, e->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    if (carpeta_hija && !nombre.starts_with('.') && nombre != "target" && nombre != "node_modules") {
      const Descriptor hija(::openat(propio, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (hija.valido()) listar_en(hija.get(), ruta / e->d_name, lista, profundidad + 1);
      continue;
    }
    if (extension_tesmora(fs::path(nombre))) lista.push_back(ruta / e->d_name);
  }
  ::closedir(dir);
  // Runs after every folder, nested ones included, and also sorts whatever the caller's list
  // already held.
  if (lista.size() > 1) std::sort(lista.begin(), lista.end(), antes_por_componentes);
}

}  // namespace

void listar_programas(const fs::path& carpeta, std::vector<fs::path>& lista, int profundidad) {
  // Opens the folder by its path as given; the starting depth counts toward the seven-level limit.
  const Descriptor fd(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valido()) listar_en(fd.get(), carpeta, lista, profundidad);
}

void listar_programas(const fs::path& raiz, const fs::path& carpeta, std::vector<fs::path>& lista) {
  const Descriptor base = abrir_raiz(raiz);
  if (!base.valido()) return;
  // Opens below the root handle by relative names; a path outside the root becomes ".." and does
  // not open.
  const Descriptor fd(abrir_debajo(base.get(), relativa_en_proyecto(raiz, carpeta), O_RDONLY | O_DIRECTORY));
  if (fd.valido()) listar_en(fd.get(), carpeta, lista, 0);
}

Descriptor carpeta_en_proyecto(const fs::path& raiz, const fs::path& carpeta, bool crear, std::string& error) {
  const Descriptor base = abrir_raiz(raiz);
  if (!base.valido()) {
    error = std::strerror(errno);
    return Descriptor();
  }
  return carpeta_debajo(base.get(), relativa_en_proyecto(raiz, carpeta), crear, 0777, &error);
}

Resultado<Programa> programa_de_archivo(const fs::path& raiz, const fs::path& ruta) {
  std::string texto;
  std::string error;
  const Descriptor base = abrir_raiz(raiz);
  // When the root cannot be opened, the errno of that open gives the error text.
  const bool leido = base.valido() ? leer_archivo_debajo(base.get(), relativa_en_proyecto(raiz, ruta), texto, &error)
                                   : (error = std::strerror(errno), false);
  if (!leido) return ErrorTexto{"No se pudo leer " + texto_de_ruta(ruta) + ": " + error};
  if (!texto::utf8_valido(texto)) {
    return ErrorTexto{"No se pudo leer " + texto_de_ruta(ruta) + ": el archivo no es texto UTF-8 válido"};
  }
  auto programa = leer_programa(texto);
  if (programa) return programa;
  // The reader's detail may quote pieces of the file; keep only where it stopped.
  const std::string& mensaje = programa.error();
  const std::string prefijo = std::string(MENSAJE_NO_VALIDO) + ": ";
  // Messages not in the invalid-program form pass through. Others keep only the prefix, a fixed
  // description and the text from the last " en la línea ".
  if (mensaje.rfind(prefijo, 0) != 0) return ErrorTexto{mensaje};
  const auto lugar = mensaje.rfind(" en la línea ");
  return ErrorTexto{prefijo + "el contenido no sigue el formato .tesmora" +
                    (lugar == std::string::npos ? std::string() : mensaje.substr(lugar))};
}

Resultado<Programa> programa_de_argumentos(const fs::path& raiz, const nlohmann::json& argumentos) {
  const bool es_objeto = argumentos.is_object();
  const auto programa = es_objeto ? argumentos.find("programa") : argumentos.end();
  // A non-null 'programa' takes priority over 'ruta'. A string is parsed as JSON under the depth
  // limit, and any other value is used directly. Missing "format" and "version" are filled in, and
  // the value is written back to text, so both routes pass through leer_programa.
  if (es_objeto && programa != argumentos.end() && !programa->is_null()) {
    nlohmann::json valor;
    if (programa->is_string()) {
      std::string error;
      auto leido = analizar_json_limitado(programa->get_ref<const std::string&>(), error);
      if (!leido) return ErrorTexto{"'programa' no es JSON: " + error};
      valor = std::move(*leido);
    } else {
      valor = *programa;
    }
    if (valor.is_object()) {
      if (!valor.contains("format")) valor["format"] = "tesmora";
      if (!valor.contains("version")) valor["version"] = 1;
    }
    return leer_programa(json_compacto(valor));
  }
  const auto ruta = es_objeto ? argumentos.find("ruta") : argumentos.end();
  if (es_objeto && ruta != argumentos.end() && ruta->is_string()) {
    auto resuelta = resolver_ruta_proyecto(raiz, ruta->get_ref<const std::string&>());
    if (!resuelta) return ErrorTexto{resuelta.error()};
    return programa_de_archivo(raiz, *resuelta);
  }
  return ErrorTexto{"Falta 'programa' (objeto JSON) o 'ruta' (archivo .tesmora)."};
}

Resultado<std::optional<std::string>> argumento_funcion(const std::vector<Funcion>& funciones,
                                                        const nlohmann::json& argumentos) {
  const auto it = argumentos.is_object() ? argumentos.find("funcion") : argumentos.end();
  // A missing or non-string 'funcion', a blank name, or "main" in any casing all give an empty
  // optional.
  if (it == argumentos.end() || !it->is_string()) return std::optional<std::string>();
  const std::string nombre(texto::recortar(it->get_ref<const std::string&>()));
  if (nombre.empty()) return std::optional<std::string>();
  if (nombre.size() == 4 && texto::minusculas(nombre) == "main") return std::optional<std::string>();
  const Funcion* f = buscar_funcion(funciones, nombre);
  if (f == nullptr) return ErrorTexto{"No existe la función '" + nombre + "'"};
  // Returns the found function's own spelling, not the client's.
  return std::optional<std::string>(f->name);
}

std::vector<std::string> lista_de_entradas(const nlohmann::json& valor) {
  std::vector<std::string> textos;
  if (!valor.is_array()) return textos;
  textos.reserve(valor.size());
  for (const auto& elemento : valor) {
    // Strings are taken as they are, and any other element as compact JSON, so 5 gives "5"; a
    // non-array gives no inputs.
    textos.push_back(elemento.is_string() ? elemento.get<std::string>() : json_compacto(elemento));
  }
  return textos;
}

}  // namespace tesmora
