#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need; does nothing when all are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev
  libfreetype-dev libfontconfig-dev libjpeg-dev libpng-dev zlib1g-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale for the tests that restore state the way a host in a German locale does.
# Listed in /etc/locale.gen, where Debian keeps the locales it builds: every upgrade or
# reconfiguration of `locales` rebuilds its archive from that list and drops what is not on it.
locale_gen=/etc/locale.gen
entry='de_DE.UTF-8 UTF-8'
listed() { [ -f "$locale_gen" ] && grep -qE '^de_DE\.UTF-8 UTF-8 *$' "$locale_gen"; }
present() { locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; }  # no -q: an early exit could fail locale -a under pipefail
if ! listed || ! present; then
  if ! listed; then
    if [ -f "$locale_gen" ] && grep -qE '^[# ]*de_DE\.UTF-8 UTF-8 *$' "$locale_gen"; then
      $sudo sed -i -E '0,/^[# ]*de_DE\.UTF-8 UTF-8 *$/s//'"$entry"'/' "$locale_gen"
    else
      # On a line of its own, also after a last line without its newline.
      lead=""
      [ -s "$locale_gen" ] && [ -n "$(tail -c1 "$locale_gen")" ] && lead=$'\n'
      printf '%s%s\n' "$lead" "$entry" | $sudo tee -a "$locale_gen" >/dev/null
    fi
  fi
  $sudo locale-gen
  present || { echo "deps.sh: locale-gen did not make $entry" >&2; exit 1; }
fi
