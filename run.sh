#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo: a simulated KM-800 on
# a loopback TCP port and Vantrel pointed at it through a demo settings
# folder (the user's own default.ini is left alone); there the firmware
# window re-flashes a simulated KM-800 as well. Without a display it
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

has_display=""
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  has_display=1
fi
# With a display, a re-flash in Vantrel writes the new firmware version to
# this file and the simulator answers it from then on.
demo_lib="$PWD/$build_dir/demo-lib"
version_file="$demo_lib/firmware-version"
sim_options=()
if [ -n "$has_display" ]; then
  mkdir -p "$demo_lib"
  rm -f "$version_file"
  sim_options=(--firmware-version-file "$version_file")
fi

echo "== Simulated KM-800 (device identifier 800) on a loopback port =="
. scripts/simulated-instrument.sh
sim_output=$(mktemp)
port_dir=""
sim_pid=""
trap '[ -z "$sim_pid" ] || { kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; }; rm -f "$sim_output"; [ -z "$port_dir" ] || rm -rf "$port_dir"' EXIT
start_simulated_instrument "$bin" "$sim_output" "${sim_options[@]}"
echo "instrument-sim listens on $address"

if [ -n "$has_display" ]; then
  # Re-flashing: Vantrel finds the test build of the firmware library under
  # the name it links, and that build stands a simulated KM-800 (firmware
  # 101) in for the USB bootloader. The instrument's application answers the
  # library on a pseudo-terminal linked at a path without other digits: its
  # first number is taken as the port number (here the 1 of "km1"). The link
  # is a character device, so the recognition keeps it as the serial port
  # even where the system lists serial ports of its own (/dev/ttyS0).
  # Vantrel loads the library by its SONAME (libReflashDll.so.1).
  for name in $(cd "$bin" && ls libReflashDll.so*); do
    ln -sfn ../bin/libReflashDllTest.so "$demo_lib/$name"
  done
  for _ in $(seq 1 50); do
    port_dir=$(mktemp -d /tmp/vtXXXXXX)
    [[ $port_dir != *[0-9]* ]] && break
    rmdir "$port_dir"
    port_dir=""
  done
  [ -n "$port_dir" ] || { echo "no folder for the simulated instrument's port"; exit 1; }
  demo_port="$port_dir/km1"

  demo_settings="$PWD/$build_dir/demo-settings"
  write_demo_settings "$demo_settings" 3000 "PORT=$demo_port"
  echo
  echo "== Vantrel, with its settings in $demo_settings =="
  echo "Press \"Recognize and configure\" to recognise the simulated instrument."
  echo "To re-flash it: \"BootLoader\", choose KM-800_v102.hex, \"Apply firmware\" (device password, if asked: 1357); then recognise it again to see firmware 102."
  LD_LIBRARY_PATH="$demo_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    REFLASH_TEST_SIMULATED_HID=KM-800 REFLASH_TEST_SIMULATED_HID_FIRMWARE=101 \
    REFLASH_TEST_SIMULATED_HID_PORT="$demo_port" REFLASH_TEST_SIMULATED_HID_VERSION_FILE="$version_file" \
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
