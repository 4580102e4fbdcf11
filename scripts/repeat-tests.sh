#!/usr/bin/env bash
# Runs every test executable of a build folder N times in a row, in one process each, to find tests
# that fail only sometimes or only after an earlier test ran in the same process:
#   scripts/repeat-tests.sh [BUILD_DIR] [N] [JOBS] [REGEX]
# REGEX picks executables by path. Failing executables and their output land in BUILD_DIR/repeat/.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
repeat=${2:-20}
jobs=${3:-$(nproc)}
pattern=${4:-.}
out="$(realpath -m "$build_dir")/repeat"
rm -rf "$out"
mkdir -p "$out"

# One line per executable: working directory, then the executable. ctest knows both.
ctest --test-dir "$build_dir" --show-only=json-v1 2>/dev/null | python3 -c '
import json, sys
seen = {}
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if not command or not command[0].endswith("_test"):
        continue
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    seen.setdefault(command[0], props.get("WORKING_DIRECTORY", "."))
for exe, cwd in sorted(seen.items()):
    print(cwd, exe)
' | grep -E -- "$pattern" > "$out/executables"

run_one() {
  local cwd=$1 exe=$2 repeat=$3 out=$4
  local name
  name=$(basename "$exe")
  local start=$SECONDS
  if (cd "$cwd" && QT_QPA_PLATFORM=offscreen timeout $((300 * repeat)) "$exe" --gtest_repeat="$repeat" \
        --gtest_brief=1 > "$out/$name.log" 2>&1); then
    echo "ok      $((SECONDS - start)) s  $name"
    rm -f "$out/$name.log"
  else
    echo "FAILED  $((SECONDS - start)) s  $name (log: $out/$name.log)"
  fi
}
export -f run_one

xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" '"$repeat"' '"$out" < "$out/executables" | tee "$out/summary"
failed=$(grep -c '^FAILED' "$out/summary")
echo "$(wc -l < "$out/executables") executables, $repeat runs each, $failed failed"
[ "$failed" = 0 ]
