#!/usr/bin/env bash
# The project's test command: install, configure, build and run every test tier.
# KRM_TIERS picks tiers (default: "release asan tsan fuzz vm deb win"); each tier has its own build
# directory. Every unit test runs in the asan tier (AddressSanitizer + UBSan) and, the window's
# aside, in the tsan tier; the release build is what the vm, deb and win tiers test. The unit tier
# (the unit tests on the release build) is for a quick run by hand: `KRM_TIERS=unit`.
set -euo pipefail
cd "$(dirname "$0")/.."

tiers=${KRM_TIERS:-release asan tsan fuzz vm deb win}
jobs=$(nproc)
bash scripts/install-deps.sh test

# Line tables only (-g1): every failure and sanitizer report still names file and line, and the
# builds take a third less time than with full debug information.
configure() {  # dir, optimisation, extra cmake arguments...
    local dir=$1 opt=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt -g1 -DNDEBUG" "$@" >/dev/null
}

# The sanitizer tiers build at -O1: half the compile time of -O2 under the sanitizers, which is
# what they spend most of their time on, and the optimisation level their docs advise.
sanitizer_opt=-O1

for tier in $tiers; do
    echo "=== tier: $tier (at ${SECONDS}s)"
    case $tier in
    release)
        # Our own sources stay as clang-format writes them.
        find app bench cli demo device emulator firmware framework fuzz platform preflight report \
            resources tests uhid ui workers \( -name '*.cpp' -o -name '*.h' \) -print0 |
            xargs -0 clang-format --dry-run -Werror
        # The dialogs stand on the framework's interface alone, never on Qt.
        bash scripts/check-qt-free.sh .
        configure build -O2 -DKRM_BUILD_UNIT_TESTS=OFF
        cmake --build build -j "$jobs"
        # The core under clang-tidy's bugprone and concurrency checks (.clang-tidy).
        find platform device firmware workers -maxdepth 1 -name '*.cpp' -print0 |
            xargs -0 -P "$jobs" -n 8 clang-tidy -p build --quiet 2>/dev/null
        ;;
    unit)
        configure build -O2 -DKRM_BUILD_UNIT_TESTS=ON
        cmake --build build -j "$jobs"
        ctest --test-dir build -L unit -j "$jobs" --output-on-failure
        ;;
    asan)
        configure build-asan "$sanitizer_opt" -DKRM_SANITIZE=address -DKRM_BUILD_BENCH=OFF
        cmake --build build-asan -j "$jobs"
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp \
            ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure
        ;;
    tsan)
        configure build-tsan "$sanitizer_opt" -DKRM_SANITIZE=thread -DKRM_BUILD_BENCH=OFF \
            -DKRM_BUILD_UI=OFF
        cmake --build build-tsan -j "$jobs"
        TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -L unit -j "$jobs" --output-on-failure
        ;;
    fuzz)
        configure build-fuzz -O2 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DKRM_BUILD_FUZZ=ON -DKRM_BUILD_TESTS=OFF -DKRM_BUILD_BENCH=OFF -DKRM_BUILD_UI=OFF
        cmake --build build-fuzz -j "$jobs"
        ctest --test-dir build-fuzz -L fuzz -j "$jobs" --output-on-failure
        ;;
    vm)
        bash scripts/install-deps.sh vm
        configure build -O2
        cmake --build build -j "$jobs"
        ctest --test-dir build -L vm --output-on-failure
        ;;
    deb)
        bash scripts/install-deps.sh deb
        configure build -O2
        cmake --build build -j "$jobs"
        ctest --test-dir build -L deb --output-on-failure
        ;;
    win)
        # The core, krm2468-tool and the window (on the framework's Win32 face) cross-built for
        # Windows; every test binary run once under wine, and the window driven end to end.
        bash scripts/install-deps.sh win
        # Without its debugger (winedbg disabled) a crash ends the program at once and the binary
        # is run again, instead of waiting out the 300 s limit in a debugger nobody reads.
        export WINEPREFIX=$PWD/build-win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
        mkdir -p "$WINEPREFIX"
        # The release tier's native build, when there, is what the Windows outputs are compared with.
        configure build-win -O2 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
            -DKRM_BUILD_UI=ON -DKRM_BUILD_BENCH=OFF -DKRM_NATIVE_BUILD="$PWD/build"
        wineserver -p  # one server for the whole tier rather than one per wine start
        trap 'wineserver -k 2>/dev/null || true' EXIT
        # The prefix's services start now, away from the build's output: started by a build step
        # they would keep its pipe open, and the build would wait on them for good.
        wineboot --init >/dev/null 2>&1
        cmake --build build-win -j "$jobs"
        # Sped-up clocks under wine on a loaded machine now and then miss a deadline: a binary
        # that fails is run once more, and only a second failure fails the tier.
        ctest --test-dir build-win -L win -j "$jobs" --output-on-failure --repeat until-pass:2
        ;;
    *)
        echo "unknown tier: $tier" >&2
        exit 2
        ;;
    esac
done
echo "=== all tiers passed in ${SECONDS}s"
