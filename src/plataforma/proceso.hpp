#pragma once
// Process-wide settings and starting another program without waiting for it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {

// The path of the running executable, or the operating system's description of
// why it cannot be had.
std::optional<std::filesystem::path> ruta_ejecutable_propia(std::string& error);

// Starts `ejecutable` with `argumentos` (the program name is added in front) as
// an argument vector, no shell involved, its standard streams on the null
// device. Does not wait for it; the finished process is reaped in the
// background so that it never lingers as a zombie. Returns the operating
// system's description of a failure to start it, or nothing.
std::optional<std::string> lanzar_independiente(const std::filesystem::path& ejecutable,
                                                const std::vector<std::string>& argumentos);

// True for an http:// or https:// address with a host part and no spaces or
// control characters: the only addresses handed to the system browser.
bool es_enlace_web(std::string_view direccion);

// Opens a web address in the system browser (xdg-open, found in PATH, started
// with an argument vector, never through a shell; reaped when it ends).
// Anything but an http(s) address is refused. Returns the description of a
// failure to start it, or nothing.
std::optional<std::string> abrir_enlace(std::string_view direccion);

// Sets how the process allocator hands memory back to the system. A large
// diagram is laid out again after every edit, and each layout allocates a few
// megabytes and frees the previous one: by default the allocator returns that
// memory at once and takes it again at the next layout, and the first touch of
// every page costs more than the layout itself. Freed memory (up to 64 MiB) is
// kept for reuse instead; blocks under 32 MiB come from that reusable memory.
// Called once at start-up, before any thread is started.
void conservar_memoria_liberada();

}  // namespace tesmora
