#!/usr/bin/env bash
# Writes a PNG of every dialog and message box, in English, Japanese and Chinese, into DIR: the Qt
# face offscreen, then the Win32 face under wine (wine-*.png) when the Windows build tree build-win
# is there (KRM_TIERS=win bash scripts/test.sh makes it).
# Usage: bash scripts/screenshots.sh DIR
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 DIR" >&2; exit 2; }
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target ui_screenshots
build/tests/ui/ui_screenshots "$out"
if [[ -f build-win/build.ninja ]]; then
    cmake --build build-win --target dialog_screenshots
    bash tests/dialogs/screenshots/wine-screenshots.sh build-win/tests/dialogs/dialog_screenshots.exe "$out"
fi
