#!/usr/bin/env bash
# krm2468-tool.exe updates the emulated device under wine. With a native krm2468-tool beside it,
# the two outputs must be the same apart from CRLF line ends; without one, the update must finish
# with the new versions shown. Then a package in a folder with a Japanese and Chinese name is
# written and read back, through the wide (UTF-16) file names.
# Usage: tool-smoke.sh EMULATOR TOOL_EXE [NATIVE_TOOL]
set -euo pipefail
emulator=$1
tool=$2
native=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$emulator" "$tool" --emulate update --yes >"$work/windows.raw" 2>&1
tr -d '\r' <"$work/windows.raw" >"$work/windows.txt"

if [[ -n $native && -x $native ]]; then
    "$native" --emulate update --yes >"$work/linux.txt" 2>&1
    diff -u "$work/linux.txt" "$work/windows.txt"
    echo "same output as $native"
else
    grep -qx 'Firmware has been updated.' "$work/windows.txt"
    grep -qx '  FWUP  3.13' "$work/windows.txt"
    echo "no native tool to compare with: the update finished"
fi

# wine turns the arguments into UTF-16 from the locale's encoding, so the locale must be UTF-8.
folder="$work/ファーム 固件"
mkdir -p "$folder"
LC_ALL=C.UTF-8 "$emulator" "$tool" export-carried "$folder/更新.bin" >/dev/null
test -s "$folder/更新.bin"
LC_ALL=C.UTF-8 "$emulator" "$tool" inspect "$folder/更新.bin" >"$work/inspect.txt"
grep -q 'FWUP' "$work/inspect.txt"
echo "a package in '$(basename "$folder")' was written and read"
