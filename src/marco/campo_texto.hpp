#pragma once
// The one way the window edits text. Dear ImGui, as packaged, edits a field
// in 16-bit characters: a character beyond U+FFFF would turn into U+FFFD the
// moment the field takes the keyboard, before anything is typed. Every text
// field therefore goes through editar_texto, which hands the toolkit a text
// where such characters are private-use stand-ins (texto::TablaSuplentes) and
// puts them back when the text comes out; typed characters come in through
// recibir_caracter, and the clipboard goes through the same table while a
// field uses it, so typing, pasting and copying keep them too.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

namespace tesmora {

struct OpcionesTexto {
  const char* pista = nullptr;  // hint shown while empty (single line only)
  ImGuiInputTextFlags banderas = 0;
  ImGuiInputTextCallback llamada = nullptr;
  void* datos = nullptr;
  std::optional<ImVec2> multilinea;  // the size of a multi-line editor
};

// The toolkit's text field over `texto` (id and flags as the toolkit's);
// true when the text changed, which it does only by what was typed, pasted
// or cut.
bool editar_texto(const char* id, std::string& texto, const OpcionesTexto& opciones = {});

// A character as the window system gives it (a whole code point), into the
// toolkit's input.
void recibir_caracter(unsigned int c);
// The characters of a UTF-8 text, one by one as recibir_caracter.
void recibir_texto(std::string_view texto);

// The notice of a character a field could not take, once.
std::optional<std::string> tomar_aviso_texto();

}  // namespace tesmora
