#pragma once
// The agent tab of the right panel: the header with the model and key
// settings, the key panel, the chat and the send row.
#include "app/app.hpp"

namespace tesmora {

// The whole tab in the space left in the current window; a message sent from
// it (a suggestion or the send row) starts the turn before it returns.
void dibujar_pestana_agente(App& app);

}  // namespace tesmora
