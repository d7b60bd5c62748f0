#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the catalogue of
# the bundled descriptions, then a simulated instrument of the large bundled
# model on a loopback port, recognised and read in full through vantrel-cli.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
# Lets ccache reuse objects between clones of the project.
export CCACHE_BASEDIR="$PWD"
build_dir=${VANTREL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir"
bin="$build_dir/bin"

echo "== Catalogue of the bundled descriptions =="
"$bin/vantrel-cli" catalogue

echo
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

echo
echo "== Every parameter, read by vantrel-cli (identifier, raw value, shown text) =="
"$bin/vantrel-cli" read --tcp "$address"
