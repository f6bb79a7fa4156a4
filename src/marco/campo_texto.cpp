#include "marco/campo_texto.hpp"

#include <imgui_stdlib.h>

#include <deque>

#include "texto/suplentes.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

using texto::TablaSuplentes;

constexpr const char* AVISO_ESCRIBIR = "No se pudo escribir el carácter: hay demasiados caracteres especiales";
constexpr const char* AVISO_PEGAR = "No se pudo pegar el texto: hay demasiados caracteres especiales";
constexpr const char* AVISO_EDITAR = "Este texto tiene demasiados caracteres especiales para editarlo";

// A typed character waiting for its mark to reach the field with the keyboard.
struct Tecleado {
  std::string pieza;
  int cuadro;  // the toolkit's frame count when it was typed
};

struct Estado {
  TablaSuplentes tabla;
  std::deque<Tecleado> tecleados;
  bool en_campo = false;  // inside a field's editor: the clipboard goes through the table
  const char* (*leer_previo)(void*) = nullptr;
  void (*escribir_previo)(void*, const char*) = nullptr;
  std::string pegado;  // the clipboard text as the field takes it
  std::optional<std::string> aviso;
};

Estado& estado() {
  static Estado e;
  return e;
}

const char* leer_portapapeles(void* datos) {
  Estado& e = estado();
  const char* t = e.leer_previo ? e.leer_previo(datos) : nullptr;
  if (!e.en_campo || t == nullptr) return t;
  if (std::optional<std::string> vista = e.tabla.a_vista(t)) {
    e.pegado = std::move(*vista);
  } else {
    e.pegado.clear();
    e.aviso = AVISO_PEGAR;
  }
  return e.pegado.c_str();
}

void escribir_portapapeles(void* datos, const char* t) {
  Estado& e = estado();
  if (e.escribir_previo == nullptr) return;
  if (!e.en_campo || t == nullptr) {
    e.escribir_previo(datos, t);
    return;
  }
  const std::string real = e.tabla.de_vista(t);
  e.escribir_previo(datos, real.c_str());
}

// Puts the table between the toolkit and the clipboard functions the
// context has (the window's, or the toolkit's own in a context without one).
void enganchar_portapapeles(ImGuiIO& io) {
  Estado& e = estado();
  if (io.GetClipboardTextFn != leer_portapapeles) {
    e.leer_previo = io.GetClipboardTextFn;
    io.GetClipboardTextFn = leer_portapapeles;
  }
  if (io.SetClipboardTextFn != escribir_portapapeles) {
    e.escribir_previo = io.SetClipboardTextFn;
    io.SetClipboardTextFn = escribir_portapapeles;
  }
}

// The caller's callback and the events it asked for.
struct Llamada {
  ImGuiInputTextCallback llamada;
  void* datos;
  ImGuiInputTextFlags banderas;
};

// Turns each typed mark into the stand-in of the character it stands for,
// then hands the event to the caller's callback when it asked for it.
int filtrar(ImGuiInputTextCallbackData* d) {
  const Llamada& ll = *static_cast<const Llamada*>(d->UserData);
  if (d->EventFlag == ImGuiInputTextFlags_CallbackCharFilter && d->EventChar == TablaSuplentes::MARCA) {
    Estado& e = estado();
    // Marks the toolkit dropped (no field had the keyboard) left their
    // characters behind: those are at least two frames old.
    const int cuadro = ImGui::GetFrameCount();
    while (!e.tecleados.empty() && e.tecleados.front().cuadro + 1 < cuadro) e.tecleados.pop_front();
    std::string pieza = texto::de_caracter(TablaSuplentes::MARCA);
    if (!e.tecleados.empty()) {
      pieza = std::move(e.tecleados.front().pieza);
      e.tecleados.pop_front();
    }
    const std::optional<char32_t> s = e.tabla.suplente(pieza);
    if (!s) {
      e.aviso = AVISO_ESCRIBIR;
      return 1;
    }
    d->EventChar = static_cast<ImWchar>(*s);
  }
  if (ll.llamada == nullptr || (ll.banderas & d->EventFlag) == 0) return 0;
  void* propio = d->UserData;
  d->UserData = ll.datos;
  const int r = ll.llamada(d);
  d->UserData = propio;
  return r;
}

}  // namespace

bool editar_texto(const char* id, std::string& texto, const OpcionesTexto& o) {
  Estado& e = estado();
  enganchar_portapapeles(ImGui::GetIO());
  ImGuiInputTextFlags banderas = o.banderas | ImGuiInputTextFlags_CallbackCharFilter;
  Llamada ll{o.llamada, o.datos, o.banderas};
  // Most texts need no stand-ins: the toolkit then edits the caller's string.
  std::optional<std::string> vista;
  bool sin_lugar = false;
  if (TablaSuplentes::necesita_vista(texto)) {
    vista = e.tabla.a_vista(texto);
    // No stand-ins left: the text can be looked at, not edited.
    sin_lugar = !vista;
    if (sin_lugar) banderas |= ImGuiInputTextFlags_ReadOnly;
  }
  std::string& editado = vista ? *vista : texto;
  e.en_campo = true;
  const bool cambio = o.multilinea
                          ? ImGui::InputTextMultiline(id, &editado, *o.multilinea, banderas, filtrar, &ll)
                          : ImGui::InputTextWithHint(id, o.pista ? o.pista : "", &editado, banderas, filtrar, &ll);
  e.en_campo = false;
  if (sin_lugar && ImGui::IsItemActivated()) e.aviso = AVISO_EDITAR;
  if (cambio) {
    if (vista) {
      texto = e.tabla.de_vista(*vista);
    } else if (TablaSuplentes::necesita_vista(texto)) {
      texto = e.tabla.de_vista(texto);
    }
  }
  return cambio;
}

void recibir_caracter(unsigned int c) {
  ImGuiIO& io = ImGui::GetIO();
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  if (!TablaSuplentes::necesita_suplente(c)) {
    io.AddInputCharacter(c);
    return;
  }
  // The toolkit drops typed private-use characters and cannot hold the
  // others: the mark goes in, and the field's filter puts the stand-in there.
  estado().tecleados.push_back({texto::de_caracter(c), ImGui::GetFrameCount()});
  io.AddInputCharacter(TablaSuplentes::MARCA);
}

void recibir_texto(std::string_view t) {
  for (std::size_t pos = 0; pos < t.size();) recibir_caracter(texto::siguiente(t, pos));
}

std::optional<std::string> tomar_aviso_texto() {
  std::optional<std::string> a = std::move(estado().aviso);
  estado().aviso.reset();
  return a;
}

}  // namespace tesmora
