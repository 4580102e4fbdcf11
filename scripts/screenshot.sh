#!/usr/bin/env bash
# Starts App on a virtual display, waits for its window and saves a PNG of the screen.
set -euo pipefail
build_dir=${1:-build}
out=${2:-$build_dir/screenshot.png}
wait_s=${SHOT_WAIT:-4}
app="$(cd "$build_dir" && pwd)/bin/Corvane"
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
  "$1" & pid=$!
  sleep "$3"
  import -window root "$2"
  kill $pid; wait $pid 2>/dev/null || true
' _ "$app" "$out" "$wait_s"
echo "screenshot: $out"
