# Sourced by the scripts that run Windows programs under Wine: makes a Wine prefix of this run's
# own (nothing from an earlier run or from ~/.wine takes part), without a display, starts one
# Wine server for the run and removes both when the script exits. Sets $wine to the loader.
wine=/usr/lib/wine/wine64 # Debian's wine64 installs its loader here, not on PATH
wineserver=/usr/lib/wine/wineserver
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zendrel-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers (they would ask through a window); no display at all.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
wine_prefix_cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap wine_prefix_cleanup EXIT
# One server for the whole run, started before the prefix is made: each program then starts in a
# fraction of a second. (Letting the set-up's server end and starting another left the first
# program of the run hanging at its exit.)
"$wineserver" -p
"$wine" wineboot --init >/dev/null 2>&1
