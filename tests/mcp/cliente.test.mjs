// Drives "tesmora --mcp" with the official MCP client: handshake, every tool,
// both resources and both prompts. The .tesmora files the tools write are
// checked against the served JSON Schema with a standard validator (ajv).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const aqui = path.dirname(fileURLToPath(import.meta.url));
const ejecutable = process.env.TESMORA_EJECUTABLE;
const ajv = path.join(aqui, "node_modules", ".bin", "ajv");

let proyecto;
let cliente;
let transporte;
let banner = "";

const PROGRAMA = {
  title: "Suma",
  functions: [
    {
      name: "Main",
      body: [
        { type: "declare", names: "a, b", varType: "Integer" },
        { type: "input", target: "a", prompt: "a" },
        { type: "input", target: "b", prompt: "b" },
        { type: "output", expr: "a + b" },
      ],
    },
    {
      name: "Doble",
      params: [{ name: "x", type: "Integer" }],
      returnType: "Integer",
      returnVar: "r",
      body: [
        { type: "declare", names: "r", varType: "Integer" },
        { type: "assign", target: "r", expr: "x * 2" },
      ],
    },
  ],
};

async function llamar(name, args) {
  const r = await cliente.callTool({ name, arguments: args });
  assert.equal(r.content.length, 1);
  assert.equal(r.content[0].type, "text");
  return { error: r.isError === true, texto: r.content[0].text };
}

async function llamarJson(name, args) {
  const r = await llamar(name, args);
  assert.equal(r.error, false, r.texto);
  return JSON.parse(r.texto);
}

function validarConEsquema(archivos) {
  const esquema = path.join(proyecto, "..", "tesmora.schema.json");
  const args = ["validate", "--spec=draft2020", "-s", esquema];
  // ajv picks its parser by the file extension: hand it .json copies.
  for (const [i, a] of archivos.entries()) {
    const copia = path.join(path.dirname(proyecto), `datos${i}.json`);
    fs.copyFileSync(a, copia);
    args.push("-d", copia);
  }
  const r = spawnSync(ajv, args, { encoding: "utf8" });
  assert.equal(r.status, 0, r.stdout + r.stderr);
}

before(async () => {
  assert.ok(ejecutable, "TESMORA_EJECUTABLE no está definido");
  proyecto = fs.mkdtempSync(path.join(os.tmpdir(), "tesmora-mcp-"));
  proyecto = path.join(proyecto, "proyecto");
  fs.mkdirSync(proyecto);
  // No display: a window started by tesmora_abrir ends at once instead of opening.
  const env = { ...process.env, TESMORA_RAIZ: proyecto, DISPLAY: "", WAYLAND_DISPLAY: "" };
  transporte = new StdioClientTransport({ command: ejecutable, args: ["--mcp"], env, stderr: "pipe" });
  transporte.stderr.on("data", (d) => (banner += d.toString()));
  cliente = new Client({ name: "pruebas-tesmora", version: "1.0.0" });
  await cliente.connect(transporte);
});

after(async () => {
  await cliente?.close();
  if (proyecto) fs.rmSync(path.dirname(proyecto), { recursive: true, force: true });
});

test("handshake", () => {
  const info = cliente.getServerVersion();
  assert.deepEqual(info, { name: "tesmora", title: "Tesmora", version: "0.2.0" });
  assert.match(cliente.getInstructions(), /tesmora_guia/);
  const capacidades = cliente.getServerCapabilities();
  assert.deepEqual(capacidades.tools, { listChanged: false });
  assert.equal(banner, `tesmora-mcp 0.2.0 · proyecto: ${fs.realpathSync(proyecto)}\n`);
  return cliente.ping();
});

test("tools/list gives the ten tools in order", async () => {
  const { tools } = await cliente.listTools();
  assert.deepEqual(
    tools.map((t) => t.name),
    [
      "tesmora_guia",
      "tesmora_validar",
      "tesmora_ejecutar",
      "tesmora_probar_casos",
      "tesmora_guardar",
      "tesmora_leer",
      "tesmora_listar",
      "tesmora_pseudocodigo",
      "tesmora_svg",
      "tesmora_abrir",
    ],
  );
  for (const t of tools) assert.ok(Array.isArray(t.inputSchema.required), t.name);
});

test("resources and prompts", async () => {
  const { resources } = await cliente.listResources();
  assert.deepEqual(
    resources.map((r) => r.uri),
    ["tesmora://guia", "tesmora://esquema"],
  );
  const guia = (await cliente.readResource({ uri: "tesmora://guia" })).contents[0];
  assert.equal(guia.mimeType, "text/markdown");
  assert.ok(guia.text.startsWith("# Tesmora — guía para asistentes de IA\n"));
  assert.equal(guia.text.split("\n## ").length, 10);
  // The guide served as a resource and by the tool are the same text.
  assert.equal((await llamar("tesmora_guia", {})).texto, guia.text);
  const seccion = (await llamar("tesmora_guia", { seccion: "Expresiones" })).texto;
  assert.ok(seccion.startsWith("## 4. Expresiones\n"));
  assert.ok(!seccion.includes("\n## "));

  const esquema = (await cliente.readResource({ uri: "tesmora://esquema" })).contents[0];
  assert.equal(esquema.mimeType, "application/schema+json");
  const documento = JSON.parse(esquema.text);
  assert.equal(documento.title, "Programa Tesmora (.tesmora)");
  fs.writeFileSync(path.join(proyecto, "..", "tesmora.schema.json"), esquema.text);

  await assert.rejects(cliente.readResource({ uri: "tesmora://nada" }), /Recurso no encontrado/);

  const { prompts } = await cliente.listPrompts();
  assert.deepEqual(
    prompts.map((p) => p.name),
    ["auditar", "diagramar"],
  );
  const auditar = await cliente.getPrompt({ name: "auditar", arguments: { objetivo: "api/login.js" } });
  assert.equal(auditar.description, "Auditoría con Tesmora");
  assert.match(auditar.messages[0].content.text, /^Audita api\/login\.js con Tesmora\. 1\)/);
  const diagramar = await cliente.getPrompt({ name: "diagramar", arguments: { descripcion: "sumar dos números" } });
  assert.match(diagramar.messages[0].content.text, /^Crea un diagrama Tesmora para: sumar dos números\. Lee/);
});

test("validate, run, test cases and pseudocode", async () => {
  const reporte = await llamarJson("tesmora_validar", { programa: PROGRAMA });
  assert.equal(reporte.valido, true);
  assert.deepEqual(reporte.funciones[1], { nombre: "Doble", parametros: 1, retorna: "Integer" });

  const corrida = await llamarJson("tesmora_ejecutar", { programa: PROGRAMA, entradas: ["2", 3] });
  assert.equal(corrida.estado, "terminado");
  assert.deepEqual(corrida.salida, ["5"]);
  const sola = await llamarJson("tesmora_ejecutar", { programa: PROGRAMA, funcion: "doble", entradas: ["4"] });
  assert.deepEqual(sola.salida, ["Doble(4) = 8"]);

  const casos = await llamarJson("tesmora_probar_casos", {
    programa: JSON.stringify(PROGRAMA),
    casos: [
      { nombre: "bien", entradas: ["1", "2"], salida_esperada: ["3"] },
      { nombre: "falta", entradas: ["1"], estado_esperado: "faltan_entradas" },
      { nombre: "mal", entradas: ["1", "2"], contiene: ["4"] },
    ],
  });
  assert.equal(casos.total, 3);
  assert.equal(casos.pasan, 2);
  assert.deepEqual(casos.resultados[2].fallas, ['la salida no contiene "4"']);

  const pseudo = await llamar("tesmora_pseudocodigo", { programa: PROGRAMA });
  assert.equal(pseudo.error, false);
  assert.match(pseudo.texto, /Doble/);
});

test("save, read, list, draw and open inside the project", async () => {
  const guardado = await llamarJson("tesmora_guardar", { programa: PROGRAMA, ruta: "diagramas/suma" });
  assert.deepEqual(guardado, { errores: [], guardado: "diagramas/suma.tesmora", valido: true });

  // Every example program of the guide saves and matches the schema too.
  const guia = (await cliente.readResource({ uri: "tesmora://guia" })).contents[0].text;
  const ejemplos = [...guia.matchAll(/```json\n([\s\S]*?)```/g)].map((m) => JSON.parse(m[1]));
  assert.equal(ejemplos.length, 2);
  const escritos = [path.join(proyecto, "diagramas", "suma.tesmora")];
  for (const [i, ejemplo] of ejemplos.entries()) {
    const r = await llamarJson("tesmora_guardar", { programa: ejemplo, ruta: `diagramas/guia${i}.tesmora` });
    assert.equal(r.valido, true, JSON.stringify(r.errores));
    escritos.push(path.join(proyecto, r.guardado));
  }
  // A forced save of an invalid program is still a well-formed file.
  const invalido = { functions: [{ name: "Main", body: [{ type: "if" }, { type: "for" }] }] };
  const forzado = await llamarJson("tesmora_guardar", { programa: invalido, ruta: "diagramas/roto", forzar: true });
  assert.equal(forzado.valido, false);
  escritos.push(path.join(proyecto, forzado.guardado));
  validarConEsquema(escritos.filter((e) => !e.endsWith("roto.tesmora")));

  const leido = await llamarJson("tesmora_leer", { ruta: "diagramas/suma.tesmora" });
  assert.equal(leido.programa.title, "Suma");
  assert.equal(leido.validacion.valido, true);
  assert.ok(leido.programa.functions[0].id.length > 0);

  const lista = await llamarJson("tesmora_listar", {});
  assert.deepEqual(
    lista.diagramas.map((d) => [d.ruta, d.valido]),
    [
      ["diagramas/guia0.tesmora", true],
      ["diagramas/guia1.tesmora", true],
      ["diagramas/roto.tesmora", false],
      ["diagramas/suma.tesmora", true],
    ],
  );

  const svg = await llamarJson("tesmora_svg", { ruta: "diagramas/suma.tesmora", salida: "img/suma.png" });
  assert.deepEqual(svg, { guardado: "img/suma.svg" });
  const imagen = fs.readFileSync(path.join(proyecto, "img", "suma.svg"), "utf8");
  assert.match(imagen, /<svg/);
  assert.match(imagen, /Suma — Main/);

  const abierto = await llamarJson("tesmora_abrir", { ruta: "diagramas/suma.tesmora" });
  assert.deepEqual(abierto, { abierto: "diagramas/suma.tesmora" });
});

test("nothing outside the project is reached", async () => {
  const afuera = path.join(path.dirname(proyecto), "afuera");
  fs.mkdirSync(afuera, { recursive: true });
  fs.writeFileSync(path.join(afuera, "secreto.tesmora"), "SECRETO");
  fs.symlinkSync(afuera, path.join(proyecto, "enlace"));
  for (const [herramienta, args] of [
    ["tesmora_leer", { ruta: "../afuera/secreto.tesmora" }],
    ["tesmora_leer", { ruta: "enlace/secreto.tesmora" }],
    ["tesmora_guardar", { programa: PROGRAMA, ruta: "enlace/nuevo/x.tesmora" }],
    ["tesmora_guardar", { programa: PROGRAMA, ruta: "" }],
    ["tesmora_svg", { programa: PROGRAMA, salida: "." }],
    ["tesmora_listar", { carpeta: "/" }],
    ["tesmora_abrir", { ruta: "enlace/secreto.tesmora" }],
  ]) {
    const r = await llamar(herramienta, args);
    assert.equal(r.error, true, `${herramienta} ${JSON.stringify(args)}`);
    assert.match(r.texto, /está fuera del proyecto/);
    assert.ok(!r.texto.includes("SECRETO"));
  }
  assert.ok(!fs.existsSync(path.join(afuera, "nuevo")));
  assert.ok(!fs.existsSync(`${proyecto}.tesmora`));
  assert.ok(!fs.existsSync(`${proyecto}.svg`));
  const lista = await llamarJson("tesmora_listar", {});
  assert.ok(lista.diagramas.every((d) => !d.ruta.startsWith("enlace")));
});

// A program nested as deep as a file may be (its deepest array or object at
// level 127), its blocks alternating lists and while blocks.
function anidado(extra) {
  let v = extra % 2 === 0 ? [] : { type: "comment" };
  for (let i = extra - 1; i >= 0; i--) v = i % 2 === 0 ? [v] : { type: "while", cond: "1 < 0", body: v };
  return { functions: [{ name: "Main", body: v }] };
}

test("a program sent nests as deep as the same program in a file", async () => {
  const reporte = await llamarJson("tesmora_validar", { programa: anidado(123) });
  assert.equal(reporte.valido, true);
  const guardado = await llamarJson("tesmora_guardar", { programa: anidado(123), ruta: "hondo" });
  const leido = await llamarJson("tesmora_validar", { ruta: guardado.guardado });
  assert.equal(leido.valido, true);
});

test("ids come back as written; a line over 256 MiB is refused and serving goes on", () => {
  const largo = Buffer.concat([Buffer.from("["), Buffer.alloc(256 * 1024 * 1024, 0x20), Buffer.from("1]\n")]);
  const entrada = Buffer.concat([
    Buffer.from('{"jsonrpc":"2.0","id":18446744073709551617,"method":"ping"}\n'),
    largo,
    Buffer.from('[{"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"ping"},{"id":-1.50,"method":"x"}]\n'),
  ]);
  const r = spawnSync(ejecutable, ["--mcp"], { input: entrada, env: { ...process.env, TESMORA_RAIZ: proyecto } });
  assert.equal(r.status, 0, r.stderr.toString());
  assert.deepEqual(r.stdout.toString("utf8").split("\n"), [
    '{"id":18446744073709551617,"jsonrpc":"2.0","result":{}}',
    '{"error":{"code":-32700,"message":"JSON inválido: la línea es demasiado larga (más de 256 MiB)"},"id":null,"jsonrpc":"2.0"}',
    '{"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{}}',
    '{"error":{"code":-32601,"message":"Método no soportado: x"},"id":-1.50,"jsonrpc":"2.0"}',
    "",
  ]);
});
