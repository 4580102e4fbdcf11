#!/usr/bin/env bash
# Starts App on a virtual display with a fresh home folder, waits for its window and saves a PNG.
# Extra arguments go to App (e.g. --language=en_US --theme=dark). SHOT_SIZE=WxH (default 1280x850)
# sizes the screen and gives the fresh home a saved window of that size, as a user's own
# preferences.json holds it: a size seeded anywhere else is lost with the home this script makes.
set -euo pipefail
build_dir=${1:-build}
out=${2:-$build_dir/screenshot.png}
shift 2 || shift $#
wait_s=${SHOT_WAIT:-6}
. "$(dirname "$0")/demo-update.sh"
select_demo_update "$build_dir"
app="$(cd "$build_dir" && pwd)/bin/Corvane"
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
export FAKE_NODE_AGENT_SCENARIO="${FAKE_NODE_AGENT_SCENARIO:-$(cd "$build_dir" && pwd)/bin/scenarios/demo.json}"
# The fresh home would open on the first-run onboarding; ONBOARDING=show keeps it.
if [ "${ONBOARDING:-skip}" = skip ]; then
  export FAKE_NODE_AGENT_FLAGS="storage=ready${FAKE_NODE_AGENT_FLAGS:+,$FAKE_NODE_AGENT_FLAGS}"
fi
# A fresh home: nothing left by an earlier shot (its window state nor its node agent).
home=$(mktemp -d)
stop_agent() {
  local pidfile
  pidfile=$(find "$home" -path '*node_agent/pid' -print -quit 2>/dev/null || true)
  if [ -n "$pidfile" ] && [ -s "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap stop_agent EXIT
size=${SHOT_SIZE:-1280x850}
case "$size" in
  [0-9]*x[0-9]*) ;;
  *) echo "SHOT_SIZE must read WxH, not '$size'" >&2; exit 2 ;;
esac
data="$home/Library/Containers/com.vantrel.corvane/Data"
mkdir -p "$data"
printf '{"window_x": {"type": "double", "value": 0}, "window_y": {"type": "double", "value": 0},
 "window_width": {"type": "double", "value": %s}, "window_height": {"type": "double", "value": %s}}\n' \
  "${size%x*}" "${size#*x}" > "$data/preferences.json"
HOME="$home" xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
  app=$1 out=$2 wait_s=$3; shift 3
  "$app" "$@" & pid=$!
  sleep "$wait_s"
  import -window root "$out"
  kill $pid; wait $pid 2>/dev/null || true
' _ "$app" "$out" "$wait_s" "$@"
echo "screenshot: $out"
