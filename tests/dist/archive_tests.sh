#!/usr/bin/env bash
# What scripts/dist.sh wrote: every binary archive carries the licence, a THIRD-PARTY notice naming
# each library in its binaries, and a README that names the source archive; the Windows version
# resource says the program's version; the source archive holds this tree, JUCE's modules as built
# and complete source packages of the libraries that the Windows build compiles.
#   archive_tests.sh DIST_DIR VERSION SOURCE_DIR WORK_DIR
set -uo pipefail
dist="$(realpath -m "$1")" version="$2" source_dir="$(realpath -m "$3")" work="$(realpath -m "$4")"

source "$(dirname "${BASH_SOURCE[0]}")/../support/window-checks.sh"

windows="Talvion-$version-windows-x64"
linux="Talvion-$version-linux-x86_64"
loader="SonavelVST-$version-windows"
sources="Talvion-$version-source"
for file in "$windows.zip" "$linux.tar.gz" "$loader.zip" "$sources.tar.gz" "Talvion-$version-setup.exe"; do
    [ -f "$dist/$file" ] || { echo "FAIL: $dist/$file does not exist: build it with scripts/dist.sh" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
unzip -q "$dist/$windows.zip" -d "$work"
unzip -q "$dist/$loader.zip" -d "$work"
tar -C "$work" -xzf "$dist/$linux.tar.gz"
tar -C "$work" -xzf "$dist/$sources.tar.gz"

# The library names as the notices head them, one per line.
juce="JUCE"
jpeg="libjpeg-turbo"
png="libpng"
zlib="zlib"
mingw="MinGW-w64 runtime, GCC runtime libraries (libgcc, libstdc++) and winpthreads"

# archive FOLDER LICENCE_NAME LIBRARIES...: the licence is the project's, the notice heads a
# section for each library and for nothing else, each section holds a licence text, and the README
# names the source archive.
archive() {
    local name="$1" folder="$work/$1" licence="$2" notice headings library
    shift 2
    cmp -s "$folder/$licence" "$source_dir/LICENSE" && pass "$name: $licence is the project's licence" \
        || fail "$name: no $licence, or not the project's"
    notice="$folder/THIRD-PARTY.txt"
    if [ -f "$notice" ]; then
        # Each library's heading sits between two rules of = signs and starts with its name; its
        # licence text follows the second rule.
        headings=$(awk '/^=+$/ && length ($0) == 80 { rule = !rule; if (rule) { getline; print } }' "$notice")
        [ "$headings" = "$(printf '%s\n' "$@")" ] && pass "$name: THIRD-PARTY.txt names $(printf '%s; ' "$@")" \
            || fail "$name: THIRD-PARTY.txt names '$(echo $headings)' instead of '$(printf '%s; ' "$@")'"
        for library in "$@"; do
            awk -v name="$library" '/^=+$/ && length ($0) == 80 { rule = !rule; if (rule) { getline; inside = $0 == name } next }
                                    inside && ! rule && NF { lines++ } END { exit lines < 20 }' "$notice" \
                && pass "$name: the notice carries $library's licence text" \
                || fail "$name: the notice has no licence text under $library"
        done
    else
        fail "$name: no THIRD-PARTY.txt"
    fi
    grep -q "$sources.tar.gz" "$folder/README.txt" && pass "$name: README.txt names $sources.tar.gz" \
        || fail "$name: README.txt does not name the source archive"
}

archive "$windows" LICENSE.txt "$juce" "$jpeg" "$png" "$zlib" "$mingw"
archive "$linux" LICENSE "$juce"
archive "$loader" LICENSE.txt "$mingw"

# The Windows version resource carries the program's version, as the archives' names do.
file_version=$(strings -n 3 -el "$work/$windows/Talvion.exe" | grep -A1 -x FileVersion | tail -n 1)
[ "$file_version" = "$version" ] && pass "Talvion.exe's version resource says $version" \
    || fail "Talvion.exe's version resource says '$file_version'"

# The source archive: this tree file for file (what git tracks, where this is a clone) ...
tree="$work/$sources"
if git -C "$source_dir" rev-parse --git-dir > /dev/null 2>&1; then
    missing=0 differing=0
    while IFS= read -r -d '' file; do
        if [ ! -f "$tree/$file" ]; then missing=$((missing + 1)); echo "  not in the source archive: $file"
        elif ! cmp -s "$source_dir/$file" "$tree/$file"; then differing=$((differing + 1)); echo "  differs: $file"; fi
    done < <(git -C "$source_dir" ls-files -z)
    [ $missing = 0 ] && [ $differing = 0 ] && pass "the source archive holds this tree" \
        || fail "the source archive lacks $missing and changes $differing of this tree's files"
fi
[ -d "$tree/build" ] || [ -d "$tree/dist" ] && fail "the source archive holds build output" \
    || pass "no build output in the source archive"

# ... JUCE's modules exactly as they were compiled, and JUCE's CMake package ...
diff -rq /usr/share/juce/modules "$tree/third-party/juce/modules" > "$work/juce.diff" \
    && pass "the source archive holds JUCE's modules as built" \
    || fail "JUCE's modules in the source archive differ: $(head -n 3 "$work/juce.diff")"
[ -f "$tree/third-party/juce/cmake/JUCEConfig.cmake" ] && pass "the source archive holds JUCE's CMake package" \
    || fail "no JUCEConfig.cmake in the source archive"

# ... and Debian source packages of libjpeg-turbo and libpng that unpack, their checksums verified.
for library in libjpeg-turbo libpng; do
    dsc=$(find "$tree/third-party/$library" -name '*.dsc' | head -n 1)
    if [ -n "$dsc" ] && (cd "$work" && dpkg-source -x "$dsc" "$work/unpacked-$library") > "$work/$library.log" 2>&1 \
       && [ -f "$work/unpacked-$library/CMakeLists.txt" ]; then
        pass "the source archive's $library source package unpacks"
    else
        fail "the source archive's $library source package does not unpack: $(tail -n 3 "$work/$library.log" 2>/dev/null)"
    fi
done

echo "$failures failure(s)"
[ $failures = 0 ]
