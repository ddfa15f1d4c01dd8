#!/usr/bin/env bash
# The project's test command: installs what is missing, builds everything (the Windows artefacts,
# the release archives and the installer, Talvion and its tests under AddressSanitizer/UBSan, the
# concurrency tests under ThreadSanitizer), runs every test with CTest, headless under Xvfb, then
# the fuzz targets for a short while.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/common.sh

bash scripts/install-deps.sh

step "Windows artefacts"
bash scripts/build-windows.sh

step "Release archives and installer"
bash scripts/dist.sh > build/dist.log 2>&1 || { tail -n 60 build/dist.log; exit 1; }

step "AddressSanitizer build"
configure build/asan -DTALVION_SANITIZE=address
ninja -C build/asan -j"$jobs" > build/asan-build.log || { tail -n 60 build/asan-build.log; exit 1; }

step "ThreadSanitizer build of the concurrency tests"
configure build/tsan -DTALVION_SANITIZE=thread
ninja -C build/tsan -j"$jobs" concurrency_tests > build/tsan-build.log || { tail -n 60 build/tsan-build.log; exit 1; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

step "Tests under AddressSanitizer/UBSan"
(cd build/asan && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" -LE rig)

step "Concurrency tests under ThreadSanitizer"
(cd build/tsan && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -L concurrency)

# Every parser of outside bytes under libFuzzer for a short while: a crash, a leak or a broken
# invariant fails the run and leaves its input in build/fuzz/findings/.
step "Fuzz targets, ${TALVION_FUZZ_SECONDS:-30} s each"
bash scripts/build-fuzz.sh > build/fuzz-build.log || { tail -n 60 build/fuzz-build.log; exit 1; }
bash scripts/run-fuzzers.sh "${TALVION_FUZZ_SECONDS:-30}"

# The real-kernel rig boots QEMU guests that keep both cores busy, so its tests come last, one at a
# time, where they slow no timed test down. TALVION_RIG_TESTS=0 leaves them out of a quick run.
if [ "${TALVION_RIG_TESTS:-1}" != 0 ]; then
    step "Tests through a real kernel's MIDI stack (QEMU guests)"
    (cd build/asan && ctest --output-on-failure -L rig)
fi
