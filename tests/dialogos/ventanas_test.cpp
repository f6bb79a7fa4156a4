// The dialog windows driven frame by frame: sizes, titles, the modal stack's
// keys and closing rules.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "../ventana/banco.hpp"
#include "dialogos/dialogos.hpp"
#include "modelo/arbol.hpp"

namespace tesmora {
namespace {

using prueba::Banco;

ImGuiWindow* ventana(const char* id) { return ImGui::FindWindowByName(id); }

TEST(Ventanas, AnchoYAltoDelBloque) {
  Banco b;
  const IdBloque id = b.app->programa.functions[0].body[0].id;
  b.app->editar_bloque(id);
  for (int i = 0; i < 3; ++i) b.cuadro();
  ImGuiWindow* w = ventana(ID_DIALOGO_BLOQUE);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->Size.x, 520 + 48);
  EXPECT_LT(w->Size.y, 500) << w->Size.y;
}

}  // namespace
}  // namespace tesmora
