#!/usr/bin/env bash
# Installs what is missing, builds the four plug-ins (Release) and installs them to ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs" --target GorvelFX_VST3 WistrelFX_VST3 ZelvikFX_VST3 HollvaneChain_VST3
mkdir -p "$HOME/.vst3"
shopt -s nullglob
for bundle in build/*/*_artefacts/Release/VST3/*.vst3; do
    name=$(basename "$bundle")
    rm -rf "$HOME/.vst3/$name"
    cp -R "$bundle" "$HOME/.vst3/$name"
    echo "installed $HOME/.vst3/$name"
done
