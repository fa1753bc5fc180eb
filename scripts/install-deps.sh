#!/usr/bin/env bash
# Installs what the project needs from Debian's packages; does nothing when all is there.
# Usage: scripts/install-deps.sh [build|package|test|vm|deb|win]   (package and test include build;
# vm, deb and win include test)
set -euo pipefail

set_name=${1:-test}
# The window: Qt Widgets, the xcb platform plugin for X11 desktops, the Wayland one for Wayland
# desktops, and a font with Japanese and Chinese glyphs.
packages=(cmake ninja-build g++ pkg-config ccache nlohmann-json3-dev qt6-base-dev libgl-dev
          qt6-qpa-plugins qt6-wayland fonts-wqy-microhei)
if [[ $set_name == package ]]; then
    # cpack -G DEB: dpkg-shlibdeps names the libraries, and cpack finds the programs with file.
    packages+=(dpkg-dev file)
elif [[ $set_name != build ]]; then
    # xvfb, xdotool, x11-utils and openbox: the real window under a real X server and a real
    # window manager.
    # desktop-file-utils, appstream, lintian, dpkg-dev and man-db: the installed layout and the .deb.
    # dbus-daemon: a private bus for the sleep inhibitor's tests.
    # at-spi2-core and python3-pyatspi: the window read over the accessibility bus, as a screen
    # reader reads it.
    # python3-jsonschema: the report files held against docs/report.schema.json.
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format clang-tidy
               xvfb xauth xdotool x11-utils openbox desktop-file-utils appstream lintian dpkg-dev file man-db
               dbus-daemon at-spi2-core python3-pyatspi python3-jsonschema)
fi
if [[ $set_name == vm ]]; then
    packages+=(qemu-system-x86 busybox-static cpio kmod zstd xz-utils)
fi
if [[ $set_name == deb ]]; then
    # A fresh Debian 12 to install the package into.
    packages+=(debootstrap)
fi
if [[ $set_name == win ]]; then
    # The Windows cross build (posix thread model for std::thread) and wine to run what it makes;
    # googletest brings the test framework's sources, built with the cross compiler. x11-apps
    # (xwd) and netpbm: screenshots of the window under wine (KRM_WINDOW_SHOTS).
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               mingw-w64-x86-64-dev googletest wine wine64 icoutils x11-apps netpbm)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
