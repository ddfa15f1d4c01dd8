#!/usr/bin/env bash
# Talvion.exe under Wine in the rig's guest updates the USB Varnet through the guest kernel: Wine's
# MIDI driver hands the messages to the ALSA sequencer, whose bridge writes them to the device's
# raw MIDI port. The Wine prefix is made on this machine first (natively, in seconds rather than
# the minutes it takes under emulation), in the results folder that the guest can write to.
#   wine_rig_test.sh TALVION_EXE REPO-ROOT RESULTS-DIR RIG-DEVICE [RATE...]
# One update per device rate (bytes per second; 0, the default, reads unpaced), each with a fresh
# device and a fresh Talvion.exe, all in one guest.
set -uo pipefail
exe="$1"
repo="$2"
results="$(realpath -m "$3")"
device="$4"
rates=("${@:5}")
[ ${#rates[@]} -gt 0 ] || rates=(0)
# Wine's start and a whole update for each rate: under emulation Wine itself sends no more than
# about 4 KB/s (an update took 255 to 360 s), and a slower device takes at least its wire time.
limit=$(printf '%s\n' "${rates[@]}" | awk '{ w = $1 > 0 ? 1.5 * 965788 / $1 : 0; t += 240 + (w > 480 ? w : 480) }
                                            END { printf "%d", 300 + t }')
[ -f "$exe" ] || { echo "FAIL: $exe does not exist: build it with scripts/build-windows.sh"; exit 1; }

mkdir -p "$results"
prefix="$results/prefix"
rm -rf "$prefix"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
wineboot -i > "$results/wineboot.log" 2>&1 || { echo "FAIL: wineboot"; cat "$results/wineboot.log"; exit 1; }
# No window manager runs on the guest's X server: see tests/windows/wine_tests.sh.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >> "$results/wineboot.log" 2>&1
# Wine's USB and HID bus drivers would enumerate the guest's USB devices at every start, which
# under emulation costs time and gives Talvion nothing: its MIDI comes through winealsa.
for bus in wineusb winebus; do
    wine reg add "HKLM\System\CurrentControlSet\Services\\$bus" /v Start /t REG_DWORD /d 4 /f >> "$results/wineboot.log" 2>&1
done
wineserver -w
mkdir -p "$prefix/drive_c/Talvion"
cp "$exe" "$prefix/drive_c/Talvion/Talvion.exe"

exec bash "$repo/tests/rig/run-guest.sh" --device "$device" --results "$results" --timeout "$limit" --glx \
    bash "$repo/tests/rig/wine_rig_guest.sh" "$repo" "$prefix" "${rates[@]}"
