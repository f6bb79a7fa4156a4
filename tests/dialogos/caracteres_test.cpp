// Characters the toolkit's 16-bit editor cannot hold (beyond U+FFFF, private
// use, NUL, bytes that are not UTF-8): a field keeps them when it takes the
// keyboard, when another part of its text is edited, and when they are
// typed, pasted or copied.
#include <gtest/gtest.h>

#include "../ventana/banco.hpp"
#include "modelo/archivo.hpp"
#include "texto/suplentes.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

using prueba::Banco;
using prueba::Mano;
using C = ContenidoBloque;
using texto::TablaSuplentes;

TEST(Suplentes, IdaYVueltaExactas) {
  TablaSuplentes tabla;
  const std::string textos[] = {
      "\"😀 hola\"",
      std::string("a\0b", 3),                // NUL
      "\xEE\x8F\x94 icono",                  // a private-use character of the text itself
      "x\xFF y \xF0\x9F\x98",                // a stray byte and a cut sequence
      "� real, \xEF\xB7\x90 y 😀😀🎉",       // U+FFFD and U+FDD0 as they are
      "sólo BMP: ñ → ≤",
  };
  for (const std::string& t : textos) {
    const std::optional<std::string> vista = tabla.a_vista(t);
    ASSERT_TRUE(vista) << t;
    // The editor's text: valid UTF-8, nothing beyond U+FFFF, no NUL.
    EXPECT_TRUE(texto::utf8_valido(*vista)) << t;
    EXPECT_EQ(vista->find('\0'), std::string::npos) << t;
    for (char32_t c : texto::a_u32(*vista)) EXPECT_LE(c, 0xFFFFu) << t;
    EXPECT_EQ(tabla.de_vista(*vista), t) << t;
    EXPECT_EQ(TablaSuplentes::necesita_vista(t), *vista != t) << t;
    EXPECT_EQ(tabla.a_vista(t), vista) << t;  // the same stand-ins every time
  }
  // A private-use character no stand-in was given for comes back as it is.
  EXPECT_EQ(tabla.de_vista("\xEF\xA3\xBF"), "\xEF\xA3\xBF");
  // A full table gives no stand-in for a new piece, and keeps the old ones.
  TablaSuplentes chica(2);
  EXPECT_TRUE(chica.a_vista("😀🎉😀"));
  EXPECT_FALSE(chica.a_vista("🙂"));
  EXPECT_EQ(chica.de_vista(*chica.a_vista("🎉😀")), "🎉😀");
}

// The block dialog: opening it, editing around the characters, typing,
// pasting and copying them, then accepting and saving.
TEST(Suplentes, ElDialogoNoCambiaLoQueNoSeEscribio) {
  Banco b;
  Mano mano = b.mano();
  ImGuiIO& io = ImGui::GetIO();
  for (auto [k, t] : {std::pair{ImGuiKey_End, GLFW_KEY_END}, {ImGuiKey_Home, GLFW_KEY_HOME},
                      {ImGuiKey_A, GLFW_KEY_A}, {ImGuiKey_C, GLFW_KEY_C}, {ImGuiKey_V, GLFW_KEY_V},
                      {ImGuiKey_Delete, GLFW_KEY_DELETE}}) {
    io.KeyMap[k] = t;
  }
  Programa p = Programa::nuevo();
  p.functions[0].body.push_back(bloque_con(C::Salida{"\"😀 hola\"", true}));
  b.app->reemplazar_programa(std::move(p), std::nullopt);
  mano.cuadro();
  const auto expr = [&] { return b.app->bloque_editado->bloque.contenido.como<C::Salida>()->expr; };

  // Opening: the expression takes the keyboard and its text stays as it was.
  b.app->editar_bloque(b.app->programa.functions[0].body[0].id);
  mano.cuadros(4);
  ASSERT_TRUE(b.app->bloque_editado);
  EXPECT_NE(ImGui::GetActiveID(), 0u);
  EXPECT_EQ(expr(), "\"😀 hola\"");

  // Another part edited: the emoji stays. Typed ones, a private-use
  // character and U+FDD0 are kept as typed.
  mano.tecla(GLFW_KEY_END);
  mano.teclear(" & \"🎉\xEE\x8F\x94\xEF\xB7\x90\"");
  EXPECT_EQ(expr(), "\"😀 hola\" & \"🎉\xEE\x8F\x94\xEF\xB7\x90\"");
  mano.tecla(GLFW_KEY_HOME);
  mano.tecla(GLFW_KEY_DELETE);  // the opening quote
  EXPECT_EQ(expr(), "😀 hola\" & \"🎉\xEE\x8F\x94\xEF\xB7\x90\"");
  mano.tecla(GLFW_KEY_DELETE);  // the emoji itself, as one character
  EXPECT_EQ(expr(), " hola\" & \"🎉\xEE\x8F\x94\xEF\xB7\x90\"");
  mano.teclear("\"🙃");
  EXPECT_EQ(expr(), "\"🙃 hola\" & \"🎉\xEE\x8F\x94\xEF\xB7\x90\"");

  // Pasted and copied text keeps them both ways; the app's own clipboard
  // use (outside a field) sees the text as it is.
  ImGui::SetClipboardText(" & \"👋🏽\"");
  mano.tecla(GLFW_KEY_END);
  mano.tecla(GLFW_KEY_V, {.ctrl = true});
  const std::string completo = "\"🙃 hola\" & \"🎉\xEE\x8F\x94\xEF\xB7\x90\" & \"👋🏽\"";
  EXPECT_EQ(expr(), completo);
  mano.tecla(GLFW_KEY_A, {.ctrl = true});
  mano.tecla(GLFW_KEY_C, {.ctrl = true});
  EXPECT_STREQ(ImGui::GetClipboardText(), completo.c_str());

  // Accepted and saved: the file holds them.
  ASSERT_TRUE(mano.clic("Aceptar"));
  EXPECT_FALSE(b.app->bloque_editado);
  EXPECT_EQ(b.app->programa.functions[0].body[0].contenido.como<C::Salida>()->expr, completo);
  const auto leido = leer_programa(escribir_programa(b.app->programa));
  ASSERT_TRUE(leido);
  EXPECT_EQ(leido->functions[0].body[0].contenido.como<C::Salida>()->expr, completo);

  // The program's title field too: taking the keyboard changes nothing.
  b.app->programa.title = "🎈 Fiesta\xEE\x80\x81";
  mano.cuadro();
  ASSERT_TRUE(mano.clic("Título del programa"));
  mano.cuadros(2);
  EXPECT_EQ(b.app->programa.title, "🎈 Fiesta\xEE\x80\x81");
  mano.tecla(GLFW_KEY_END);
  mano.teclear("!");
  EXPECT_EQ(b.app->programa.title, "🎈 Fiesta\xEE\x80\x81!");
}

}  // namespace
}  // namespace tesmora
