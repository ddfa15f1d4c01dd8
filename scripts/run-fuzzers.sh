#!/usr/bin/env bash
# Runs the fuzz targets that scripts/build-fuzz.sh built, each for the given seconds, two at a time:
#   bash scripts/run-fuzzers.sh SECONDS [target...]     (targets: firmware_file device_input
#                                                        reply_wait loader command_line; default all)
# Each starts from its checked-in seeds (tests/fuzz/corpus/) and the corpus that earlier runs grew
# in build/fuzz/corpus/, and prints executions, executions per second, coverage and crashes. A crash,
# a leak or a broken invariant saves the input in build/fuzz/findings/<target>/, prints its path and
# hex, and fails the script.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
fuzz="$root/build/fuzz"

seconds="${1:?usage: run-fuzzers.sh SECONDS [target...]}"
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(firmware_file device_input reply_wait loader command_line)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
    local name="$1" options=()
    mkdir -p "$fuzz/corpus/$name" "$fuzz/findings/$name" "$fuzz/logs"
    # The byte parsers look for the Varnet's messages; the loader and the command line read text.
    case "$name" in firmware_file|device_input|reply_wait) options+=(-dict="$root/tests/fuzz/varnet.dict") ;; esac
    # Absolute paths throughout: the command-line target works inside a sandbox folder of its own.
    "$fuzz/fuzz_$name" "${options[@]}" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$fuzz/findings/$name/" "$fuzz/corpus/$name" "$root/tests/fuzz/corpus/$name" \
        > "$fuzz/logs/$name.log" 2>&1
}

report() {
    local name="$1" status="$2" log="$fuzz/logs/$1.log"
    local runs perSecond coverage crashes
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    perSecond=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 | awk '{ print $2 " edges, " $4 " features" }')
    crashes=$(find "$fuzz/findings/$name" -type f -newer "$log.start" | wc -l)
    printf '%-14s %12s executions %8s/s   coverage %-26s crashes %s\n' \
           "$name" "${runs:-?}" "${perSecond:-?}" "${coverage:-?}" "$crashes"

    if [ "$status" != 0 ] || [ "$crashes" != 0 ]; then
        grep -E 'Broken invariant|ERROR|SUMMARY' "$log" | head -n 5 >&2 || true
        for input in $(find "$fuzz/findings/$name" -type f -newer "$log.start"); do
            echo "saved input: $input" >&2
            xxd "$input" | head -n 16 >&2
        done
        return 1
    fi
}

failed=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
    pair=("${targets[@]:i:2}")
    pids=()
    for name in "${pair[@]}"; do
        [ -x "$fuzz/fuzz_$name" ] || { echo "no fuzz target $name: run scripts/build-fuzz.sh" >&2; exit 1; }
        touch "$fuzz/logs/$name.log.start" 2>/dev/null || { mkdir -p "$fuzz/logs"; touch "$fuzz/logs/$name.log.start"; }
        run_one "$name" & pids+=($!)
    done
    for j in "${!pair[@]}"; do
        status=0
        wait "${pids[$j]}" || status=$?
        report "${pair[$j]}" "$status" || failed=1
    done
done
exit "$failed"
