# What the rig's guest saw of an update (sourced by the rig's test scripts): the guest kernel's log
# and the times of the messages in the device's record.

# rig_kernel_log_since LINE: the guest kernel's log from that line on (dmesg | wc -l before).
rig_kernel_log_since() { dmesg | tail -n +$(($1 + 1)); }

# rig_gaps TIMES-FILE KIND: for each message of that kind after the first, the milliseconds from the
# end of the message before it (of any kind) to its own first byte, with its number among all.
rig_gaps() {
    awk -v kind="$2" 'NR > 1 && $4 == kind { printf "%d %.1f\n", NR, $1 - end } { end = $2 }' "$1"
}

# rig_kernel_event_time PATTERN: when the guest kernel logged its last line matching PATTERN, on
# the clock of date +%s%3N: the kernel's own time stamp, not when a test came to look.
rig_kernel_event_time() {
    local stamp uptime now
    stamp=$(dmesg | grep -e "$1" | tail -n 1 | sed -n 's/^\[ *\([0-9.]*\)\].*/\1/p')
    [ -n "$stamp" ] || return 1
    read -r uptime _ < /proc/uptime
    now=$(date +%s%3N)
    awk -v stamp="$stamp" -v uptime="$uptime" -v now="$now" 'BEGIN { printf "%.0f\n", now - (uptime - stamp) * 1000 }'
}
