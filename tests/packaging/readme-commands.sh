#!/usr/bin/env bash
# The README's command sequences on a fresh Debian 12, as a user with sudo would type them: a
# minimal bookworm (debootstrap) with sudo and a user "owner" allowed to use it, a copy of the
# checkout in that user's home, and every ```sh block of the README's sections below run in order
# with bash -e. Commands that need what a chroot has not (a display, udevd, a kernel module, a
# device) are shown and skipped. Needs root (debootstrap, chroot) and the Debian mirror this
# machine's apt uses. Slow: it builds the project several times from scratch.
# Usage: readme-commands.sh WORK_DIR [SECTION...]   (default: every section below)
# scripts/test.sh runs with KRM_TIERS (default here: unit): the vm, deb and win tiers need what a
# chroot lacks or take an hour. KRM_README_CCACHE=DIR lends the chroot's builds a compiler cache
# (the host's, say), which changes their speed and nothing else.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
work=$(realpath -m "$1")
shift
sections=("$@")
[[ ${#sections[@]} -gt 0 ]] || sections=("Two commands" "The window" "Install" "Update a real KRM-2468")

if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "readme-commands.sh needs root or sudo" >&2; exit 1; }
    exec sudo -E bash "$0" "$work" "${sections[@]}"
fi
host_mirror() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 2>/dev/null |
        awk '$2 == "bookworm" && !found { print $1; found = 1 }' || true
}
mirror=${KRM_DEBIAN_MIRROR:-$(host_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}
root=$work/root
cleanup() {
    for mount in "$root/proc" "$root/dev" "$root/var/cache/ccache"; do
        mountpoint -q "$mount" && umount -l "$mount"
    done
}
trap cleanup EXIT
step() { echo "--- $* ($SECONDS s)"; }

# The ```sh blocks of one "## SECTION" of the README, numbered list items' indentation removed.
blocks_of() {
    awk -v want="## $1" '
        /^## / { inside = ($0 == want) }
        inside && /^ *```sh$/ { code = 1; next }
        inside && code && /^ *```$/ { code = 0; print "#--"; next }
        inside && code { sub(/^   /, ""); print }
    ' "$checkout/README.md"
}
# What a chroot cannot do: a window, udevd, a kernel module, a device.
skipped() {
    [[ $1 =~ ^(build|build-run)/app/krm2468-updater || $1 =~ udevadm || $1 =~ modprobe ||
       $1 =~ krm2468-emulator ]]
}

rm -rf "$root"
mkdir -p "$work"
step "debootstrap bookworm (minbase) with sudo"
debootstrap --variant=minbase --include=sudo,ca-certificates bookworm "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log" >&2; exit 1; }
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
chroot "$root" useradd -m -s /bin/bash owner
echo "owner ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/owner"
mkdir -p "$root/home/owner/krm2468"
git -C "$checkout" ls-files -z | (cd "$checkout" && xargs -0 tar -c) |
    tar -x -C "$root/home/owner/krm2468"
chroot "$root" chown -R owner:owner /home/owner/krm2468
if [[ -n ${KRM_README_CCACHE:-} ]]; then
    mkdir -p "$root/var/cache/ccache"
    mount --bind "$KRM_README_CCACHE" "$root/var/cache/ccache"
    chmod -R a+rwX "$KRM_README_CCACHE"
    printf 'cache_dir = /var/cache/ccache\nbase_dir = /home/owner\nhash_dir = false\numask = 000\n' \
        >"$root/etc/ccache.conf"
fi

failed=0
for section in "${sections[@]}"; do
    index=0
    script=
    while IFS= read -r line; do
        if [[ $line != "#--" ]]; then
            if skipped "$line"; then
                script+="echo 'skipped here: $line'"$'\n'
            else
                script+=$line$'\n'
            fi
            continue
        fi
        index=$((index + 1))
        step "$section, block $index"
        printf '%s' "$script" | sed 's/^/    /'
        printf 'set -e\nexport KRM_TIERS=%s\ncd ~/krm2468\n%s' "${KRM_TIERS:-unit}" "$script" >"$root/tmp/block.sh"
        if chroot "$root" su - owner -c "bash /tmp/block.sh" >"$work/block.log" 2>&1; then
            echo "    ok"
        else
            echo "    FAILED; its last lines:"
            tail -25 "$work/block.log" | sed 's/^/    | /'
            failed=1
        fi
        script=
    done < <(blocks_of "$section")
done
exit $failed
