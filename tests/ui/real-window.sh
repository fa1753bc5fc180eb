#!/usr/bin/env bash
# Starts the real krm2468-updater under Xvfb with the xcb platform, waits until its licence
# window is mapped, and closes it with Esc: the program must end with exit code 2. Without a
# display it must print one line and end non-zero.
set -euo pipefail
updater=$1

no_display_output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$updater" 2>&1) && {
    echo "started without a display" >&2
    exit 1
}
if [[ $(printf '%s\n' "$no_display_output" | wc -l) -ne 1 || $no_display_output != *"no display"* ]]; then
    echo "without a display it printed: $no_display_output" >&2
    exit 1
fi

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime LC_ALL=C QT_QPA_PLATFORM=xcb

bash "$(dirname "$0")/../support/own-xvfb.sh" bash -c '
    "$1" & pid=$!
    for _ in $(seq 1 200); do
        if xwininfo -root -tree 2>/dev/null | grep -q "\"KRM-2468 Licensing Agreement\""; then
            window=$(xwininfo -root -tree | grep "\"KRM-2468 Licensing Agreement\"" | head -1 | awk "{print \$1}")
            state=$(xwininfo -id "$window" | awk "/Map State/ {print \$3}")
            echo "licence window $window: $state"
            [[ $state == IsViewable ]] || { kill $pid; exit 1; }
            xdotool key --window "$window" Escape 2>/dev/null || true
            status=0
            wait $pid || status=$?
            echo "exit code $status"
            [[ $status -eq 2 ]]
            exit
        fi
        sleep 0.1
    done
    echo "the licence window never appeared" >&2
    kill $pid
    exit 1
' _ "$updater"
