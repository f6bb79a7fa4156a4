#!/usr/bin/env bash
# Runs a command under a virtual X server of its own. The server picks a free
# display number itself (-displayfd), so runs that start together on one
# machine never race for the same number.
# Usage: con_xvfb.sh <WxHxD> <command> [arguments...]
set -uo pipefail

pantalla="$1"
shift
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Falta Xvfb (./scripts/instalar --pruebas lo instala)" >&2
  exit 1
fi

carpeta="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 "$pantalla" -nolisten tcp -noreset 3>"$carpeta/numero" 2>"$carpeta/xvfb.log" &
servidor=$!
terminar() {
  kill "$servidor" 2>/dev/null
  wait "$servidor" 2>/dev/null
  rm -rf "$carpeta"
}
trap terminar EXIT

# The server writes its display number, followed by a newline, once it accepts clients.
for _ in $(seq 1 200); do
  if [[ "$(tail -c 1 "$carpeta/numero" 2>/dev/null)" == $'\n' ]]; then break; fi
  if ! kill -0 "$servidor" 2>/dev/null; then
    echo "Xvfb no arrancó:" >&2
    cat "$carpeta/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
numero="$(tr -d '[:space:]' <"$carpeta/numero")"
if [[ -z "$numero" ]]; then
  echo "Xvfb no dijo su número de pantalla a tiempo" >&2
  exit 1
fi
export DISPLAY=":$numero"
unset XAUTHORITY
"$@"
