#!/usr/bin/env bash
# Saves pictures of Vantrel's windows into docs/screenshots: the start page,
# the communication dialog, the recognition page with a simulated KM-800
# found over loopback TCP, the configuration page of that KM-800, its firmware
# window, the options dialog and the about dialog. Runs on a
# virtual display (Xvfb), so it needs no desktop.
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
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

. scripts/simulated-instrument.sh
start_simulated_instrument "$bin" "$work/sim.out"
write_demo_settings "$work/settings" 1000

VANTREL_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/vantrel-screenshots" --output "$output"
