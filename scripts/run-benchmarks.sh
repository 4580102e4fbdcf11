#!/usr/bin/env bash
# Runs every benchmark executable of the build tree, one after another. A benchmark that fails is
# named and the others still run; the exit status says whether any failed.
set -uo pipefail
build_dir=${1:-build}
# The tools some benchmarks measure beside ours.
bash "$(dirname "$0")/install-deps.sh" bench || exit 1
# Without a display the Qt programs draw offscreen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
shopt -s nullglob
benches=("$build_dir"/bench/*/bench_*)
[ ${#benches[@]} -gt 0 ] || { echo "run-benchmarks: none built" >&2; exit 1; }
failed=()
for b in "${benches[@]}"; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  rc=0
  "$b" || rc=$?
  [ "$rc" -eq 0 ] || failed+=("$(basename "$b") (exit $rc)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-benchmarks: failed: ${failed[*]}" >&2
  exit 1
fi
