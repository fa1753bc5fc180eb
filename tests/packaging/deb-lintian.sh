#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary directory, checks its control fields and
# maintainer scripts, and runs lintian on it: no error and no warning.
# Usage: deb-lintian.sh BUILD_DIR RELEASE_VERSION
set -euo pipefail
build=$1 version=$2
package=krm2468-fw-updater

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$SECONDS
if ! cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    exit 1
fi
deb=$out/${package}_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "no $deb; cpack made: $(ls "$out")" >&2; exit 1; }
echo "cpack: $((SECONDS - start)) s"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == "$package" ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
# dpkg-shlibdeps found the libraries the programs link.
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6widgets6 qt6-qpa-plugins; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

control=$out/control
dpkg-deb -e "$deb" "$control"
for script in postinst postrm; do
    [[ -x $control/$script ]] || { fail "no executable $script"; continue; }
    grep -q 'udevadm control --reload-rules && udevadm trigger --subsystem-match=hidraw' \
        "$control/$script" || fail "$script does not reload the udev rules"
    sh -n "$control/$script" || fail "$script is no valid shell script"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/krm2468-updater ./usr/share/applications/io.github.krm2468.FwUpdater.desktop \
    /rules.d/70-krm2468.rules; do
    [[ $contents == *"$path"* ]] || fail "the package lacks $path"
done
[[ $contents != *krm2468-updater-demo* ]] || fail "the package carries the demo"

start=$SECONDS
# Tags go to standard output; standard error holds lintian's own notes (such as running as root).
status=0
lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>"$out/lintian.err" || status=$?
if ((status != 0)); then
    cat "$out/lintian.err" >&2
    fail "lintian found errors or warnings (exit code $status)"
fi
echo "lintian: $((SECONDS - start)) s"

((failures == 0)) || exit 1
