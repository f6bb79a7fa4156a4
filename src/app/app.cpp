#include "app/app.hpp"

#include <algorithm>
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

}  // namespace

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

  // 4. Start program: the backup when it reads back, else "Mayor de tres".
  bool restaurado = false;
  if (auto respaldo = archivo_datos(ARCHIVO_RESPALDO)) {
    std::string datos;
    if (leer_archivo(*respaldo, datos) && texto::utf8_valido(datos)) {
      auto leido = leer_programa(datos);
      if (leido.ok() && !leido->functions.empty()) {
        programa = std::move(leido).valor();
        restaurado = true;
      }
    }
  }
  if (!restaurado) programa = ejemplo_mayor();
  programa_de_respaldo = restaurado;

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
  abrir_texto(datos, carpeta / relativa);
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
  escribir_atomico(*destino, *texto);
}

std::optional<Reloj::duration> App::atender_respaldo() {
  if (!respaldo_pendiente) return std::nullopt;
  const Instante t = ahora();
  if (t < *respaldo_pendiente) return *respaldo_pendiente - t;
  escribir_respaldo();
  return std::nullopt;
}

}  // namespace tesmora
