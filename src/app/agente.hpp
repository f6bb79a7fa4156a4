#pragma once
// The agent's key file, written when a key check's reply brings a new key.
#include <filesystem>
#include <string>
#include <string_view>

namespace tesmora {

// Writes the trimmed key to ia.key in the data folder (file 0600, folder
// 0700, replaced whole); false with the system's reason in `error`.
bool guardar_llave(const std::filesystem::path& datos, std::string_view clave, std::string* error);

}  // namespace tesmora
