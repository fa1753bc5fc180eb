#!/usr/bin/env bash
# The real krm2468-updater under Xvfb and a real window manager (openbox), driven by real key
# events (xdotool) as a person at the keyboard drives it: the licence is accepted with Tab, Space
# and Enter; Enter in the ready main window does nothing, whatever has the focus; Esc then ends the
# program with exit code 2. The offscreen tests deliver keys the same way (tests/ui/UserInput);
# this holds them against a real X server and window manager.
set -euo pipefail
updater=$1

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime LC_ALL=C QT_QPA_PLATFORM=xcb

bash "$(dirname "$0")/../support/own-xvfb.sh" --openbox bash -c '
    set -u
    "$1" & pid=$!
    fail() { echo "FAIL: $*" >&2; kill $pid 2>/dev/null; exit 1; }
    # The window named $1, once it is mapped and has the keyboard focus.
    focused_window() {
        for _ in $(seq 1 200); do
            window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
            if [[ -n $window ]]; then
                xdotool windowactivate --sync "$window" 2>/dev/null || true
                [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]] && { echo "$window"; return; }
            fi
            sleep 0.1
        done
    }
    running() { kill -0 $pid 2>/dev/null; }
    # Keys go to whatever has the focus, as a keyboard sends them.
    keys() { xdotool key --delay 150 "$@"; sleep 0.5; }

    licence=$(focused_window "KRM-2468 Licensing Agreement")
    [[ -n $licence ]] || fail "the licence window never had the focus"
    echo "licence window $licence"
    # OK is disabled until a choice is made: Enter does nothing yet.
    keys Return
    running || fail "Enter with no choice made ended the program"
    [[ -n $(xdotool search --onlyvisible --name "^KRM-2468 Licensing Agreement\$" 2>/dev/null) ]] ||
        fail "Enter with no choice made closed the licence window"
    # Cancel has the focus; Tab reaches the licence text, then "Accept"; Space chooses it, Enter
    # accepts.
    keys Tab Tab space Return

    main=$(focused_window "KRM-2468 FW-Updater")
    [[ -n $main ]] || fail "the main window never had the focus after the licence"
    echo "main window $main"
    sleep 1
    # Enter on the focused control (the Cancel button), then on each control Tab reaches.
    for press in Return "Tab Return" "Tab Return" "Tab Return"; do
        keys $press
        running || fail "Enter ($press) in the ready window ended the program"
    done
    keys Escape
    status=0
    for _ in $(seq 1 50); do running || break; sleep 0.1; done
    running && fail "Esc did not end the program"
    wait $pid || status=$?
    echo "exit code $status"
    [[ $status -eq 2 ]] || fail "Esc ended the program with $status, not 2"
' _ "$updater"
