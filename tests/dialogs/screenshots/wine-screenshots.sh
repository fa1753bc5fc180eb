#!/usr/bin/env bash
# The Win32 face's pictures under wine, in English, Japanese and Chinese: dialog_screenshots.exe on
# a private Xvfb display with openbox, once per language, into DIR as wine-LANG-NAME.png.
# Wine's dialog font (Tahoma, which "MS Shell Dlg" stands for) has no Chinese or Japanese glyphs:
# the prefix replaces it with WenQuanYi Micro Hei. The language comes from LANG, with the locales
# made into a private folder (LOCPATH), so the system's locales stay as they are.
# Usage: wine-screenshots.sh DIALOG_SCREENSHOTS_EXE DIR
set -euo pipefail
shots=$(realpath "$1") out=$(realpath -m "$2")
mkdir -p "$out"
export WINEPREFIX=$(dirname "$shots")/dialog-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >"$work/boot.txt" 2>&1 || { cat "$work/boot.txt" >&2; exit 1; }
fi
for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ \
        /d "WenQuanYi Micro Hei" /f >"$work/reg.txt" 2>&1
done
wineserver -w
mkdir -p "$work/locales"
localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8" 2>/dev/null || true
localedef -i zh_CN -f UTF-8 "$work/locales/zh_CN.UTF-8" 2>/dev/null || true

status=0
for language in en:C.UTF-8 ja:ja_JP.UTF-8 zh:zh_CN.UTF-8; do
    name=${language%%:*} locale=${language#*:}
    mkdir -p "$work/$name"
    LOCPATH=$work/locales LANG=$locale LC_ALL=$locale bash "$(dirname "$0")/../../support/own-xvfb.sh" --openbox \
        bash -c '
            wine "$1" "$2" >"$3" 2>&1
        ' _ "$shots" "$work/$name" "$work/$name.txt" || status=1
    wineserver -k 2>/dev/null || true
    tr -d '\r' <"$work/$name.txt"
    for picture in "$work/$name"/*.bmp; do
        [[ -f $picture ]] || continue
        bmptopnm "$picture" 2>/dev/null | pnmtopng >"$out/wine-$name-$(basename "${picture%.bmp}").png"
    done
done
exit $status
