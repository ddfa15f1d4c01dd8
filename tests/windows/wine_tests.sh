#!/usr/bin/env bash
# Talvion.exe as a Windows user meets it, under Wine in a fresh prefix on a private X server.
#   wine_tests.sh TALVION_EXE WORK_DIR
set -uo pipefail
exe="$1"
work="$(realpath -m "$2")"

if [ ! -f "$exe" ]; then
    echo "FAIL: $exe does not exist: build it with scripts/build-windows.sh" >&2
    exit 1
fi

rm -rf "$work"
mkdir -p "$work"

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine-session.sh"
wine_session_display "$work"
wine_session_prefix "$work"

# The exe runs from drive C: as an installed copy would.
program="$WINEPREFIX/drive_c/Talvion/Talvion.exe"
mkdir -p "$(dirname "$program")"
cp "$exe" "$program"

source "$(dirname "${BASH_SOURCE[0]}")/../support/window-checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/talvion-driver.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/window-text.sh"
firmware="$(dirname "${BASH_SOURCE[0]}")/../../firmware/VarnetFirmware.bin"

# Without an update running a close ends the program at once (well under a second here); the
# limit leaves room for a loaded machine.
close_limit=5


# close_window ID PID: clicks the close button once the window has its final size and waits up to
# close_limit seconds for the program to end; sets code as wait_exit does and close_ms to the time
# taken. JUCE draws the title bar itself: 26 pixels high inside a 4-pixel border, buttons 23 wide,
# the close button the rightmost with a quarter of its width to spare; its disc's centre is 21
# pixels from the window's right edge and 17 from its top. A close that fails leaves a picture of
# the screen in the work folder.
close_window() {
    local start
    wait_final_size "$1"
    sleep 0.5
    start=$(date +%s%N)
    xdotool mousemove --window "$1" $((650 - 21)) 17 click 1
    wait_exit "$2" $close_limit
    close_ms=$((($(date +%s%N) - start) / 1000000))
    [ "$code" = 124 ] && import -window root "$work/close-failed.png" 2>/dev/null
}

# check_close ID PID WHAT: closes the window and checks that the program ended with exit code 0.
check_close() {
    close_window "$1" "$2"
    [ "$code" = 0 ] && pass "$3 ends the program with 0 after $close_ms ms" \
        || fail "$3 gave exit code $code"
}

# run_talvion [ARGS...]: starts the exe from its folder, as Windows' shell would.
run_talvion() {
    (cd "$(dirname "$program")" && exec wine "$program" "$@") >> "$work/talvion.log" 2>&1 &
    pid=$!
}

title="Varnet version 4.02 - R1737"

# The main window: its title and size, a second start that hands over and ends, the close button.
run_talvion
if id=$(wait_window "$title" 60); then
    pass "main window titled '$title'"
    wait_final_size "$id" && pass "650 x 400" || fail "window is $(window_size "$id" | tr ' ' x)"

    start=$SECONDS
    (cd "$(dirname "$program")" && exec wine "$program") >> "$work/talvion.log" 2>&1 & second=$!
    wait_exit $second 15
    [ "$code" = 0 ] && pass "second start exits with 0 after $((SECONDS - start)) s" \
        || fail "second start gave exit code $code"
    sleep 1
    [ "$(count_windows "$title")" = 1 ] && pass "still one main window" \
        || fail "$(count_windows "$title") main windows after the second start"

    check_close "$id" $pid "the close button"
else
    fail "no window titled '$title'"
    kill $pid 2>/dev/null
fi

# A missing firmware file: the box first, the main window only once it is answered.
run_talvion 'C:\Talvion\missing.syx'
if box=$(wait_window "File not found" 30); then
    sleep 0.5
    [ "$(count_windows "$title")" = 0 ] && pass "'File not found' comes before the main window" \
        || fail "the main window is already shown beside the box"
    xdotool windowfocus "$box" 2>/dev/null
    sleep 0.3
    xdotool key --clearmodifiers Return
    if id=$(wait_window "$title" 15); then
        pass "built-in firmware once the box is answered"
        check_close "$id" $pid "a close after the box"
    else
        fail "no main window after answering the box"
    fi
else
    fail "no 'File not found' box"
fi
kill $pid 2>/dev/null

# loads_file WINDOWS_PATH WHAT: Talvion.exe started with the SysEx file at WINDOWS_PATH (a path
# on drive C:) takes it as its firmware, its window named after the file with version 0.00.
loads_file() {
    local unix="$WINEPREFIX/drive_c/${1#C:\\}"
    unix="${unix//\\//}"
    mkdir -p "$(dirname "$unix")"
    printf '\xf0\x01\x02\xf7' > "$unix"
    local title
    title="$(basename "$unix" .syx) version 0.00"
    run_talvion "$1"
    if id=$(wait_window "$title" 30); then
        pass "$2"
        check_close "$id" $pid "a close after: $2"
    else
        fail "no window titled '$title'$([ "$(count_windows "File not found")" = 0 ] || echo "; 'File not found' is shown")"
    fi
    kill $pid 2>/dev/null
}

loads_file 'C:\Talvion\update.syx' "a loaded file names the window"
# A path with blanks, as Windows passes a file dropped on the program: in quotation marks.
loads_file 'C:\Talvion\with blanks\new update.syx' "a file whose path holds blanks is loaded"

# A whole update of the virtual Varnet, chosen in both lists as a user chooses it. Every step shows
# only through the window repainting itself: the entry under the pointer, the update button turning
# green, the status line. Wine gives no vertical blank, which JUCE waits for before it repaints.
# Inside the program the device is seen only through its log and the image it rebuilt.
device_log="$work/device.log"
device_image="$work/device-image.bin"
export TALVION_VIRTUAL_DEVICE=varnet TALVION_VIRTUAL_DEVICE_LOG="Z:$device_log" TALVION_VIRTUAL_DEVICE_IMAGE="Z:$device_image"
run_talvion
unset TALVION_VIRTUAL_DEVICE TALVION_VIRTUAL_DEVICE_LOG TALVION_VIRTUAL_DEVICE_IMAGE
if id=$(wait_window "$title" 60) && wait_final_size "$id"; then
    sleep 1
    if talvion_choose_devices "$id"; then
        pass "the virtual Varnet chosen in both lists, the update button green"
        start=$SECONDS
        if talvion_start_update "$id" "$device_log"; then
            text=$(rig_wait_status "$id" 120 "Update completed")
            text=${text#* }
            [ "$text" = "Update progress: Update completed" ] \
                && pass "the window reads '$text' $((SECONDS - start)) s after the update button" \
                || fail "the window reads '$text' $((SECONDS - start)) s after the update button"
            grep -q ' rx F0 00 6B 2D 7F 55 51 06 F7' "$device_log" && pass "the device was told the update is complete" \
                || fail "the device never got the confirmation"
            cmp -s "$device_image" "$firmware" && pass "the device rebuilt the image byte for byte" \
                || fail "the device rebuilt $(stat -c %s "$device_image" 2>/dev/null) bytes that differ from the image"
        else
            fail "the update did not start"
        fi
    else
        fail "the virtual Varnet could not be chosen"
        import -window root "$work/choose-failed.png" 2>/dev/null
    fi
    check_close "$id" $pid "a close after the update"
else
    fail "no window for the update"
fi
kill $pid 2>/dev/null

if [ $failures != 0 ]; then
    echo "--- Wine's output:"
    tail -n 40 "$work/talvion.log"
fi
echo "$failures failure(s)"
[ $failures = 0 ]
