#!/usr/bin/env bash
# Linux Talvion updating the rig's USB Varnet through the guest kernel's own MIDI stack, as a user
# would: the device picked by its ALSA name in both lists, the update button pressed, the window's
# status line read. Runs inside the guest (run-guest.sh --device rig_device); each scenario plugs
# a fresh device in.
#   talvion_rig_tests.sh TALVION SEND-CLOSE-REQUEST REPO-ROOT [SCENARIO...]
# Scenarios: builtin (the built-in image at 31,250 B/s), file (a firmware file of three messages),
# unplug (the device pulled out during the upload); all three by default.
set -uo pipefail
talvion="$1"
send_close="$2"
repo="$3"
shift 3
scenarios=("${@:-builtin file unplug}")
source "$repo/scripts/talvion-driver.sh"
source "$repo/tests/support/window-checks.sh"
source "$repo/tests/rig/guest-device.sh"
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
trap 'kill $holder 2>/dev/null; [ -n "${pid:-}" ] && kill $pid 2>/dev/null' EXIT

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

# show_threads PID: where each of the process's threads waits in the kernel, for a close that hangs.
show_threads() {
    local task
    for task in /proc/$1/task/*; do
        echo "   thread $(cat $task/comm 2>/dev/null) waits in $(cat $task/wchan 2>/dev/null)"
        sed 's/^/      /' $task/stack 2>/dev/null | head -n 12
    done
}

check_kernel_log() {
    local overruns; overruns=$(rig_kernel_log_since "$2" | grep -i 'overrun')
    [ -z "$overruns" ] && pass "$1: no overrun in the guest kernel's log" \
        || fail "$1: the kernel logged $(wc -l <<< "$overruns") overruns: $(head -n 1 <<< "$overruns")"
}

statuses() { grep -c ' rx F0 00 6B 2D 7F 55 51 05 F7' "$1" 2>/dev/null; }
confirmed_or_refused() { grep -qs ' rx F0 00 6B 2D 7F 55 51 06 F7' "$1" || [ "$(statuses "$1")" -ge 10 ]; }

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
scenario_file() {
    local dir; dir=$(rig_device_dir file)
    local kernel_lines; kernel_lines=$(dmesg | wc -l)
    local syx="$work/three.syx"
    # Three messages of 10, 20 and 70 bytes, each of its own bytes.
    python3 -c "
import sys
out = b''
for size, seed in ((10, 1), (20, 2), (70, 3)):
    out += bytes([0xF0] + [(seed * 37 + i * 11) % 128 for i in range(size - 2)] + [0xF7])
sys.stdout.buffer.write(out)" > "$syx"

    rig_plug file --rate $rate || { fail "file: the device was not plugged in"; return; }
    start_talvion file "$syx" || { rig_unplug file; return; }
    choose_usb_device file file || { close_talvion file; rig_unplug file; return; }
    if talvion_start_update "$window" "$dir/log" file; then
        three() { [ "$(grep -c ' rx ' "$dir/log")" -ge 3 ]; }
        talvion_wait_until 60 three
        local text
        text=$(rig_wait_status "$window" 30 "Update completed" file) && text=${text#* } \
            && pass "file: the window reads '$text'" || fail "file: the window reads '$text'"
    else
        fail "file: the update did not start"
    fi
    close_talvion file
    rig_unplug file

    cmp -s "$dir/other.syx" "$syx" \
        && pass "file: the three messages arrived unchanged" \
        || fail "file: the device received $(stat -c %s "$dir/other.syx") bytes in $(rig_status file messages) messages, not the file's 100"
    local gaps; gaps=$(rig_gaps "$dir/times" other | awk '{ print $2 }' | tr '\n' ' ')
    if [ "$(wc -w <<< "$gaps")" = 2 ] && awk -v g="$gaps" 'BEGIN { n = split (g, a, " "); for (i = 1; i <= n; ++i) if (a[i] < 300) exit 1 }'; then
        pass "file: each message came at least 300 ms after the one before: $gaps ms"
    else
        fail "file: the gaps between the messages were: $gaps ms (each at least 300)"
    fi
    check_kernel_log file "$kernel_lines"
}

#==============================================================================
scenario_unplug() {
    local dir; dir=$(rig_device_dir unplug)
    # A third of the update's bytes, well inside the first section.
    rig_plug unplug --rate $rate --unplug-after-bytes 300000 || { fail "unplug: the device was not plugged in"; return; }
    start_talvion unplug || { rig_unplug unplug; return; }
    choose_usb_device unplug || { close_talvion unplug; rig_unplug unplug; return; }
    if ! talvion_start_update "$window" "$dir/log"; then
        fail "unplug: the update did not start"
        close_talvion unplug
        rig_unplug unplug
        return
    fi
    rig_wait_unplugged unplug || { rig_unplug unplug; }
    local unplugged; unplugged=$(date +%s%3N)

    # The send after the unplug fails at once. Were it missed, the 9.6 s burn and ten status
    # queries of up to 1 s each would still end the update in about 20 s.
    local limit_ms=25000
    local seen
    if seen=$(rig_wait_status "$window" 90 "Error during update - please try again"); then
        local after=$((${seen%% *} - unplugged))
        [ $after -le $limit_ms ] && pass "unplug: the window reads '${seen#* }' $after ms after the unplug" \
            || fail "unplug: the window read '${seen#* }' only $after ms after the unplug (limit $limit_ms ms)"
    else
        fail "unplug: the window reads '${seen#* }' $((${seen%% *} - unplugged)) ms after the unplug"
        import -window "$window" "$work/unplug-window.png"
    fi

    # Without its device, the window still answers: the help opens. (Checked after the status
    # line, which the help window would cover.)
    talvion_click "$window" 590 47
    local help=""
    for _ in $(seq 100); do
        help=$(xdotool search --onlyvisible --name 'Varnet.*help' 2>/dev/null | head -n 1)
        [ -n "$help" ] && break
        sleep 0.1
    done
    [ -n "$help" ] && pass "unplug: the window answers after the unplug: the help window opened" \
        || fail "unplug: the help window did not open after the unplug"
    close_talvion unplug
}

for scenario in ${scenarios[*]}; do
    echo "== $scenario"
    start=$SECONDS
    "scenario_$scenario"
    echo "   ($((SECONDS - start)) s)"
done
echo "$failures failure(s)"
[ $failures = 0 ]
