// Native file dialogs through the GTK 3 file chooser. GTK is initialised on
// first use; the dialogs run their own loop and block the caller.
#include "plataforma/gui_ventana.hpp"

#include <gtk/gtk.h>

#include <clocale>

namespace tesmora {
namespace {

bool iniciar_gtk() {
  static const bool listo = [] {
    const bool ok = gtk_init_check(nullptr, nullptr);
    // GTK sets the locale from the environment; numbers must keep reading
    // and printing with a dot.
    std::setlocale(LC_NUMERIC, "C");
    return ok;
  }();
  return listo;
}

// Lets GTK finish hiding a dialog that was just destroyed.
void vaciar_eventos() {
  while (gtk_events_pending()) gtk_main_iteration();
}

void poner_filtro(GtkFileChooser* selector, const FiltroArchivo& filtro) {
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, (filtro.nombre + " (*." + filtro.extension + ")").c_str());
  gtk_file_filter_add_pattern(f, ("*." + filtro.extension).c_str());
  gtk_file_chooser_add_filter(selector, f);
}

std::optional<std::filesystem::path> ruta_elegida(GtkWidget* dialogo) {
  gchar* nombre = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialogo));
  if (nombre == nullptr) return std::nullopt;
  std::filesystem::path ruta(nombre);
  g_free(nombre);
  return ruta;
}

// The last component has an extension: a dot that is not its first character.
bool tiene_extension(const std::filesystem::path& ruta) {
  const std::string nombre = ruta.filename().string();
  const auto punto = nombre.rfind('.');
  return punto != std::string::npos && punto != 0;
}

bool confirmar_reemplazo(GtkWidget* padre, const std::filesystem::path& ruta) {
  GtkWidget* pregunta = gtk_message_dialog_new(
      GTK_WINDOW(padre), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "Ya existe un archivo llamado «%s». ¿Desea reemplazarlo?", ruta.filename().string().c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(pregunta), "_Cancelar", GTK_RESPONSE_CANCEL, "_Reemplazar",
                         GTK_RESPONSE_ACCEPT, nullptr);
  const bool si = gtk_dialog_run(GTK_DIALOG(pregunta)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(pregunta);
  return si;
}

class DialogosGtk final : public DialogosArchivo {
 public:
  std::optional<std::filesystem::path> abrir(const std::string& titulo, const FiltroArchivo& filtro) override {
    if (!iniciar_gtk()) return std::nullopt;
    GtkWidget* d = gtk_file_chooser_dialog_new(titulo.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancelar",
                                               GTK_RESPONSE_CANCEL, "_Abrir", GTK_RESPONSE_ACCEPT, nullptr);
    poner_filtro(GTK_FILE_CHOOSER(d), filtro);
    std::optional<std::filesystem::path> ruta;
    if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) ruta = ruta_elegida(d);
    gtk_widget_destroy(d);
    vaciar_eventos();
    return ruta;
  }

  std::optional<std::filesystem::path> guardar(const std::string& titulo, const FiltroArchivo& filtro,
                                               const std::string& nombre_propuesto,
                                               bool agrega_extension) override {
    if (!iniciar_gtk()) return std::nullopt;
    GtkWidget* d = gtk_file_chooser_dialog_new(titulo.empty() ? nullptr : titulo.c_str(), nullptr,
                                               GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancelar", GTK_RESPONSE_CANCEL,
                                               "_Guardar", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), TRUE);
    poner_filtro(GTK_FILE_CHOOSER(d), filtro);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), nombre_propuesto.c_str());
    std::optional<std::filesystem::path> ruta;
    while (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
      ruta = ruta_elegida(d);
      if (!ruta) break;
      // GTK only confirms the name as typed; the caller will add the filter's
      // extension to a bare name, and that file must not be replaced unasked.
      if (agrega_extension && !tiene_extension(*ruta)) {
        std::filesystem::path con_extension = *ruta;
        con_extension += "." + filtro.extension;
        std::error_code error;
        if (std::filesystem::exists(con_extension, error) && !confirmar_reemplazo(d, con_extension)) {
          ruta.reset();
          continue;
        }
      }
      break;
    }
    gtk_widget_destroy(d);
    vaciar_eventos();
    return ruta;
  }
};

}  // namespace

std::unique_ptr<DialogosArchivo> dialogos_nativos() { return std::make_unique<DialogosGtk>(); }

}  // namespace tesmora
