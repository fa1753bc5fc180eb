# A KRM-2468-shaped uhid device: the hidraw backend lists it, CHidDevice matches it, a written
# report comes back through the kernel, and an unplug ends a blocked read at once.
krm-uhid-probe --echo &
probe=$!
krm-hidraw-check --expect=match --echo --unplug-pid=$probe
status=$?
kill $probe 2>/dev/null
wait $probe
exit $status
