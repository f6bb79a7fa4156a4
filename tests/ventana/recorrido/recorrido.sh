#!/usr/bin/env bash
# Runs the walk through the window's controls under a virtual X server with
# a fresh home folder, no API key, and an xdg-open of its own that only
# writes down the address it was given.
# Usage: recorrido.sh <recorrido_ventana> <artifact folder>
set -uo pipefail

ejecutable="$1"
salida="$2"
mkdir -p "$salida"
temporal="$(mktemp -d)"
trap 'rm -rf "$temporal"' EXIT
mkdir -p "$temporal/home" "$temporal/bin"
cat >"$temporal/bin/xdg-open" <<FIN
#!/bin/sh
echo "\$1" >>"$temporal/enlaces"
FIN
chmod +x "$temporal/bin/xdg-open"
export HOME="$temporal/home" XDG_DATA_HOME="$temporal/datos" XDG_CONFIG_HOME="$temporal/config" TMPDIR="$temporal"
export PATH="$temporal/bin:$PATH"
export LIBGL_ALWAYS_SOFTWARE=1
unset ANTHROPIC_API_KEY
# The OpenGL driver's threads leave allocations the leak checker cannot
# attribute (no frame pointers in the driver); leaks are the unit tests' job.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Three processes walk a third of the states each, each under a server of its own.
pids=()
for parte in 0 1 2; do
  TESMORA_RECORRIDO_PARTE=$parte bash "$(dirname "$0")/../con_xvfb.sh" 1600x1000x24 \
    timeout 540 "$ejecutable" >"$salida/recorrido-$parte.log" 2>&1 &
  pids+=($!)
done
estado=0
for parte in 0 1 2; do
  wait "${pids[$parte]}" || estado=1
  echo "=== parte $parte"
  cat "$salida/recorrido-$parte.log"
done
if [[ -s "$temporal/enlaces" ]]; then
  echo "Enlaces abiertos:"
  cat "$temporal/enlaces"
fi
exit "$estado"
