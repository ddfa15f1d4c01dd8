#!/usr/bin/env bash
# Prepares what the rig's guest boots: Debian's own 6.1 kernel, unpacked (never installed on this
# machine), and an initramfs of busybox with the few modules the guest needs. Both are kept in the
# cache folder, so only the first run downloads and packs anything.
#   prepare-guest.sh CACHE-FOLDER
# Prints nothing on success; the cache folder then holds vmlinuz and initramfs.cpio.gz.
set -euo pipefail
cache="$(realpath -m "$1")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The newest 6.1 kernel ABI that apt knows.
kernel_version() {
    apt-cache search --names-only '^linux-image-6\.1\.0-[0-9]+-amd64$' \
        | sed -n 's/^linux-image-\(6\.1\.0-[0-9]*-amd64\) .*/\1/p' | sort -t- -k2,2n | tail -n 1
}

# What the guest loads, with everything each needs: the 9p file system over virtio, the xHCI
# controller, the USB audio class driver, and the sequencer with its bridge to raw MIDI ports (Wine
# reaches MIDI devices through the sequencer).
modules="virtio_pci 9pnet_virtio 9p xhci_pci snd_usb_audio snd_seq snd_seq_midi"

mkdir -p "$cache"
# The kernel prepared before, or else the newest that apt knows (asking apt takes seconds); an
# empty cache folder, or TALVION_RIG_KERNEL, takes another.
version="${TALVION_RIG_KERNEL:-$(cat "$cache/ready" 2>/dev/null || true)}"
[ -n "$version" ] || version=$(kernel_version)
# A machine whose package lists were never fetched knows no kernel yet.
[ -n "$version" ] || { apt-get update -qq > /dev/null 2>&1; version=$(kernel_version); }
[ -n "$version" ] || { echo "prepare-guest: apt knows no linux-image-6.1.0-*-amd64 (run apt-get update)" >&2; exit 1; }
if [ "$(cat "$cache/ready" 2>/dev/null)" = "$version" ] && [ "$cache/initramfs.cpio.gz" -nt "$here/guest-init.sh" ] \
   && [ "$cache/initramfs.cpio.gz" -nt "${BASH_SOURCE[0]}" ]; then
    exit 0
fi
rm -f "$cache/ready"

root="$cache/kernel-$version"
if [ ! -f "$root/boot/vmlinuz-$version" ]; then
    work="$cache/download"
    rm -rf "$work" "$root"
    mkdir -p "$work"
    # Lists older than the archive may name a package that is no longer there.
    (cd "$work" && { apt-get download -q "linux-image-$version" || { apt-get update -qq && apt-get download -q "linux-image-$version"; }; } > download.log 2>&1) \
        || { cat "$work/download.log" >&2; exit 1; }
    dpkg-deb -x "$work"/linux-image-"$version"_*.deb "$root"
    rm -rf "$work"
fi
# An older kernel's 400 MB are of no more use.
find "$cache" -maxdepth 1 -name 'kernel-*' ! -name "kernel-$version" -exec rm -rf {} +
depmod -b "$root" "$version"

initramfs="$cache/initramfs"
rm -rf "$initramfs"
mkdir -p "$initramfs"/{bin,dev,proc,sys,mnt,modules}
cp /bin/busybox "$initramfs/bin/busybox"
cp "$here/guest-init.sh" "$initramfs/init"
chmod 755 "$initramfs/init"

# modprobe lists each module after those it needs; the guest's busybox loads them in that order.
: > "$initramfs/modules/order"
for module in $modules; do
    modprobe -d "$root" -S "$version" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r path; do
    name=$(basename "$path")
    cp "$path" "$initramfs/modules/$name"
    echo "$name" >> "$initramfs/modules/order"
done

(cd "$initramfs" && find . -print0 | cpio --null -o -H newc --quiet) | gzip -1 > "$cache/initramfs.cpio.gz.new"
mv "$cache/initramfs.cpio.gz.new" "$cache/initramfs.cpio.gz"
cp "$root/boot/vmlinuz-$version" "$cache/vmlinuz"
rm -rf "$initramfs"
echo "$version" > "$cache/ready"
