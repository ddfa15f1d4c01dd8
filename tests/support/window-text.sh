# Reading Talvion's window as a person would: its status line and device lists, by OCR of a
# screenshot (sourced after scripts/talvion-driver.sh by the rig's scripts and the Windows tests;
# the functions are named after the rig, where they began). The program has no other way to show
# its texts to a test on Linux or under Wine.

# rig_read_text WINDOW X Y WIDTH HEIGHT: prints the text in that part of the window, read from a
# screenshot as a person would read it.
rig_read_text() {
    import -window "$1" -crop "$4x$5+$2+$3" +repage -resize 300% -colorspace gray png:- 2>/dev/null \
        | tesseract stdin stdout --psm 7 2>/dev/null | tr -s ' ' | sed -e 's/^ *//' -e 's/ *$//' | grep -v '^$'
}

# rig_status_text WINDOW [file]: the status line above the progress bar.
rig_status_text() { rig_read_text "$1" 10 $(($(talvion_button_y "${2:-}") - 40)) 530 24; }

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
    local deadline=$((SECONDS + $2)) text="" shot last="" now
    local crop="530x24+10+$(($(talvion_button_y "${4:-}") - 40))"
    while :; do
        now=$(date +%s%3N)
        shot=$(import -window "$1" -crop "$crop" +repage png:- 2>/dev/null | base64 -w 0)
        if [ -n "$shot" ] && [ "$shot" != "$last" ]; then
            last=$shot
            text=$(base64 -d <<< "$shot" | convert png:- -resize 300% -colorspace gray png:- \
                   | tesseract stdin stdout --psm 7 2>/dev/null | tr -s ' ' | sed -e 's/^ *//' -e 's/ *$//' | grep -v '^$')
            [ "$text" = "Update progress: $3" ] && { echo "$now $text"; return 0; }
        fi
        [ $SECONDS -lt $deadline ] || { echo "$now $text"; return 1; }
        sleep 0.2
    done
}
