#pragma once
// Stand-ins for the characters a text editor with 16-bit characters cannot
// hold. Dear ImGui, as packaged, keeps a field's text as 16-bit units while
// it is edited, so a character beyond U+FFFF would come back as U+FFFD, a NUL
// would cut the text short, and a byte that is not UTF-8 would be replaced.
// While a field is edited each such piece of text travels as one character of
// the private-use area (U+E000-U+F8FF) and is put back when the text is read.
// Private-use characters of the text itself travel as stand-ins too, so every
// private-use character the editor holds is a stand-in and the way back is
// exact. The table is shared by every field, grows as new pieces appear, and
// keeps each assignment for good: the editor's own undo history stays valid.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::texto {

class TablaSuplentes {
 public:
  static constexpr char32_t PRIMERO = 0xE000;
  static constexpr char32_t ULTIMO = 0xF8FF;
  // Typed characters that need a stand-in reach the editor as this
  // noncharacter first (the editor drops typed private-use characters), so
  // it needs a stand-in of its own too.
  static constexpr char32_t MARCA = 0xFDD0;

  explicit TablaSuplentes(std::size_t capacidad = ULTIMO - PRIMERO + 1);

  // Whether a character travels as a stand-in: NUL, private use, the mark,
  // and everything beyond U+FFFF.
  static bool necesita_suplente(char32_t c);
  // Whether any piece of `texto` needs a stand-in (invalid bytes included).
  static bool necesita_vista(std::string_view texto);

  // The stand-in of one piece (a character's UTF-8 bytes or one invalid
  // byte); none once the table is full.
  std::optional<char32_t> suplente(std::string_view pieza);
  // The text as the editor gets it; none when the table is full.
  std::optional<std::string> a_vista(std::string_view texto);
  // The text back from the editor: each stand-in of the table becomes its
  // piece; everything else stays.
  std::string de_vista(std::string_view vista) const;

  std::size_t usados() const { return piezas_.size(); }

 private:
  std::size_t capacidad_;
  std::vector<std::string> piezas_;  // index: stand-in - PRIMERO
  std::unordered_map<std::string, char32_t> por_pieza_;
};

}  // namespace tesmora::texto
