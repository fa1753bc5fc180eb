#!/usr/bin/env bash
# The carried package the generator wrote under wine is byte for byte the native generator's.
# Usage: same-package.sh WINDOWS_BIN131 NATIVE_GENERATOR
set -euo pipefail
windows=$1
generator=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generator" "$work/bin131.bin"
cmp "$windows" "$work/bin131.bin"
echo "identical: $(stat -c %s "$windows") bytes"
