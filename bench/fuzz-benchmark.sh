#!/usr/bin/env bash
# Runs every fuzz target for a longer time than CI does, two at a time, and prints for each its
# executions, executions per second, coverage and crashes:
#   bash bench/fuzz-benchmark.sh [seconds per target, default 600]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mkdir -p build
bash scripts/build-fuzz.sh > build/fuzz-build.log || { tail -n 60 build/fuzz-build.log; exit 1; }
bash scripts/run-fuzzers.sh "${1:-600}"
