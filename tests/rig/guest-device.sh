# Plugging the rig's simulated Varnet in and out, from inside the guest (sourced by commands that
# run-guest.sh runs with --device). The device's files go to a folder per plug below
# $TALVION_RIG_RESULTS/device.

# rig_plug NAME [DEVICE-ARGUMENTS...]: plugs a new device in, its files in the folder NAME
# (rig_device_dir prints it): log, image.bin, other.syx, times, status, program output; waits until
# the guest's USB audio driver has made its raw MIDI port (/dev/snd/midiC0D0). Fails after 60 s.
rig_plug() {
    local dir; dir="$(rig_device_dir "$1")"
    shift
    rm -rf "$dir"
    mkdir -p "$dir"
    printf '%s\n' --log "$dir/log" --image "$dir/image.bin" --other "$dir/other.syx" \
        --times "$dir/times" --status "$dir/status" --unplug-file "$dir/unplug" "$@" \
        > "$TALVION_RIG_RESULTS/device/plug.new"
    mv "$TALVION_RIG_RESULTS/device/plug.new" "$TALVION_RIG_RESULTS/device/plug"
    local deadline=$((SECONDS + 60))
    until [ -e /dev/snd/midiC0D0 ] && grep -qs 'USB Audio Device' /proc/asound/cards; do
        [ $SECONDS -lt $deadline ] || { echo "rig_plug: the device did not appear" >&2; return 1; }
        sleep 0.1
    done
}

rig_device_dir() { echo "$TALVION_RIG_RESULTS/device/$1"; }

# rig_unplug NAME: pulls the device out and waits until it has saved its files and the guest has
# let go of it. Fails after 30 s.
rig_unplug() {
    local dir; dir="$(rig_device_dir "$1")"
    touch "$dir/unplug"
    rig_wait_unplugged "$1"
}

# rig_wait_unplugged NAME: waits for a device that unplugs itself (after a number of bytes).
rig_wait_unplugged() {
    local dir; dir="$(rig_device_dir "$1")"
    local deadline=$((SECONDS + 30))
    until [ -f "$dir/status" ] && ! grep -qs 'USB Audio Device' /proc/asound/cards; do
        [ $SECONDS -lt $deadline ] || { echo "rig_unplug: the device did not go" >&2; return 1; }
        sleep 0.1
    done
}

# rig_status NAME KEY: one value of the device's status file (end, midi_bytes, ...).
rig_status() { sed -n "s/^$2=//p" "$(rig_device_dir "$1")/status"; }
