#!/usr/bin/env bash
# The bash completion of vantrel-cli: what it offers for a table of command
# lines, in a folder with description, configuration and other files.
# Usage: completion-test.sh COMPLETION_FILE
set -uo pipefail
completion=$(realpath "$1") || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch model.kdd MODEL.KDD layout.kid line3.cfg english.ksl notes.txt
mkdir sub

# shellcheck disable=SC1090
. "$completion" || exit 1
# compopt works only inside a real completion; here it is a no-op.
compopt() { :; }

failures=0
# expect "COMMAND LINE (the last word is completed)" "EXPECTED WORDS, sorted"
expect() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vantrel_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [[ $got != "$expected" ]]; then
    echo "FAILED: '$line' offers '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

expect "vantrel-cli " "batch catalogue check diff eval format monitor read save scan show show-interface write"
expect "vantrel-cli s" "save scan show show-interface"
expect "vantrel-cli --data-dir sub " "batch catalogue check diff eval format monitor read save scan show show-interface write"
expect "vantrel-cli --" "--data-dir --help --version"
expect "vantrel-cli --data-dir " "sub"
expect "vantrel-cli show " "MODEL.KDD model.kdd sub"
expect "vantrel-cli show-interface " "layout.kid sub"
expect "vantrel-cli batch " "line3.cfg sub"
expect "vantrel-cli check " "MODEL.KDD english.ksl layout.kid model.kdd sub"
expect "vantrel-cli read --device " "MODEL.KDD model.kdd sub"
expect "vantrel-cli monitor --interface " "layout.kid sub"
expect "vantrel-cli save --output " "line3.cfg sub"
expect "vantrel-cli read --parity " "even mark none odd space"
expect "vantrel-cli write --stop-bits " "1 2"
expect "vantrel-cli read --baud 11" "115200"
expect "vantrel-cli read --tcp " ""
expect "vantrel-cli batch line3.cfg --a" "--address --addresses"
expect "vantrel-cli diff --" "--address --all --baud --device --help --parity --rtu-over-tcp --serial --stop-bits --tcp --timeout --verbose --yes"
expect "vantrel-cli check --" "--help --json"
expect "vantrel-cli catalogue --" "--help"
expect "vantrel-cli scan --stop-bits " "1 2 all"
expect "vantrel-cli scan --parities " "all even mark none odd space"
expect "vantrel-cli scan --f" "--full"

# Serial ports: whatever the machine has among the usual device names.
ports=$(for p in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/ttyAMA* /dev/rfcomm*; do
  [[ -e $p ]] && echo "$p"; done | sort | tr '\n' ' ' | sed 's/ $//')
expect "vantrel-cli read --serial " "$ports"

if [ "$failures" -eq 0 ]; then
  echo "completion: every case offers what it should"
fi
exit $((failures > 0))
