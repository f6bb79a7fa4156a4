#pragma once
// Unicode helpers the standard library lacks: UTF-8 decoding by characters,
// White_Space trimming, character classes and full case mapping (ICU).
#include <cstddef>
#include <string>
#include <string_view>

namespace tesmora::texto {

// Decodes the character at byte offset `pos` of `s` and advances `pos` past it.
// Invalid or truncated sequences decode as U+FFFD and advance by one byte.
char32_t siguiente(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of `c` (surrogates and out-of-range values as U+FFFD).
void agregar(std::string& destino, char32_t c);
std::string de_caracter(char32_t c);

std::u32string a_u32(std::string_view s);
std::string a_utf8(std::u32string_view s);

// Number of characters (scalar values) in `s`.
std::size_t contar(std::string_view s);
// Byte offset of character number `indice` (0-based); s.size() when past the end.
std::size_t desplazamiento(std::string_view s, std::size_t indice);
// Characters [desde, desde + cuantos) of `s`, clamped to the text.
std::string subcadena(std::string_view s, std::size_t desde, std::size_t cuantos);

bool utf8_valido(std::string_view s);
// Replaces every invalid sequence with U+FFFD.
std::string sanear_utf8(std::string_view s);

bool es_espacio(char32_t c);   // Unicode White_Space
bool es_letra(char32_t c);     // Unicode Alphabetic
bool es_numerico(char32_t c);  // general categories Nd, Nl, No
bool es_control(char32_t c);   // general category Cc

// Removes leading and trailing White_Space characters.
std::string_view recortar(std::string_view s);
std::string_view recortar_inicio(std::string_view s);
std::string_view recortar_fin(std::string_view s);
bool en_blanco(std::string_view s);

// Full Unicode case mapping ("ß" upper-cases to "SS"), locale-independent.
std::string minusculas(std::string_view s);
std::string mayusculas(std::string_view s);

// Case-insensitive equality of user names: both sides lower-cased fully.
bool iguales_sin_mayusculas(std::string_view a, std::string_view b);

}  // namespace tesmora::texto
