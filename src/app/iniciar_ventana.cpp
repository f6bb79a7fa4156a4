/*
 * Starts the window program. It reads the start-up file from the arguments and builds the App's
 * surroundings with the window's hooks: the clipboard through ImGui, fonts, theme, the two
 * textures and the native file dialogs. It then hands the native runner a factory that wraps a new
 * App in AplicacionTesmora. The runner forwards each frame to App::update through actualizar, and
 * calls al_cerrar at close. An embedded image that cannot be decoded ends the process with status
 * 101 before or during start.
 */
#include "app/iniciar_ventana.hpp"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>

#include "app/comandos_archivo.hpp"
#include "cli/linea_comandos.hpp"
#include "estilo/fuentes.hpp"
#include "estilo/tema.hpp"
#include "plataforma/gui_ventana.hpp"
#include "plataforma/recursos.hpp"

namespace tesmora {
namespace {

constexpr const char* TITULO_VENTANA = "Tesmora — QUENLAR S.A. de C.V.";

// std::_Exit runs no atexit handlers or static destructors, and whether it flushes stdio buffers
// is up to the implementation, so standard error is flushed by hand first.
[[noreturn]] void detener_proceso(const char* mensaje) {
  std::fprintf(stderr, "%s\n", mensaje);
  std::fflush(stderr);
  std::_Exit(101);
}

// The system clipboard through the toolkit (which the runner connects to the
// window).
class PortapapelesVentana final : public PortapapelesSistema {
 public:
  // Without an ImGui context nothing is read, and a null text from ImGui also gives no value.
  std::optional<std::string> leer_texto() override {
    const char* t = ImGui::GetCurrentContext() ? ImGui::GetClipboardText() : nullptr;
    if (t == nullptr) return std::nullopt;
    return std::string(t);
  }
  void escribir_texto(const std::string& texto) override {
    if (ImGui::GetCurrentContext()) ImGui::SetClipboardText(texto.c_str());
  }
};

// The App as the runner's application object.
class AplicacionTesmora final : public AplicacionVentana {
 public:
  // With a folder, the App is built with no file, and abrir_en_carpeta then opens `ruta` below
  // that folder; otherwise the plain path goes to the constructor.
  explicit AplicacionTesmora(std::optional<ArchivoInicio> inicio)
      : app_(entorno_de_ventana(), inicio && !inicio->carpeta ? std::optional(inicio->ruta) : std::nullopt) {
    if (inicio && inicio->carpeta) app_.abrir_en_carpeta(*inicio->carpeta, inicio->ruta);
  }
  void actualizar(Ventana& ventana) override { app_.update(ventana); }
  // Edits of the last moments before closing are not lost.
  void al_cerrar() override { app_.antes_de_cerrar(); }

 private:
  App app_;
};

}  // namespace

// The name is not used. The renderer's handle is kept as an integer id, with the image's size
// beside it.
Textura cargar_textura(std::string_view, std::string_view bytes) {
  const std::optional<ImagenRgba> imagen = decodificar_imagen(bytes);
  if (!imagen) detener_proceso("png");
  Textura t;
  t.id = reinterpret_cast<std::uintptr_t>(crear_textura(*imagen));
  t.ancho = imagen->ancho;
  t.alto = imagen->alto;
  return t;
}

// The first argument with the extension wins, and later ones are ignored.
std::optional<std::filesystem::path> archivo_de_inicio(const std::vector<std::string>& argumentos) {
  for (const std::string& a : argumentos) {
    const std::filesystem::path ruta(a);
    if (extension_tesmora(ruta)) return ruta;
  }
  return std::nullopt;
}

std::optional<ArchivoInicio> inicio_de_ventana(const std::vector<std::string>& argumentos) {
  // The arguments are laid out as option, folder, file. For {"--proyecto", "p", "a.tesmora"} the
  // file is "a.tesmora" below folder "p". Fewer than three arguments, or the wrong extension,
  // gives no file, and the plain-path search is never tried.
  if (!argumentos.empty() && argumentos.front() == OPCION_PROYECTO) {
    if (argumentos.size() < 3 || !extension_tesmora(argumentos[2])) return std::nullopt;
    return ArchivoInicio{argumentos[2], std::filesystem::path(argumentos[1])};
  }
  if (auto ruta = archivo_de_inicio(argumentos)) return ArchivoInicio{std::move(*ruta), std::nullopt};
  return std::nullopt;
}

EntornoApp entorno_de_ventana() {
  EntornoApp e = EntornoApp::del_sistema();
  e.portapapeles = std::make_shared<PortapapelesVentana>();
  e.instalar_fuentes = [](App&) { construir_fuentes(ImGui::GetIO()); };
  e.aplicar_tema = [](App&, bool oscuro) { aplicar_tema(nullptr, oscuro); };
  e.cargar_texturas = [](App& app) {
    app.logo = cargar_textura("logo", recursos_app("logo.png"));
    app.textura_claude = cargar_textura("claude", recursos_app("claude.png"));
  };
  e.pedir_modelos = [](App& app, std::string clave) { app.pedir_modelos(std::move(clave)); };
  // One dialogs object is created here and shared by every copy of the lambda below.
  std::shared_ptr<DialogosArchivo> dialogos = dialogos_nativos();
  e.dialogo_archivo = [dialogos](const PeticionDialogo& p) -> std::optional<std::filesystem::path> {
    const FiltroArchivo filtro{p.filtro, p.extension};
    // An absent title or suggested name is passed as an empty string.
    if (p.guardar) return dialogos->guardar(p.titulo.value_or(""), filtro, p.sugerido.value_or(""), p.agrega_extension);
    return dialogos->abrir(p.titulo.value_or(""), filtro);
  };
  return e;
}

int iniciar_ventana(const std::vector<std::string>& argumentos) {
  std::optional<ArchivoInicio> inicio = inicio_de_ventana(argumentos);
  // The icon is decoded before any window exists, and a failure stops the process with "logo".
  std::optional<ImagenRgba> icono = decodificar_imagen(recursos_app("logo.png"));
  if (!icono) detener_proceso("logo");

  OpcionesVentana opciones;
  opciones.titulo = TITULO_VENTANA;
  opciones.ancho = 1440;
  opciones.alto = 900;
  opciones.ancho_minimo = 1100;
  opciones.alto_minimo = 700;
  opciones.icono = std::move(*icono);
  opciones.nombre_aplicacion = "Tesmora";

  const std::optional<std::string> error =
      ejecutar_ventana(opciones, [&inicio]() -> std::unique_ptr<AplicacionVentana> {
        return std::make_unique<AplicacionTesmora>(std::move(inicio));
      });
  // A runner error is printed and gives exit status 1; a normal close gives 0.
  if (error) {
    std::fprintf(stderr, "Error: %s\n", error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace tesmora
