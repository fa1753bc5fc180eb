# An unplug in the middle of a transfer: the tool reports -11 and exits with the failure code
# instead of hanging. The time it took is printed; the bound only tells a hang from a slow VM
# (software emulation), so it says nothing of speed.
. /krm/lib.sh
uptime_s() { cut -d' ' -f1 /proc/uptime; }
start_emulator unplug=block:5
wait_until 50 listed_in_mode 1 || fail "not in normal mode"
krm2468-tool update --yes >/tmp/update.log 2>&1 &
tool=$!
# Through the restart into update mode, then until the fault takes the device away.
wait_until 300 listed_in_mode 2 || fail "never reached update mode"
wait_until 600 sh -c '[ -z "$(ls /sys/class/hidraw)" ]' || fail "the device never left"
gone=$(uptime_s)
wait $tool
status=$?
ended=$(uptime_s)
cat /tmp/update.log
took=$(awk -v a="$gone" -v b="$ended" 'BEGIN { printf "%.1f", b - a }')
echo "update exited with $status, ${took}s after the device left"
[ $status -eq 1 ] || fail "exit code $status, not the failure code 1"
grep -q -- "-11" /tmp/update.log || fail "no status -11"
awk -v t="$took" 'BEGIN { exit !(t <= 60) }' || fail "the tool hung: ${took}s after the unplug"
stop_emulator
