#!/usr/bin/env bash
# Starts Tesmora under Xvfb with a fresh home folder, waits for its window,
# takes a screenshot and stops it. Usage: humo.sh <tesmora> <artifact folder>
set -uo pipefail

if [[ "${1:-}" != "--dentro" ]]; then
  for herramienta in xwininfo xwd convert; do
    command -v "$herramienta" >/dev/null 2>&1 || { echo "Falta $herramienta (./scripts/instalar --pruebas lo instala)" >&2; exit 1; }
  done
  ejecutable="$1"
  salida="$2"
  mkdir -p "$salida"
  temporal="$(mktemp -d)"
  trap 'rm -rf "$temporal"' EXIT
  mkdir -p "$temporal/home"
  export HOME="$temporal/home" XDG_DATA_HOME="$temporal/datos" TMPDIR="$temporal"
  export LIBGL_ALWAYS_SOFTWARE=1
  unset ANTHROPIC_API_KEY
  timeout 200 bash "$(dirname "$0")/con_xvfb.sh" 1600x1000x24 bash "$0" --dentro "$ejecutable" "$salida"
  exit $?
fi

ejecutable="$2"
salida="$3"
registro="$salida/ventana.log"
"$ejecutable" >"$registro" 2>&1 &
pid=$!

titulo=""
for _ in $(seq 1 240); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "Tesmora terminó antes de mostrar la ventana:" >&2
    cat "$registro" >&2
    exit 1
  fi
  # The first frame sets the title of the start program.
  titulo="$(xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*· Tesmora"' | head -1)"
  [[ -n "$titulo" ]] && break
  sleep 0.5
done
if [[ -z "$titulo" ]]; then
  echo "La ventana no apareció a tiempo" >&2
  xwininfo -root -tree >&2
  kill "$pid" 2>/dev/null
  exit 1
fi
echo "Ventana: $titulo"
xwininfo -root -tree | grep -F "$titulo" | grep -q "1440x900" || { echo "La ventana no mide 1440x900" >&2; exit 1; }

sleep 2
xwd -root -silent | convert xwd:- -crop 1440x900+0+0 +repage png:"$salida/ventana.png"
estado=$?
kill -0 "$pid" 2>/dev/null || { echo "Tesmora terminó durante la prueba" >&2; cat "$registro" >&2; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null
[[ $estado -eq 0 && -s "$salida/ventana.png" ]] || { echo "No se pudo tomar la captura" >&2; exit 1; }
echo "Captura: $salida/ventana.png"
