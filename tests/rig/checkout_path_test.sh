#!/usr/bin/env bash
# The rig from a checkout below /tmp, where a newcomer's clone may well be: the guest gives tmpfs to
# /tmp, /run, /var/tmp and /root, and must still see the checkout, run the command in it and write
# the results there. Copies the checkout's tracked files, as they are now, below /tmp and boots the
# copy's guest with a command that reads the copy; the kernel comes from the checkout's cache.
#   checkout_path_test.sh REPO-ROOT CACHE-FOLDER
set -uo pipefail
repo="$1"
cache="$(realpath -m "${TALVION_RIG_CACHE:-$2}")"
copy="$(mktemp -d /tmp/talvion-checkout.XXXXXX)"
trap 'rm -rf "$copy"' EXIT

(cd "$repo" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$copy" \
    || { echo "FAIL: the checkout could not be copied to $copy"; exit 1; }

cd "$copy"
output=$(bash tests/rig/run-guest.sh --cache "$cache" --results "$copy/build/rig-results" --timeout 300 \
             bash -c 'source tests/rig/guest-device.sh && test -r firmware/VarnetFirmware.bin && echo "the guest sees $PWD"')
code=$?
echo "$output"
if [ $code = 0 ] && grep -qx "the guest sees $copy" <<< "$output" && grep -qs "the guest sees" "$copy/build/rig-results/output.log"; then
    echo "ok: the guest ran its command in the checkout $copy and wrote its results there"
else
    echo "FAIL: the guest could not use the checkout $copy (exit code $code)"
    tail -n 20 "$copy/build/rig-results/console.log" 2>/dev/null
    exit 1
fi
