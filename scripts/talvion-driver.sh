# Drives a running Talvion window on an X display the way a user would. Sourced by the run
# command and by the process tests.
#
# Positions are inside the main window: a 4-pixel border and a 26-pixel title bar frame the
# content, whose device area starts 105 pixels below its top. A busy machine may lose a click or a
# key, so every step waits until the window shows its effect and is tried again when it does not.

# talvion_wait_until SECONDS COMMAND [ARGS...]: runs the command every 0.1 s until it succeeds;
# fails once SECONDS have passed without. TALVION_DRIVER_PATIENCE multiplies every such wait, for a
# program that answers slowly (Wine under emulation, say).
talvion_wait_until() {
    local deadline=$((SECONDS + $1 * ${TALVION_DRIVER_PATIENCE:-1}))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# talvion_window_id [SECONDS]: prints the id of Talvion's main window once it is shown.
talvion_window_id() {
    local deadline=$((SECONDS + ${1:-20})) id
    while [ $SECONDS -lt $deadline ]; do
        id=$(xdotool search --onlyvisible --name ' version [0-9]+\.[0-9][0-9]' 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

talvion_click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.5; }

# A drop-down list is a window of its own, named "menu", while it is open.
talvion_list_open() { [ -n "$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null)" ]; }
talvion_list_closed() { ! talvion_list_open; }

# talvion_pick_last_entry WINDOW output|input: one try at opening the list and picking its last
# entry (from the first, Up wraps round to it); true when the list closed on the pick. A list left
# open is closed with Escape.
talvion_pick_last_entry() {
    local y=170
    [ "$2" = input ] && y=220
    xdotool mousemove --window "$1" 325 $y click 1
    if talvion_wait_until 5 talvion_list_open; then
        sleep 0.2
        xdotool key Up Return
        talvion_wait_until 5 talvion_list_closed && return 0
        xdotool key Escape
    fi
    talvion_wait_until 5 talvion_list_closed
    return 1
}

# talvion_choose_last_device WINDOW output|input: opens the list and picks its last entry, where
# the virtual Varnet stands after any real devices.
talvion_choose_last_device() {
    local attempt
    for attempt in 1 2 3; do
        talvion_pick_last_entry "$1" "$2" && { sleep 0.3; return 0; }
    done
    return 1
}

# talvion_button_y [file]: the update button sits 55 pixels higher when a loaded firmware file
# leaves out the minimum-version warning.
talvion_button_y() { if [ "${1:-}" = file ]; then echo 310; else echo 365; fi; }

# talvion_update_ready WINDOW [file]: true while the update button is green.
talvion_update_ready() {
    local y=$(($(talvion_button_y "${2:-}") - 5))
    [ "$(import -window "$1" png:- 2>/dev/null \
         | convert png:- -format "%[fx:p{600,$y}.g > p{600,$y}.r]" info: 2>/dev/null)" = 1 ]
}

# talvion_choose_devices WINDOW [file]: picks the virtual Varnet as output and input and waits for
# the update button to turn green.
talvion_choose_devices() {
    local attempt
    for attempt in 1 2 3; do
        talvion_choose_last_device "$1" output && talvion_choose_last_device "$1" input \
            && talvion_wait_until 5 talvion_update_ready "$1" "${2:-}" && return 0
    done
    return 1
}

# talvion_start_update WINDOW DEVICE-LOG [file]: presses "update" until the device has received
# the update's first message.
talvion_start_update() {
    local attempt
    for attempt in 1 2 3; do
        talvion_click "$1" 589 "$(talvion_button_y "${3:-}")"
        talvion_wait_until 15 grep -qs ' rx ' "$2" && return 0
    done
    return 1
}

# talvion_wait_log FILE PATTERN SECONDS: waits until the device log holds a line matching PATTERN.
talvion_wait_log() { talvion_wait_until "$3" grep -qs "$2" "$1"; }
