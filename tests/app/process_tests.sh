#!/usr/bin/env bash
# Talvion as a user meets it: a real process on an X display (Xvfb in CI).
#   process_tests.sh TALVION SEND-CLOSE-REQUEST
set -uo pipefail
talvion="$1"
send_close="$2"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

# The single-instance lock lives in the home folder; a private one keeps parallel runs apart.
export HOME="$work/home"
mkdir -p "$HOME"

# The X libraries that JUCE loads at run time keep some memory until the process ends and are
# unloaded before LeakSanitizer looks, so it reports them without a name; the exit code must
# show Talvion's own behaviour.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/../support/window-checks.sh"
source "$here/../../scripts/talvion-driver.sh"
source "$here/../support/window-text.sh"
firmware="$here/../../firmware/VarnetFirmware.bin"

# request_close ID: presses the window's close button, once the program has settled after mapping it.
request_close() { sleep 0.5; "$send_close" "$1"; }

title="Varnet version 4.02 - R1737"
"$send_close" --hold & holder=$!
sleep 0.3

# The main window: title, size, centred on the screen.
"$talvion" & pid=$!
if id=$(wait_window "$title"); then
    pass "main window titled '$title'"
    wait_final_size "$id" && pass "650 x 400" || fail "window is $(window_size "$id" | tr ' ' x)"
    geometry=$(xwininfo -id "$id")
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<< "$geometry")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<< "$geometry")
    read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    [ "$x" = $(((screen_w - 650) / 2)) ] && [ "$y" = $(((screen_h - 400) / 2)) ] \
        && pass "centred" || fail "window at $x,$y on a ${screen_w} x ${screen_h} screen"

    # A second copy hands over its command line and ends at once, showing nothing.
    start=$SECONDS
    "$talvion" /nonexistent/firmware.syx & second=$!
    wait_exit $second 10
    [ "$code" = 0 ] && pass "second instance exits with 0 after $((SECONDS - start)) s" || fail "second instance exit code $code"
    sleep 0.5
    [ "$(count_windows "$title")" = 1 ] && pass "still one main window" || fail "$(count_windows "$title") main windows"
    [ "$(count_windows "File not found")" = 0 ] || fail "the second instance showed a box"

    # The close button ends the program with exit code 0.
    request_close "$id"
    wait_exit $pid 10
    [ "$code" = 0 ] && pass "close ends the program with 0" || fail "close gave exit code $code"
else
    fail "no window titled '$title'"
    kill $pid
fi

# A missing firmware file: the box first, the main window only after it is answered.
"$talvion" "$work/missing.syx" & pid=$!
if box=$(wait_window "File not found"); then
    [ "$(count_windows "$title")" = 0 ] && pass "'File not found' comes before the main window" \
        || fail "the main window is already shown beside the box"
    xdotool windowfocus "$box" 2>/dev/null; sleep 0.3
    xdotool key --clearmodifiers Return
    if id=$(wait_window "$title" 10); then
        pass "built-in firmware after the box"
        request_close "$id"
        wait_exit $pid 10
        [ "$code" = 0 ] || fail "close gave exit code $code"
    else
        fail "no main window after answering the box"
    fi
else
    fail "no 'File not found' box"
fi
kill $pid 2>/dev/null

# loads_file PATH WHAT: Talvion started with the SysEx file PATH takes it as its firmware, and its
# window says so with the file's name and version 0.00; a close then ends it with 0.
loads_file() {
    printf '\xf0\x01\x02\xf7' > "$1"
    local title
    title="$(basename "$1" .syx) version 0.00"
    "$talvion" "$1" & pid=$!
    if id=$(wait_window "$title"); then
        pass "$2"
        request_close "$id"
        wait_exit $pid 10
        [ "$code" = 0 ] || fail "close gave exit code $code"
    else
        fail "no window titled '$title'$([ "$(count_windows "File not found")" = 0 ] || echo "; 'File not found' is shown")"
    fi
    kill $pid 2>/dev/null
}

loads_file "$work/update.syx" "a loaded file names the window"

# A path with blanks: JUCE hands it over in quotation marks, which must not become part of the name.
mkdir -p "$work/with blanks"
loads_file "$work/with blanks/new update.syx" "a file whose path holds blanks is loaded"

# update_not_accepted BEHAVIOUR: a whole update of a virtual Varnet that does not accept the image
# it rebuilt. The window ends in the error text once the ten status queries went unanswered, and
# the device is never told that the update is complete. What the device rebuilt goes to
# $work/BEHAVIOUR.bin.
# update_over LOG: true once the device has seen the end of the run: its confirmation, or the
# tenth status query.
update_over() {
    grep -qs ' rx F0 00 6B 2D 7F 55 51 06 F7$' "$1" || [ "$(grep -cs ' rx F0 00 6B 2D 7F 55 51 05 F7$' "$1")" -ge 10 ]
}

update_not_accepted() {
    local log="$work/$1.log"
    TALVION_VIRTUAL_DEVICE="$1" TALVION_VIRTUAL_DEVICE_LOG="$log" TALVION_VIRTUAL_DEVICE_IMAGE="$work/$1.bin" \
        "$talvion" & local pid=$!
    local id
    if ! id=$(wait_window "$title") || ! wait_final_size "$id"; then
        fail "$1: no window"; kill $pid; wait $pid; return
    fi
    sleep 0.5
    if ! talvion_choose_devices "$id" || ! talvion_start_update "$id" "$log"; then
        fail "$1: the update did not start"; kill $pid; wait $pid; return
    fi
    # The upload, 9.6 s of burn and ten queries about a second apart; or, where the device was
    # wrongly taken to have accepted the image, its confirmation.
    talvion_wait_until 90 update_over "$log"
    local text
    text=$(rig_wait_status "$id" 15 "Error during update - please try again")
    text=${text#* }
    [ "$text" = "Update progress: Error during update - please try again" ] \
        && pass "$1: the window reads '$text'" || fail "$1: the window reads '$text'"
    local queries refusals
    queries=$(grep -c ' rx F0 00 6B 2D 7F 55 51 05 F7$' "$log")
    refusals=$(grep -c ' tx F0 00 6B 2D 7F 55 51 05 00 00 01 F7$' "$log")
    [ "$queries" = 10 ] && [ "$refusals" = 10 ] && pass "$1: ten status queries, each refused" \
        || fail "$1: $queries status queries, $refusals refusals"
    grep -q ' rx F0 00 6B 2D 7F 55 51 06 F7$' "$log" && fail "$1: the device was sent the confirmation" \
        || pass "$1: no confirmation sent"
    request_close "$id"
    wait_exit $pid 10
    [ "$code" = 0 ] || fail "$1: close gave exit code $code"
}

update_not_accepted refusing
cmp -s "$work/refusing.bin" "$firmware" && pass "refusing: it had rebuilt the image whole" \
    || fail "refusing: it rebuilt $(stat -c %s "$work/refusing.bin" 2>/dev/null) bytes that differ from the image"

# The 1000th data message is lost on its way, as with a driver that drops bytes.
update_not_accepted lossy
{ head -c 11988 "$firmware"; tail -c +12001 "$firmware"; } > "$work/lossy-expected.bin"
cmp -s "$work/lossy.bin" "$work/lossy-expected.bin" && pass "lossy: it rebuilt the image less the lost message's 12 bytes" \
    || fail "lossy: it rebuilt $(stat -c %s "$work/lossy.bin" 2>/dev/null) bytes, not the image less 12 bytes at 11,988"

echo "$failures failure(s)"
[ $failures = 0 ]
