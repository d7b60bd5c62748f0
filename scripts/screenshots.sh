#!/usr/bin/env bash
# Saves pictures of every window and dialog of Vantrel into docs/screenshots:
# one folder per language and scale (pt, en at 100%; pt-150, en-150 at
# 150%), so that a person can check that every caption fits. The recognition
# and configuration pictures show a simulated KM-800 found over loopback TCP,
# the instrument search a simulated bus of three instruments.
# Runs on a virtual display (Xvfb), so it needs no desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
build_dir=${VANTREL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target Vantrel vantrel-screenshots instrument-sim
bin="$build_dir/bin"
output=${1:-docs/screenshots}

work=$(mktemp -d)
sim_pid=""
bus_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

. scripts/simulated-instrument.sh
start_simulated_instrument "$bin" "$work/sim.out"

# Three instruments on one line at 19200 8N1, for the instrument search.
"$bin/instrument-sim" --pty --line 19200,none,1 --instrument 800@7 --instrument 220@31 \
  --instrument 110@200 >"$work/bus.out" 2>&1 &
bus_pid=$!
bus_port=""
for _ in $(seq 1 100); do
  bus_port=$(head -n 1 "$work/bus.out")
  [ -n "$bus_port" ] && break
  sleep 0.05
done

for scale in 1 1.5; do
  for language in 0 1; do
    folder=$([ "$language" = 0 ] && echo pt || echo en)
    [ "$scale" = 1 ] || folder="$folder-${scale/./}0"
    rm -rf "${output:?}/$folder"
    write_demo_settings "$work/settings-$folder" 1000 "[INTERFACE]" "LANGUAGE=$language"
    echo "== $folder =="
    VANTREL_SETTINGS_DIR="$work/settings-$folder" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
      xvfb-run -a -s "-screen 0 1920x1440x24" "$bin/vantrel-screenshots" --output "$output/$folder" \
      --bus-port "$bus_port"
  done
done
