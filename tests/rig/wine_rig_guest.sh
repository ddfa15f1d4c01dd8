#!/usr/bin/env bash
# The guest's half of wine_rig_test.sh: Talvion.exe, run by Wine from the prepared prefix, updates
# the rig's device with its built-in image, driven as a user would; once per device rate (0, the
# default, reads unpaced). Each rate gets a freshly plugged device and a fresh Talvion.exe, and a
# line "| rate | upload bytes that arrived | bytes lost | image | window |", for measuring the
# slowest pace at which Wine still delivers every byte.
#   wine_rig_guest.sh REPO-ROOT PREFIX [RATE...]
set -uo pipefail
repo="$1"
rates=("${@:3}")
[ ${#rates[@]} -gt 0 ] || rates=(0)
# Only Wine writes to the prefix, so a view of it that keeps what it has read serves; the results
# folder itself is read uncached, since the device writes to it from outside.
cached="$(mktemp -d)"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose results-cached "$cached" \
    || { echo "FAIL: no cached view of the results folder"; exit 1; }
export WINEPREFIX="$cached${2#"$TALVION_RIG_RESULTS"}" WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# Under emulation, Wine takes seconds to open a list or to repaint the window.
export TALVION_DRIVER_PATIENCE=6
source "$repo/scripts/talvion-driver.sh"
source "$repo/tests/support/window-checks.sh"
source "$repo/tests/rig/guest-device.sh"
source "$repo/tests/support/window-text.sh"
source "$repo/tests/rig/talvion-rig.sh"
firmware="$repo/firmware/VarnetFirmware.bin"
program="$WINEPREFIX/drive_c/Talvion/Talvion.exe"
# The upload's MIDI bytes: UploadStart, the 41,990 data messages and UploadEnd.
upload_bytes=965788
trap 'wineserver -k > /dev/null 2>&1' EXIT
wineserver -p

# update RATE: one update of a fresh device at that rate; prints the result line last.
update() {
    local rate=$1 name="wine-$1" dir text="" kernel_lines
    dir=$(rig_device_dir "$name")
    kernel_lines=$(dmesg | wc -l)
    rig_plug "$name" --rate "$rate" || { fail "$rate B/s: the device was not plugged in"; return; }
    local start=$SECONDS
    (cd "$(dirname "$program")" && exec wine "$program") > "$TALVION_RIG_RESULTS/$name-talvion.log" 2>&1 & pid=$!
    if ! window=$(talvion_window_id 300) || ! wait_final_size "$window"; then
        fail "$rate B/s: Talvion.exe's window did not appear"
        tail -n 20 "$TALVION_RIG_RESULTS/$name-talvion.log"
        kill $pid 2>/dev/null
        rig_unplug "$name"
        return
    fi
    pass "$rate B/s: Talvion.exe's window after $((SECONDS - start)) s"
    sleep 2

    if rig_choose_devices "$window" "USB Audio Device MIDI 1"; then
        pass "$rate B/s: output and input: USB Audio Device MIDI 1"
        start=$SECONDS
        if talvion_start_update "$window" "$dir/log"; then
            confirmed_or_refused() {
                grep -qs ' rx F0 00 6B 2D 7F 55 51 06 F7' "$dir/log" \
                    || [ "$(grep -c ' rx F0 00 6B 2D 7F 55 51 05 F7' "$dir/log")" -ge 10 ]
            }
            talvion_wait_until 150 confirmed_or_refused
            text=$(rig_wait_status "$window" 60 "Update completed")
            text=${text#* }
            [ "$text" = "Update progress: Update completed" ] \
                && pass "$rate B/s: the window reads '$text' after $((SECONDS - start)) s" \
                || fail "$rate B/s: the window reads '$text' after $((SECONDS - start)) s"
        else
            fail "$rate B/s: the update did not start"
        fi
    else
        fail "$rate B/s: the USB device could not be chosen"
        import -window root "$TALVION_RIG_RESULTS/$name-screen.png"
        cat /proc/asound/seq/clients > "$TALVION_RIG_RESULTS/$name-sequencer.txt" 2>&1
    fi
    xdotool mousemove --window "$window" $((650 - 21)) 17 click 1
    wait_exit $pid 30
    [ "$code" = 0 ] && pass "$rate B/s: closing the window ends Talvion.exe with 0" || fail "$rate B/s: closing gave exit code $code"
    rig_unplug "$name"

    local image=no arrived
    cmp -s "$dir/image.bin" "$firmware" && image=yes
    [ $image = yes ] && pass "$rate B/s: the device rebuilt the image byte for byte" \
        || fail "$rate B/s: the device rebuilt $(stat -c %s "$dir/image.bin" 2>/dev/null) bytes that differ from the image"
    arrived=$(awk '$4 ~ /^upload-/ { sum += $3 } END { print sum + 0 }' "$dir/times")
    local overruns; overruns=$(rig_kernel_log_since "$kernel_lines" | grep -ci overrun)
    [ "$overruns" = 0 ] && pass "$rate B/s: no overrun in the guest kernel's log" \
        || fail "$rate B/s: the kernel logged $overruns overruns"
    echo "| $rate | $arrived | $((upload_bytes - arrived)) | $image | $text |"
}

for rate in "${rates[@]}"; do
    update "$rate"
done

echo "$failures failure(s)"
[ $failures = 0 ]
