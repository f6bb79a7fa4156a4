#include "app/app.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>
#include <utility>

#include "ejemplos/ejemplos.hpp"
#include "modelo/archivo.hpp"
#include "texto/texto.hpp"

namespace fs = std::filesystem;

namespace tesmora {

Vec2f MenuEmergente::posicion() const {
  return std::visit([](const auto& m) { return m.posicion; }, v);
}

EntornoApp EntornoApp::del_sistema() {
  EntornoApp e;
  e.datos = directorio_datos();
  e.variable = variable_entorno;
  e.ahora = [] { return Reloj::now(); };
  e.reloj_pared_ns = []() -> std::optional<std::uint64_t> {
    const auto d = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    if (ns < 0) return std::nullopt;
    return static_cast<std::uint64_t>(ns);
  };
  e.portapapeles = std::make_shared<PortapapelesMemoria>();
  return e;
}

namespace {

bool tiene_control(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (texto::es_control(texto::siguiente(s, pos))) return true;
  }
  return false;
}

// The fingerprint that ties respaldo.json to one backup text: its size and
// its 64-bit FNV-1a hash.
std::string huella(std::string_view texto) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : texto) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return std::to_string(texto.size()) + ":" + buf;
}

// A path in respaldo.json: its text when it is valid UTF-8, else its bytes in
// hexadecimal ({"bytes": "..."}), so that any path comes back exactly.
nlohmann::json json_de_ruta(const std::optional<fs::path>& ruta) {
  if (!ruta) return nullptr;
  std::error_code ec;
  fs::path absoluta = fs::absolute(*ruta, ec);
  if (ec) absoluta = *ruta;
  const std::string& bytes = absoluta.native();
  if (texto::utf8_valido(bytes)) return bytes;
  static constexpr char HEX[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += HEX[static_cast<unsigned char>(c) >> 4];
    hex += HEX[static_cast<unsigned char>(c) & 15];
  }
  return nlohmann::json{{"bytes", hex}};
}

// The path back; false for a value of another form.
bool ruta_de_json(const nlohmann::json& v, std::optional<fs::path>& ruta) {
  if (v.is_null()) {
    ruta.reset();
    return true;
  }
  if (v.is_string()) {
    const std::string& t = v.get_ref<const std::string&>();
    if (t.empty()) return false;
    ruta = fs::path(t);
    return true;
  }
  if (!v.is_object() || v.size() != 1 || !v.contains("bytes") || !v["bytes"].is_string()) return false;
  const std::string& hex = v["bytes"].get_ref<const std::string&>();
  if (hex.empty() || hex.size() % 2 != 0) return false;
  auto valor = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int alto = valor(hex[i]), bajo = valor(hex[i + 1]);
    if (alto < 0 || bajo < 0) return false;
    bytes.push_back(static_cast<char>(alto * 16 + bajo));
  }
  ruta = fs::path(bytes);
  return true;
}

// The components of a path that name something ("" and "." left out).
std::vector<fs::path> componentes(const fs::path& p) {
  std::vector<fs::path> r;
  for (const fs::path& c : p) {
    if (!c.empty() && c != ".") r.push_back(c);
  }
  return r;
}

// What follows `base` in `ruta`, compared component by component; none when
// `ruta` does not start with `base` or names `base` itself.
std::optional<fs::path> resto_de(const fs::path& base, const fs::path& ruta) {
  const std::vector<fs::path> b = componentes(base), r = componentes(ruta);
  if (r.size() <= b.size() || !std::equal(b.begin(), b.end(), r.begin())) return std::nullopt;
  fs::path resto;
  for (std::size_t i = b.size(); i < r.size(); ++i) resto /= r[i];
  return resto;
}

fs::path absoluta(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  return ec ? p : a;
}

}  // namespace

std::string texto_estado_respaldo(std::string_view respaldo, const EstadoRespaldo& estado) {
  nlohmann::json doc = nlohmann::json::object();
  doc["huella"] = huella(respaldo);
  doc["ruta"] = json_de_ruta(estado.ruta);
  doc["proyecto"] = json_de_ruta(estado.ruta ? estado.proyecto : std::nullopt);
  doc["sucio"] = estado.sucio;
  return doc.dump(2);
}

std::optional<EstadoRespaldo> leer_estado_respaldo(std::string_view texto, std::string_view respaldo) {
  if (!texto::utf8_valido(texto)) return std::nullopt;
  const nlohmann::json doc = nlohmann::json::parse(texto.begin(), texto.end(), nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  const auto h = doc.find("huella");
  const auto sucio = doc.find("sucio");
  if (h == doc.end() || !h->is_string() || *h != huella(respaldo)) return std::nullopt;
  if (sucio == doc.end() || !sucio->is_boolean()) return std::nullopt;
  EstadoRespaldo e;
  e.sucio = sucio->get<bool>();
  const auto r = doc.find("ruta");
  const auto p = doc.find("proyecto");
  if (r != doc.end() && !ruta_de_json(*r, e.ruta)) return std::nullopt;
  if (p != doc.end() && !ruta_de_json(*p, e.proyecto)) return std::nullopt;
  if (!e.ruta) e.proyecto.reset();
  return e;
}

std::optional<std::string> App::buscar_llave(const std::optional<fs::path>& archivo, const BuscarVariable& variable) {
  if (archivo) {
    std::string datos;
    if (leer_archivo(*archivo, datos) && texto::utf8_valido(datos)) {
      const std::string_view llave = texto::recortar(datos);
      if (!llave.empty() && !tiene_control(llave)) return std::string(llave);
    }
  }
  if (variable) {
    if (auto v = variable("ANTHROPIC_API_KEY")) {
      if (texto::utf8_valido(*v) && !texto::en_blanco(*v) && !tiene_control(*v)) return v;
    }
  }
  return std::nullopt;
}

bool App::escribir_llave(const fs::path& carpeta, const std::string& llave, std::string* error) {
  if (carpeta.empty()) {
    if (error) *error = "No hay carpeta de datos";
    return false;
  }
  if (!crear_directorios(carpeta, 0700, error)) return false;
  return escribir_atomico(carpeta / ARCHIVO_LLAVE, llave, error, 0600);
}

App::App(EntornoApp e, std::optional<fs::path> ruta_inicial) : entorno(std::move(e)) {
  if (!entorno.ahora) entorno.ahora = [] { return Reloj::now(); };
  if (!entorno.variable) entorno.variable = [](const char*) { return std::optional<std::string>(); };
  if (!entorno.portapapeles) entorno.portapapeles = std::make_shared<PortapapelesMemoria>();

  // 1. Settings: every failure gives the defaults.
  ajustes = Ajustes::cargar(entorno.datos);
  // 2 and 3. Fonts and theme belong to the window.
  if (entorno.instalar_fuentes) entorno.instalar_fuentes(*this);
  if (entorno.aplicar_tema) entorno.aplicar_tema(*this, ajustes.oscuro);

  // 4. Start program: the backup when it reads back, with its path and
  // unsaved mark; else "Mayor de tres".
  bool restaurado = false;
  std::string texto_respaldo;
  if (auto respaldo = archivo_datos(ARCHIVO_RESPALDO)) {
    if (leer_archivo(*respaldo, texto_respaldo) && texto::utf8_valido(texto_respaldo)) {
      auto leido = leer_programa(texto_respaldo);
      if (leido.ok() && !leido->functions.empty()) {
        programa = std::move(leido).valor();
        restaurado = true;
      }
    }
  }
  if (!restaurado) programa = ejemplo_mayor();
  programa_de_respaldo = restaurado;
  respaldado = estado_respaldo();
  if (restaurado) restaurar_estado(texto_respaldo);

  // 5 and 6. API key and model.
  const std::optional<std::string> llave = buscar_llave(archivo_datos(ARCHIVO_LLAVE), entorno.variable);
  agente.modelo = ajustes.modelo.empty() ? std::string(MODELO_PREDETERMINADO) : ajustes.modelo;

  // 7. Images.
  if (entorno.cargar_texturas) entorno.cargar_texturas(*this);

  // 8. The rest of the record.
  funcion_visible = programa.functions.front().id;
  agente.llave = llave;
  agente.mostrar_llave = !llave.has_value();
  ultimo_paso = ahora();

  // 9. Model list.
  if (llave && entorno.pedir_modelos) entorno.pedir_modelos(*this, *llave);

  // 10. Start-up file.
  if (ruta_inicial) abrir_ruta(std::move(*ruta_inicial));
}

App::~App() = default;

void App::restaurar_estado(const std::string& texto_respaldo) {
  std::optional<EstadoRespaldo> estado;
  if (auto archivo = archivo_datos(ARCHIVO_ESTADO_RESPALDO)) {
    std::string datos;
    if (leer_archivo(*archivo, datos)) estado = leer_estado_respaldo(datos, texto_respaldo);
  }
  if (!estado) {
    // A backup without the record that goes with it (written by an earlier
    // version, or cut short between the two files): it may be the only copy
    // of its program, so it counts as unsaved work with no file.
    sucio = true;
    respaldado.reset();
    return;
  }
  ruta = estado->ruta;
  proyecto = estado->proyecto;
  sucio = estado->sucio;
  estado->version = version;
  respaldado = estado;
  if (sucio || !ruta) return;
  // Saved work: the file is what counts. Read as it was saved, it comes back
  // as it is on disk now; gone or unreadable, the backup is the only copy,
  // so the program keeps its path and counts as unsaved.
  std::string datos;
  const std::optional<fs::path> relativa = relativa_en_proyecto(*ruta);
  const bool leido =
      relativa ? leer_archivo_en_carpeta(*proyecto, *relativa, datos) : leer_archivo(*ruta, datos);
  if (!leido || !texto::utf8_valido(datos)) {
    sucio = true;
    return;
  }
  if (datos == texto_respaldo) return;
  auto del_disco = leer_programa(datos);
  if (!del_disco.ok() || del_disco->functions.empty()) {
    sucio = true;
    return;
  }
  programa = std::move(del_disco).valor();
  funcion_visible = programa.functions.front().id;
  respaldo_pendiente = ahora();
}

Instante App::ahora() const { return entorno.ahora ? entorno.ahora() : Reloj::now(); }

void App::avisar(std::string texto, bool es_error) { aviso = Aviso{std::move(texto), es_error, ahora()}; }

std::optional<Reloj::duration> App::atender_aviso() {
  if (!aviso) return std::nullopt;
  const Instante t = ahora();
  const Reloj::duration e = t > aviso->desde ? t - aviso->desde : Reloj::duration::zero();
  if (e > DURACION_AVISO) {
    aviso.reset();
    return std::nullopt;
  }
  return std::chrono::milliseconds(300);
}

std::string App::titulo() const {
  std::string t = programa.title + " — ";
  t += ruta ? nombre_de_archivo(*ruta) : std::string("sin guardar");
  if (sucio) t += " •";
  return t + " · Tesmora";
}

std::optional<fs::path> App::archivo_datos(const char* nombre) const {
  if (entorno.datos.empty()) return std::nullopt;
  return entorno.datos / nombre;
}

// ---------------------------------------------------------------------------
// Edit path

void App::detener_ejecucion() {
  ejecutando = false;
  paso_a_paso = false;
  ejecucion.reset();
  entrada_en_linea.clear();
}

void App::guardar_deshacer() {
  detener_ejecucion();
  if (pila_deshacer.size() >= LIMITE_DESHACER) pila_deshacer.pop_front();
  pila_deshacer.push_back(programa.clonar());
  pila_rehacer.clear();
}

void App::marcar_cambio() {
  version += 1;
  sucio = true;
  respaldo_pendiente = ahora() + RETARDO_RESPALDO;
}

namespace {

// Undo and redo: the newest snapshot of `desde` becomes the program and the
// current program goes onto `hacia` (no limit applied on this push).
void intercambiar(App& app, std::deque<Programa>& desde, std::deque<Programa>& hacia) {
  if (desde.empty()) return;
  Programa instantanea = std::move(desde.back());
  desde.pop_back();
  app.detener_ejecucion();
  hacia.push_back(std::move(app.programa));
  app.programa = std::move(instantanea);
  app.reparar_funcion_visible();
  app.marcar_cambio();
}

}  // namespace

void App::deshacer() { intercambiar(*this, pila_deshacer, pila_rehacer); }

void App::rehacer() { intercambiar(*this, pila_rehacer, pila_deshacer); }

void App::reparar_funcion_visible() {
  if (programa.functions.empty()) return;
  if (!funcion_por_id(programa.functions, funcion_visible)) funcion_visible = programa.functions.front().id;
}

const Funcion& App::funcion_en_vista() const {
  if (const Funcion* f = funcion_por_id(programa.functions, funcion_visible)) return *f;
  return programa.functions.front();
}

bool App::reemplazar_programa(Programa nuevo, std::optional<fs::path> ruta_nueva) {
  if (nuevo.functions.empty()) {
    avisar("El programa no tiene funciones", true);
    return false;
  }
  // The restored backup is unsaved work: keep it aside before a different
  // program overwrites it.
  if (programa_de_respaldo) {
    programa_de_respaldo = false;
    conservar_respaldo();
  }
  detener_ejecucion();
  programa = std::move(nuevo);
  pila_deshacer.clear();
  pila_rehacer.clear();
  // A dialog of the old program has nothing to apply to in this one.
  cerrar_dialogos_de_programa(true);
  funcion_visible = programa.functions.front().id;
  seleccion.reset();
  ruta = std::move(ruta_nueva);
  version += 1;
  sucio = false;
  centrar_vista = true;
  respaldo_pendiente = ahora();
  return true;
}

// ---------------------------------------------------------------------------
// Files

void App::conservar_respaldo() {
  auto anterior = archivo_datos(ARCHIVO_RESPALDO_ANTERIOR);
  if (!anterior) return;
  // The program in hand is the restored one with any later edits, which may
  // not have reached the backup file yet.
  std::string datos;
  if (auto texto = texto_del_programa(); texto.ok()) {
    datos = std::move(texto).valor();
  } else if (auto respaldo = archivo_datos(ARCHIVO_RESPALDO); !respaldo || !leer_archivo(*respaldo, datos)) {
    return;
  }
  std::string error;
  if (!crear_directorios(entorno.datos, 0777, &error) || !escribir_atomico(*anterior, datos, &error)) {
    avisar("No se pudo conservar el respaldo anterior: " + error, true);
  }
}

Resultado<std::string> App::texto_del_programa() const {
  if (!se_puede_releer(programa)) return Resultado<std::string>::fallo(std::string(MENSAJE_DEMASIADO_ANIDADO));
  return escribir_programa(programa);
}

void App::abrir_ruta(fs::path ruta_archivo) {
  std::string datos;
  std::string error;
  if (!leer_archivo(ruta_archivo, datos, &error)) {
    avisar(error, true);
    return;
  }
  abrir_texto(datos, std::move(ruta_archivo));
}

void App::abrir_en_carpeta(const fs::path& carpeta, const fs::path& relativa) {
  std::string datos;
  std::string error;
  if (!leer_archivo_en_carpeta(carpeta, relativa, datos, &error)) {
    avisar(error, true);
    return;
  }
  const std::optional<fs::path> anterior = std::exchange(proyecto, carpeta);
  const std::uint64_t v = version;
  abrir_texto(datos, carpeta / relativa);
  if (version == v) proyecto = anterior;  // not opened: nothing changes
}

std::optional<fs::path> App::relativa_en_proyecto(const fs::path& destino) const {
  if (!proyecto) return std::nullopt;
  const fs::path base = absoluta(*proyecto), ruta_abs = absoluta(destino);
  // Outside the folder once "." and ".." are taken literally: written by name.
  if (!resto_de(base.lexically_normal(), ruta_abs.lexically_normal())) return std::nullopt;
  // Inside: the path as given, so that it resolves below the folder exactly
  // as the opening did (the folder's walk decides what ".." means).
  if (auto resto = resto_de(base, ruta_abs)) return resto;
  return resto_de(base.lexically_normal(), ruta_abs.lexically_normal());
}

bool App::escribir_archivo_programa(const fs::path& destino, std::string_view texto, std::string* error) const {
  if (auto relativa = relativa_en_proyecto(destino)) {
    return escribir_atomico_en_carpeta(*proyecto, *relativa, texto, error);
  }
  return escribir_atomico(destino, texto, error);
}

void App::abrir_texto(const std::string& datos, fs::path ruta_archivo) {
  auto leido = leer_programa(datos);
  if (!leido.ok()) {
    avisar(leido.error(), true);
    return;
  }
  if (!reemplazar_programa(std::move(leido).valor(), ruta_archivo)) return;
  ajustes.agregar_reciente(texto_de_ruta(ruta_archivo));
  avisar("Abierto: " + nombre_de_archivo(ruta_archivo), false);
}

void App::escribir_respaldo() {
  respaldo_pendiente.reset();
  auto destino = archivo_datos(ARCHIVO_RESPALDO);
  if (!destino) return;
  auto texto = texto_del_programa();
  if (!texto.ok()) {
    avisar("No se pudo escribir el respaldo: " + texto.error(), true);
    return;
  }
  if (!crear_directorios(entorno.datos)) return;
  if (!escribir_atomico(*destino, *texto)) return;
  const EstadoRespaldo estado = estado_respaldo();
  if (auto archivo = archivo_datos(ARCHIVO_ESTADO_RESPALDO);
      archivo && escribir_atomico(*archivo, texto_estado_respaldo(*texto, estado))) {
    respaldado = estado;
  } else {
    respaldado.reset();
  }
}

EstadoRespaldo App::estado_respaldo() const {
  EstadoRespaldo e;
  e.version = version;
  e.sucio = sucio;
  e.ruta = ruta;
  if (ruta && relativa_en_proyecto(*ruta)) e.proyecto = proyecto;
  return e;
}

void App::antes_de_cerrar() {
  if (respaldo_pendiente || respaldado != estado_respaldo()) escribir_respaldo();
}

std::optional<Reloj::duration> App::atender_respaldo() {
  if (!respaldo_pendiente) return std::nullopt;
  const Instante t = ahora();
  if (t < *respaldo_pendiente) return *respaldo_pendiente - t;
  escribir_respaldo();
  return std::nullopt;
}

}  // namespace tesmora
