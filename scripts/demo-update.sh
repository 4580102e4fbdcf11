# Sourced by the run scripts, for a build configured with CORVANE_DEMO_RELEASE=ON only.

is_demo_build() {
  grep -qx 'CORVANE_DEMO_RELEASE:BOOL=ON' "$1/CMakeCache.txt" 2>/dev/null && [ -d "$1/demo_release" ]
}

# Points the release address (<build>/demo_release/current) at the release folder that DEMO_UPDATE
# names: none, available (the default) or failed.
select_demo_update() {
  is_demo_build "$1" || return 0
  local state="${DEMO_UPDATE:-available}"
  case "$state" in
    none|available|failed) ;;
    *) echo "DEMO_UPDATE must be none, available or failed, not '$state'" >&2; exit 2 ;;
  esac
  ln -sfn "$state" "$1/demo_release/current"
}

# App runs its own copy of the updater and replaces it only with a newer version; a copy left by a
# build with another trust root would refuse the demo releases, so the demo puts this build's there.
refresh_demo_updater() {
  is_demo_build "$1" || return 0
  local copy="$HOME/Library/Containers/com.vantrel.corvane/Data/components/updater/updater"
  if [ -f "$copy" ] && ! cmp -s "$1/bin/updater" "$copy"; then
    cp "$1/bin/updater" "$copy.tmp" && chmod 0755 "$copy.tmp" && mv -f "$copy.tmp" "$copy"
  fi
}
