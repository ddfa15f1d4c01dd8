# Talvion in the rig's guest, driven as a user drives it (sourced by the rig's test scripts, after
# scripts/talvion-driver.sh): reading the window's texts and checking what the device saw.

# rig_read_text WINDOW X Y WIDTH HEIGHT: prints the text in that part of the window, read from a
# screenshot as a person would read it.
rig_read_text() {
    import -window "$1" -crop "$4x$5+$2+$3" +repage -resize 300% -colorspace gray png:- 2>/dev/null \
        | tesseract stdin stdout --psm 7 2>/dev/null | tr -s ' ' | sed -e 's/^ *//' -e 's/ *$//' | grep -v '^$'
}

# rig_status_text WINDOW [file]: the status line above the progress bar.
rig_status_text() { rig_read_text "$1" 10 $(($(talvion_button_y "${2:-}") - 40)) 530 24; }

# rig_device_names WINDOW: the chosen output and input, one a line.
rig_device_names() {
    rig_read_text "$1" 20 158 560 24
    rig_read_text "$1" 20 208 560 24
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

# rig_kernel_log_since LINE: the guest kernel's log from that line on (dmesg | wc -l before).
rig_kernel_log_since() { dmesg | tail -n +$(($1 + 1)); }

# rig_gaps TIMES-FILE KIND: for each message of that kind after the first, the milliseconds from the
# end of the message before it (of any kind) to its own first byte, with its number among all.
rig_gaps() {
    awk -v kind="$2" 'NR > 1 && $4 == kind { printf "%d %.1f\n", NR, $1 - end } { end = $2 }' "$1"
}
