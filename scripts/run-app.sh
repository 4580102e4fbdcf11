#!/usr/bin/env bash
# Starts App from the build tree; without a display it runs on a virtual one.
# Extra arguments go to App: --language=zh_CN|zh_TW|en_US and --theme=light|dark|system force
# the look for this run without storing it (CORVANE_LANGUAGE and CORVANE_THEME do the same).
set -euo pipefail
build_dir=${1:-build}
shift || true
app="$build_dir/bin/Corvane"
[ -x "$app" ] || { echo "run-app: $app is not built" >&2; exit 1; }
. "$(dirname "$0")/demo-update.sh"
select_demo_update "$build_dir"
refresh_demo_updater "$build_dir"
# The node agent copy that App starts runs from the data directory, away from the demo scenario.
export FAKE_NODE_AGENT_SCENARIO="${FAKE_NODE_AGENT_SCENARIO:-$(cd "$build_dir" && pwd)/bin/scenarios/demo.json}"
# The image and document pickers open at the sample files drawn at build time.
export CORVANE_DEMO_SAMPLES="${CORVANE_DEMO_SAMPLES:-$(cd "$build_dir" && pwd)/bin/demo_samples}"
# ONBOARDING=skip: the demo node agent starts with its storage set up, so a fresh home opens App.
if [ "${ONBOARDING:-show}" = skip ]; then
  export FAKE_NODE_AGENT_FLAGS="storage=ready${FAKE_NODE_AGENT_FLAGS:+,$FAKE_NODE_AGENT_FLAGS}"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
echo "run-app: no display, starting App under Xvfb"
exec xvfb-run -a -s "-screen 0 1440x900x24" "$app" "$@"
