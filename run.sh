#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo: a simulated KM-800 on
# a loopback TCP port and Vantrel pointed at it through a demo settings
# folder (the user's own default.ini is left alone). Without a display it
# runs the headless flow instead: the catalogue of the bundled descriptions,
# then the simulated instrument recognised and read in full by vantrel-cli.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
# Lets ccache reuse objects between clones of the project.
export CCACHE_BASEDIR="$PWD"
build_dir=${VANTREL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir"
bin="$build_dir/bin"

echo "== Simulated KM-800 (device identifier 800) on a loopback port =="
sim_output=$(mktemp)
"$bin/instrument-sim" --device-id 800 --tcp 127.0.0.1:0 >"$sim_output" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -f "$sim_output"' EXIT

address=""
for _ in $(seq 1 100); do
  address=$(head -n 1 "$sim_output")
  [ -n "$address" ] && break
  sleep 0.05
done
[ -n "$address" ] || { echo "the simulator did not start:"; cat "$sim_output"; exit 1; }
echo "instrument-sim listens on $address"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  demo_settings="$PWD/$build_dir/demo-settings"
  mkdir -p "$demo_settings"
  cat >"$demo_settings/default.ini" <<INI
[COMMUNICATION]
TIPOCOMUNICACAO=1
TIPOPROTOCOLOTCP=0
IPURL=${address%:*}
PORTATCP=${address##*:}
ADDRESS=1
TIMEOUT=3000
INI
  echo
  echo "== Vantrel, with its settings in $demo_settings =="
  echo "Press \"Reconhecer e configurar\" to recognise the simulated instrument."
  VANTREL_SETTINGS_DIR="$demo_settings" "$bin/Vantrel"
  exit 0
fi

echo
echo "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set),"
echo "so the headless flow runs in place of Vantrel's window."
echo
echo "== Catalogue of the bundled descriptions =="
"$bin/vantrel-cli" catalogue

echo
echo "== Every parameter, read by vantrel-cli (identifier, raw value, shown text) =="
"$bin/vantrel-cli" read --tcp "$address"

echo
echo "== The instrument's configuration, saved by vantrel-cli =="
configuration="$(cd "$build_dir" && pwd)/demo-configuration.cfg"
"$bin/vantrel-cli" save --tcp "$address" --output "$configuration"
echo "Saved to $configuration (apply it to other instruments with: vantrel-cli batch $configuration --addresses N,...)"
