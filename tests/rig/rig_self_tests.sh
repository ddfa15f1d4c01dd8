#!/usr/bin/env bash
# The rig itself, without Talvion: the guest kernel's USB audio driver binds the simulated Varnet,
# a raw MIDI writer in the guest (raw-midi-update.py) updates it through the kernel's own stack
# with every byte arriving, the device's pace holds the writer back, and an unplug reaches the
# guest. Runs inside the guest (run-guest.sh --device rig_device).
#   rig_self_tests.sh REPO-ROOT
set -uo pipefail
repo="$1"
source "$repo/tests/support/window-checks.sh"
source "$repo/tests/rig/guest-device.sh"
source "$repo/tests/rig/talvion-rig.sh"
firmware="$repo/firmware/VarnetFirmware.bin"
# Slow enough that the device, not the emulated guest, sets the pace: the update's bytes take 31 s.
rate=31250

echo "== the device as the guest sees it"
kernel_lines=$(dmesg | wc -l)
if rig_plug paced --rate $rate; then
    grep -q '^ *0 \[Device *\]: USB-Audio - USB Audio Device' /proc/asound/cards \
        && pass "card 0 is the USB Audio Device" || fail "the cards are: $(cat /proc/asound/cards)"
    [ -c /dev/snd/midiC0D0 ] && pass "raw MIDI port /dev/snd/midiC0D0" || fail "no /dev/snd/midiC0D0"
    amidi -l | grep -q 'hw:0,0,0 *USB Audio Device MIDI 1' && pass "amidi lists hw:0,0,0 USB Audio Device MIDI 1" \
        || fail "amidi lists: $(amidi -l)"
    grep -qs 'Port *0 : "USB Audio Device MIDI 1"' /proc/asound/seq/clients \
        && pass "sequencer port 'USB Audio Device MIDI 1'" || fail "the sequencer's clients: $(cat /proc/asound/seq/clients)"

    echo "== a whole update by a raw MIDI writer at $rate B/s"
    dir=$(rig_device_dir paced)
    python3 "$repo/tests/rig/raw-midi-update.py" /dev/snd/midiC0D0 "$firmware" > "$dir/writer" 2>&1
    writer=$?
    cat "$dir/writer"
    rig_unplug paced
    [ $writer = 0 ] && pass "the device gave its status answer" || fail "the writer ended with $writer"
    cmp -s "$dir/image.bin" "$firmware" && pass "the device rebuilt the image byte for byte" \
        || fail "the device rebuilt $(stat -c %s "$dir/image.bin") bytes that differ from the image"
    [ "$(rig_status paced confirmed)" = yes ] && pass "the device was confirmed" || fail "the device was not confirmed"

    # The writer's upload cannot be faster than the device takes its bytes.
    bytes=$(sed -n 's/^bytes=//p' "$dir/writer")
    upload=$(sed -n 's/^upload_s=//p' "$dir/writer")
    awk -v b="$bytes" -v s="$upload" -v r=$rate 'BEGIN { exit !(s >= (b - 18) / r) }' \
        && pass "the device paced the writer: $upload s for $bytes bytes at $rate B/s" \
        || fail "the writer sent $bytes bytes in $upload s, faster than $rate B/s"
    gap=$(rig_gaps "$dir/times" status-query | head -n 1 | awk '{ print $2 }')
    awk -v g="${gap:-0}" 'BEGIN { exit !(g >= 9600) }' && pass "the device saw the burn's $gap ms" \
        || fail "the device saw '$gap' ms of burning (at least 9600)"
    overruns=$(rig_kernel_log_since "$kernel_lines" | grep -i overrun)
    [ -z "$overruns" ] && pass "no overrun in the guest kernel's log" || fail "the kernel says: $overruns"
else
    fail "the device was not plugged in"
fi

echo "== the device pulls itself out after 20,000 bytes"
if rig_plug unplug --rate $rate --unplug-after-bytes 20000; then
    dir=$(rig_device_dir unplug)
    python3 "$repo/tests/rig/raw-midi-update.py" /dev/snd/midiC0D0 "$firmware" > "$dir/writer" 2>&1
    writer=$?
    if rig_wait_unplugged unplug; then
        pass "the card is gone after $(rig_status unplug midi_bytes) bytes"
    else
        fail "the card is still there"
    fi
    [ $writer != 0 ] && pass "the writer failed: $(tail -n 1 "$dir/writer")" || fail "the writer went on as if nothing happened"
    [ ! -e /dev/snd/midiC0D0 ] && pass "the raw MIDI port is gone" || fail "/dev/snd/midiC0D0 is still there"
else
    fail "the device was not plugged in"
fi

echo "$failures failure(s)"
[ $failures = 0 ]
