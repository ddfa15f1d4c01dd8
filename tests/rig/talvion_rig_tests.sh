#!/usr/bin/env bash
# Linux Talvion updating the rig's USB Varnet through the guest kernel's own MIDI stack, as a user
# would: the device picked by its ALSA name in both lists, the update button pressed, the window's
# status line read. Runs inside the guest (run-guest.sh --device rig_device); each scenario plugs
# a fresh device in.
#   talvion_rig_tests.sh TALVION SEND-CLOSE-REQUEST RECORD-WINDOW-AREA REPO-ROOT [SCENARIO...]
# Scenarios:
#   builtin      the built-in image at 31,250 B/s
#   file         a firmware file of three short messages at 31,250 B/s
#   slowfile     a firmware file of three messages of 1,000 bytes at a DIN cable's 3,125 B/s, where
#                the driver's transfers under way outlast its drain
#   close        the window closed about 3 s before the end of the burn
#   unplug       the device pulled out during the upload
#   unplug_end   the device pulled out right after UploadEnd
#   unplug_query the device pulled out right after the first status query
# All of them by default; an unknown name fails.
set -uo pipefail
talvion="$1"
send_close="$2"
record_window_area="$3"
repo="$4"
shift 4
scenarios=("${@:-builtin file slowfile close unplug unplug_end unplug_query}")
source "$repo/scripts/talvion-driver.sh"
source "$repo/tests/support/window-checks.sh"
source "$repo/tests/rig/guest-device.sh"
source "$repo/tests/support/window-text.sh"
source "$repo/tests/rig/talvion-rig.sh"

work="$TALVION_RIG_RESULTS/talvion"
mkdir -p "$work/home"
export HOME="$work/home"
# See process_tests.sh: the X libraries' memory at exit is not Talvion's to answer for.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
firmware="$repo/firmware/VarnetFirmware.bin"
# A full-speed MIDI device as fast as a DIN cable's ten-fold; the update takes about 31 s of wire.
rate=31250

"$send_close" --hold & holder=$!
trap 'rig_stop_recording; kill $holder 2>/dev/null; [ -n "${pid:-}" ] && kill $pid 2>/dev/null' EXIT

# start_talvion NAME [ARGS...]: a fresh Talvion; sets pid and window.
start_talvion() {
    local name="$1"
    shift
    "$talvion" "$@" > "$work/$name-talvion.log" 2>&1 & pid=$!
    if window=$(talvion_window_id 120) && wait_final_size "$window"; then
        sleep 1
        return 0
    fi
    fail "$name: Talvion's window did not appear"
    tail -n 20 "$work/$name-talvion.log"
    return 1
}

# close_talvion NAME: the close button must end Talvion with exit code 0.
close_talvion() {
    "$send_close" "$window"
    talvion_wait_until 20 eval '! kill -0 $pid 2>/dev/null' || show_threads $pid
    wait_exit $pid 1
    [ "$code" = 0 ] && pass "$1: closing the window ends Talvion with 0" || fail "$1: closing gave exit code $code"
    pid=""
}

# choose_usb_device NAME [file]: picks the device in both lists, each until it shows the device's name.
choose_usb_device() {
    if ! rig_choose_devices "$window" "USB Audio Device MIDI 1" ${2:-}; then
        fail "$1: the USB device could not be chosen; the lists show '$(rig_device_names "$window" | tr '\n' '|')'"
        return 1
    fi
    pass "$1: output and input are the USB device: USB Audio Device MIDI 1"
}

# show_threads PID: where each of the process's threads waits, in the kernel and in the program,
# and whether its window is still there, for a close that hangs: a thread that waits in poll may be
# an idle event loop that never had the request, or a shutdown that waits for the X server.
show_threads() {
    local task
    for task in /proc/$1/task/*; do
        echo "   thread $(cat $task/comm 2>/dev/null) waits in $(cat $task/wchan 2>/dev/null)"
        sed 's/^/      /' $task/stack 2>/dev/null | head -n 12
    done
    xwininfo -id "$window" > /dev/null 2>&1 && echo "   its window is still there" || echo "   its window has gone"
    timeout 180 gdb -p "$1" -batch -ex "thread apply all bt 15" 2>/dev/null | grep -E '^(Thread|#)' | sed 's/^/      /' | head -n 80
}

check_kernel_log() {
    local overruns; overruns=$(rig_kernel_log_since "$2" | grep -i 'overrun')
    [ -z "$overruns" ] && pass "$1: no overrun in the guest kernel's log" \
        || fail "$1: the kernel logged $(wc -l <<< "$overruns") overruns: $(head -n 1 <<< "$overruns")"
}

statuses() { grep -c ' rx F0 00 6B 2D 7F 55 51 05 F7' "$1" 2>/dev/null; }
confirmed() { grep -qs ' rx F0 00 6B 2D 7F 55 51 06 F7' "$1"; }
confirmed_or_refused() { confirmed "$1" || [ "$(statuses "$1")" -ge 10 ]; }
upload_ended() { grep -qs ' rx F0 00 6B 2D 7F 55 51 04 F7' "$1"; }

# check_confirmed NAME: the device received the status query and then the confirmation.
check_confirmed() {
    local log; log="$(rig_device_dir "$1")/log"
    [ "$(statuses "$log")" -ge 1 ] && confirmed "$log" \
        && pass "$1: the device received $(statuses "$log") status query(ies) and the confirmation" \
        || fail "$1: the device received $(statuses "$log") status queries and $(confirmed "$log" && echo the || echo no) confirmation"
}

# The bytes of the built-in update up to and including UploadEnd: UploadStart, 41,990 data messages
# and UploadEnd; one status query follows with 9 more.
bytes_through_upload_end=965788

#==============================================================================
scenario_builtin() {
    local dir; dir=$(rig_device_dir builtin)
    local kernel_lines; kernel_lines=$(dmesg | wc -l)
    rig_plug builtin --rate $rate || { fail "builtin: the device was not plugged in"; return; }
    start_talvion builtin || { rig_unplug builtin; return; }
    choose_usb_device builtin || { close_talvion builtin; rig_unplug builtin; return; }

    local start=$SECONDS
    if talvion_start_update "$window" "$dir/log"; then
        # The wire's 31 s and the procedure's 10.2 s of pauses, with room for the emulated guest.
        talvion_wait_until 400 confirmed_or_refused "$dir/log"
        local text
        text=$(rig_wait_status "$window" 30 "Update completed") && text=${text#* } \
            && pass "builtin: the window reads '$text' after $((SECONDS - start)) s" \
            || fail "builtin: the window reads '$text' after $((SECONDS - start)) s"
    else
        fail "builtin: the update did not start"
    fi
    close_talvion builtin
    rig_unplug builtin
    check_confirmed builtin

    cmp -s "$dir/image.bin" "$firmware" \
        && pass "builtin: the device rebuilt the image byte for byte" \
        || fail "builtin: the device rebuilt $(stat -c %s "$dir/image.bin") bytes that differ from the image; it took $(rig_status builtin midi_bytes) MIDI bytes"
    check_kernel_log builtin "$kernel_lines"

    # The first section's data messages, then the pause before the second section's first; the
    # messages can be counted off only when none was lost.
    local head; head=($(od -An -tu1 -N3 "$firmware"))
    local section=$(((((head[0] << 16) | (head[1] << 8) | head[2]) + 2) * 3))
    local second_section_line=$(((section + 11) / 12 + 2))
    local expected=$((($(stat -c %s "$firmware") + 11) / 12))
    local arrived; arrived=$(grep -c ' upload-data$' "$dir/times")
    local gap=""
    [ "$arrived" = "$expected" ] \
        && gap=$(rig_gaps "$dir/times" upload-data | awk -v line=$second_section_line '$1 == line { print $2 }')
    if [ "$arrived" != "$expected" ]; then
        fail "builtin: the pause between the sections cannot be found: $arrived of $expected data messages arrived"
    elif [ -n "$gap" ] && awk -v g="$gap" 'BEGIN { exit !(g >= 100) }'; then
        pass "builtin: the device saw $gap ms between the sections"
    else
        fail "builtin: the device saw '${gap}' ms between the sections (at least 100)"
    fi
    gap=$(rig_gaps "$dir/times" status-query | head -n 1 | awk '{ print $2 }')
    if [ -n "$gap" ] && awk -v g="$gap" 'BEGIN { exit !(g >= 9600) }'; then
        pass "builtin: the device saw $gap ms of burning before the first status query"
    else
        fail "builtin: the device saw '${gap}' ms of burning before the first status query (at least 9600)"
    fi
}

#==============================================================================
# file_update NAME RATE SIZE...: a firmware file of messages of these sizes, each of its own bytes,
# at that rate: they arrive unchanged, each at least 300 ms after the end of the one before, as the
# device's clock tells.
file_update() {
    local name="$1" rate="$2"
    shift 2
    local dir; dir=$(rig_device_dir "$name")
    local kernel_lines; kernel_lines=$(dmesg | wc -l)
    local syx="$work/$name.syx"
    python3 -c "
import sys
out = b''
for seed, size in enumerate(map(int, sys.argv[1:]), 1):
    out += bytes([0xF0] + [(seed * 37 + i * 11) % 128 for i in range(size - 2)] + [0xF7])
sys.stdout.buffer.write(out)" "$@" > "$syx"
    local count=$# total; total=$(stat -c %s "$syx")

    rig_plug "$name" --rate "$rate" || { fail "$name: the device was not plugged in"; return; }
    start_talvion "$name" "$syx" || { rig_unplug "$name"; return; }
    choose_usb_device "$name" file || { close_talvion "$name"; rig_unplug "$name"; return; }
    if talvion_start_update "$window" "$dir/log" file; then
        all_arrived() { [ "$(grep -c ' rx ' "$dir/log")" -ge $count ]; }
        talvion_wait_until $((60 + total / rate)) all_arrived
        local text
        text=$(rig_wait_status "$window" 30 "Update completed" file) && text=${text#* } \
            && pass "$name: the window reads '$text'" || fail "$name: the window reads '$text'"
    else
        fail "$name: the update did not start"
    fi
    close_talvion "$name"
    rig_unplug "$name"

    cmp -s "$dir/other.syx" "$syx" \
        && pass "$name: the $count messages arrived unchanged" \
        || fail "$name: the device received $(stat -c %s "$dir/other.syx") bytes in $(rig_status "$name" messages) messages, not the file's $total"
    local gaps; gaps=$(rig_gaps "$dir/times" other | awk '{ print $2 }' | tr '\n' ' ')
    if [ "$(wc -w <<< "$gaps")" = $((count - 1)) ] && awk -v g="$gaps" 'BEGIN { n = split (g, a, " "); for (i = 1; i <= n; ++i) if (a[i] < 300) exit 1 }'; then
        pass "$name: each message came at least 300 ms after the one before: $gaps ms"
    else
        fail "$name: the gaps between the messages were: $gaps ms (each at least 300)"
    fi
    check_kernel_log "$name" "$kernel_lines"
}

scenario_file() { file_update file $rate 10 20 70; }

# Each message is three times what the driver's seven transfers of 48 bytes hold: at 3,125 B/s
# those take 108 ms once the driver's buffer is empty, and the driver's drain waits only 50 ms.
scenario_slowfile() { file_update slowfile 3125 1000 1000 1000; }

#==============================================================================
# The window closed about 3 s before the end of the burn: the window waits up to 5 s for the run,
# which goes on to its status query and confirmation, and Talvion ends with 0.
scenario_close() {
    local dir; dir=$(rig_device_dir close)
    rig_plug close --rate $rate || { fail "close: the device was not plugged in"; return; }
    start_talvion close || { rig_unplug close; return; }
    choose_usb_device close || { close_talvion close; rig_unplug close; return; }
    if ! talvion_start_update "$window" "$dir/log"; then
        fail "close: the update did not start"
        close_talvion close
        rig_unplug close
        return
    fi
    if ! talvion_wait_until 400 upload_ended "$dir/log"; then
        fail "close: UploadEnd did not arrive"
        close_talvion close
        rig_unplug close
        return
    fi
    # The burn is 9.6 s from UploadEnd's arrival, which was seen up to a tenth of a second late.
    sleep 6.6
    close_talvion close
    rig_unplug close
    check_confirmed close
}

#==============================================================================
#==============================================================================
# unplug_update NAME BYTES: the device unplugs itself once it has taken that many bytes of the
# built-in update; the window must read the error within 5 s (a send after the unplug fails at
# once, and during the burn the output is asked after every pause), and still answer and close.
# The 5 s run from the guest kernel's "USB disconnect" to the first picture of the window that
# shows the error, so that neither the test's polling nor its slow reading counts against Talvion.
unplug_update() {
    local name="$1" bytes="$2"
    local dir; dir=$(rig_device_dir "$name")
    rig_plug "$name" --rate $rate --unplug-after-bytes "$bytes" || { fail "$name: the device was not plugged in"; return; }
    start_talvion "$name" || { rig_unplug "$name"; return; }
    choose_usb_device "$name" || { close_talvion "$name"; rig_unplug "$name"; return; }
    if ! talvion_start_update "$window" "$dir/log"; then
        fail "$name: the update did not start"
        close_talvion "$name"
        rig_unplug "$name"
        return
    fi
    rig_record_status "$record_window_area" "$window" "$work/$name-status"
    # The wire's 31 s with room for the emulated guest; a device that never got its bytes (a
    # stalled update) must not pass as unplugged.
    if ! rig_wait_unplugged_within "$name" 200; then
        rig_stop_recording
        fail "$name: the device did not unplug itself after $bytes bytes; it took $(grep -c ' rx ' "$dir/log") messages"
        rig_unplug "$name"
        close_talvion "$name"
        return
    fi
    [ "$(rig_status "$name" end)" = bytes ] \
        && pass "$name: the device unplugged itself after $(rig_status "$name" midi_bytes) bytes" \
        || fail "$name: the device did not unplug itself at its byte count but for '$(rig_status "$name" end)'"

    local unplugged seen
    if ! unplugged=$(rig_kernel_event_time "USB disconnect"); then
        fail "$name: the guest kernel logged no USB disconnect"
        unplugged=$(date +%s%3N)
    fi
    if seen=$(rig_recorded_status "$work/$name-status" "$unplugged" 30 "Error during update - please try again"); then
        local after=$((${seen%% *} - unplugged))
        if [ $after -le 0 ]; then
            pass "$name: the window already read '${seen#* }' when the kernel saw the unplug"
        elif [ $after -le 5000 ]; then
            pass "$name: the window reads '${seen#* }' $after ms after the unplug"
        else
            fail "$name: the window read '${seen#* }' only $after ms after the unplug (limit 5000 ms)"
        fi
    else
        fail "$name: the window reads '${seen#* }' $((${seen%% *} - unplugged)) ms after the unplug"
        import -window "$window" "$work/$name-window.png"
    fi
    rig_stop_recording

    # Without its device, the window still answers: the help opens. (Checked after the status
    # line, which the help window would cover.) In a run that shared the two cores with a second
    # guest and a busy loop, 100 looks 0.1 s apart did not find it, so the wait is in seconds.
    talvion_click "$window" 590 47
    talvion_wait_until 30 help_window_shown \
        && pass "$name: the window answers after the unplug: the help window opened" \
        || fail "$name: the help window did not open after the unplug"
    close_talvion "$name"
}

# help_window_shown: true while Talvion's help window is on screen.
help_window_shown() { [ -n "$(xdotool search --onlyvisible --name 'Varnet.*help' 2>/dev/null | head -n 1)" ]; }

# rig_wait_unplugged_within NAME SECONDS: waits that long for the device to have unplugged itself.
rig_wait_unplugged_within() {
    local dir; dir="$(rig_device_dir "$1")"
    talvion_wait_until "$2" eval "[ -f '$dir/status' ] && ! grep -qs 'USB Audio Device' /proc/asound/cards"
}

# A third of the update's bytes, well inside the first section; right after UploadEnd; right after
# the first status query.
scenario_unplug() { unplug_update unplug 300000; }
scenario_unplug_end() { unplug_update unplug_end $bytes_through_upload_end; }
scenario_unplug_query() { unplug_update unplug_query $((bytes_through_upload_end + 9)); }

for scenario in ${scenarios[*]}; do
    echo "== $scenario"
    if ! declare -F "scenario_$scenario" > /dev/null; then
        fail "$scenario: no such scenario"
        continue
    fi
    start=$SECONDS
    "scenario_$scenario"
    echo "   ($((SECONDS - start)) s)"
done
echo "$failures failure(s)"
[ $failures = 0 ]
