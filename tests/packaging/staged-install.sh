#!/usr/bin/env bash
# Installs the build into a staging directory with DESTDIR and prefix /usr and checks that every
# file is where a desktop system looks for it, and nothing else is installed.
# Usage: staged-install.sh BUILD_DIR UDEV_RULES_DIR VENDOR_ID RELEASE_VERSION
set -euo pipefail
build=$1 rules_dir=$2 vendor_id=$3 version=$4
app_id=io.github.krm2468.FwUpdater
package=krm2468-fw-updater

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

# A relative rule directory is under the prefix; Debian's udevdir is absolute.
[[ $rules_dir == /* ]] || rules_dir=/usr/$rules_dir
rule=${rules_dir#/}/70-krm2468.rules
icons=usr/share/icons/hicolor
expected=(
    usr/bin/krm2468-updater usr/bin/krm2468-tool usr/bin/krm2468-emulator
    "$icons/16x16/apps/$app_id.png" "$icons/24x24/apps/$app_id.png"
    "$icons/32x32/apps/$app_id.png" "$icons/48x48/apps/$app_id.png"
    "$icons/256x256/apps/$app_id.png" "$icons/scalable/apps/$app_id.svg"
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
    "$rule"
    usr/share/man/man1/krm2468-updater.1.gz usr/share/man/man1/krm2468-tool.1.gz
    usr/share/man/man1/krm2468-emulator.1.gz
    "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"
)
installed=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [[ $installed != "$wanted" ]]; then
    fail "installed files differ from the expected layout:"
    diff <(echo "$wanted") <(echo "$installed") | sed 's/^/  /' >&2 || true
fi

for program in krm2468-updater krm2468-tool krm2468-emulator; do
    [[ -x $stage/usr/bin/$program ]] || fail "$program is not executable"
done
tool_version=$("$stage/usr/bin/krm2468-tool" --version) || fail "krm2468-tool --version failed"
[[ $tool_version == "krm2468-tool $version" ]] || fail "krm2468-tool --version says '$tool_version'"

# PNG: signature, then the IHDR chunk with width and height as big-endian 32-bit numbers.
for size in 16 24 32 48 256; do
    png=$stage/$icons/${size}x${size}/apps/$app_id.png
    [[ -f $png ]] || continue
    signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    [[ $signature == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
    read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x$height, not ${size}x$size"
done
svg=$stage/$icons/scalable/apps/$app_id.svg
[[ -f $svg ]] && ! grep -q '<svg' "$svg" && fail "$svg is no SVG"

desktop=$stage/usr/share/applications/$app_id.desktop
if [[ -f $desktop ]]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    grep -qx "Exec=krm2468-updater" "$desktop" || fail "the desktop entry does not start krm2468-updater"
    grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the icon $app_id"
fi

metainfo=$stage/usr/share/metainfo/$app_id.metainfo.xml
if [[ -f $metainfo ]]; then
    appstreamcli validate --no-net "$metainfo" >/dev/null || {
        appstreamcli validate --no-net "$metainfo" >&2 || true
        fail "appstreamcli rejects $metainfo"
    }
    grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "metainfo does not launch $app_id.desktop"
    grep -q '<component type="desktop-application">' "$metainfo" || fail "metainfo type"
    vendor_upper=$(printf '%04X' "$((vendor_id))")
    modaliases=$(grep -o '<modalias>[^<]*</modalias>' "$metainfo" | sed 's/<[^>]*>//g' | sort)
    want_modaliases=$(printf 'usb:v%sp%sd*\n' "$vendor_upper" 4021 "$vendor_upper" 4022 \
        "$vendor_upper" 4026)
    [[ $modaliases == "$want_modaliases" ]] || fail "metainfo modaliases are: $modaliases"
    newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
    [[ $newest == "$version" ]] || fail "newest metainfo release is '$newest', not $version"
fi

if [[ -f $stage/$rule ]]; then
    vendor_lower=$(printf '%04x' "$((vendor_id))")
    rule_lines=$(grep -v '^#' "$stage/$rule" | grep -v '^$')
    want_rule="SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"$vendor_lower\", ATTRS{idProduct}==\"4021|4022|4026\", TAG+=\"uaccess\""
    [[ $rule_lines == "$want_rule" ]] || fail "the udev rule reads: $rule_lines"
fi

# Debian wants gzip's maximum compression without a stored name or time: flags 0, mtime 0.
for gz in "$stage"/usr/share/man/man1/*.gz "$stage/usr/share/doc/$package/changelog.gz"; do
    [[ -f $gz ]] || continue
    header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
    [[ $header == 1f8b080000000000 ]] || fail "$gz has a stored name or time (header $header)"
done
for program in krm2468-updater krm2468-tool krm2468-emulator; do
    page=$stage/usr/share/man/man1/$program.1.gz
    [[ -f $page ]] || continue
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l -Tutf8 "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$program.1: $warnings"
    zcat "$page" | grep -q "^$program \\\\- " || fail "$program.1 has no NAME line for $program"
    zcat "$page" | grep -q "\"KRM-2468 FW-Updater $version\"" || fail "$program.1 is not of $version"
done
changelog=$stage/usr/share/doc/$package/changelog.gz
if [[ -f $changelog ]]; then
    top=$(zcat "$changelog" | head -1)
    [[ $top == "$package ($version) "* ]] || fail "the changelog's newest entry is: $top"
fi
grep -q '^Files: \*' "$stage/usr/share/doc/$package/copyright" || fail "copyright is not machine-readable"

((failures == 0)) || exit 1
echo "staged install: ${#expected[@]} files where they belong"
