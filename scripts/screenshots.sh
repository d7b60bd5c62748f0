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

"$bin/instrument-sim" --device-id 800 --tcp 127.0.0.1:0 >"$work/sim.out" 2>&1 &
sim_pid=$!
address=""
for _ in $(seq 1 100); do
  address=$(head -n 1 "$work/sim.out")
  [ -n "$address" ] && break
  sleep 0.05
done
[ -n "$address" ] || { echo "the simulator did not start:"; cat "$work/sim.out"; exit 1; }

# A settings folder of its own, pointed at the simulator; the user's
# default.ini is left alone.
mkdir -p "$work/settings"
cat >"$work/settings/default.ini" <<INI
[COMMUNICATION]
TIPOCOMUNICACAO=1
TIPOPROTOCOLOTCP=0
IPURL=${address%:*}
PORTATCP=${address##*:}
ADDRESS=1
TIMEOUT=1000
INI

VANTREL_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/vantrel-screenshots" --output "$output"
