#!/usr/bin/env bash
# Sets up and tears down what the Windows tests need from Wine, as the CTest
# fixture "wine" (tests/windows/CMakeLists.txt):
#   wine-fixture.sh setup|cleanup PORTS-FOLDER PAIR-COUNT
# setup: links PAIR-COUNT pairs of pseudo-terminals with socat (PORTS-FOLDER/
# pairN-a and pairN-b), keeps their terminal sides open so that socat never
# sees a hang-up when a test closes its port, maps COM20+2N and COM21+2N onto
# them and COM40 onto PORTS-FOLDER/instrument (a link that a test points at a
# simulator's pseudo-terminal), and restarts the Wine server, which reads the
# mapping when it starts, as a persistent one with its services running.
# cleanup: ends all that.
# WINEPREFIX and WINEDEBUG come from the environment.
set -euo pipefail
action=$1 ports=$2 pairs=$3

stop_started() {
  if [ -f "$ports/pids" ]; then
    while read -r pid; do kill "$pid" 2>/dev/null || true; done < "$ports/pids"
    rm -f "$ports/pids"
  fi
}

case "$action" in
setup)
  stop_started
  mkdir -p "$ports"
  for ((n = 0; n < pairs; n++)); do
    rm -f "$ports/pair$n-a" "$ports/pair$n-b"
    socat pty,raw,echo=0,link="$ports/pair$n-a" pty,raw,echo=0,link="$ports/pair$n-b" </dev/null >/dev/null 2>&1 &
    echo $! >> "$ports/pids"
  done
  for ((n = 0; n < pairs; n++)); do
    for ((try = 0; try < 100; try++)); do
      [ -e "$ports/pair$n-a" ] && [ -e "$ports/pair$n-b" ] && break
      sleep 0.05
    done
    sleep 86400 3<>"$ports/pair$n-a" 4<>"$ports/pair$n-b" </dev/null >/dev/null 2>&1 &
    echo $! >> "$ports/pids"
  done
  mapping=$(mktemp)
  {
    echo 'REGEDIT4'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Wine\Ports]'
    for ((n = 0; n < pairs; n++)); do
      echo "\"COM$((20 + 2 * n))\"=\"$ports/pair$n-a\""
      echo "\"COM$((21 + 2 * n))\"=\"$ports/pair$n-b\""
    done
    echo "\"COM40\"=\"$ports/instrument\""
  } > "$mapping"
  wine regedit /S "$mapping" >/dev/null 2>&1
  rm -f "$mapping"
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 </dev/null &
  # Brings up Wine's services (device manager, plug and play) once, before
  # the tests: test programs that start them at the same time can hang.
  wine reg query 'HKLM\Software\Wine\Ports' >/dev/null 2>&1 </dev/null
  ;;
cleanup)
  stop_started
  wineserver -k >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 setup|cleanup PORTS-FOLDER PAIR-COUNT" >&2
  exit 2
  ;;
esac
