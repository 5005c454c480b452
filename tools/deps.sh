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
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
