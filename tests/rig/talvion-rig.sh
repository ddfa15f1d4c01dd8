# What the rig's guest saw of an update (sourced by the rig's test scripts): the guest kernel's log
# and the times of the messages in the device's record.

# rig_kernel_log_since LINE: the guest kernel's log from that line on (dmesg | wc -l before).
rig_kernel_log_since() { dmesg | tail -n +$(($1 + 1)); }

# rig_gaps TIMES-FILE KIND: for each message of that kind after the first, the milliseconds from the
# end of the message before it (of any kind) to its own first byte, with its number among all.
rig_gaps() {
    awk -v kind="$2" 'NR > 1 && $4 == kind { printf "%d %.1f\n", NR, $1 - end } { end = $2 }' "$1"
}
