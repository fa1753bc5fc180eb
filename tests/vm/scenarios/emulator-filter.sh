# What is no KRM-2468 stays unlisted: a device of another vendor, and one with our identifiers
# but 63-byte reports. With both present the emulated device is still found, and only it.
. /krm/lib.sh
krm-uhid-probe --vendor=other &
others=$!
krm-uhid-probe --input-bytes=63 --output-bytes=63 &
others="$others $!"
wait_until 100 sh -c '[ "$(ls /sys/class/hidraw | wc -l)" -ge 2 ]' || fail "probes never appeared"
krm2468-tool list
krm2468-tool --json list | grep -q '"devices":\[\]' || fail "a foreign device was listed"

start_emulator
krm2468-tool list
[ "$(krm2468-tool --json list | grep -o '"path"' | wc -l)" -eq 1 ] ||
    fail "not exactly one device listed"
krm2468-tool --json versions | grep -q '"versions":\["3.12"' || fail "versions not read"
stop_emulator
kill $others
wait
