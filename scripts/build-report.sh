#!/usr/bin/env bash
# What a build costs: scripts/build-report.sh [BUILD_DIR] [--clean]
# With --clean it builds a fresh folder (ccache off) and times it; either way it reports the folder's size,
# the CPU time ninja's log holds, and the ten slowest compiles and links.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build
clean=0
for arg in "$@"; do
  case "$arg" in
    --clean) clean=1 ;;
    *) build_dir=$arg ;;
  esac
done

if [ "$clean" = 1 ]; then
  rm -rf "$build_dir"
  bash scripts/install-deps.sh
  start=$(date +%s)
  CCACHE_DISABLE=1 cmake -S . -B "$build_dir" -G Ninja > /dev/null
  CCACHE_DISABLE=1 /usr/bin/time -f '%U %S %M' -o "$build_dir/.build-time" cmake --build "$build_dir" -j "$(nproc)" \
    > "$build_dir/.build-output" 2>&1
  end=$(date +%s)
  read -r user sys peak < "$build_dir/.build-time"
  printf 'build: %d s wall, %.0f CPU-min (user %.0f s, sys %.0f s), largest job %d MB\n' \
    $((end - start)) "$(echo "($user + $sys) / 60" | bc -l)" "$user" "$sys" $((peak / 1024))
fi

log="$build_dir/.ninja_log"
[ -f "$log" ] || { echo "build-report: no $log" >&2; exit 1; }
printf 'folder: %s\n' "$(du -sh "$build_dir" | cut -f1)"
# The log keeps the last run of every output; a job with several outputs is counted once.
awk 'NR > 1 && !seen[$1 FS $2 FS $3]++ { ms += $2 - $1 } END { printf "jobs in the log: %.0f job-minutes\n", ms / 60000 }' "$log"
echo "slowest compiles:"
awk 'NR > 1 && $4 ~ /\.o$/ { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$log" | sort -rn | head -10
echo "slowest links:"
awk 'NR > 1 && $4 !~ /\.o$/ && $4 !~ /autogen|\.pb\.|stage|timestamp|build\.ninja|\.cxx$/ { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' \
  "$log" | sort -rn | head -10
