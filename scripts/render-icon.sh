#!/usr/bin/env bash
# Renders the application icon's PNGs from its SVG sources into resources/icon/.
# Usage: scripts/render-icon.sh
#   16 and 32 px come from krm2468-small.svg (16-unit pixel grid), 24 px from krm2468-24.svg
#   (24-unit grid), 48 and 256 px from krm2468.svg. Every PNG is 32-bit RGBA.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v rsvg-convert >/dev/null; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Installing: librsvg2-bin"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends librsvg2-bin
fi

dir=resources/icon
render() {  # render SOURCE SIZE
    local out=$dir/krm2468-$2.png
    rsvg-convert --format=png --width="$2" --height="$2" --keep-aspect-ratio "$dir/$1" -o "$out"
    # PNG header: bit depth at byte 24, colour type at byte 25 (8 and 6 mean 8-bit RGBA).
    local depth_type
    depth_type=$(od -An -tu1 -j24 -N2 "$out" | tr -s ' ')
    [[ $depth_type == " 8 6" ]] || { echo "$out is not 32-bit RGBA (depth, type:$depth_type)" >&2; exit 1; }
    echo "$out"
}

render krm2468-small.svg 16
render krm2468-24.svg 24
render krm2468-small.svg 32
render krm2468.svg 48
render krm2468.svg 256
