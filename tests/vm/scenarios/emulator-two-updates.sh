# Two updates of one device started at once: one takes the device's update lock and writes the
# package, the other sends nothing of an update (no restart request, no component) and says that
# another program is updating the KRM-2468. The device ends updated.
. /krm/lib.sh
busy="krm2468-tool: Another program is updating this KRM-2468; wait until it has finished."
start_emulator
krm2468-tool --trace update --yes >/tmp/one.out 2>/tmp/one.err &
one=$!
krm2468-tool --trace update --yes >/tmp/two.out 2>/tmp/two.err &
two=$!
wait $one
one_status=$?
wait $two
two_status=$?
echo "exit codes: $one_status $two_status"

# Requests in a trace: '> 80', then kind 00 and the opcode, low byte first.
restarts() { grep -c '^> 80 00 01 00 ' "$1"; }
components() { grep -c '^> 80 00 00 09 ' "$1"; }
for run in one two; do
    echo "$run: $(restarts /tmp/$run.err) restart requests, $(components /tmp/$run.err) components"
    grep -v '^[<>] ' /tmp/$run.err
done
if [ $one_status -eq 0 ]; then writer=one refused=two; else writer=two refused=one; fi
[ $((one_status + two_status)) -eq 1 ] || fail "not exactly one update succeeded"
grep -qxF "$busy" /tmp/$refused.err || fail "the refused update did not say why"
[ "$(restarts /tmp/$refused.err)" -eq 0 ] || fail "the refused update asked for a restart"
[ "$(components /tmp/$refused.err)" -eq 0 ] || fail "the refused update wrote a component"
[ "$(components /tmp/$writer.err)" -gt 0 ] || fail "the writer wrote no component"
wait_until 100 listed_in_mode 1 || fail "the device did not come back in normal mode"
after=$(krm2468-tool --json versions)
echo "after: $after"
echo "$after" | grep -q '"versions":\["3.12","3.13","3.13"' || fail "the device was not updated"
no_dropped_reports
stop_emulator
