#!/bin/sh
# Run by hand, not in CI: builds an Ardour session with each plug-in (untouched; parameters set;
# a preset picked, then parameters set; every parameter at a random value; stereo and mono tracks),
# saves it, reopens it in a new process and prints every parameter value that differs.
# Needs Ardour 7's headless Lua tool (ardour7-lua, Debian's "ardour" package); installs nothing.
# Ardour gets a home of its own in a temporary folder, so the user's plug-ins and settings stay
# out of it. Ardour's tool sometimes crashes while closing a session: run again when it does.
#
# Usage: tools/ardour_roundtrip.sh [build dir] [locale ...]   (default: build, C and de_DE.UTF-8)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
[ $# -gt 0 ] && shift
locales=${*:-"C de_DE.UTF-8"}

if ! command -v ardour7-lua >/dev/null 2>&1; then
    echo "ardour7-lua not found: install Debian's ardour package first" >&2
    exit 2
fi
scanner=/usr/lib/ardour7/ardour-vst3-scanner

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3"

# JUCE's plug-ins want an X display; a virtual one where there is none.
withDisplay() {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then xvfb-run -a "$@"; else "$@"; fi
}

# Bundles keep their build time (cp -a): Ardour's scan cache must be newer than the bundle.
for bundle in "$build/single/"*_artefacts/Release/VST3/*.vst3 "$build/chain/"*_artefacts/Release/VST3/*.vst3; do
    [ -d "$bundle" ] || { echo "no bundles under $build" >&2; exit 2; }
    cp -a "$bundle" "$HOME/.vst3/"
done
# The headless tool never scans: each bundle is scanned here, with a display for JUCE.
for bundle in "$HOME/.vst3/"*.vst3; do
    withDisplay env LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$bundle" >/dev/null 2>&1 \
        || { echo "scan failed: $bundle" >&2; exit 1; }
done

status=0
for locale in $locales; do
    session="$work/session-$(echo "$locale" | tr -c 'A-Za-z0-9\n' '_')"
    echo "== $locale"
    withDisplay env LC_ALL="$locale" ardour7-lua "$here/ardour_roundtrip.lua" build "$session" "$work/saved.txt" >"$work/build.log" 2>&1 \
        || { echo "building the session failed (rerun if Ardour crashed at close):" >&2; tail -5 "$work/build.log" >&2; exit 1; }
    withDisplay env LC_ALL="$locale" ardour7-lua "$here/ardour_roundtrip.lua" check "$session" "$work/reopened.txt" >"$work/check.log" 2>&1 \
        || { echo "reopening the session failed (rerun if Ardour crashed at close):" >&2; tail -5 "$work/check.log" >&2; exit 1; }

    tracks=$(cut -d'|' -f1 "$work/saved.txt" | sort -u | wc -l)
    values=$(wc -l <"$work/saved.txt")
    if diff "$work/saved.txt" "$work/reopened.txt" >"$work/diff.txt"; then
        echo "$tracks tracks, $values values: no differences"
    else
        echo "$tracks tracks, $values values; saved (<) and reopened (>) differ:"
        cat "$work/diff.txt"
        status=1
    fi
done
exit $status
