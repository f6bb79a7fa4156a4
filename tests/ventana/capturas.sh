#!/usr/bin/env bash
# Screenshots of the window frame for looking at (nothing is compared): both
# themes, at 1440x900 and at 1180x800, with the file menu open and with a
# tooltip showing. Usage: capturas.sh <tesmora> <artifact folder>
set -uo pipefail

if [[ "${1:-}" != "--dentro" ]]; then
  for herramienta in xdotool xwd convert; do
    command -v "$herramienta" >/dev/null 2>&1 || { echo "Falta $herramienta (./scripts/instalar --pruebas lo instala)" >&2; exit 1; }
  done
  ejecutable="$1"
  salida="$2"
  mkdir -p "$salida"
  temporal="$(mktemp -d)"
  trap 'rm -rf "$temporal"' EXIT
  export TMPDIR="$temporal" LIBGL_ALWAYS_SOFTWARE=1
  unset ANTHROPIC_API_KEY
  timeout 600 bash "$(dirname "$0")/con_xvfb.sh" 1600x1000x24 bash "$0" --dentro "$ejecutable" "$salida" "$temporal"
  exit $?
fi

ejecutable="$2"
salida="$3"
temporal="$4"

# One run of the window in a theme and a size; leaves its pid in $pid and
# its window id in $ventana.
abrir() {
  local tema="$1" ancho="$2" alto="$3"
  local casa="$temporal/casa-$tema-$ancho"
  mkdir -p "$casa/datos/tesmora"
  printf '{"oscuro": %s, "recientes": ["/tmp/programas/área del triángulo.tesmora"]}\n' "$tema" \
    >"$casa/datos/tesmora/ajustes.json"
  HOME="$casa" XDG_DATA_HOME="$casa/datos" "$ejecutable" >"$salida/capturas.log" 2>&1 &
  pid=$!
  ventana=""
  for _ in $(seq 1 240); do
    kill -0 "$pid" 2>/dev/null || { echo "Tesmora terminó antes de mostrar la ventana" >&2; cat "$salida/capturas.log" >&2; return 1; }
    ventana="$(xdotool search --name '· Tesmora' 2>/dev/null | head -1)"
    [[ -n "$ventana" ]] && break
    sleep 0.5
  done
  [[ -n "$ventana" ]] || { echo "La ventana no apareció a tiempo" >&2; return 1; }
  xdotool windowmove "$ventana" 0 0
  xdotool windowsize "$ventana" "$ancho" "$alto"
  sleep 2
}

captura() {
  local nombre="$1" ancho="$2" alto="$3"
  xwd -root -silent | convert xwd:- -crop "${ancho}x${alto}+0+0" +repage png:"$salida/$nombre.png"
}

cerrar() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

for tema in false true; do
  nombre_tema=$([[ $tema == true ]] && echo oscuro || echo claro)
  for medida in "1440 900" "1180 800"; do
    read -r ancho alto <<<"$medida"
    abrir "$tema" "$ancho" "$alto" || exit 1
    captura "marco-$nombre_tema-$ancho" "$ancho" "$alto"
    # The file menu, opened by a click on "Archivo" (left part of the toolbar).
    xdotool mousemove 90 35 click 1
    sleep 1
    captura "menu-archivo-$nombre_tema-$ancho" "$ancho" "$alto"
    # A tooltip: rest on the zoom-in button of the right group.
    xdotool key Escape
    xdotool mousemove $((ancho - 16 - 34 * 4 - 6 * 3 - 17)) 35
    sleep 1.5
    captura "ayuda-$nombre_tema-$ancho" "$ancho" "$alto"
    cerrar
  done
done
ls "$salida"/marco-*.png "$salida"/menu-archivo-*.png >/dev/null || exit 1
echo "Capturas en $salida"
