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
# The carried package holds UAMC (slot 1) and FWUP (slot 2): both must run it, the rest as before.
carried=$(krm2468-tool --json inspect --carried)
[ "$(echo "$carried" | grep -o '"slot":[0-9]' | tr -d '\n')" = '"slot":1"slot":2' ] ||
    fail "the carried package is not UAMC and FWUP: $carried"
[ "$before" = '{"mode":1,"versions":["3.12","3.12","3.12","3.12","12"]}' ] ||
    fail "the emulated device did not start at 3.12: $before"
[ "$after" = '{"mode":1,"versions":["3.12","3.13","3.13","3.12","12"]}' ] ||
    fail "UAMC and FWUP must both run 3.13 after the update, the others 3.12: $after"
# hid-core logs every device it binds: the update-mode identity must have been among them.
dmesg | grep -q "0003:[0-9A-F]*:4022\." || fail "the kernel never saw the device in update mode"
no_dropped_reports
stop_emulator
