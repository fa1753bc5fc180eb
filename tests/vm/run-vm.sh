#!/usr/bin/env bash
# Boots the VM tier's image under qemu, runs the named scenarios inside and reads their
# results from the serial console. Exits 0 only when every scenario printed PASS.
#
#   run-vm.sh --kernel FILE --initrd FILE [--log FILE] [--timeout SECONDS] SCENARIO...
#
# Uses TCG software emulation, or KVM with KRM_VM_ACCEL=kvm when /dev/kvm is usable. qemu is killed after
# --timeout seconds (default 300); on any failure the whole console is printed.
set -euo pipefail

kernel='' initrd='' log='' timeout_s=300 memory_mb=320
scenarios=()
while [[ $# -gt 0 ]]; do
    case $1 in
    --kernel) kernel=$2; shift 2 ;;
    --initrd) initrd=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    -*) echo "run-vm: unknown option $1" >&2; exit 2 ;;
    *) scenarios+=("$1"); shift ;;
    esac
done
if [[ -z $kernel || -z $initrd || ${#scenarios[@]} -eq 0 ]]; then
    echo "usage: run-vm.sh --kernel FILE --initrd FILE [--log FILE] [--timeout S] SCENARIO..." >&2
    exit 2
fi
command -v qemu-system-x86_64 >/dev/null ||
    { echo "run-vm: qemu-system-x86_64 is missing: run 'bash scripts/install-deps.sh vm'" >&2; exit 1; }
[[ -r $kernel && -r $initrd ]] || { echo "run-vm: no image: run build-image.sh first" >&2; exit 1; }

if [[ -z $log ]]; then
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
fi
: >"$log"

# Software emulation unless KVM is asked for: a /dev/kvm that opens is no proof that KVM runs
# (inside some sandboxes it takes the guest and never lets it boot).
accel=tcg
[[ ${KRM_VM_ACCEL:-tcg} == kvm && -r /dev/kvm && -w /dev/kvm ]] && accel=kvm
list=$(IFS=,; echo "${scenarios[*]}")
# Each scenario inside gets what is left of the boot's time, less the boot itself.
limit=$((timeout_s > 60 ? timeout_s - 45 : timeout_s))

start=$(date +%s.%N)
status=0
timeout -k 5 "$timeout_s" qemu-system-x86_64 \
    -machine pc,accel=$accel -m "$memory_mb" -smp 1 \
    -nographic -nodefaults -no-user-config -no-reboot \
    -serial "file:$log" -monitor none \
    -kernel "$kernel" -initrd "$initrd" \
    -append "console=ttyS0 panic=-1 quiet krm.scenarios=$list krm.limit=$limit" \
    </dev/null >/dev/null 2>&1 || status=$?
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')

console=$(tr -d '\r' <"$log")
failed=0
if [[ $status -eq 124 || $status -eq 137 ]]; then
    echo "run-vm: qemu killed after ${timeout_s}s"
    failed=1
elif [[ $status -ne 0 ]]; then
    echo "run-vm: qemu exited with $status"
    failed=1
fi
for name in modules "${scenarios[@]}"; do
    line=$(grep -oE "KRM-RESULT $name .*" <<<"$console" | tail -n 1 || true)
    if [[ -z $line ]]; then
        echo "run-vm: $name: no result"
        failed=1
    else
        echo "${line#KRM-RESULT }"
        [[ $line == "KRM-RESULT $name PASS"* ]] || failed=1
    fi
done
grep -q "KRM-DONE$" <<<"$console" || { echo "run-vm: the VM did not finish"; failed=1; }
echo "run-vm: $accel, ${elapsed}s for boot, scenarios and power-off"

if [[ $failed -ne 0 ]]; then
    echo "----- console -----"
    echo "$console"
    echo "-------------------"
    exit 1
fi
