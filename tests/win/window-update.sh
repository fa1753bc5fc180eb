#!/usr/bin/env bash
# The window on Windows, end to end under wine: krm2468-updater-demo (the updater on one emulated
# KRM-2468, with the device's panel beside it) on a private Xvfb display with openbox, driven by
# key presses and clicks as a person drives it. The licence window maps with its title and is
# accepted (a click on "Accept", Enter); the panel's "Ten times faster" is clicked, so the update's
# fixed pauses take a tenth of their real time; F1 opens About and Esc closes it; a click on Start
# starts the update; the main window's status line says "Firmware has been updated."; the panel
# shows the device with new versions; a click on the finished window's "Close" ends the program
# with exit code 2. Control texts are read with win-window-texts (WM_GETTEXT from another
# process). First, the real krm2468-updater.exe (no device under wine) must map its licence window
# and end with exit code 2 on Esc.
# KRM_WINDOW_SHOTS=DIR keeps a screenshot of the licence, main, progress and finished windows there.
set -euo pipefail
wine=$1 updater=$2 texts=$3 real=$4

# A prefix of its own, made once: this test's display and window manager stay out of the prefix
# the tier's other binaries run in at the same time.
export WINEPREFIX=$(cd "$(dirname "$texts")" && pwd)/window-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d LC_ALL=C.UTF-8 LANG=C.UTF-8
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    # Away from the test's output, as in the tier: services started here would keep a pipe open.
    wineboot --init >"$work/boot.txt" 2>&1 || { cat "$work/boot.txt" >&2; exit 1; }
    # The prefix's services started with no display; left running, they would serve the
    # test's windows without one, and every window of the first run would fail.
    wineserver -k 2>/dev/null || true
fi

bash "$(dirname "$0")/../support/own-xvfb.sh" --openbox bash -c '
    set -u
    wine=$1 updater=$2 texts=$3 work=$4 real=$5 shots=${KRM_WINDOW_SHOTS:-}
    "$wine" "$real" >"$work/real.txt" 2>&1 & pid=$!
    fail() {
        echo "FAIL: $*" >&2
        cat "$work"/*.txt >&2 2>/dev/null
        kill $pid 2>/dev/null
        exit 1
    }
    running() { kill -0 $pid 2>/dev/null; }
    # The window titled $1, once it is mapped and has the keyboard focus.
    focused_window() {
        for _ in $(seq 1 300); do
            window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
            if [[ -n $window ]]; then
                timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null || true
                [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]] && { echo "$window"; return; }
            fi
            sleep 0.1
        done
    }
    keys() { xdotool key --delay 150 "$@"; sleep 0.5; }
    controls() { timeout 20 "$wine" "$texts" "$1" 2>/dev/null | tr -d "\r"; }
    # Waits up to $3 seconds for a control of window $1 to show text $2.
    wait_for_text() {
        local until=$((SECONDS + $3))
        while ((SECONDS < until)); do
            controls "$1" | grep -qF -- "$2" && return 0
            running || return 1
            sleep 0.5
        done
        return 1
    }
    # A click in the middle of control $2 of window $1.
    click() {
        local place
        place=$(controls "$1" | awk -v id="$2" "\$1 == id {print \$2 + int(\$4 / 2), \$3 + int(\$5 / 2)}")
        [[ -n $place ]] || fail "no control $2 in $1"
        xdotool mousemove --sync $place click 1
        sleep 0.5
    }
    shot() { [[ -z $shots ]] || xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$1.png"; }

    ended_with() {  # $1: the exit code the program must end with, within 5 s; $2: what ended it
        for _ in $(seq 1 50); do running || break; sleep 0.1; done
        running && fail "$2 did not end the program"
        status=0
        wait $pid || status=$?
        echo "exit code $status"
        [[ $status -eq $1 ]] || fail "the program ended with $status, not $1"
    }

    [[ -n $(focused_window "KRM-2468 Licensing Agreement") ]] ||
        fail "krm2468-updater.exe: the licence window never had the focus"
    keys Escape
    ended_with 2 Esc
    # Wine writes to a file, not a pipe: its server inherits the output and keeps a pipe open.
    "$wine" "$updater" >"$work/updater.txt" 2>&1 & pid=$!
    licence=$(focused_window "KRM-2468 Licensing Agreement")
    [[ -n $licence ]] || fail "the licence window never had the focus"
    echo "licence window $licence"
    wait_for_text "KRM-2468 Licensing Agreement" "Accept all terms of the license agreement" 10 ||
        fail "the licence window shows no choice to accept"
    shot licence
    # OK is disabled until the agreement is accepted: Enter does nothing yet.
    keys Return
    running || fail "Enter with no choice made ended the program"
    click "KRM-2468 Licensing Agreement" 1002
    keys Return

    main=$(focused_window "KRM-2468 FW-Updater")
    [[ -n $main ]] || fail "the main window never had the focus after the licence"
    echo "main window $main"
    wait_for_text "KRM-2468 FW-Updater" "press the \"Start\" button." 60 ||
        fail "the main window never became ready: $(controls "KRM-2468 FW-Updater" | tr "\n" "|")"
    wait_for_text "Emulated device" "UAMC 3.12, FWUP 3.12" 10 ||
        fail "the device panel does not show the device: $(controls "Emulated device" | tr "\n" "|")"
    click "Emulated device" 3009
    shot main
    [[ -n $(focused_window "KRM-2468 FW-Updater") ]] ||
        fail "the main window never had the focus back from the panel"
    # F1 opens About (an item of the system menu); Esc closes it again.
    keys F1
    [[ -n $(focused_window "About KRM-2468 FW-Updater") ]] || fail "F1 opened no About window"
    keys Escape
    [[ -n $(focused_window "KRM-2468 FW-Updater") ]] || fail "Esc left the About window open"
    click "KRM-2468 FW-Updater" 1005
    [[ -z $shots ]] || { sleep 3; shot progress; }
    wait_for_text "KRM-2468 FW-Updater" "Firmware has been updated." 180 ||
        fail "no update: $(controls "KRM-2468 FW-Updater" | tr "\n" "|")"
    echo "status: Firmware has been updated."
    shot updated
    wait_for_text "Emulated device" "Normal mode" 10 ||
        fail "the device never came back: $(controls "Emulated device" | tr "\n" "|")"
    versions=$(controls "Emulated device" | grep -o "UAMC .*, FWUP .*") || true
    echo "device: $versions"
    [[ -n $versions && $versions != "UAMC 3.12, FWUP 3.12" ]] || fail "the device kept its versions"
    focused_window "KRM-2468 FW-Updater" >/dev/null
    controls "KRM-2468 FW-Updater" | grep -qE "^1006 .*Close\$" ||
        fail "the finished window has no \"Close\": $(controls "KRM-2468 FW-Updater" | tr "\n" "|")"
    click "KRM-2468 FW-Updater" 1006
    ended_with 2 "Close"
' _ "$wine" "$updater" "$texts" "$work" "$real"
