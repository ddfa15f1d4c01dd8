#!/usr/bin/env bash
# Boots a QEMU guest on Debian's own 6.1 kernel that sees this machine's files, and runs one
# command in it under Xvfb, as root; the guest powers off when the command ends. With --device, a
# simulated USB device can be plugged into the guest's xHCI controller on the guest's request (see
# guest-device.sh), so the command meets it through the guest kernel's own drivers.
#   run-guest.sh [--device PROGRAM] [--results DIR] [--timeout SECONDS] [--cache DIR] [--glx] COMMAND [ARGS...]
# The command runs in the current folder; the results folder (a fresh temporary one by default) is
# the only host folder it can write to, at the same path, and holds output.log, console.log (the
# guest's console), dmesg.log (the guest kernel's log) and, below device/, the device's runs. The
# folder is shared a second time under the tag results-cached, for a command that mounts it with
# caching to read what only the guest writes (a Wine prefix, say).
# Prints the command's output and exits with its exit code; 124 when the time ran out, 125 when
# the guest did not run the command.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
device=""
results=""
limit=600
glx=""
cache="${TALVION_RIG_CACHE:-$here/../../build/rig-cache}"
while [ $# -gt 0 ]; do
    case "$1" in
        --device) device="$(realpath "$2")"; shift 2 ;;
        --results) results="$2"; shift 2 ;;
        --timeout) limit="$2"; shift 2 ;;
        --cache) cache="$2"; shift 2 ;;
        --glx) glx=" rig.glx=1"; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { sed -n '2,14p' "${BASH_SOURCE[0]}" >&2; exit 2; }

bash "$here/prepare-guest.sh" "$cache" || exit 125
cache="$(realpath "$cache")"

# What a run before left in the results folder goes; anything else there (a Wine prefix made ready
# on this machine, say) stays for the command.
if [ -z "$results" ]; then
    results="$(mktemp -d /tmp/talvion-rig.XXXXXX)"
else
    mkdir -p "$results"
    rm -rf "$results"/{guest-command,host-folders,output.log,exit-code,console.log,dmesg.log,qemu.log,accel,device}
fi
results="$(realpath "$results")"
mkdir -p "$results/device"

# The guest gives tmpfs to /tmp, /run, /var/tmp and /root; the checkout and the current folder are
# shown again over it wherever they are.
printf '%s\n' "$(realpath "$here/../..")" "$PWD" > "$results/host-folders"

# The command, with its arguments quoted, starts from the current folder.
{
    echo "cd $(printf '%q' "$PWD") || exit 125"
    printf 'exec'
    printf ' %q' "$@"
    echo
} > "$results/guest-command"

# The device's socket path must be short; a private folder keeps parallel rigs apart.
sockets="$(mktemp -d /tmp/talvion-rig-socket.XXXXXX)"
socket="$sockets/usb"
qemu=""
device_pid=""
cleanup() {
    [ -n "$device_pid" ] && kill "$device_pid" 2>/dev/null
    [ -n "$qemu" ] && kill "$qemu" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$sockets"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# KVM where it works. On some machines this kernel hangs at its start under KVM, so the first run
# on a machine boots a guest that only runs "true", and the verdict is kept with the kernel.
# TALVION_RIG_ACCEL=tcg or kvm skips that. Under TCG the emulated CPU goes without SMAP: QEMU
# 7.2's TCG checks a user-mode iretq's stack reads as the kernel's, and with SMAP on the guest
# kernel oopses in every Wine process, whose system calls return with iretq.
accel="${TALVION_RIG_ACCEL:-}"
if [ -z "$accel" ]; then
    accel=tcg
    if [ -w /dev/kvm ]; then
        if [ ! -f "$cache/kvm-verdict" ]; then
            probe="$(mktemp -d /tmp/talvion-rig-probe.XXXXXX)"
            if TALVION_RIG_ACCEL=kvm bash "${BASH_SOURCE[0]}" --cache "$cache" --results "$probe" --timeout 25 true \
                   > /dev/null 2>&1; then
                echo works > "$cache/kvm-verdict"
            else
                echo "hangs or fails" > "$cache/kvm-verdict"
            fi
            rm -rf "$probe"
        fi
        [ "$(cat "$cache/kvm-verdict")" = works ] && accel=kvm
    fi
fi
cpu=(-accel tcg,thread=multi -cpu max,smap=off)
[ "$accel" = kvm ] && cpu=(-accel kvm -cpu host)
echo "run-guest: $accel" > "$results/accel"

qemu-system-x86_64 -M pc "${cpu[@]}" -smp "${TALVION_RIG_CPUS:-2}" -m 3072 \
    -nodefaults -no-user-config -display none -no-reboot \
    -kernel "$cache/vmlinuz" -initrd "$cache/initramfs.cpio.gz" \
    -append "console=ttyS0 panic=-1 loglevel=4 rig.results=$results$glx" \
    -serial "file:$results/console.log" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,multidevs=remap,readonly=on \
    -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap" \
    -virtfs "local,path=$results,mount_tag=results-cached,security_model=none,multidevs=remap" \
    -device qemu-xhci,id=xhci \
    -chardev "socket,id=ur,path=$socket,server=on,wait=off" -device usb-redir,chardev=ur,bus=xhci.0 \
    > "$results/qemu.log" 2>&1 &
qemu=$!

# The command's output, as the guest writes it.
touch "$results/output.log"
tail -n +1 -F --pid=$qemu "$results/output.log" 2>/dev/null &

# The guest asks for a device by writing its arguments, one a line, to device/plug; each plug is
# a new run of the device program, whose output goes to device/program-N.log.
plugs=0
deadline=$((SECONDS + limit))
while kill -0 $qemu 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
        echo "run-guest: the guest ran out of its $limit s" >&2
        kill $qemu
        wait $qemu 2>/dev/null
        exit 124
    fi
    # A new plug waits until the device before has ended.
    if [ -n "$device_pid" ] && ! kill -0 "$device_pid" 2>/dev/null; then
        wait "$device_pid" 2>/dev/null
        device_pid=""
    fi
    if [ -n "$device" ] && [ -z "$device_pid" ] && [ -f "$results/device/plug" ]; then
        mapfile -t arguments < "$results/device/plug"
        rm -f "$results/device/plug"
        plugs=$((plugs + 1))
        "$device" --socket "$socket" "${arguments[@]}" > "$results/device/program-$plugs.log" 2>&1 &
        device_pid=$!
    fi
    sleep 0.1
done
wait $qemu 2>/dev/null
qemu=""
wait 2>/dev/null

if [ ! -f "$results/exit-code" ]; then
    echo "run-guest: the guest did not run the command; the end of its console:" >&2
    tail -n 30 "$results/console.log" >&2
    cat "$results/qemu.log" >&2
    exit 125
fi
exit "$(cat "$results/exit-code")"
