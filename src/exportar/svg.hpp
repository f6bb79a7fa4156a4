#pragma once
// SVG picture of a laid-out function. Only formats text; the caller writes it.
#include <string>
#include <string_view>

#include "lienzo/disposicion.hpp"

namespace tesmora {

// The whole self-contained SVG document of the layout, with `titulo` in its
// title element. Always in the light colours.
std::string escribir_svg(const Disposicion& disposicion, std::string_view titulo);

// Makes a text safe inside XML text content and attribute values: & < > and "
// become entities (apostrophes stay). Characters XML cannot carry (control
// characters other than tab, line feed and carriage return, U+FFFE, U+FFFF)
// are dropped, tab, line feed and carriage return become character references
// and invalid UTF-8 becomes U+FFFD, so the document is always well-formed.
std::string escapar_xml(std::string_view texto);

}  // namespace tesmora
