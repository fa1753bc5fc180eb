#!/usr/bin/env bash
# Builds what the VM tier boots: Debian's own kernel and an initramfs with busybox, the hid,
# uhid and hid-generic modules, our programs with their shared libraries, /init and the
# scenarios.
#
#   build-image.sh --cache DIR --out DIR --scenarios DIR PROGRAM...
#
# The kernel comes only from Debian's package (apt-get download). KRM_VM_KERNEL=<version>
# picks one (e.g. 6.1.0-58-amd64); otherwise the running kernel's package when it is Debian's,
# else the one linux-image-amd64 depends on. The kernel is cached by version, the initramfs by
# a hash of everything in it, so a rerun with nothing changed takes a second or two.
# Writes OUT/vmlinuz and OUT/initramfs.cpio.gz (symbolic links into the cache).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
modules_wanted=(hid uhid hid-generic)

cache='' out='' scenarios=''
programs=()
while [[ $# -gt 0 ]]; do
    case $1 in
    --cache) cache=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --scenarios) scenarios=$2; shift 2 ;;
    -*) echo "build-image: unknown option $1" >&2; exit 2 ;;
    *) programs+=("$1"); shift ;;
    esac
done
if [[ -z $cache || -z $out || -z $scenarios ]]; then
    echo "usage: build-image.sh --cache DIR --out DIR --scenarios DIR PROGRAM..." >&2
    exit 2
fi

log() { echo "build-image: $*" >&2; }
die() { log "$*"; exit 1; }

# Debian keeps modinfo in /usr/sbin, which is not on a normal user's PATH.
PATH=$PATH:/usr/sbin:/sbin
for tool in dpkg-deb cpio gzip modinfo busybox; do
    command -v "$tool" >/dev/null || die "'$tool' is missing: run 'bash scripts/install-deps.sh vm'"
done
busybox_path=$(command -v busybox)
# A dynamic busybox would need its libraries in the image as well.
ldd "$busybox_path" >/dev/null 2>&1 && die "$busybox_path is not static: install busybox-static"

mkdir -p "$cache" "$out"
cache=$(cd "$cache" && pwd)
# ctest may start several builders; one at a time fills the cache.
exec 9>"$cache/lock"
flock 9

# --- which kernel -------------------------------------------------------------------------

kernel_version() {
    if [[ -n ${KRM_VM_KERNEL:-} ]]; then
        echo "$KRM_VM_KERNEL"
        return
    fi
    local running
    running=$(uname -r)
    if [[ $running == *-amd64 ]] && apt-cache show "linux-image-$running" >/dev/null 2>&1; then
        echo "$running"
        return
    fi
    local package
    package=$(apt-cache depends linux-image-amd64 2>/dev/null |
        awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }')
    if [[ -n $package ]]; then
        echo "${package#linux-image-}"
        return
    fi
    # No package lists: a kernel fetched earlier still serves.
    local cached
    cached=$(ls -1d "$cache"/kernel-*/complete 2>/dev/null | sort -V | tail -n 1)
    [[ -n $cached ]] || return 1
    cached=${cached%/complete}
    echo "${cached##*/kernel-}"
}

version=$(kernel_version) || die "cannot tell which Debian kernel to use (apt-cache knows no linux-image-amd64)"
kdir=$cache/kernel-$version

# --- the kernel and its modules, once per version -----------------------------------------

# Module names treat '-' and '_' alike.
module_key() { echo "${1//-/_}"; }

decompress_module() {  # source, destination (.ko)
    case $1 in
    *.ko) cp "$1" "$2" ;;
    *.ko.xz) xz -dc "$1" >"$2" ;;
    *.ko.zst) zstd -qdc "$1" >"$2" ;;
    *.ko.gz) gzip -dc "$1" >"$2" ;;
    *) die "unknown module format: $1" ;;
    esac
}

fetch_kernel() {
    local work=$kdir.partial
    rm -rf "$work"
    mkdir -p "$work/deb" "$work/root" "$work/modules"
    log "downloading linux-image-$version from Debian"
    if ! (cd "$work/deb" && apt-get download "linux-image-$version" >&2); then
        # Stale package lists name versions the mirror no longer has.
        local sudo=()
        [[ $(id -u) -eq 0 ]] || sudo=(sudo)
        log "apt-get download failed; updating the package lists once"
        "${sudo[@]}" apt-get update -qq >&2
        (cd "$work/deb" && apt-get download "linux-image-$version" >&2) ||
            die "apt-get download linux-image-$version failed"
    fi
    # The HID drivers first: that spares writing 400 MB of other modules, unless a dependency
    # lives elsewhere.
    log "unpacking the kernel and the HID drivers"
    dpkg-deb --fsys-tarfile "$work"/deb/linux-image-*.deb |
        tar -x -C "$work/root" --wildcards "*/vmlinuz-$version" "*/modules/$version/kernel/drivers/hid/*"
    local vmlinuz
    vmlinuz=$(find "$work/root" -name "vmlinuz-$version" -type f | head -n 1)
    [[ -n $vmlinuz ]] || die "the package holds no vmlinuz-$version"
    cp "$vmlinuz" "$work/vmlinuz"

    declare -A path_of=() placed=()
    local order=()
    index_modules() {
        path_of=()
        local file name
        while IFS= read -r file; do
            name=${file##*/}
            name=${name%%.ko*}
            path_of[$(module_key "$name")]=$file
        done < <(find "$work/root" -path "*/modules/$version/*" -name '*.ko*' -type f)
    }
    # Each module after what it needs; false when one is not unpacked.
    place() {
        local key
        key=$(module_key "$1")
        [[ -n ${placed[$key]:-} ]] && return 0
        [[ -n ${path_of[$key]:-} ]] || return 1
        placed[$key]=1
        decompress_module "${path_of[$key]}" "$work/modules/$key.ko"
        local dep
        for dep in $(modinfo -F depends "$work/modules/$key.ko" | tr ',' ' '); do
            place "$dep" || return 1
        done
        order+=("$key.ko")
    }
    place_all() {
        placed=()
        order=()
        local wanted
        for wanted in "${modules_wanted[@]}"; do
            place "$wanted" || return 1
        done
    }
    index_modules
    if ! place_all; then
        log "a dependency lies outside drivers/hid: unpacking every module"
        dpkg-deb -x "$work"/deb/linux-image-*.deb "$work/root"
        index_modules
        place_all || die "linux-image-$version lacks one of ${modules_wanted[*]} or a dependency (built in?)"
    fi
    printf '%s\n' "${order[@]}" >"$work/modules/load.list"
    rm -rf "$work/deb" "$work/root"
    echo "$version" >"$work/complete"
    rm -rf "$kdir"
    mv "$work" "$kdir"
    log "kernel $version ready: ${order[*]}"
}

[[ -f $kdir/complete ]] || fetch_kernel

# --- the initramfs, once per content ------------------------------------------------------

# Image path <TAB> host path, for every file the image holds.
manifest=$(mktemp)
trap 'rm -f "$manifest"' EXIT
add() { printf '%s\t%s\n' "$1" "$2" >>"$manifest"; }

add /init "$here/init.sh"
add /krm/lib.sh "$here/lib.sh"
add /bin/busybox "$busybox_path"
while IFS= read -r module; do
    add "/lib/modules/$module" "$kdir/modules/$module"
done <"$kdir/modules/load.list"
add /lib/modules/load.list "$kdir/modules/load.list"
for script in "$scenarios"/*.sh; do
    add "/krm/scenarios/${script##*/}" "$script"
done

declare -A libraries=()
for program in "${programs[@]}"; do
    [[ -x $program ]] || die "no program at $program (build it first)"
    add "/krm/bin/${program##*/}" "$program"
    # Lines "name => /path (addr)" and "/lib64/ld-linux-x86-64.so.2 (addr)".
    while IFS= read -r library; do
        libraries[$library]=1
    done < <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }')
done
for library in "${!libraries[@]}"; do
    add "$library" "$(readlink -f "$library")"
done
sort -o "$manifest" "$manifest"

key=$( (echo "$version"; while IFS=$'\t' read -r target source; do
    echo "$target $(sha256sum <"$source" | cut -d' ' -f1)"
done <"$manifest") | sha256sum | cut -c1-16)
image=$cache/initramfs-$key.cpio.gz

if [[ ! -f $image ]]; then
    staging=$(mktemp -d "$cache/staging.XXXXXX")
    while IFS=$'\t' read -r target source; do
        mkdir -p "$staging$(dirname "$target")"
        cp "$source" "$staging$target"
    done <"$manifest"
    # mktemp made the root 0700; the access scenario runs programs as another user.
    chmod 755 "$staging"
    find "$staging" -type d -exec chmod 755 {} +
    chmod 755 "$staging/init" "$staging/bin/busybox" "$staging"/krm/bin/* "$staging"/krm/scenarios/*
    mkdir -p "$staging"/{dev,proc,sys,tmp,run}
    # Earlier images of this cache are stale now.
    rm -f "$cache"/initramfs-*.cpio.gz
    (cd "$staging" && find . -print0 | LC_ALL=C sort -z |
        cpio --null --create --format=newc --owner=0:0 --quiet | gzip -1 >"$image.partial")
    mv "$image.partial" "$image"
    rm -rf "$staging"
    log "initramfs $key: $(du -h "$image" | cut -f1)"
fi

ln -sfn "$kdir/vmlinuz" "$out/vmlinuz"
ln -sfn "$image" "$out/initramfs.cpio.gz"
echo "kernel $version, initramfs $key"
