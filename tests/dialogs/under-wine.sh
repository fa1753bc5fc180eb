#!/usr/bin/env bash
# dialog_tests.exe under wine, on a private Xvfb display with openbox: wine's windows take the
# keyboard focus from the window manager, as on a desktop. The wine prefix is made once, beside
# the binary, so each build tree (each tier) has its own. Extra arguments go to the binary.
set -euo pipefail
wine=$1 tests=$2
shift 2

export WINEPREFIX=$(cd "$(dirname "$tests")" && pwd)/dialog-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d LC_ALL=C.UTF-8 LANG=C.UTF-8
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >"$work/boot.txt" 2>&1 || { cat "$work/boot.txt" >&2; exit 1; }
    # The prefix's services started with no display; left running, they would serve the
    # test's windows without one, and every window of the first run would fail.
    wineserver -k 2>/dev/null || true
fi

status=0
bash "$(dirname "$0")/../support/own-xvfb.sh" --openbox bash -c '
    wine=$1 tests=$2 out=$3
    shift 3
    # Wine writes to a file, not a pipe: its server inherits the output and keeps a pipe open.
    "$wine" "$tests" "$@" >"$out" 2>&1
' _ "$wine" "$tests" "$work/out.txt" "$@" || status=$?
tr -d '\r' <"$work/out.txt"
exit $status
