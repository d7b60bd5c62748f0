#!/usr/bin/env bash
# One whole update of a serial model from a Windows program under Wine
# against the Linux instrument-sim, through COM40 (which the fixture maps
# onto PORTS-FOLDER/instrument, pointed here at the simulator's
# pseudo-terminal). Passes when the program succeeds and the simulator's
# stored image equals the firmware file's payload.
#   whole-update.sh host|cli SIMULATOR PROGRAM FIRMWARE PORTS-FOLDER WORK-FOLDER
# host: PROGRAM is ReflashDllHost.exe (the firmware window's calling order,
# COM40 by number, its port registered as "KW-512 (COM40)");
# cli: PROGRAM is reflash-cli.exe flash (the port by name and description).
set -euo pipefail
mode=$1 simulator=$2 program=$3 firmware=$4 ports=$5 work=$6

rm -rf "$work"
mkdir -p "$work"
dump=$work/image.bin
"$simulator" --bootloader 512 --revision V1.02 --pty --image-dump "$dump" >"$work/simulator.out" 2>"$work/simulator.err" &
simulator_pid=$!
trap 'kill $simulator_pid 2>/dev/null || true' EXIT
for ((try = 0; try < 200; try++)); do
  [ -s "$work/simulator.out" ] && break
  sleep 0.05
done
terminal=$(head -n 1 "$work/simulator.out")
case "$terminal" in
/dev/*) ;;
*) echo "instrument-sim did not start: $(cat "$work/simulator.err")" >&2; exit 1 ;;
esac
ln -sfn "$terminal" "$ports/instrument"

# The library's waits run 1000 times faster; the simulator does not wait.
export REFLASH_TIME_SCALE=1000
status=0
if [ "$mode" = host ]; then
  wine "$program" "$firmware" KW-512 40 --register-port "KW-512 (COM40)" || status=$?
else
  wine "$program" flash "$firmware" --model KW-512 --port COM40 --port-description "KW-512 (COM40)" || status=$?
fi
if [ $status -ne 0 ]; then
  echo "the update failed (exit $status)" >&2
  exit 1
fi
if ! tail -c +13 "$firmware" | cmp - "$dump"; then
  echo "the simulator's stored image differs from the firmware's payload" >&2
  exit 1
fi
echo "the simulator holds the firmware's payload ($(stat -c %s "$dump") bytes)"
