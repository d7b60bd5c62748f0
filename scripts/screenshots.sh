#!/usr/bin/env bash
# Saves pictures of Vantrel's windows into docs/screenshots: the start page,
# the communication dialog, the recognition page with a simulated KM-800
# found over loopback TCP, the configuration page of that KM-800, its firmware
# window, the instrument search over a simulated bus of three instruments (in
# English and in Portuguese), the options dialog and the about dialog. Runs on
# a virtual display (Xvfb), so it needs no desktop.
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
write_demo_settings "$work/settings" 1000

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

VANTREL_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/vantrel-screenshots" --output "$output" --bus-port "$bus_port"
