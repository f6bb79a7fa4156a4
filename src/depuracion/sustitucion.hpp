#pragma once
// Texts that show what the variables hold during a debug run without running
// anything: an expression with values in place of names, and watch texts.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interprete/valor.hpp"

namespace tesmora {

// What is known of one variable: its value as the variables panel shows it
// ("?" without a value) and, for an array, one optional text per element.
struct ValorVisible {
  std::string texto;
  ElementosVisibles elementos;  // empty for scalars; shared with the run's snapshot
};

// Lower-case variable name → what it holds (built from the innermost frame of
// the visible function).
using TablaValores = std::map<std::string, ValorVisible, std::less<>>;

// The expression with every known variable replaced by its value text (and
// a[i] by the element's text when i reads as an index in range). Quoted text
// and calls are left as written.
std::string sustituir_valores(std::string_view expresion, const TablaValores& tabla);

// One watch text per non-blank name: "x=3", "a=[5, —, 7]", "x=—", "b: aún no".
// A text of more than `letras_max` characters may come cut somewhere past that
// many (for a caller that shows only that many): a long array or text costs
// no more than its start.
std::vector<std::string> textos_vigilancia(const std::vector<std::string>& nombres, const TablaValores& tabla,
                                           std::size_t letras_max = static_cast<std::size_t>(-1));

}  // namespace tesmora
