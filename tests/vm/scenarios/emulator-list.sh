# krm2468-emulator through the kernel: the tool lists it in normal mode with its product, and
# the device link's own matching rule opens it; after Ctrl+C it is gone.
. /krm/lib.sh
start_emulator
krm2468-tool list
krm2468-tool --json list | grep -q '"product":16417,"mode":1' || fail "not listed as 0x4021 in mode 1"
krm-hidraw-check --expect=match || fail "CHidDevice does not match the emulated device"
stop_emulator
wait_until 20 sh -c '! ls /sys/class/hidraw/hidraw* >/dev/null 2>&1' || fail "node left behind"
krm2468-tool --json list | grep -q '"devices":\[\]' || fail "still listed after the emulator ended"
