#pragma once
// The keyboard shortcuts and dropped files of the per-frame update.
#include <filesystem>
#include <vector>

#include "app/app.hpp"

namespace tesmora {

// Whether the block, function, confirmation or breakpoint dialog is open (the
// help window does not count); the shortcuts wait while one is.
bool dialogo_abierto(const App& app);

// Reads this frame's key presses from the current toolkit context and runs
// the shortcuts. The caller skips it while a dialog is open.
void atender_atajos(App& app);

// Opens the first dropped file whose extension is exactly "tesmora" (asking
// first when there are unsaved changes); the others are ignored.
void atender_archivos_soltados(App& app, const std::vector<std::filesystem::path>& soltados);

}  // namespace tesmora
