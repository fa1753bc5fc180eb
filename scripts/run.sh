#!/usr/bin/env bash
# Installs what is missing, builds, and updates an emulated KRM-2468 from 3.12 to the carried 3.13.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRM_BUILD_TESTS=OFF \
    -DKRM_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target krm2468-tool
exec build-run/cli/krm2468-tool --emulate update --yes "$@"
