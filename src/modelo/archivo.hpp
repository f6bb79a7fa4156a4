#pragma once
// The .tesmora file: the only writer and reader of the program text.
#include <cstddef>
#include <string>
#include <string_view>

#include "modelo/programa.hpp"
#include "modelo/resultado.hpp"

namespace tesmora {

// Deepest nesting of arrays and objects the reader accepts (the top-level
// value is level 1).
inline constexpr std::size_t LIMITE_ANIDAMIENTO = 127;

// The whole document in the fixed pretty layout: keys in file order, two-space
// indent, ": " after keys, "[]" for empty lists, no final line break.
std::string escribir_programa(const Programa& p);

// Reads one whole document. On failure the error is "El archivo no es un
// programa Tesmora válido: {detalle}" (the detail ends with the line and
// column where reading stopped), or the same text without colon and detail
// when the JSON reads but "format" is not "tesmora" or "functions" is empty.
Resultado<Programa> leer_programa(std::string_view texto);

inline constexpr std::string_view MENSAJE_NO_VALIDO = "El archivo no es un programa Tesmora válido";

// Deepest nesting level of arrays and objects in the text that
// escribir_programa gives for this program.
std::size_t nivel_anidamiento(const Programa& p);

// Whether the text written for this program would read back: its blocks are
// nested within the reader's limit. Saving a program that fails this would
// produce a file that can never be opened again.
bool se_puede_releer(const Programa& p);
// The message for callers that refuse to write such a program.
inline constexpr std::string_view MENSAJE_DEMASIADO_ANIDADO =
    "El programa tiene bloques anidados a demasiada profundidad: el archivo no se podría volver a abrir. "
    "Saque algunos bloques de los ciclos o decisiones más internos.";

}  // namespace tesmora
