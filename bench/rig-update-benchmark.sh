#!/usr/bin/env bash
# The whole update through the real-kernel rig: Talvion in the QEMU guest updates the simulated
# USB Varnet, paced like hardware, through the guest kernel's MIDI stack. Prints, per device rate,
# the update's time as the device saw it (from the first byte of UploadStart to the last byte of
# Confirm) divided by the least time the procedure allows:
#
#   (965,806 bytes ÷ rate) + 0.1 s between the sections + 9.6 s of burning + 0.5 s status wait
#
# 965,806 bytes = UploadStart (9) + 41,990 data messages (965,770) + UploadEnd (9) + one
# StatusQuery (9) + Confirm (9). The goal is at most 1.02 with 0 bytes lost; the pauses that the
# device saw (between the sections, 100 ms at least, and the burn before the first status query,
# 9,600 ms at least), the bytes lost and whether the image was rebuilt byte for byte are printed
# beside it. The guest's own raw MIDI
# writer (tests/rig/raw-midi-update.py) runs the same procedure as a reference.
#   bench/rig-update-benchmark.sh [RATE...]      (31250 3125 by default; not run by CTest)
# Uses build/asan (configure it as scripts/test.sh does, and build Talvion, rig_device and
# send_close_request), or the build folder in TALVION_BENCH_BUILD; TALVION_BENCH_TALVION names
# another Talvion to measure.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${TALVION_BENCH_BUILD:-build/asan}"
talvion="${TALVION_BENCH_TALVION:-$(ls "$build"/Talvion_artefacts/*/Talvion 2>/dev/null | head -n 1)}"
device="$build/tests/rig/rig_device"
send_close="$build/tests/app/send_close_request"
for f in "$talvion" "$device" "$send_close"; do
    [ -x "$f" ] || { echo "rig-update-benchmark: build Talvion, rig_device and send_close_request in $build first" >&2; exit 1; }
done
rates="${*:-31250 3125}"
results="$PWD/build/rig-bench"
bash tests/rig/run-guest.sh --device "$device" --results "$results" --timeout 3600 \
    bash bench/rig-update-guest.sh "$PWD" "$(realpath "$talvion")" "$(realpath "$send_close")" $rates \
    > "$results.log" 2>&1
code=$?
grep '^|' "$results.log" || { tail -n 40 "$results.log"; exit 1; }
exit $code
