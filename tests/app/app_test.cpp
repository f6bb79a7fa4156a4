// Start-up, the edit path with undo and redo, the backup file and the block
// commands of the application state.
#include "app/app.hpp"

#include <gtest/gtest.h>

#include "ejemplos/ejemplos.hpp"
#include "entorno_prueba.hpp"
#include "modelo/archivo.hpp"

namespace fs = std::filesystem;
using namespace tesmora;
using namespace tesmora::prueba;
using namespace std::chrono_literals;

namespace {


// ---------------------------------------------------------------------------
// Start-up

TEST(Arranque, SinRespaldoEmpiezaConMayorDeTres) {
  // A test environment with a fake clock and its own data folder. With no backup there, start-up
  // shows the bundled sample at version 1, clean and without a path, with the last step time equal
  // to the clock.
  EntornoPrueba ep;
  App app(ep.entorno());
  EXPECT_EQ(app.programa.title, "Mayor de tres");
  EXPECT_EQ(app.funcion_visible, app.programa.functions.front().id);
  EXPECT_EQ(app.version, 1u);
  EXPECT_FALSE(app.sucio);
  EXPECT_FALSE(app.ruta);
  EXPECT_FALSE(app.programa_de_respaldo);
  EXPECT_EQ(app.ajustes.velocidad, 1u);
  EXPECT_EQ(app.agente.modelo, "claude-opus-5");
  EXPECT_FALSE(app.agente.llave);
  EXPECT_TRUE(app.agente.mostrar_llave);
  EXPECT_EQ(app.ultimo_paso, *ep.reloj);
  EXPECT_FALSE(app.aviso);
  EXPECT_TRUE(app.centrar_vista && app.seguir && app.conteo);
  EXPECT_EQ(app.zoom, 1.0f);
  EXPECT_EQ(app.pestana_derecha, PestanaDerecha::Variables);
}

TEST(Arranque, RestauraElRespaldo) {
  EntornoPrueba ep;
  // A backup with two functions; after start-up the visible function must be the first one.
  Programa guardado = programa_con({funcion("Main", {salida("1")}), funcion("Otra")}, "Del respaldo");
  ep.escribir(ARCHIVO_RESPALDO, escribir_programa(guardado));
  // The model chosen in the settings file reaches the agent at start-up.
  ep.escribir("ajustes.json", "{\"modelo\": \"claude-x\", \"oscuro\": true}");
  App app(ep.entorno());
  EXPECT_EQ(app.programa, guardado);
  EXPECT_EQ(app.funcion_visible, guardado.functions[0].id);
  EXPECT_TRUE(app.programa_de_respaldo);
  // Without the record of its path and mark it may be the only copy.
  EXPECT_TRUE(app.sucio);
  EXPECT_FALSE(app.ruta);
  EXPECT_EQ(app.agente.modelo, "claude-x");
  EXPECT_EQ(app.ajustes.velocidad, 0u);  // valid file without the key
  EXPECT_TRUE(app.ajustes.oscuro);
}

TEST(Arranque, ElRespaldoVuelveConSuRutaYSuMarcaSegunLoQueHayEnDisco) {
  // Each case decides, from the backup record and the saved file, which program start-up shows,
  // whether it keeps the path and whether it counts as unsaved.
  const Programa respaldo = programa_con({funcion("Main", {salida("1")})}, "Respaldo");
  const Programa en_disco = programa_con({funcion("Main", {salida("2")})}, "En disco");
  const std::string texto = escribir_programa(respaldo);
  enum class Archivo { Igual, Otro, Roto, Falta };
  struct Caso {
    const char* nombre;
    std::optional<std::string> registro;  // respaldo.json; "/@" stands for the file's path
    Archivo archivo;
    bool con_ruta;
    bool sucio;
    bool del_disco;
  };
  // Records marked as saved (second member false) and as unsaved (true), both naming the file
  // path.
  const EstadoRespaldo limpio{0, false, fs::path("/@"), std::nullopt};
  const EstadoRespaldo sucio{0, true, fs::path("/@"), std::nullopt};
  // The record must belong to this exact backup text. With no record, one written for other text
  // or a broken one, there is no path and the work counts as unsaved. A record naming no path
  // keeps only its mark. With a path, the backup is shown unless the mark is saved and the file
  // holds a different readable program, which then replaces it and stays clean. A saved mark holds
  // only while the file equals the backup; a broken or missing file makes the work unsaved.
  const Caso casos[] = {
      {"sin registro", std::nullopt, Archivo::Igual, false, true, false},
      {"registro de otro respaldo", texto_estado_respaldo(texto + " ", limpio), Archivo::Igual, false, true, false},
      {"registro roto", "{\"huella\": 3", Archivo::Igual, false, true, false},
      {"sin guardar y sin archivo", texto_estado_respaldo(texto, EstadoRespaldo{0, true, {}, {}}), Archivo::Falta,
       false, true, false},
      {"guardado, sin archivo", texto_estado_respaldo(texto, EstadoRespaldo{}), Archivo::Falta, false, false, false},
      {"sin guardar", texto_estado_respaldo(texto, sucio), Archivo::Otro, true, true, false},
      {"sin guardar, archivo borrado", texto_estado_respaldo(texto, sucio), Archivo::Falta, true, true, false},
      {"guardado", texto_estado_respaldo(texto, limpio), Archivo::Igual, true, false, false},
      {"guardado y cambiado en disco", texto_estado_respaldo(texto, limpio), Archivo::Otro, true, false, true},
      {"guardado y roto en disco", texto_estado_respaldo(texto, limpio), Archivo::Roto, true, true, false},
      {"guardado y borrado", texto_estado_respaldo(texto, limpio), Archivo::Falta, true, true, false},
  };
  for (const Caso& c : casos) {
    EntornoPrueba ep;
    const fs::path archivo = ep.raiz / "mi programa.tesmora";
    ep.escribir(ARCHIVO_RESPALDO, texto);
    if (c.registro) {
      std::string r = *c.registro;
      // Swaps the quoted "/@", four characters with its quotes, for the quoted path of the file
      // written below.
      if (auto i = r.find("\"/@\""); i != std::string::npos) r.replace(i, 4, "\"" + archivo.string() + "\"");
      ep.escribir(ARCHIVO_ESTADO_RESPALDO, r);
    }
    // Indexed by the Archivo value, so Igual, Otro and Roto must stay the first three enumerators
    // in that order. Roto gets a lone brace that can't be read as a program.
    const std::string contenido[] = {texto, escribir_programa(en_disco), "{"};
    if (c.archivo != Archivo::Falta) {
      ASSERT_TRUE(escribir_atomico(archivo, contenido[static_cast<int>(c.archivo)]));
    }
    App app(ep.entorno());
    EXPECT_EQ(app.programa, c.del_disco ? en_disco : respaldo) << c.nombre;
    EXPECT_EQ(app.ruta, c.con_ruta ? std::optional<fs::path>(archivo) : std::nullopt) << c.nombre;
    EXPECT_EQ(app.sucio, c.sucio) << c.nombre;
    // Title layout: program title, a dash, the file name or sin guardar, a dot when unsaved, then
    // the application name.
    EXPECT_EQ(app.titulo(), std::string(c.del_disco ? "En disco" : "Respaldo") + " — " +
                                (c.con_ruta ? "mi programa.tesmora" : "sin guardar") + (c.sucio ? " •" : "") +
                                " · Tesmora")
        << c.nombre;
    // Only a program taken from its file is written back to the backup.
    EXPECT_EQ(app.respaldo_pendiente.has_value(), c.del_disco) << c.nombre;
    EXPECT_FALSE(app.aviso) << c.nombre;
  }
}

TEST(Arranque, ElRegistroDelRespaldoGuardaCualquierRuta) {
  // leer_estado_respaldo accepts a record only together with the exact backup text it was written
  // for.
  const std::string texto = escribir_programa(ejemplo_mayor());
  // Paths with spaces, accented letters, raw bytes and a newline must all come back unchanged.
  for (const fs::path& ruta : {fs::path("/tmp/a b/ñandú.tesmora"), fs::path("/tmp/\xff\xfe/x\n.tesmora")}) {
    const EstadoRespaldo e{0, true, ruta, fs::path("/tmp")};
    const auto leido = leer_estado_respaldo(texto_estado_respaldo(texto, e), texto);
    ASSERT_TRUE(leido) << ruta;
    EXPECT_EQ(*leido, e);
    EXPECT_FALSE(leer_estado_respaldo(texto_estado_respaldo(texto, e), texto + "\n"));
  }
  // A folder without a path is not kept.
  const auto sin_ruta = leer_estado_respaldo(texto_estado_respaldo(texto, {0, true, {}, fs::path("/p")}), texto);
  ASSERT_TRUE(sin_ruta);
  EXPECT_FALSE(sin_ruta->proyecto);
}

TEST(Arranque, RespaldoRotoDaElEjemplo) {
  // Well-formed but without functions, which start-up treats as broken like the others.
  const std::string sin_funciones = "{\"format\": \"tesmora\", \"version\": 1, \"title\": \"x\", \"functions\": []}";
  const std::string casos[] = {"", "{", "no es json", "\xff\xfe", sin_funciones, "{\"format\": \"otro\"}"};
  // Empty, truncated, non-JSON, raw bytes, no functions and a foreign format each fall back to the
  // sample, with no notice.
  for (const auto& contenido : casos) {
    EntornoPrueba ep;
    ep.escribir(ARCHIVO_RESPALDO, contenido);
    App app(ep.entorno());
    EXPECT_EQ(app.programa.title, "Mayor de tres") << contenido;
    EXPECT_FALSE(app.programa_de_respaldo);
    EXPECT_FALSE(app.aviso);
  }
}

TEST(Arranque, ArchivoInicialSeAbreYConservaElRespaldoRestaurado) {
  EntornoPrueba ep;
  Programa restaurado = programa_con({funcion("Main", {salida("\"sin guardar\"")})}, "Trabajo sin guardar");
  ep.escribir(ARCHIVO_RESPALDO, escribir_programa(restaurado));
  Programa otro = programa_con({funcion("Main")}, "Abierto al iniciar");
  const fs::path archivo = ep.raiz / "inicio.tesmora";
  ASSERT_TRUE(escribir_atomico(archivo, escribir_programa(otro)));

  // The second argument opens that file in place of the restored backup.
  App app(ep.entorno(), archivo);
  EXPECT_EQ(app.programa, otro);
  EXPECT_EQ(app.ruta, archivo);
  EXPECT_FALSE(app.sucio);
  ASSERT_TRUE(app.aviso);
  EXPECT_EQ(app.aviso->texto, "Abierto: inicio.tesmora");
  EXPECT_FALSE(app.aviso->es_error);
  EXPECT_EQ(app.ajustes.recientes, std::vector<std::string>{archivo.string()});
  EXPECT_EQ(app.respaldo_pendiente, *ep.reloj);  // the opened program is backed up at once

  // The restored work was kept aside before anything could overwrite it.
  auto anterior = ep.leer(ARCHIVO_RESPALDO_ANTERIOR);
  ASSERT_TRUE(anterior);
  auto leido = leer_programa(*anterior);
  ASSERT_TRUE(leido.ok());
  EXPECT_EQ(*leido, restaurado);

  // Writing the backup now stores the opened program, while the earlier copy still holds the
  // restored work.
  app.escribir_respaldo();
  EXPECT_EQ(*leer_programa(*ep.leer(ARCHIVO_RESPALDO)), otro);
  // Later replacements leave the kept copy alone.
  app.reemplazar_programa(Programa::nuevo(), std::nullopt);
  EXPECT_EQ(*leer_programa(*ep.leer(ARCHIVO_RESPALDO_ANTERIOR)), restaurado);
}

TEST(Arranque, ArchivoInicialIlegibleDejaElProgramaYAvisa) {
  EntornoPrueba ep;
  // A readable file with a wrong format field, followed in the loop by a path that doesn't exist.
  ASSERT_TRUE(escribir_atomico(ep.raiz / "malo.tesmora", "{\"format\": 3}"));
  // Both fail the same way: the sample stays, no path is set, an error notice is shown and the
  // recent list is untouched.
  for (const fs::path& p : {ep.raiz / "malo.tesmora", ep.raiz / "falta.tesmora"}) {
    App app(ep.entorno(), p);
    EXPECT_EQ(app.programa.title, "Mayor de tres");
    EXPECT_FALSE(app.ruta);
    ASSERT_TRUE(app.aviso);
    EXPECT_TRUE(app.aviso->es_error);
    EXPECT_FALSE(app.aviso->texto.empty());
    EXPECT_TRUE(app.ajustes.recientes.empty());
  }
}

TEST(Arranque, ArchivoEnCarpetaSeAbreSoloDebajoDeElla) {
  EntornoPrueba ep;
  const fs::path proyecto = ep.raiz / "proyecto";
  // Two files with the same relative name, one below the project folder and one outside it.
  fs::create_directories(proyecto / "sub");
  fs::create_directories(ep.raiz / "fuera");
  const Programa dentro = programa_con({funcion("Main")}, "Dentro");
  ASSERT_TRUE(escribir_atomico(proyecto / "sub" / "p.tesmora", escribir_programa(dentro)));
  ASSERT_TRUE(escribir_atomico(ep.raiz / "fuera" / "p.tesmora",
                               escribir_programa(programa_con({funcion("Main")}, "Fuera"))));
  {
    App app(ep.entorno());
    // The second argument is relative to the folder given first.
    app.abrir_en_carpeta(proyecto, "sub/p.tesmora");
    EXPECT_EQ(app.programa, dentro);
    EXPECT_EQ(app.ruta, proyecto / "sub" / "p.tesmora");
    ASSERT_TRUE(app.aviso);
    EXPECT_EQ(app.aviso->texto, "Abierto: p.tesmora");
    EXPECT_EQ(app.ajustes.recientes, std::vector<std::string>{(proyecto / "sub" / "p.tesmora").string()});
  }
  // The folder swapped for a link to the outside after the path was checked.
  fs::rename(proyecto / "sub", proyecto / "sub_real");
  fs::create_directory_symlink(ep.raiz / "fuera", proyecto / "sub");
  // A new App in the same environment reads the settings the first one saved, which is why the
  // recent list already holds one entry.
  App app(ep.entorno());
  app.abrir_en_carpeta(proyecto, "sub/p.tesmora");
  // Opening is refused once the path resolves outside the folder, and the sample stays without a
  // path.
  EXPECT_EQ(app.programa.title, "Mayor de tres");
  EXPECT_FALSE(app.ruta);
  ASSERT_TRUE(app.aviso);
  EXPECT_TRUE(app.aviso->es_error);
  EXPECT_EQ(app.aviso->texto, MENSAJE_SALE_DE_CARPETA);
  EXPECT_EQ(app.ajustes.recientes.size(), 1u);  // only the earlier opening
}

TEST(Arranque, LlaveDelArchivoODelEntorno) {
  struct Caso {
    std::optional<std::string> archivo;
    std::optional<std::string> variable;
    std::optional<std::string> esperada;
  };
  // The file's key is trimmed and wins over the variable. A blank file, or one holding a control
  // character, falls back to the variable. The variable is taken with its blanks, but one made
  // only of blanks or holding a line break gives no key, and so do raw bytes in the file with no
  // variable set.
  const Caso casos[] = {
      {"  sk-archivo\n", "sk-entorno", "sk-archivo"},
      {" \n\t", "sk-entorno", "sk-entorno"},
      {std::nullopt, "  sk-con-blancos ", "  sk-con-blancos "},
      {std::nullopt, "   ", std::nullopt},
      {std::nullopt, "sk-a\nX-Inyectada: 1", std::nullopt},
      {"sk-\x01roto", "sk-entorno", "sk-entorno"},
      {"\xff\xfe", std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    EntornoPrueba ep;
    if (c.archivo) ep.escribir(ARCHIVO_LLAVE, *c.archivo);
    if (c.variable) (*ep.variables)["ANTHROPIC_API_KEY"] = *c.variable;
    App app(ep.entorno());
    EXPECT_EQ(app.agente.llave, c.esperada) << c.archivo.value_or("-") << " / " << c.variable.value_or("-");
    // The key box opens exactly when no key was found.
    EXPECT_EQ(app.agente.mostrar_llave, !c.esperada.has_value());
  }
}

TEST(Arranque, GanchosEnOrden) {
  EntornoPrueba ep;
  ep.escribir(ARCHIVO_LLAVE, "sk-1");
  ep.escribir("ajustes.json", "{\"oscuro\": true}");
  // Shared, so the hooks write to a log the test can still read after they are copied into the
  // environment and moved into App.
  auto registro = std::make_shared<std::vector<std::string>>();
  EntornoApp e = ep.entorno();
  // Start-up must call the hooks in this order: fonts, the theme with the dark flag from the
  // settings, textures, and then the model list request with the key.
  e.instalar_fuentes = [registro](App&) { registro->push_back("fuentes"); };
  e.aplicar_tema = [registro](App&, bool oscuro) { registro->push_back(oscuro ? "tema oscuro" : "tema claro"); };
  e.cargar_texturas = [registro](App&) { registro->push_back("texturas"); };
  e.pedir_modelos = [registro](App& app, std::string clave) {
    // The record is assembled by then.
    registro->push_back("modelos " + clave + " " + app.agente.llave.value_or("?"));
  };
  App app(std::move(e));
  EXPECT_EQ(*registro, (std::vector<std::string>{"fuentes", "tema oscuro", "texturas", "modelos sk-1 sk-1"}));
}

TEST(LlaveApi, SeEscribePrivada) {
  EntornoPrueba ep;
  ep.escribir(ARCHIVO_LLAVE, "vieja");
  // Loosens the old file's permissions to check that writing the key narrows them again.
  fs::permissions(ep.datos / ARCHIVO_LLAVE, fs::perms::all);
  ASSERT_TRUE(App::escribir_llave(ep.datos, "sk-nueva", nullptr));
  EXPECT_EQ(ep.leer(ARCHIVO_LLAVE), "sk-nueva");
  EXPECT_EQ(fs::status(ep.datos / ARCHIVO_LLAVE).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const fs::path nueva = ep.raiz / "nueva" / "carpeta";
  // A missing folder is created on the way, usable only by its owner.
  ASSERT_TRUE(App::escribir_llave(nueva, "sk", nullptr));
  EXPECT_EQ(fs::status(nueva).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Aviso, DuraTresSegundosYDosDecimas) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.avisar("hola", false);
  EXPECT_EQ(app.aviso->desde, *ep.reloj);
  // At 3.1 s the notice is still up and a 300 ms wait comes back. At exactly 3.2 s a wait is still
  // returned, and only past that does the notice go away.
  ep.avanzar(3100ms);
  EXPECT_EQ(app.atender_aviso(), std::optional<Reloj::duration>(300ms));
  ep.avanzar(100ms);
  EXPECT_TRUE(app.atender_aviso());
  ep.avanzar(10ms);
  EXPECT_FALSE(app.atender_aviso());
  EXPECT_FALSE(app.aviso);
}

TEST(Titulo, NombreYMarcaDeCambios) {
  EntornoPrueba ep;
  App app(ep.entorno());
  // A fresh program with no path gives the untitled name and sin guardar.
  app.reemplazar_programa(Programa::nuevo(), std::nullopt);
  EXPECT_EQ(app.titulo(), "Programa sin título — sin guardar · Tesmora");
  app.marcar_cambio();
  EXPECT_EQ(app.titulo(), "Programa sin título — sin guardar • · Tesmora");
  app.ruta = "/x/suma.tesmora";
  app.sucio = false;
  EXPECT_EQ(app.titulo(), "Programa sin título — suma.tesmora · Tesmora");
}

// ---------------------------------------------------------------------------
// Edit path, undo and redo

// Appends one output block through the edit path.
void editar(App& app, const std::string& texto) {
  // The snapshot is taken before the change and marcar_cambio after it, the order every edit in
  // these tests follows.
  app.guardar_deshacer();
  app.programa.functions[0].body.push_back(salida(texto));
  app.marcar_cambio();
}

TEST(Deshacer, LimiteDeDoscientas) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.reemplazar_programa(programa_con({funcion("Main")}), std::nullopt);
  editar(app, "0");
  const Programa tras_la_primera = app.programa;
  // 201 edits push 201 snapshots into a stack capped at 200. The snapshot from before the first
  // edit is dropped, so undoing bottoms out at the program after it.
  for (int i = 1; i < 201; ++i) editar(app, std::to_string(i));
  EXPECT_EQ(app.pila_deshacer.size(), 200u);
  for (int i = 0; i < 200; ++i) app.deshacer();
  EXPECT_EQ(app.programa, tras_la_primera);
  const std::uint64_t v = app.version;
  app.deshacer();  // nothing left
  EXPECT_EQ(app.programa, tras_la_primera);
  EXPECT_EQ(app.version, v);
  EXPECT_EQ(app.pila_rehacer.size(), 200u);
}

TEST(Deshacer, RehacerVuelveAlMismoProgramaYUnaEdicionLoBorra) {
  EntornoPrueba ep;
  App app(ep.entorno());
  editar(app, "a");
  const Programa editado = app.programa;
  const std::uint64_t v = app.version;
  // Cleared by hand so the redo below can be seen setting it again.
  app.sucio = false;
  app.deshacer();
  app.rehacer();
  EXPECT_EQ(app.programa, editado);
  // Undo and redo each count as a change, so the version grows by two.
  EXPECT_EQ(app.version, v + 2);
  EXPECT_TRUE(app.sucio);

  app.deshacer();
  // A fresh edit after an undo empties the redo stack.
  editar(app, "b");
  EXPECT_TRUE(app.pila_rehacer.empty());
  const Programa antes = app.programa;
  app.rehacer();  // nothing to redo
  EXPECT_EQ(app.programa, antes);
}

TEST(Deshacer, PilaVaciaNoTocaNada) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.ejecutando = true;
  app.deshacer();
  app.rehacer();
  EXPECT_EQ(app.version, 1u);
  EXPECT_FALSE(app.sucio);
  EXPECT_TRUE(app.ejecutando);
  EXPECT_FALSE(app.respaldo_pendiente);
}

TEST(Deshacer, FuncionVisibleBorradaVuelveALaPrimera) {
  EntornoPrueba ep;
  App app(ep.entorno());
  app.guardar_deshacer();
  Funcion nueva = funcion("Nueva");
  app.programa.functions.push_back(nueva);
  app.marcar_cambio();
  app.funcion_visible = nueva.id;
  app.seleccion = "algo";
  // The restored program lacks the visible function, so the view falls back to the first one.
  app.deshacer();
  EXPECT_EQ(app.funcion_visible, app.programa.functions[0].id);
  EXPECT_EQ(app.seleccion, "algo");  // left as it was
  app.rehacer();
  EXPECT_EQ(app.funcion_visible, app.programa.functions[0].id);
}

TEST(Deshacer, CambioArmaElRespaldoQueSeEscribeAlVencer) {
  EntornoPrueba ep;
  App app(ep.entorno());
  editar(app, "1");
  // Each change re-arms the timer 800 ms ahead, so the second edit at 500 ms moves it to 1300 ms.
  ep.avanzar(500ms);
  editar(app, "2");
  EXPECT_EQ(app.respaldo_pendiente, *ep.reloj + 800ms);
  ep.avanzar(700ms);
  // At 1200 ms, 100 ms are left and nothing is on disk yet. At 1300 ms the backup is written and
  // the timer cleared.
  EXPECT_EQ(app.atender_respaldo(), std::optional<Reloj::duration>(100ms));
  EXPECT_FALSE(ep.leer(ARCHIVO_RESPALDO));
  ep.avanzar(100ms);
  EXPECT_FALSE(app.atender_respaldo());
  EXPECT_FALSE(app.respaldo_pendiente);
  auto respaldo = ep.leer(ARCHIVO_RESPALDO);
  ASSERT_TRUE(respaldo);
  EXPECT_EQ(*leer_programa(*respaldo), app.programa);
}

TEST(Deshacer, ReemplazarOlvidaLaHistoriaYRechazaProgramasSinFunciones) {
  EntornoPrueba ep;
  App app(ep.entorno());
  editar(app, "1");
  app.seleccion = "x";
  Programa otro = programa_con({funcion("Main"), funcion("F")});
  const std::uint64_t v = app.version;
  // Replacing counts as one version step. It drops both stacks and the selection, takes the given
  // path and shows the first function as clean.
  ASSERT_TRUE(app.reemplazar_programa(otro, fs::path("/a/b.tesmora")));
  EXPECT_EQ(app.programa, otro);
  EXPECT_TRUE(app.pila_deshacer.empty() && app.pila_rehacer.empty());
  EXPECT_EQ(app.funcion_visible, otro.functions[0].id);
  EXPECT_FALSE(app.seleccion);
  EXPECT_EQ(app.ruta, fs::path("/a/b.tesmora"));
  EXPECT_EQ(app.version, v + 1);
  EXPECT_FALSE(app.sucio);
  app.deshacer();
  EXPECT_EQ(app.programa, otro);

  Programa vacio = Programa::nuevo();
  // A program with no functions is refused with an error notice, and the current one stays.
  vacio.functions.clear();
  EXPECT_FALSE(app.reemplazar_programa(vacio, std::nullopt));
  EXPECT_EQ(app.programa, otro);
  ASSERT_TRUE(app.aviso);
  EXPECT_TRUE(app.aviso->es_error);
}

// A program whose blocks nest deeper than the reader reads back.
Programa demasiado_anidado() {
  Bloque b = salida("1");
  // Eighty loop blocks wrap the output, so it sits 81 blocks deep.
  for (int i = 0; i < 80; ++i) b = bloque_con(C::Mientras{"verdadero", {b}});
  return programa_con({funcion("Main", {b})});
}

TEST(Respaldo, ProgramaDemasiadoAnidadoNoSeEscribe) {
  EntornoPrueba ep;
  App app(ep.entorno());
  // Writes a first backup so the refused write can be compared with it.
  app.escribir_respaldo();
  const auto antes = ep.leer(ARCHIVO_RESPALDO);
  ASSERT_TRUE(antes);
  app.guardar_deshacer();
  app.programa = demasiado_anidado();
  app.marcar_cambio();
  ASSERT_FALSE(app.texto_del_programa().ok());
  // The program can't be turned into text, so the old backup stays as it was and the error names
  // the nesting.
  app.escribir_respaldo();
  EXPECT_EQ(ep.leer(ARCHIVO_RESPALDO), antes);
  ASSERT_TRUE(app.aviso);
  EXPECT_TRUE(app.aviso->es_error);
  EXPECT_NE(app.aviso->texto.find(MENSAJE_DEMASIADO_ANIDADO), std::string::npos);
}

TEST(Respaldo, SinCarpetaDeDatosNadaSeEscribe) {
  EntornoPrueba ep;
  EntornoApp e = ep.entorno();
  // An empty data path turns off every write: the backup, the settings and even the creation of
  // the folder.
  e.datos.clear();
  App app(std::move(e));
  editar(app, "1");
  app.escribir_respaldo();
  app.ajustes.oscuro = true;
  EXPECT_FALSE(app.ajustes.guardar());
  EXPECT_FALSE(fs::exists(ep.datos));
}

// ---------------------------------------------------------------------------
// Block commands

struct ProgramaDeBloques {
  // Members are built once per instance, so each call to programa() returns blocks with the same
  // ids, which lets tests compare against it after an undo.
  Bloque dentro = salida("\"si\"");
  Bloque si = bloque_si("x > 1", {dentro}, {});
  Bloque despues = salida("2");
  Bloque en_otra = salida("3");
  Funcion main = funcion("Main", {si, despues});
  Funcion otra = funcion("Otra", {en_otra});
  Programa programa() const { return programa_con({main, otra}); }
};

TEST(Bloques, AgregarTrasLaSeleccionOAlFinal) {
  EntornoPrueba ep;
  ProgramaDeBloques d;
  App app(ep.entorno());
  app.reemplazar_programa(d.programa(), std::nullopt);

  // Selected block in the yes branch: right after it, in that branch; the editor opens.
  app.seleccion = d.dentro.id;
  Bloque nuevo = nuevo_bloque(TipoBloque::Asignar);
  app.agregar_bloque(nuevo);
  const auto& si = *app.programa.functions[0].body[0].contenido.como<C::Si>();
  ASSERT_EQ(si.yes.size(), 2u);
  EXPECT_EQ(si.yes[1].id, nuevo.id);
  EXPECT_EQ(app.seleccion, nuevo.id);
  ASSERT_TRUE(app.bloque_editado);
  EXPECT_EQ(app.bloque_editado->bloque.id, nuevo.id);
  EXPECT_TRUE(app.bloque_editado->es_nuevo);
  // Cancelling the new block's editor undoes the insertion.
  app.deshacer();
  EXPECT_EQ(app.programa, d.programa());

  // Nothing selected: end of the visible function's top-level list.
  app.seleccion.reset();
  Bloque al_final = nuevo_bloque(TipoBloque::Salida);
  app.agregar_bloque(al_final);
  EXPECT_EQ(app.programa.functions[0].body.back().id, al_final.id);

  // Selection in another function: end of the visible one.
  app.seleccion = d.en_otra.id;
  Bloque tercero = nuevo_bloque(TipoBloque::Comentario);
  app.agregar_bloque(tercero);
  EXPECT_EQ(app.programa.functions[0].body.back().id, tercero.id);
  EXPECT_EQ(app.programa.functions[1].body.size(), 1u);

  // A start node selected counts as nothing selected.
  app.seleccion = app.programa.functions[0].id + ":start";
  Bloque cuarto = nuevo_bloque(TipoBloque::Comentario);
  app.agregar_bloque(cuarto);
  EXPECT_EQ(app.programa.functions[0].body.back().id, cuarto.id);
}

TEST(Bloques, DuplicarUnSiRenuevaTodosLosIds) {
  EntornoPrueba ep;
  ProgramaDeBloques d;
  App app(ep.entorno());
  app.reemplazar_programa(d.programa(), std::nullopt);
  app.seleccion = d.si.id;
  // The copy is inserted right after the original, with fresh ids down to its nested blocks, while
  // the selection stays on the original. It takes one undo entry.
  app.duplicar_bloque(d.si.id);
  const auto& cuerpo = app.programa.functions[0].body;
  ASSERT_EQ(cuerpo.size(), 3u);
  const Bloque& copia = cuerpo[1];
  EXPECT_NE(copia.id, d.si.id);
  EXPECT_NE(copia.contenido.como<C::Si>()->yes[0].id, d.dentro.id);
  EXPECT_EQ(copia.contenido.como<C::Si>()->cond, "x > 1");
  EXPECT_EQ(cuerpo[2].id, d.despues.id);
  EXPECT_EQ(app.seleccion, d.si.id);
  EXPECT_EQ(app.pila_deshacer.size(), 1u);
  EXPECT_TRUE(app.sucio);
}

TEST(Bloques, CortarYPegarEnUnHueco) {
  EntornoPrueba ep;
  ProgramaDeBloques d;
  App app(ep.entorno());
  app.reemplazar_programa(d.programa(), std::nullopt);
  app.seleccion = d.despues.id;
  // The accion_ helpers return a callable that performs the command on the App it is given.
  accion_cortar(d.despues.id)(app);
  EXPECT_EQ(app.programa.functions[0].body.size(), 1u);
  EXPECT_FALSE(app.seleccion);
  ASSERT_TRUE(app.portapapeles);
  EXPECT_EQ(app.portapapeles->id, d.despues.id);  // the clipboard keeps the ids

  // A slot given by function, parent block, branch and index: the first place in the no branch of
  // the if.
  const Ubicacion hueco{d.main.id, d.si.id, Rama::No, 0};
  // Each paste inserts a copy with new ids at index 0, so the second lands in front of the first
  // and is the one selected.
  accion_pegar(hueco, *app.portapapeles)(app);
  accion_pegar(hueco, *app.portapapeles)(app);
  const auto& no = app.programa.functions[0].body[0].contenido.como<C::Si>()->no;
  ASSERT_EQ(no.size(), 2u);
  EXPECT_NE(no[0].id, no[1].id);
  EXPECT_NE(no[0].id, d.despues.id);
  EXPECT_EQ(app.seleccion, no[0].id);  // the last paste went in front
  EXPECT_FALSE(app.bloque_editado);    // pasting opens no editor
  EXPECT_TRUE(app.portapapeles);
}

TEST(Bloques, CopiarYPegarTrasLaSeleccion) {
  EntornoPrueba ep;
  ProgramaDeBloques d;
  App app(ep.entorno());
  app.reemplazar_programa(d.programa(), std::nullopt);
  app.seleccion = d.si.id;
  app.copiar_bloque(d.si.id);
  // Each paste goes after the selection and selects the pasted block, so the second paste follows
  // the first.
  app.pegar_bloque();
  app.pegar_bloque();
  const auto& cuerpo = app.programa.functions[0].body;
  ASSERT_EQ(cuerpo.size(), 4u);
  EXPECT_EQ(cuerpo[0].id, d.si.id);
  EXPECT_EQ(app.seleccion, cuerpo[2].id);  // the second copy follows the first
  EXPECT_NE(cuerpo[1].id, cuerpo[2].id);
  EXPECT_FALSE(app.bloque_editado);

  // Copying an id that doesn't exist empties the clipboard, and pasting with an empty clipboard
  // changes nothing.
  app.copiar_bloque("no-existe");
  EXPECT_FALSE(app.portapapeles);
  const auto antes = app.programa;
  app.pegar_bloque();
  EXPECT_EQ(app.programa, antes);
}

TEST(Bloques, IrABloqueEliminarYMenus) {
  EntornoPrueba ep;
  ProgramaDeBloques d;
  App app(ep.entorno());
  app.reemplazar_programa(d.programa(), std::nullopt);
  app.ultimo_seguido = "x";
  // Going to a block switches to its function, selects it, asks for it to be shown and forgets the
  // last followed block.
  app.ir_a_bloque(d.en_otra.id);
  EXPECT_EQ(app.funcion_visible, d.otra.id);
  EXPECT_EQ(app.seleccion, d.en_otra.id);
  EXPECT_EQ(app.mostrar_bloque, d.en_otra.id);
  EXPECT_FALSE(app.ultimo_seguido);
  app.ir_a_bloque("desconocido");
  EXPECT_EQ(app.funcion_visible, d.otra.id);
  EXPECT_EQ(app.seleccion, "desconocido");

  app.eliminar_bloque(d.si.id);  // with everything nested in it
  EXPECT_EQ(app.programa.functions[0].body.size(), 1u);
  EXPECT_FALSE(buscar_bloque_en_funciones(app.programa.functions, d.dentro.id));
  EXPECT_FALSE(app.seleccion);

  // The edit command opens the editor on an existing block, not marked as new; a deleted id opens
  // nothing.
  accion_editar_bloque(d.despues.id)(app);
  ASSERT_TRUE(app.bloque_editado);
  EXPECT_EQ(app.bloque_editado->bloque.id, d.despues.id);
  EXPECT_FALSE(app.bloque_editado->es_nuevo);
  app.bloque_editado.reset();
  accion_editar_bloque(d.si.id)(app);  // gone: nothing opens
  EXPECT_FALSE(app.bloque_editado);

  // Sets a condition directly so the breakpoint editor can be seen loading it.
  buscar_bloque_en_funciones_mut(app.programa.functions, d.despues.id)->breakpointCondition = "x > 3";
  accion_punto_interrupcion(d.despues.id)(app);
  ASSERT_TRUE(app.punto_editado);
  EXPECT_EQ(app.punto_editado->bloque, d.despues.id);
  EXPECT_EQ(app.punto_editado->condicion, "x > 3");
  EXPECT_TRUE(app.punto_editado->activo);
  // For an unknown block the breakpoint editor holds an empty condition.
  accion_punto_interrupcion("nada")(app);
  EXPECT_EQ(app.punto_editado->condicion, "");

  accion_editar_funcion(d.otra)(app);
  ASSERT_TRUE(app.funcion_editada);
  EXPECT_EQ(app.funcion_editada->funcion.id, d.otra.id);
  EXPECT_FALSE(app.funcion_editada->es_nueva);

  // Inserts at a slot with no parent block, the top of the function body. The new loop is selected
  // and its editor opened as new.
  accion_insertar_bloque(Ubicacion{d.otra.id, std::nullopt, Rama::Cuerpo, 0}, TipoBloque::Para)(app);
  EXPECT_TRUE(app.programa.functions[1].body[0].contenido.es<C::Para>());
  EXPECT_TRUE(app.bloque_editado->es_nuevo);
  EXPECT_EQ(app.seleccion, app.programa.functions[1].body[0].id);
}

TEST(Bloques, PuntoDeInterrupcionNoDetieneNiDejaDeshacer) {
  EntornoPrueba ep;
  ProgramaDeBloques d;
  App app(ep.entorno());
  app.reemplazar_programa(d.programa(), std::nullopt);
  // Cleared first so the timer checked at the end comes from the toggle alone.
  app.respaldo_pendiente.reset();
  app.ejecutando = true;
  const std::uint64_t v = app.version;
  // Toggling a breakpoint bumps the version and marks the program unsaved, yet it adds no undo
  // entry and doesn't stop the run.
  app.alternar_punto(d.dentro.id);
  EXPECT_TRUE(buscar_bloque_en_funciones(app.programa.functions, d.dentro.id)->breakpoint);
  EXPECT_EQ(app.version, v + 1);
  EXPECT_TRUE(app.sucio);
  EXPECT_TRUE(app.ejecutando);
  EXPECT_TRUE(app.pila_deshacer.empty());
  // Backed up as any other change.
  EXPECT_EQ(app.respaldo_pendiente, *ep.reloj + 800ms);
}

}  // namespace
