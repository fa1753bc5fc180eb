#!/usr/bin/env bash
# The demo's windows as a screen reader sees them: krm2468-updater-demo under Xvfb and openbox, on
# a private session bus with its own accessibility bus, read through AT-SPI by accessibility.py
# (pyatspi). Skips (exit code 77) only when a package it needs is missing.
set -euo pipefail
demo=$1
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

missing=()
for tool in Xvfb openbox xdotool dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -x $launcher ]] || missing+=(at-spi2-core)
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || missing+=(python3-pyatspi)
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "SKIP: missing ${missing[*]}; scripts/install-deps.sh test installs them"
    exit 77
fi

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
# Qt offers its accessibility tree only when asked; nothing here runs a screen reader to ask.
export XDG_RUNTIME_DIR=$runtime LC_ALL=C QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

dbus-run-session -- bash "$here/../support/own-xvfb.sh" --openbox bash -c '
    set -u
    demo=$1 helper=$2 launcher=$3
    "$launcher" --launch-immediately >/dev/null 2>&1 & bus=$!
    trap "kill $bus 2>/dev/null" EXIT
    owned() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
    }
    for _ in $(seq 1 100); do
        owned && break
        sleep 0.1
    done
    owned || { echo "FAIL: the accessibility bus never started"; exit 1; }
    "$demo" & pid=$!
    status=0
    /usr/bin/python3 "$helper" || status=$?
    if [[ $status -eq 0 ]]; then
        for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        kill -0 $pid 2>/dev/null && { echo "FAIL: Esc after the update did not end the demo"; status=1; }
    fi
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    exit $status
' _ "$demo" "$here/accessibility.py" "$launcher"
