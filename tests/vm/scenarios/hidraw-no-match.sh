# Devices that are no KRM-2468 are passed over: another vendor, and our identifiers with
# 63-byte reports. With both present, a real one listed after them is still found.
fail() {
    echo "FAIL: $*"
    kill $others 2>/dev/null
    exit 1
}
krm-uhid-probe --vendor=other &
others=$!
krm-uhid-probe --input-bytes=63 --output-bytes=63 &
others="$others $!"
krm-hidraw-check --vendor=other --expect=no-match || fail "another vendor matched"
krm-hidraw-check --expect=no-match || fail "63-byte reports matched"

krm-uhid-probe --echo &
others="$others $!"
waited=0
while [ "$(ls /sys/class/hidraw | wc -l)" -lt 3 ]; do
    [ $waited -lt 100 ] || fail "the third device never appeared"
    sleep 0.1
    waited=$((waited + 1))
done
krm-hidraw-check --expect=match --echo || fail "the KRM-2468 behind the others was not found"
kill $others
wait
