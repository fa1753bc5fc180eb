# Helpers the scenarios source: /krm/lib.sh in the image.

emulator=

fail() {
    echo "FAIL: $*"
    [ -z "$emulator" ] || kill "$emulator" 2>/dev/null
    exit 1
}

# wait_until TENTHS COMMAND...: runs COMMAND every 0.1 s until it succeeds; false on time-out.
wait_until() {
    tenths=$1
    shift
    while ! "$@" >/dev/null 2>&1; do
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
        tenths=$((tenths - 1))
    done
}

# The tool lists a KRM-2468 in mode $1 (1 normal, 2 update).
listed_in_mode() {
    krm2468-tool --json list | grep -q "\"mode\":$1"
}

# start_emulator [SETTINGS]: the emulator in the background (pid in $emulator), and waits until
# the tool lists it.
start_emulator() {
    krm2468-emulator "$@" &
    emulator=$!
    wait_until 100 listed_in_mode "[12]" || fail "the emulated KRM-2468 was never listed"
}

stop_emulator() {
    kill "$emulator" 2>/dev/null
    wait "$emulator"
}

# uhid drops output reports it cannot queue, and says so only in the kernel log.
no_dropped_reports() {
    if dmesg | grep -q "Output queue is full"; then
        dmesg | grep "Output queue is full" | tail -n 3
        fail "uhid dropped output reports"
    fi
}
