// Any text given to the reader gets a program or the reader's message: random
// bytes, mutated program files and very deep nesting. A text that reads must
// write and read back unchanged.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ejemplos/ejemplos.hpp"
#include "modelo/archivo.hpp"

namespace tesmora {
namespace {

// Checks one text against the reader's contract. A refused text must give an error that begins
// with MENSAJE_NO_VALIDO; rfind at position 0 only matches a prefix. An accepted text must be
// written and read again, and the second read must equal the first.
void comprobar(const std::string& texto) {
  const auto r = leer_programa(texto);
  if (!r.ok()) {
    ASSERT_EQ(r.error().rfind(MENSAJE_NO_VALIDO, 0), 0u) << r.error();
    return;
  }
  // The test compares the two reads, not the input with its rewrite, so an accepted input may
  // differ from the writer's output in spacing or key order.
  const std::string escrito = escribir_programa(*r);
  const auto otra_vez = leer_programa(escrito);
  ASSERT_TRUE(otra_vez.ok()) << otra_vez.error() << "\n" << texto;
  ASSERT_EQ(*otra_vez, *r) << texto;
}

TEST(EntradaAleatoria, BytesYArchivosMutados) {
  // The fixed seed makes every run feed the same 4000 texts, so a failing text can be reproduced.
  std::mt19937 azar(20261216);
  auto entre = [&](std::size_t a, std::size_t b) { return std::uniform_int_distribution<std::size_t>(a, b)(azar); };
  const std::string piezas[] = {"{", "}", "[", "]", ",", ":", "\"", "\\", "\\u", "\\ud800", "null", "true", "1", "-0",
                                "1e5", "10", " ", "\n", "\"type\"", "\"if\"", "\"functions\"", "\"yes\"", "\"body\"",
                                "\"name\"", "{\"Real\":null}", "\xEF\xBB\xBF", "\xC3", "\xF0\x9F\x98\x80"};

  std::vector<std::string> bases;
  for (const auto& e : EJEMPLOS) bases.push_back(escribir_programa(e.construir()));

  // Each pass starts from a written example program and applies one to six edits. An edit either
  // overwrites a byte, inserts a token from piezas, erases up to 40 bytes, duplicates a slice of
  // up to 200 bytes, or truncates at pos.
  for (int i = 0; i < 3000; ++i) {
    std::string t = bases[entre(0, bases.size() - 1)];
    const std::size_t cambios = entre(1, 6);
    // The !t.empty() check stops editing once a truncation empties the text, because entre(0,
    // t.size() - 1) needs at least one byte.
    for (std::size_t c = 0; c < cambios && !t.empty(); ++c) {
      const std::size_t pos = entre(0, t.size() - 1);
      switch (entre(0, 4)) {
        case 0: t[pos] = static_cast<char>(entre(0, 255)); break;
        case 1: t.insert(pos, piezas[entre(0, std::size(piezas) - 1)]); break;
        case 2: t.erase(pos, entre(1, 40)); break;
        case 3: t.insert(pos, t.substr(entre(0, t.size() - 1), entre(1, 200))); break;
        case 4: t.resize(pos); break;
      }
    }
    comprobar(t);
    // A failed ASSERT inside comprobar only returns from that helper, so HasFatalFailure ends the
    // test at the first bad text instead of reporting thousands.
    if (HasFatalFailure()) return;
  }
  for (int i = 0; i < 1000; ++i) {
    std::string t;
    const std::size_t n = entre(0, 300);
    for (std::size_t k = 0; k < n; ++k) {
      // Even rounds build raw random bytes and odd rounds build strings of up to 300 tokens, so
      // both byte-level and syntax-level garbage are covered.
      if (i % 2 == 0)
        t += static_cast<char>(entre(0, 255));
      else
        t += piezas[entre(0, std::size(piezas) - 1)];
    }
    comprobar(t);
    if (HasFatalFailure()) return;
  }
}

TEST(EntradaAleatoria, AnidamientoMuyProfundo) {
  const std::size_t N = 200000;
  std::string bloques = R"({"functions": [{"name": "M", "body": [)";
  // bloques opens N/20 = 10000 nested if blocks, each with an open "yes" array, and never closes
  // them.
  for (std::size_t i = 0; i < N / 20; ++i) bloques += R"({"type": "if", "yes": [)";
  struct Caso {
    std::string texto;
    std::string detalle;
  };
  const Caso casos[] = {
      {std::string(N, '['), "tipo inválido: un arreglo, se esperaba un texto"},
      {std::string(N, '{'), "se esperaba el nombre de un campo"},
      {R"({"x": )" + std::string(N, '['), "el texto terminó"},
      {R"({"x": )" + std::string(N, '[') + std::string(N, ']') + "}", "falta el campo `functions`"},
      {R"({"functions": [{"name": "M", "x": )" + [&] {
         std::string s;
         for (std::size_t i = 0; i < N / 10; ++i) s += R"({"a": [)";
         return s;
       }(),
       "el texto terminó"},
      {bloques, "límite de anidamiento"},
      {R"({"functions": [{"name": "M", "body": [{"type": "comment", "x": )" + std::string(N, '[') + std::string(N, ']') +
           "}]}]}",
       "límite de anidamiento"},
  };
  for (const auto& c : casos) {
    const auto r = leer_programa(c.texto);
    // Every case is nested far past any allowed depth and must be refused with its named detail
    // rather than walked down to the bottom.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind(MENSAJE_NO_VALIDO, 0), 0u);
    EXPECT_NE(r.error().find(c.detalle), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace tesmora
