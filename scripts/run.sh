#!/usr/bin/env bash
# Installs what is missing, builds, and starts krm2468-updater-demo: the updater window on an
# emulated KRM-2468 at 3.12, with the "Emulated device" panel beside it. Without a display it runs
# the same update in the terminal with krm2468-tool.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRM_BUILD_TESTS=OFF \
    -DKRM_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target krm2468-updater-demo krm2468-tool

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    exec build-run/demo/krm2468-updater-demo
fi
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the same update in the"
echo "terminal with 'krm2468-tool --emulate update'."
exec build-run/cli/krm2468-tool --emulate update --yes
