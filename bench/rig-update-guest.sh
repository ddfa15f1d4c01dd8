#!/usr/bin/env bash
# The guest's half of rig-update-benchmark.sh: one update by Talvion and one by the raw MIDI
# writer at each rate, each on a freshly plugged device.
#   rig-update-guest.sh REPO-ROOT TALVION SEND-CLOSE-REQUEST RATE...
set -uo pipefail
repo="$1"
talvion="$2"
send_close="$3"
shift 3
source "$repo/scripts/talvion-driver.sh"
source "$repo/tests/support/window-checks.sh"
source "$repo/tests/rig/guest-device.sh"
source "$repo/tests/support/window-text.sh"
source "$repo/tests/rig/talvion-rig.sh"
firmware="$repo/firmware/VarnetFirmware.bin"
export HOME="$TALVION_RIG_RESULTS/home" ASAN_OPTIONS="detect_leaks=0"
mkdir -p "$HOME"
"$send_close" --hold &
expected=965806

# The first data message of the second section, counted among all messages from UploadStart (1).
head=($(od -An -tu1 -N3 "$firmware"))
second_section_line=$((((((head[0] << 16) | (head[1] << 8) | head[2]) + 2) * 3 + 11) / 12 + 2))

# report WRITER RATE NAME: one table row from the device's record, with the pauses as the device
# saw them: from the last byte of the first section to the first of the second (at least 100 ms),
# and from the last byte of UploadEnd to the first of the first status query (at least 9,600 ms).
report() {
    local dir; dir=$(rig_device_dir "$3")
    local times="$dir/times"
    local start end received image section burn
    start=$(awk '$4 == "upload-start" { print $1; exit }' "$times")
    end=$(awk '$4 == "confirm" { print $2 }' "$times" | tail -n 1)
    received=$(rig_status "$3" midi_bytes)
    cmp -s "$dir/image.bin" "$firmware" && image=yes || image=no
    section=$(rig_gaps "$times" upload-data | awk -v line=$second_section_line '$1 == line { print $2 }')
    burn=$(rig_gaps "$times" status-query | head -n 1 | awk '{ print $2 }')
    awk -v w="$1" -v r="$2" -v s="${start:-0}" -v e="${end:-0}" -v got="$received" -v want=$expected -v img=$image \
        -v section="${section:--}" -v burn="${burn:--}" 'BEGIN {
        ideal = want / r + 0.1 + 9.6 + 0.5
        t = (e - s) / 1000
        printf "| %s | %d | %.1f | %.1f | %s | %s | %s | %d | %s |\n", w, r, t, ideal, (e > 0 ? sprintf ("%.4f", t / ideal) : "no Confirm"),
               section, burn, want - got, img
    }'
}

echo "| writer | rate (B/s) | update (s) | least (s) | ratio | section pause (ms) | burn (ms) | bytes lost | image |"
echo "|---|---|---|---|---|---|---|---|---|"
for rate in "$@"; do
    name="talvion-$rate"
    rig_plug "$name" --rate "$rate" || exit 1
    "$talvion" > "$TALVION_RIG_RESULTS/$name.log" 2>&1 & pid=$!
    window=$(talvion_window_id 120) && wait_final_size "$window" && sleep 1 \
        && rig_choose_devices "$window" "USB Audio Device MIDI 1" && talvion_start_update "$window" "$(rig_device_dir "$name")/log" \
        || { echo "Talvion's update did not start" >&2; kill $pid; exit 1; }
    done_or_failed() {
        grep -qs ' rx F0 00 6B 2D 7F 55 51 06 F7' "$(rig_device_dir "$name")/log" \
            || [ "$(grep -c ' rx F0 00 6B 2D 7F 55 51 05 F7' "$(rig_device_dir "$name")/log")" -ge 10 ]
    }
    talvion_wait_until $((965806 / rate + 600)) done_or_failed
    sleep 2
    "$send_close" "$window"
    wait_exit $pid 20
    rig_unplug "$name"
    report Talvion "$rate" "$name"

    name="raw-$rate"
    rig_plug "$name" --rate "$rate" || exit 1
    python3 "$repo/tests/rig/raw-midi-update.py" /dev/snd/midiC0D0 "$firmware" > "$TALVION_RIG_RESULTS/$name.log" 2>&1
    rig_unplug "$name"
    report "raw MIDI writer" "$rate" "$name"
done
