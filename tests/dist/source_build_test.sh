#!/usr/bin/env bash
# The source archive builds Talvion: unpacked, configured like the AddressSanitizer build and built.
# The unpacked tree's build folder sits where the checkout's own does relative to its sources, and
# ccache takes paths below the checkout relative to the build folder, so the objects of the test
# command's ASan build serve this one and it costs little more than a link.
#   source_build_test.sh SOURCE_ARCHIVE CHECKOUT WORK_DIR
# WORK_DIR must lie inside CHECKOUT.
set -uo pipefail
archive="$(realpath -m "$1")" checkout="$(realpath -m "$2")" work="$(realpath -m "$3")"

[ -f "$archive" ] || { echo "FAIL: $archive does not exist: build it with scripts/dist.sh" >&2; exit 1; }
export CCACHE_BASEDIR="$checkout" CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

rm -rf "$work"
mkdir -p "$work"
tar -C "$work" -xzf "$archive"
tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
build="$tree/build/asan"

start=$SECONDS
if ! cmake -S "$tree" -B "$build" -G Ninja -DTALVION_SANITIZE=address \
           -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache > "$work/configure.log" 2>&1; then
    tail -n 30 "$work/configure.log"
    echo "FAIL: the source archive's tree does not configure"
    exit 1
fi
if ! ninja -C "$build" -j2 Talvion > "$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log"
    echo "FAIL: the source archive does not build Talvion"
    exit 1
fi

talvion="$build/Talvion_artefacts/RelWithDebInfo/Talvion"
if [ -x "$talvion" ]; then
    echo "ok: the source archive builds Talvion ($((SECONDS - start)) s)"
else
    echo "FAIL: no Talvion at $talvion"
    exit 1
fi
rm -rf "$work"
