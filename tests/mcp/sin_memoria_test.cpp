// The server under a memory cap: a request that cannot be read, parsed or
// answered for lack of memory gets -32603 and the next line is served.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/json_salida.hpp"
#include "cli/servidor_mcp.hpp"
#include "mcp/despacho.hpp"

using nlohmann::json;

namespace {

// While set, every allocation of this thread of at least that many bytes
// fails, as under a memory cap: large allocations fail, small ones go on.
thread_local std::size_t limite_asignacion = 0;

void* asignar(std::size_t n) {
  if (limite_asignacion != 0 && n >= limite_asignacion) throw std::bad_alloc();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// The replaceable allocation functions of this test program (the aligned ones
// are left to the library: they are allocated and freed only among themselves).
void* operator new(std::size_t n) { return asignar(n); }
void* operator new[](std::size_t n) { return asignar(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return asignar(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return asignar(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Output into room reserved beforehand, so that writing a reply allocates nothing.
class Reservado : public std::streambuf {
 public:
  Reservado() { texto.reserve(4 << 20); }
  std::string texto;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()) || texto.size() == texto.capacity()) return traits_type::eof();
    texto.push_back(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t cabe = std::min(static_cast<std::size_t>(n), texto.capacity() - texto.size());
    texto.append(s, cabe);
    return static_cast<std::streamsize>(cabe);
  }
};

// Serves `entrada` with allocations of `limite` bytes or more failing.
std::vector<std::string> servir(const std::string& entrada, std::size_t limite) {
  std::istringstream in(entrada);
  Reservado salida, errores;
  std::ostream out(&salida), err(&errores);
  limite_asignacion = limite;
  EXPECT_EQ(tesmora::servir_mcp(in, out, err), 0);
  limite_asignacion = 0;
  std::vector<std::string> lineas;
  std::istringstream texto(salida.texto);
  for (std::string l; std::getline(texto, l);) lineas.push_back(l);
  return lineas;
}

std::string repetir(const std::string& pieza, int veces) {
  std::string t;
  for (int i = 0; i < veces; ++i) t += (i > 0 ? "," : "") + pieza;
  return t;
}

TEST(SinMemoriaMcp, AllocationFailureIsAnsweredAndServingGoesOn) {
  const std::string ping = "{\"id\":1,\"method\":\"ping\"}";
  const std::string sin_memoria =
      "{\"error\":{\"code\":-32603,\"message\":\"Error interno: no hay memoria suficiente para atender la petición\"},"
      "\"id\":";
  struct Caso {
    const char* que;
    std::string linea;
    std::size_t limite;
    std::string respuesta;
  };
  const Caso casos[] = {
      {"reading the line", "[" + repetir(ping, 20000) + "]", 256 << 10, sin_memoria + "null,\"jsonrpc\":\"2.0\"}"},
      {"parsing it", "[" + ping + "," + repetir("0", 100000) + "]", 1 << 20, sin_memoria + "1,\"jsonrpc\":\"2.0\"}"},
      // The id as the client wrote it, escapes and all, from before the part that did not fit.
      {"parsing a request", "{\"id\":\"a\\u00e9\\\"\",\"method\":\"ping\",\"params\":{\"x\":[" + repetir("0", 100000) + "]}}",
       1 << 20, sin_memoria + "\"a\\u00e9\\\"\",\"jsonrpc\":\"2.0\"}"},
      {"parsing a notification", "{\"method\":\"ping\",\"params\":[" + repetir("0", 100000) + "]}", 1 << 20,
       sin_memoria + "null,\"jsonrpc\":\"2.0\"}"},
      // Parsed within the cap; taking it apart must not need more.
      {"freeing it", "[" + ping + ",[" + repetir("[0]", 40000) + ",[" + repetir("0", 40000) + "]]]", 3 << 19,
       "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}"},
      {"answering", "{\"id\":18446744073709551617,\"method\":\"resources/read\",\"params\":{\"uri\":\"tesmora://guia\"}}",
       16 << 10, sin_memoria + "18446744073709551617,\"jsonrpc\":\"2.0\"}"},
  };
  for (const Caso& c : casos) {
    const auto lineas = servir(c.linea + "\n{\"id\":99,\"method\":\"ping\"}\n", c.limite);
    ASSERT_EQ(lineas.size(), 2u) << c.que << ": " << (lineas.empty() ? "" : lineas[0]);
    EXPECT_EQ(lineas[0], c.respuesta) << c.que;
    EXPECT_EQ(lineas[1], "{\"id\":99,\"jsonrpc\":\"2.0\",\"result\":{}}") << c.que;
  }
  // Without the cap every line is served.
  const auto lineas = servir(casos[1].linea + "\n" + casos[5].linea + "\n", 0);
  ASSERT_EQ(lineas.size(), 2u);
  EXPECT_EQ(lineas[0], "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}");
  EXPECT_EQ(lineas[1].rfind("{\"id\":18446744073709551617,\"jsonrpc\":\"2.0\",\"result\":{\"contents\":", 0), 0u);
}

// A run's result goes into its reply as it is made, never held whole: with
// no allocation of 256 KiB allowed, a reply of more than 1 MiB comes whole,
// the same line the built result gives.
TEST(SinMemoriaMcp, ARunsResultIsWrittenIntoItsReplyAsItIsMade) {
  const std::string relleno(2000, '-');
  const json programa = {
      {"functions",
       {{{"name", "Main"},
         {"body",
          {{{"id", "d"}, {"type", "declare"}, {"names", "i"}, {"varType", "Integer"}},
           {{"id", "p"}, {"type", "for"}, {"variable", "i"}, {"from", "1"}, {"to", "200"},
            {"body", {{{"id", "s"}, {"type", "output"}, {"expr", "\"a\\b\tñ ⇒ " + relleno + "\" & i"}}}}}}}}}}};
  const json peticion = {{"id", "x\u00e9"},
                         {"method", "tools/call"},
                         {"params", {{"name", "tesmora_ejecutar"}, {"arguments", {{"programa", programa}}}}}};
  const auto lineas = servir(tesmora::json_compacto(peticion) + "\n", 256 << 10);
  ASSERT_EQ(lineas.size(), 1u);
  EXPECT_GT(lineas[0].size(), std::size_t{1} << 20);
  const json r = json::parse(lineas[0]);
  ASSERT_TRUE(r.contains("result")) << lineas[0].substr(0, 300);
  ASSERT_EQ(r["result"]["isError"], false) << r["result"]["content"][0]["text"].get<std::string>().substr(0, 300);
  const auto construida = tesmora::atender_peticion_mcp(std::filesystem::current_path(), peticion);
  ASSERT_TRUE(construida);
  EXPECT_TRUE(lineas[0] == tesmora::json_compacto(*construida));  // megabytes: not printed
  const json salida = json::parse(r["result"]["content"][0]["text"].get<std::string>())["salida"];
  ASSERT_EQ(salida.size(), 200u);
  EXPECT_EQ(salida[0], "a\\b\tñ ⇒ " + relleno + "1");
  EXPECT_EQ(salida[199], "a\\b\tñ ⇒ " + relleno + "200");
}

}  // namespace
