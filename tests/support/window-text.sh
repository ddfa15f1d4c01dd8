# Reading Talvion's window as a person would: its status line and device lists, by OCR of a
# screenshot (sourced after scripts/talvion-driver.sh by the rig's scripts and the Windows tests;
# the functions are named after the rig, where they began). The program has no other way to show
# its texts to a test on Linux or under Wine.

# rig_read_picture FILE: the text in a picture of one line of the window.
rig_read_picture() {
    convert "$1" -resize 300% -colorspace gray png:- 2>/dev/null | tesseract stdin stdout --psm 7 2>/dev/null \
        | tr -s ' ' | sed -e 's/^ *//' -e 's/ *$//' | grep -v '^$'
}

# rig_read_text WINDOW X Y WIDTH HEIGHT: prints the text in that part of the window, read from a
# screenshot as a person would read it.
rig_read_text() {
    import -window "$1" -crop "$4x$5+$2+$3" +repage png:- 2>/dev/null | rig_read_picture png:-
}

# rig_status_area [file]: where the status line above the progress bar lies in the window: its X,
# Y, width and height.
rig_status_area() { echo 10 $(($(talvion_button_y "${1:-}") - 40)) 530 24; }

# rig_status_text WINDOW [file]: the status line.
rig_status_text() { rig_read_text "$1" $(rig_status_area "${2:-}"); }

# rig_list_text WINDOW output|input: the entry that list shows as chosen.
rig_list_text() {
    local y=158
    [ "$2" = input ] && y=208
    rig_read_text "$1" 20 $y 560 24
}

# rig_device_names WINDOW: the chosen output and input, one a line.
rig_device_names() {
    rig_list_text "$1" output
    rig_list_text "$1" input
}

# rig_list_reads WINDOW output|input NAME: true while that list shows NAME as chosen.
rig_list_reads() { [ "$(rig_list_text "$1" "$2")" = "$3" ]; }

# rig_choose_devices WINDOW NAME [file]: chooses NAME, the last entry of each list, as output and
# input and waits for the update button to turn green. A slow program may take a pick long after
# the keys, so each list is read before every try: a try on a list that already shows NAME would
# move off it.
rig_choose_devices() {
    local list attempt
    for list in output input; do
        for attempt in 1 2 3 4; do
            rig_list_reads "$1" $list "$2" && continue 2
            talvion_pick_last_entry "$1" $list
            talvion_wait_until 5 rig_list_reads "$1" $list "$2"
        done
        rig_list_reads "$1" $list "$2" || return 1
    done
    # Under emulation, opening the two ports can keep the window from turning the button green for
    # several seconds.
    talvion_wait_until 20 talvion_update_ready "$1" "${3:-}"
}

# rig_wait_status WINDOW SECONDS TEXT [file]: waits until the status line reads "Update progress: "
# followed by TEXT. Prints when the line was last looked at (date +%s%3N) and what it read then.
# The line is read again only when its picture changes, so the wait looks at the window often
# even where reading is slow, and the time of a success is that of the first picture showing TEXT.
rig_wait_status() {
    local deadline=$((SECONDS + $2)) text="" shot last="" now x y width height
    read -r x y width height <<< "$(rig_status_area "${4:-}")"
    local crop="${width}x$height+$x+$y"
    while :; do
        now=$(date +%s%3N)
        shot=$(import -window "$1" -crop "$crop" +repage png:- 2>/dev/null | base64 -w 0)
        if [ -n "$shot" ] && [ "$shot" != "$last" ]; then
            last=$shot
            text=$(base64 -d <<< "$shot" | rig_read_picture png:-)
            [ "$text" = "Update progress: $3" ] && { echo "$now $text"; return 0; }
        fi
        [ $SECONDS -lt $deadline ] || { echo "$now $text"; return 1; }
        sleep 0.2
    done
}

# rig_record_status RECORDER WINDOW DIR [file]: from now until rig_stop_recording, keeps each new
# picture of the status line as DIR/TIME.ppm, TIME (date +%s%3N) being when the X server answered
# with it, so by when the window showed it. RECORDER is the test build's record_window_area.
# Capturing goes on apart from reading: in the rig's emulated guest, reading one picture takes
# seconds and starting a screenshot tool about one, and a window that changed meanwhile would
# look that much slower than it was.
rig_record_status() {
    mkdir -p "$3"
    "$1" "$2" $(rig_status_area "${4:-}") "$3" & status_recorder=$!
}

# rig_stop_recording: ends what rig_record_status started.
rig_stop_recording() {
    [ -n "${status_recorder:-}" ] || return 0
    kill "$status_recorder" 2>/dev/null
    wait "$status_recorder" 2>/dev/null
    status_recorder=""
}

# rig_recorded_status DIR SINCE SECONDS TEXT: prints "TIME TEXT" for the first picture recorded in
# DIR that reads "Update progress: " followed by TEXT, beginning with the one that the line showed
# at SINCE (date +%s%3N); waits up to SECONDS for a new picture, and reads every one recorded by
# then however long reading takes. Otherwise prints the time and text of the last picture read,
# and fails.
rig_recorded_status() {
    local dir="$1" since="$2" deadline=$((SECONDS + $3)) done_to="" time text="" first times read_any
    while :; do
        times=$(ls "$dir" | sed -n 's/^\([0-9]*\)\.ppm$/\1/p' | sort -n)
        # The picture shown at SINCE is the last one captured by then; without one, the first.
        first=$(awk -v since="$since" 'NR == 1 || $1 <= since { f = $1 } END { print f }' <<< "$times")
        read_any=""
        for time in $times; do
            [ "$time" -lt "$first" ] && continue
            [ -n "$done_to" ] && [ "$time" -le "$done_to" ] && continue
            read_any=yes
            done_to=$time
            text=$(rig_read_picture "$dir/$time.ppm")
            [ "$text" = "Update progress: $4" ] && { echo "$time $text"; return 0; }
        done
        [ -n "$read_any" ] && continue
        [ $SECONDS -lt $deadline ] || { echo "${done_to:-$since} $text"; return 1; }
        sleep 0.2
    done
}
