#!/usr/bin/env bash
# Starts App again and again until its home page is usable, to find a start that fails only sometimes:
#   scripts/repeat-start.sh [BUILD_DIR] [STARTS] [PARALLEL] [LOAD]
# PARALLEL starts run at once, each in a home of its own (fresh for every tenth start, warm otherwise);
# LOAD busy loops keep the cores occupied meanwhile. A start that exits, aborts or does not reach the
# usable home page within 120 s is a failure; its output lands in BUILD_DIR/repeat-start/.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
starts=${2:-200}
parallel=${3:-4}
load=${4:-$(nproc)}
out="$build_dir/repeat-start"
rm -rf "$out"
mkdir -p "$out"
app="$build_dir/bin/Corvane"
[ -x "$app" ] || { echo "repeat-start: no $app" >&2; exit 2; }

hogs=()
for ((k = 0; k < load; k++)); do (while :; do :; done) & hogs+=($!); done
trap 'kill "${hogs[@]}" 2>/dev/null' EXIT

start_one() {
  local n=$1 app=$2 out=$3 build_dir=$4 slots=$5 slot
  # One start per home at a time: a second App on a home only brings the first forward.
  while :; do
    for ((slot = 0; slot < slots; slot++)); do
      exec 9>"$out/slot-$slot.lock"
      flock -n 9 && break 2
      exec 9>&-
    done
    sleep 0.1
  done
  local home="$out/home-$slot"
  if (( n % 10 == 0 )); then
    [ -f "$home/Library/Containers/com.vantrel.corvane/Data/node_agent/pid" ] &&
      kill "$(cat "$home/Library/Containers/com.vantrel.corvane/Data/node_agent/pid")" 2>/dev/null
    rm -rf "$home"
  fi
  mkdir -p "$home"
  local log="$out/start-$n.log"
  HOME="$home" QT_QPA_PLATFORM=offscreen FAKE_NODE_AGENT_FLAGS=storage=ready \
    FAKE_NODE_AGENT_SCENARIO="$build_dir/bin/scenarios/demo.json" "$app" > "$log" 2>&1 &
  local pid=$! waited=0 status=ok
  while ! grep -q "首页已可用" "$log"; do
    if ! kill -0 $pid 2>/dev/null; then wait $pid; status="exited $?"; break; fi
    if (( waited >= 1200 )); then status="no home page in 120 s"; break; fi
    sleep 0.1; waited=$((waited + 1))
  done
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  if [ "$status" = ok ] && ! grep -qE "ERROR: AddressSanitizer|runtime error:|Aborted" "$log"; then
    rm -f "$log"; echo "ok $n"
  else
    echo "FAILED $n: $status (log: $log)"
  fi
}
export -f start_one

seq 1 "$starts" | xargs -P "$parallel" -I{} bash -c 'start_one "$0" "$1" "$2" "$3" "$4"' {} "$app" "$out" "$build_dir" "$parallel" \
  | tee "$out/summary"
for pidfile in "$out"/home-*/Library/Containers/com.vantrel.corvane/Data/node_agent/pid; do
  [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
done
failed=$(grep -c '^FAILED' "$out/summary")
echo "$starts starts, $parallel at once, $load busy loops: $failed failed"
[ "$failed" = 0 ]
