#pragma once
// Locale-independent reading of number texts, shared by the lexer and the
// conversions of typed answers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tesmora {

// A decimal floating-point literal: optional "+" or "-", then "inf",
// "infinity" or "nan" in any letter case, or digits with an optional "." and
// fraction (one of the two digit runs may be empty, not both), then an
// optional exponent ("e" or "E", optional sign, one or more digits). The
// whole text must match; no blanks. The value is correctly rounded; magnitudes
// beyond the range give ±infinity or ±0.
std::optional<double> leer_real(std::string_view texto);

// An optional "+" or "-" and one or more ASCII digits in the signed 64-bit
// range; the whole text must match.
std::optional<std::int64_t> leer_entero(std::string_view texto);

}  // namespace tesmora
