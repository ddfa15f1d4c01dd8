#!/usr/bin/env bash
# Builds the five fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan into build/fuzz.
# docs/fuzzing.md tells what each one feeds and checks.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/common.sh

dir=build/fuzz
if [ ! -f "$dir/build.ninja" ]; then
    mkdir -p build
    CC=clang CXX=clang++ cmake -S tests/fuzz -B "$dir" -G Ninja \
          -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache > "$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log"; exit 1; }
fi
ninja -C "$dir" -j"$jobs"
