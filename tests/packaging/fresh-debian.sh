#!/usr/bin/env bash
# The Debian package on a fresh Debian 12: debootstrap a minimal bookworm, `apt-get install` the
# .deb there (apt pulls what shlibdeps named), then start krm2468-updater the way a desktop does,
# from its desktop entry (`gio launch`, as GNOME's launcher), under Xvfb, and close its window.
# Needs root (debootstrap, chroot) and the Debian mirror this machine's apt uses.
# Usage: fresh-debian.sh BUILD_DIR RELEASE_VERSION
set -euo pipefail
build=$1 version=$2
package=krm2468-fw-updater
# The mirror this machine's apt uses for bookworm, which is the one it can reach.
host_mirror() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 2>/dev/null |
        awk '$2 == "bookworm" && !found { print $1; found = 1 }' || true
}
mirror=${KRM_DEBIAN_MIRROR:-$(host_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}
entry=/usr/share/applications/io.github.krm2468.FwUpdater.desktop

# debootstrap and chroot need root; a user with sudo, as scripts/install-deps.sh expects, has it.
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "fresh-debian.sh needs root or sudo" >&2; exit 1; }
    exec sudo -E bash "$0" "$@"
fi
work=$build/fresh-debian
root=$work/root
cleanup() {
    for mount in "$root/proc" "$root/dev"; do
        mountpoint -q "$mount" && umount -l "$mount"
    done
    rm -rf "$work"
}
cleanup
trap cleanup EXIT
mkdir -p "$work"

step() { echo "--- $* ($SECONDS s)"; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

step "debootstrap bookworm (minbase)"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log" >&2; exit 1; }
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"

step "cpack"
cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=${package}_${version}_$(dpkg --print-architecture).deb
cp "$work/pkg/$deb" "$root/tmp/$deb"

step "apt-get install ./$deb"
in_root apt-get update -q >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$deb" >"$work/apt.log" 2>&1 ||
    { tail -30 "$work/apt.log" >&2; exit 1; }
in_root dpkg-query -W -f='${Status}\n' "$package" | grep -qx "install ok installed"
for program in krm2468-updater krm2468-tool krm2468-emulator; do
    if in_root ldd "/usr/bin/$program" | grep "not found"; then
        echo "FAIL: $program misses libraries on a fresh system" >&2
        exit 1
    fi
done
in_root krm2468-tool --version | grep -qx "krm2468-tool $version"
in_root test -f /lib/udev/rules.d/70-krm2468.rules

# The display and the launcher are the test's, not the package's.
step "start from the desktop entry"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    xvfb xauth x11-utils xdotool libglib2.0-bin procps >/dev/null 2>&1
cat >"$root/tmp/launch.sh" <<LAUNCH
set -euo pipefail
Xvfb :7 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
trap 'kill \$!' EXIT
export DISPLAY=:7 XDG_RUNTIME_DIR=/tmp/runtime
mkdir -m 700 -p \$XDG_RUNTIME_DIR
for i in \$(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
gio launch $entry
window=
for i in \$(seq 150); do
    window=\$(xdotool search --onlyvisible --name '^KRM-2468 FW-Updater\$' 2>/dev/null | head -1) || true
    [[ -n \$window ]] && break
    sleep 0.2
done
[[ -n \$window ]] || { echo "FAIL: no window from the desktop entry" >&2; exit 1; }
xwininfo -id "\$window" | grep -q 'Map State: IsViewable'
pgrep -x krm2468-updater >/dev/null
echo "window \$window is viewable"
# Esc declines the licence, which ends the program; the window may be gone before xdotool is done.
xdotool key --window "\$window" Escape 2>/dev/null || true
for i in \$(seq 100); do pgrep -x krm2468-updater >/dev/null || exit 0; sleep 0.1; done
echo "FAIL: krm2468-updater still runs after Esc" >&2
exit 1
LAUNCH
in_root bash /tmp/launch.sh

step "apt-get remove"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q "$package" >/dev/null
in_root test ! -e /usr/bin/krm2468-updater
step "passed"
