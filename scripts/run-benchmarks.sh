#!/usr/bin/env bash
# Runs every benchmark executable of the build tree, one after another.
set -euo pipefail
build_dir=${1:-build}
# The tools some benchmarks measure beside ours.
bash "$(dirname "$0")/install-deps.sh" bench
shopt -s nullglob
benches=("$build_dir"/bench/*/bench_*)
[ ${#benches[@]} -gt 0 ] || { echo "run-benchmarks: none built" >&2; exit 1; }
for b in "${benches[@]}"; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
