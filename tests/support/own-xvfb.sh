#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own (1024x768, 24 bits), with openbox managing it when
# the first argument is --openbox. The server picks a free display number itself (-displayfd) and
# writes it once it accepts connections, so tests that run side by side never race for one number
# as xvfb-run -a lets them.
set -euo pipefail
with_openbox=0
if [[ ${1:-} == --openbox ]]; then
    with_openbox=1
    shift
fi

work=$(mktemp -d)
server='' manager=''
cleanup() {
    [[ -z $manager ]] || kill "$manager" 2>/dev/null || true
    [[ -z $server ]] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/server.txt" 2>&1 &
server=$!
number=''
read -r -t 60 number <"$work/display" || true
if [[ -z $number ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/server.txt" >&2
    exit 1
fi
export DISPLAY=:$number

if [[ $with_openbox -eq 1 ]]; then
    openbox >/dev/null 2>&1 &
    manager=$!
    for _ in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
fi

status=0
"$@" || status=$?
exit "$status"
