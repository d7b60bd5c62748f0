# Sourced by run.sh and scripts/screenshots.sh: a simulated KM-800 on a
# loopback TCP port, and a settings folder of Vantrel's own pointed at it
# (the user's default.ini is left alone).

# start_simulated_instrument BIN OUTPUT [OPTION...]: starts instrument-sim in
# the background with its standard output in OUTPUT; sets sim_pid, and
# address to the host:port it listens on once it answers.
start_simulated_instrument() {
  local bin=$1 output=$2
  shift 2
  "$bin/instrument-sim" --device-id 800 --tcp 127.0.0.1:0 "$@" >"$output" 2>&1 &
  sim_pid=$!
  address=""
  for _ in $(seq 1 100); do
    address=$(head -n 1 "$output")
    [ -n "$address" ] && return 0
    sleep 0.05
  done
  echo "the simulator did not start:"
  cat "$output"
  return 1
}

# write_demo_settings FOLDER TIMEOUT_MS [LINE...]: default.ini in FOLDER for
# Modbus TCP to $address, with more lines of the communication section.
write_demo_settings() {
  local folder=$1 timeout=$2
  shift 2
  mkdir -p "$folder"
  {
    echo "[COMMUNICATION]"
    echo "TIPOCOMUNICACAO=1"
    echo "TIPOPROTOCOLOTCP=0"
    echo "IPURL=${address%:*}"
    echo "PORTATCP=${address##*:}"
    echo "ADDRESS=1"
    echo "TIMEOUT=$timeout"
    for line in "$@"; do echo "$line"; done
  } >"$folder/default.ini"
}
