# A whole update through the kernel: the device restarts into update mode (0x4022) and back,
# takes every carried component, and then reports the carried version.
. /krm/lib.sh
start_emulator
before=$(krm2468-tool --json versions)
echo "before: $before"
krm2468-tool update --yes >/tmp/update.log 2>&1
status=$?
grep -v "progress\|%" /tmp/update.log
[ $status -eq 0 ] || fail "update exited with $status"
wait_until 100 listed_in_mode 1 || fail "the device did not come back in normal mode"
after=$(krm2468-tool --json versions)
echo "after: $after"
echo "$after" | grep -q '"3.13"' || fail "no component reports 3.13 after the update"
[ "$after" != "$before" ] || fail "versions unchanged"
# hid-core logs every device it binds: the update-mode identity must have been among them.
dmesg | grep -q "0003:[0-9A-F]*:4022\." || fail "the kernel never saw the device in update mode"
no_dropped_reports
stop_emulator
