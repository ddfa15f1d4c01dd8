#!/usr/bin/env bash
# The guest's half of wine_rig_test.sh: Talvion.exe, run by Wine from the prepared prefix, updates
# the rig's device (unpaced) with its built-in image, driven as a user would.
#   wine_rig_guest.sh REPO-ROOT PREFIX
set -uo pipefail
repo="$1"
export WINEPREFIX="$2" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
source "$repo/scripts/talvion-driver.sh"
source "$repo/tests/support/window-checks.sh"
source "$repo/tests/rig/guest-device.sh"
source "$repo/tests/rig/talvion-rig.sh"
firmware="$repo/firmware/VarnetFirmware.bin"
program="$WINEPREFIX/drive_c/Talvion/Talvion.exe"
trap 'wineserver -k > /dev/null 2>&1' EXIT

dir=$(rig_device_dir wine)
kernel_lines=$(dmesg | wc -l)
rig_plug wine || { echo "FAIL: the device was not plugged in"; exit 1; }
wineserver -p
start=$SECONDS
(cd "$(dirname "$program")" && exec wine "$program") > "$TALVION_RIG_RESULTS/talvion.log" 2>&1 & pid=$!
if ! window=$(talvion_window_id 1200) || ! wait_final_size "$window"; then
    fail "Talvion.exe's window did not appear"
    tail -n 20 "$TALVION_RIG_RESULTS/talvion.log"
    exit 1
fi
pass "Talvion.exe's window after $((SECONDS - start)) s"
sleep 2

if talvion_choose_devices "$window"; then
    names=$(rig_device_names "$window")
    [ "$(grep -c 'USB Audio Device' <<< "$names")" = 2 ] && pass "output and input: $(head -n 1 <<< "$names")" \
        || fail "the lists show '$(tr '\n' '|' <<< "$names")'"
    start=$SECONDS
    if talvion_start_update "$window" "$dir/log"; then
        confirmed_or_refused() {
            grep -qs ' rx F0 00 6B 2D 7F 55 51 06 F7' "$dir/log" \
                || [ "$(grep -c ' rx F0 00 6B 2D 7F 55 51 05 F7' "$dir/log")" -ge 10 ]
        }
        talvion_wait_until 900 confirmed_or_refused
        text=$(rig_wait_status "$window" 60 "Update completed") && text=${text#* } \
            && pass "the window reads '$text' after $((SECONDS - start)) s" \
            || fail "the window reads '$text' after $((SECONDS - start)) s"
    else
        fail "the update did not start"
    fi
else
    fail "the USB device could not be chosen"
fi
xdotool mousemove --window "$window" $((650 - 21)) 17 click 1
wait_exit $pid 30
[ "$code" = 0 ] && pass "closing the window ends Talvion.exe with 0" || fail "closing gave exit code $code"
rig_unplug wine

cmp -s "$dir/image.bin" "$firmware" && pass "the device rebuilt the image byte for byte" \
    || fail "the device rebuilt $(stat -c %s "$dir/image.bin") bytes that differ from the image; it took $(rig_status wine midi_bytes) MIDI bytes"
overruns=$(rig_kernel_log_since "$kernel_lines" | grep -i overrun)
[ -z "$overruns" ] && pass "no overrun in the guest kernel's log" || fail "the kernel says: $overruns"

echo "$failures failure(s)"
[ $failures = 0 ]
