#!/bin/busybox sh
# /init of the VM tier's initramfs: loads the HID modules, runs the scenarios named by
# krm.scenarios= on the kernel command line, reports each as one console line
#   KRM-RESULT <name> PASS|FAIL <detail>
# then "KRM-DONE" and powers off. run-vm.sh reads these lines.

# The firmware leaves terminal codes on the current console line.
echo
/bin/busybox mkdir -p /proc /sys /dev /tmp /run /usr/bin /usr/sbin /sbin
/bin/busybox --install -s
export PATH=/krm/bin:/bin:/sbin:/usr/bin:/usr/sbin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp

# Per scenario, in seconds; run-vm.sh bounds the whole boot as well.
limit=120
scenarios=
for word in $(cat /proc/cmdline); do
    case $word in
    krm.scenarios=*) scenarios=$(echo "${word#krm.scenarios=}" | tr ',' ' ') ;;
    krm.limit=*) limit=${word#krm.limit=} ;;
    esac
done

finish() {
    echo "KRM-DONE"
    sync
    poweroff -f
    reboot -f
}

for module in $(cat /lib/modules/load.list); do
    if ! out=$(insmod "/lib/modules/$module" 2>&1); then
        echo "KRM-RESULT modules FAIL insmod $module: $out"
        finish
    fi
done
echo "KRM-RESULT modules PASS $(tr '\n' ' ' </lib/modules/load.list)"

for name in $scenarios; do
    script=/krm/scenarios/$name.sh
    if [ ! -f "$script" ]; then
        echo "KRM-RESULT $name FAIL no such scenario"
        continue
    fi
    echo "=== scenario $name"
    start=$(cut -d' ' -f1 /proc/uptime)
    timeout "$limit" sh "$script" 2>&1
    status=$?
    took=$(awk -v a="$start" -v b="$(cut -d' ' -f1 /proc/uptime)" 'BEGIN { printf "%.1f", b - a }')
    # What a failed scenario left running would disturb the next one.
    kill -9 -1 2>/dev/null
    waited=0
    while [ -n "$(ls /sys/class/hidraw 2>/dev/null)" ] && [ $waited -lt 30 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if [ "$status" -eq 0 ]; then
        echo "KRM-RESULT $name PASS ${took}s"
    elif [ "$status" -eq 143 ] || [ "$status" -eq 124 ]; then
        echo "KRM-RESULT $name FAIL timed out after ${limit}s"
    else
        echo "KRM-RESULT $name FAIL exit $status after ${took}s"
    fi
done
finish
