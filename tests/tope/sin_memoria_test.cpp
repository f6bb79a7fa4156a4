// The headless paths under a memory cap: a run on the command line, its
// validation and pseudocode, and the MCP server, each failing to allocate at
// many different places (reading the file, validating, starting the
// interpreter thread, the run, folding its reports, writing the result).
// Whatever the cap, each ends cleanly: a whole document, or the out-of-memory
// message and exit code 1; the server answers every request and serves on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../interprete/ayuda.hpp"
#include "cli/json_salida.hpp"
#include "cli/linea_comandos.hpp"
#include "cli/servidor_mcp.hpp"
#include "interprete/memoria.hpp"
#include "modelo/archivo.hpp"
#include "tope.hpp"

namespace tesmora::prueba {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::size_t MiB = std::size_t{1} << 20;
const std::string SIN_MEMORIA = std::string(MENSAJE_SIN_MEMORIA) + "\n";
// From a few MiB, where reading the file already fails, to tens of MiB, where
// the run gets far.
const std::size_t TOPES[] = {1 * MiB, 2 * MiB, 3 * MiB, 5 * MiB, 8 * MiB, 13 * MiB, 21 * MiB, 34 * MiB};

// A folder for the programs of a test, removed with it.
class Carpeta {
 public:
  Carpeta() {
    char plantilla[] = "/tmp/tesmora_tope_XXXXXX";
    if (mkdtemp(plantilla) == nullptr) std::abort();
    ruta_ = plantilla;
  }
  ~Carpeta() { fs::remove_all(ruta_); }
  std::string guardar(const std::string& nombre, const Programa& p) const {
    const fs::path ruta = ruta_ / (nombre + ".tesmora");
    std::ofstream(ruta, std::ios::binary) << escribir_programa(p);
    return ruta.string();
  }

 private:
  fs::path ruta_;
};

// An endless loop writing through an output block whose id is 4,096 bytes.
Programa id_largo() {
  Bloque salida = escribir("\"a\"");
  salida.id = std::string(4096, 'i');
  return programa(ListaBloques{mientras("1 = 1", {salida})});
}

// A function whose name (1 MiB) lands in every trace record, called in a loop.
Programa nombre_largo() {
  const std::string nombre(MiB, 'f');
  return programa({funcion("Main", {mientras("1 = 1", {llamar(nombre, "")})}), funcion(nombre, {declarar("x")})});
}

// An input block with a 64 KiB prompt, answered again and again.
Programa pregunta_larga() {
  return programa(ListaBloques{declarar("x"), mientras("1 = 1", {leer("x", true, std::string(64 << 10, 'p'))})});
}

// A text doubled and written at each turn, up to the longest text a run holds.
Programa texto_creciente() {
  return programa(ListaBloques{declarar("s", TipoDato::Cadena), asignar("s", "\"ab\""),
                               mientras("1 = 1", {asignar("s", "s & s"), escribir("s")})});
}

// Big arrays, partly filled.
Programa arreglos_grandes() {
  return programa(
      ListaBloques{arreglo("a, b", TipoDato::Cadena, "40000"), arreglo("c", TipoDato::Entero, "40000"), declarar("i"),
                   para("i", "1", "1999", "1", {asignar("a[i * 20]", "\"abcdefgh\""), asignar("c[i]", "i")})});
}

// Many blocks of several kinds, nested; valid when `valido`, otherwise with
// the condition of every tenth decision cut short.
Programa programa_grande(bool valido) {
  ListaBloques main{declarar("x, i"), declarar("t", TipoDato::Cadena), leer("x", true, "Número")};
  for (int k = 0; k < 400; ++k) {
    const std::string cota = valido || k % 10 != 0 ? std::to_string(k) : "";
    main.push_back(si("x > " + cota, {asignar("x", "x - 1"), escribir("\"mayor \" & x")},
                      {para("i", "1", "x", "1", {asignar("t", "t & \"·\"")})}));
  }
  return programa(std::move(main));
}

std::string lista_entradas(int veces) {
  std::string t;
  for (int i = 0; i < veces; ++i) t += i > 0 ? ",1" : "1";
  return t;
}

// The command line in a child under a cap of `holgura` bytes.
Desenlace linea_de_comandos(const std::vector<std::string>& argumentos, std::size_t holgura,
                            std::size_t presupuesto = 0) {
  return en_hijo(holgura, presupuesto, [&](std::ostream& salida, std::ostream& errores) {
    return procesar_argumentos(argumentos, salida, errores).value_or(99);
  });
}

// Whether the command line ended with the out-of-memory message: exit code 1
// and the message alone on standard error (standard output may hold an
// unfinished document). Otherwise standard error must be empty. A child
// ended by a signal fails the test.
bool con_mensaje(const Desenlace& d) {
  EXPECT_TRUE(d.normal) << "ended by signal " << d.codigo;
  if (d.normal && d.codigo == 1 && d.errores == SIN_MEMORIA) return true;
  EXPECT_EQ(d.errores, "");
  return false;
}

struct CasoEjecucion {
  const char* nombre;
  Programa (*hacer)();
  std::vector<std::string> opciones;
  std::size_t presupuesto;  // 0: the usual one
  // Whether the run's own budget is met before the two largest caps.
  bool presupuesto_primero;
};

// Shown by its name in test names and messages.
void PrintTo(const CasoEjecucion& c, std::ostream* os) { *os << c.nombre; }

class Ejecucion : public ::testing::TestWithParam<CasoEjecucion> {};

// Each program stresses one place under every cap: the run ends with the
// message, or with its whole result (exit 0 when it finished, 1 otherwise).
TEST_P(Ejecucion, EndsCleanlyUnderAnyCap) {
  const CasoEjecucion& c = GetParam();
  const Carpeta carpeta;
  std::vector<std::string> argumentos{"--ejecutar", carpeta.guardar(c.nombre, c.hacer())};
  argumentos.insert(argumentos.end(), c.opciones.begin(), c.opciones.end());
  std::string anterior;
  for (const std::size_t tope : TOPES) {
    SCOPED_TRACE("cap " + std::to_string(tope / MiB) + " MiB");
    const Desenlace d = linea_de_comandos(argumentos, tope, c.presupuesto);
    const bool mensaje = con_mensaje(d);
    json r;
    if (!mensaje && d.normal) {
      r = json::parse(d.salida, nullptr, false);
      ASSERT_TRUE(r.is_object()) << d.salida.substr(0, 200);
      EXPECT_EQ(d.codigo, r["estado"] == "terminado" ? 0 : 1) << r["estado"];
      for (const char* clave : {"consola", "salida", "traza", "variables_finales"}) {
        EXPECT_TRUE(r[clave].is_array()) << clave;
      }
    }
    if (c.presupuesto_primero && tope >= TOPES[std::size(TOPES) - 2]) {
      // The budget is met before the cap, at the same block whatever the cap.
      ASSERT_FALSE(mensaje);
      EXPECT_EQ(r["estado"], "error");
      ASSERT_TRUE(r["error"].is_object());
      EXPECT_EQ(r["error"]["mensaje"], MENSAJE_SIN_MEMORIA);
      if (!anterior.empty()) {
        EXPECT_TRUE(d.salida == anterior) << "the result changed with the cap";
      }
      anterior = d.salida;
    }
  }
}

const std::vector<std::string> RESPUESTAS{"--entradas", lista_entradas(1000)};

INSTANTIATE_TEST_SUITE_P(
    SinMemoria, Ejecucion,
    ::testing::Values(CasoEjecucion{"IdLargo", id_largo, {}, 0, false},
                      CasoEjecucion{"IdLargoPresupuestoChico", id_largo, {}, 2 * MiB, true},
                      // Each record costs 1 MiB of the budget: a smaller one keeps the case short.
                      CasoEjecucion{"NombreLargo", nombre_largo, {}, 4 * MiB, true},
                      CasoEjecucion{"PreguntaLarga", pregunta_larga, RESPUESTAS, 0, false},
                      CasoEjecucion{"PreguntaLargaPresupuestoChico", pregunta_larga, RESPUESTAS, 8 * MiB, true},
                      CasoEjecucion{"TextoCreciente", texto_creciente, {}, 0, false},
                      CasoEjecucion{"TextoCrecientePresupuestoChico", texto_creciente, {}, MiB, true},
                      CasoEjecucion{"ArreglosGrandes", arreglos_grandes, {}, 0, false}),
    [](const ::testing::TestParamInfo<CasoEjecucion>& info) { return std::string(info.param.nombre); });

// Validation and pseudocode of a big program: the whole output, as without a
// cap, or the message.
TEST(SinMemoria, ValidationAndPseudocodeEndCleanlyUnderAnyCap) {
  const Carpeta carpeta;
  const std::string valido = carpeta.guardar("valido", programa_grande(true));
  const std::string invalido = carpeta.guardar("invalido", programa_grande(false));
  const std::vector<std::string> casos[] = {{"--validar", valido}, {"--validar", invalido}, {"--pseudocodigo", valido}};
  int mensajes = 0, completas = 0;
  for (const auto& argumentos : casos) {
    std::ostringstream esperada, nada;
    const int codigo = procesar_argumentos(argumentos, esperada, nada).value_or(99);
    ASSERT_EQ(nada.str(), "");
    for (const std::size_t tope : TOPES) {
      SCOPED_TRACE(argumentos[0] + " " + argumentos[1] + ", cap " + std::to_string(tope / MiB) + " MiB");
      const Desenlace d = linea_de_comandos(argumentos, tope);
      if (con_mensaje(d)) {
        ++mensajes;
      } else {
        ++completas;
        EXPECT_EQ(d.codigo, codigo);
        EXPECT_TRUE(d.salida == esperada.str()) << d.salida.size() << " bytes of " << esperada.str().size();
      }
    }
  }
  // Both endings are met across the table.
  EXPECT_GT(mensajes, 0);
  EXPECT_GT(completas, 0);
}

// A bounded loop writing a 32 KiB line at each turn.
Programa lineas_largas() {
  return programa(
      ListaBloques{declarar("i"), para("i", "1", "20", "1", {escribir("\"" + std::string(32 << 10, 'l') + "\"")})});
}

std::string peticion(int id, const std::string& metodo, const json& params) {
  return json_compacto({{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", params}}) + "\n";
}

// An initialize, a run that runs out, a table of cases that together run out,
// then a ping: under any cap every request gets exactly one reply, in order,
// and the ping is answered after them.
TEST(SinMemoria, TheMcpServerAnswersEveryRequestUnderAnyCap) {
  json casos = json::array();
  for (int i = 0; i < 30; ++i) casos.push_back({{"nombre", "caso " + std::to_string(i)}, {"entradas", json::array()}});
  const std::string entrada =
      peticion(1, "initialize",
               {{"protocolVersion", "2025-06-18"},
                {"capabilities", json::object()},
                {"clientInfo", {{"name", "prueba"}, {"version", "1"}}}}) +
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n" +
      peticion(2, "tools/call",
               {{"name", "tesmora_ejecutar"},
                {"arguments", {{"programa", json::parse(escribir_programa(id_largo()))}, {"max_pasos", 10000}}}}) +
      peticion(3, "tools/call",
               {{"name", "tesmora_probar_casos"},
                {"arguments", {{"programa", json::parse(escribir_programa(lineas_largas()))}, {"casos", casos}}}}) +
      peticion(4, "ping", json::object());
  const std::string ping = "{\"id\":4,\"jsonrpc\":\"2.0\",\"result\":{}}";
  // Caps the table's outputs (19 MiB together) pass, with the usual
  // budget; then a budget that the run and the table meet first, with no cap
  // and with the largest of those caps.
  std::vector<std::pair<std::size_t, std::size_t>> presupuestos_y_topes;
  for (const std::size_t tope : TOPES) {
    if (tope <= 8 * MiB) presupuestos_y_topes.emplace_back(0, tope);
  }
  presupuestos_y_topes.emplace_back(4 * MiB, 0);
  presupuestos_y_topes.emplace_back(4 * MiB, 8 * MiB);
  std::vector<std::string> sin_tope;
  for (const auto& [presupuesto, tope] : presupuestos_y_topes) {
    SCOPED_TRACE("budget " + std::to_string(presupuesto / MiB) + " MiB, cap " +
                 (tope == 0 ? "none" : std::to_string(tope / MiB) + " MiB"));
    std::istringstream in(entrada);
    const Desenlace d = en_hijo(tope, presupuesto, [&](std::ostream& salida, std::ostream& errores) {
      return servir_mcp(in, salida, errores);
    });
    ASSERT_TRUE(d.normal) << "ended by signal " << d.codigo;
    EXPECT_EQ(d.codigo, 0);
    std::vector<std::string> lineas;
    std::istringstream texto(d.salida);
    for (std::string l; std::getline(texto, l);) lineas.push_back(l);
    ASSERT_EQ(lineas.size(), 4u) << d.salida.substr(0, 2000);
    std::vector<json> respuestas;
    respuestas.reserve(3);
    for (int i = 0; i < 3; ++i) {
      const json& r = respuestas.emplace_back(json::parse(lineas[i], nullptr, false));
      ASSERT_TRUE(r.is_object()) << lineas[i].substr(0, 200);
      if (r.contains("error")) {
        // Not even the request could be read, or its reply not made.
        EXPECT_EQ(r["error"]["code"], -32603) << lineas[i];
        EXPECT_TRUE(r["id"] == i + 1 || r["id"] == nullptr) << lineas[i];
        continue;
      }
      EXPECT_EQ(r["id"], i + 1);
      if (i == 0) {
        EXPECT_TRUE(r["result"].contains("serverInfo")) << lineas[i];
        continue;
      }
      const json& resultado = r["result"];
      const std::string contenido = resultado["content"][0]["text"];
      if (resultado["isError"] == true) {
        EXPECT_EQ(contenido, MENSAJE_SIN_MEMORIA);
      } else {
        const json hecho = json::parse(contenido, nullptr, false);
        EXPECT_TRUE(hecho.is_object()) << contenido.substr(0, 200);
      }
    }
    EXPECT_EQ(lineas[3], ping);
    if (presupuesto != 0 && tope == 0) {
      const json& ejecucion = respuestas[1]["result"];
      ASSERT_EQ(ejecucion["isError"], false) << lineas[1].substr(0, 200);
      const json hecho = json::parse(ejecucion["content"][0]["text"].get<std::string>());
      EXPECT_EQ(hecho["estado"], "error");
      ASSERT_TRUE(hecho["error"].is_object());
      EXPECT_EQ(hecho["error"]["mensaje"], MENSAJE_SIN_MEMORIA);
      EXPECT_EQ(respuestas[2]["result"]["isError"], true) << lineas[2].substr(0, 200);
      sin_tope = lineas;
    } else if (presupuesto != 0) {
      // The budget is met first: the same replies as with no cap.
      EXPECT_TRUE(lineas == sin_tope);
    }
  }
}

}  // namespace
}  // namespace tesmora::prueba
