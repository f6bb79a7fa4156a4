#pragma once
// The modifier keys as this platform's keyboards name them, for every text
// that shows a shortcut (menus, tooltips, help, reference, agent tab). They
// are string literals so that constant texts can be joined with them:
//
//   "Deshacer (" TESMORA_ATAJO("Z") ")"          → "Deshacer (Ctrl+Z)"
//   TESMORA_ATAJO_MAYUS("S")                      → "Ctrl+⇧S"
//   TESMORA_TECLA_COMANDO " + rueda"              → "Ctrl + rueda"
//
// The keys the shortcuts read are in app/atajos.cpp; Shift is written "⇧"
// and the function keys by their names on every platform.

// The key held with a letter for a command (Ctrl on Linux).
#define TESMORA_TECLA_COMANDO "Ctrl"
// The key held while a dragged block is dropped to copy it (Alt on Linux).
#define TESMORA_TECLA_OPCION "Alt"

// A command shortcut: the command key with that key.
#define TESMORA_ATAJO(tecla) TESMORA_TECLA_COMANDO "+" tecla
// The same with Shift held too.
#define TESMORA_ATAJO_MAYUS(tecla) TESMORA_TECLA_COMANDO "+⇧" tecla
