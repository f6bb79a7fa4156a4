#pragma once
// Files embedded in the executable at build time (recursos/nucleo and recursos/app).
#include <string_view>

namespace tesmora {

// Bytes of the embedded file with that base name; empty when there is none.
std::string_view recursos_nucleo(std::string_view nombre);
// Window-only resources (images, fonts); only linked into the window build.
std::string_view recursos_app(std::string_view nombre);

}  // namespace tesmora
