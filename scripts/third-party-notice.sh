#!/usr/bin/env bash
# Prints the THIRD-PARTY notice of one deliverable: each library that its binaries hold, with its
# version and its licence text, taken from the installed Debian packages and from the sources that
# the Windows build compiled.
#   third-party-notice.sh TITLE SOURCE_ARCHIVE THIRD_PARTY_SOURCES LIBRARY...
# LIBRARY is one of juce, libjpeg-turbo, libpng, zlib, mingw-runtime, nsis. THIRD_PARTY_SOURCES is
# the folder into which scripts/build-third-party-win64.sh unpacked libjpeg-turbo and libpng.
set -euo pipefail
title="$1" source_archive="$2" sources="$3"
shift 3

version() { dpkg-query -W -f='${Version}' "$1"; }

# source_dir PACKAGE: the unpacked Debian source of PACKAGE that the Windows build compiled.
source_dir() {
    local dir
    dir="$(find "$sources" -maxdepth 1 -type d -name "$1-*" | sort | tail -n 1)"
    [ -n "$dir" ] || { echo "third-party-notice: no source of $1 under $sources" >&2; exit 1; }
    echo "$dir"
}

# section NAME VERSION WHAT LICENCE: the heading of one library.
section() {
    printf '\n%s\n' "================================================================================"
    printf '%s\nVersion: %s\n' "$1" "$2"
    printf '%s\n' "$3" | fold -s -w 80 | sed 's/ *$//'
    printf 'Licence: %s\n' "$4"
    printf '%s\n\n' "================================================================================"
}

cat <<EOF
$title: third-party software

The program is licensed under the GNU General Public License, version 3 or later (the licence file
beside this notice). Its binaries hold the libraries below, each under its own licence, whose text
follows its heading. The corresponding source archive, $source_archive, holds the sources
of the program and of every library below that was compiled for this release.
EOF

for library in "$@"; do
    case "$library" in
        juce)
            section "JUCE" "$(version juce-modules-source)" \
                "The JUCE class library (Raw Material Software Ltd), compiled into the program from Debian's juce-modules-source: the modules juce_core, juce_events, juce_audio_basics and juce_audio_devices under the ISC licence, and juce_data_structures, juce_graphics and juce_gui_basics under JUCE's GPL option, the GNU General Public License version 3 (the licence file beside this notice). Debian's package leaves out JUCE's bundled copies of zlib, libjpeg and libpng." \
                "ISC and GPL-3.0; Debian's statement of JUCE's copyright and licences follows"
            cat /usr/share/doc/juce-modules-source/copyright
            ;;
        libjpeg-turbo)
            dir="$(source_dir libjpeg-turbo)"
            section "libjpeg-turbo" "${dir##*/libjpeg-turbo-}" \
                "JPEG decoding in Talvion.exe, linked statically. This software is based in part on the work of the Independent JPEG Group." \
                "IJG License, Modified (3-clause) BSD License and zlib License; its LICENSE.md and README.ijg follow"
            cat "$dir/LICENSE.md"
            printf '\n--- README.ijg\n\n'
            cat "$dir/README.ijg"
            ;;
        libpng)
            dir="$(source_dir libpng1.6)"
            section "libpng" "${dir##*/libpng1.6-}" \
                "PNG decoding in Talvion.exe, linked statically." \
                "PNG Reference Library License version 2 (and the libpng license for earlier versions); its LICENSE follows"
            cat "$dir/LICENSE"
            ;;
        zlib)
            section "zlib" "$(version libz-mingw-w64-dev)" \
                "Compression for PNG decoding in Talvion.exe, linked statically from Debian's libz-mingw-w64-dev." \
                "zlib License; the notice from zlib.h follows"
            sed -n '1,/^\*\//p' /usr/x86_64-w64-mingw32/include/zlib.h
            ;;
        mingw-runtime)
            section "MinGW-w64 runtime, GCC runtime libraries (libgcc, libstdc++) and winpthreads" \
                "$(version mingw-w64-x86-64-dev), GCC $(version gcc-mingw-w64-x86-64-posix-runtime)" \
                "The C and C++ runtime of every Windows binary, linked statically by the mingw-w64 cross compilers (x86 and x64 alike)." \
                "MinGW-w64: Zope Public License 2.1, public domain and the permissive licences listed below; GCC's runtime libraries: GPL-3.0 with the GCC Runtime Library Exception. Debian's statements follow"
            cat /usr/share/doc/mingw-w64-x86-64-dev/copyright
            printf '\n--- GCC runtime libraries\n\n'
            cat /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
            ;;
        nsis)
            section "NSIS (Nullsoft Scriptable Install System)" "$(version nsis)" \
                "The installer's own program, which unpacks and installs the files." \
                "zlib/libpng License, with bzip2 and LZMA parts under their own terms; Debian's statement follows"
            cat /usr/share/doc/nsis-common/copyright
            ;;
        *)
            echo "third-party-notice: unknown library $library" >&2
            exit 1
            ;;
    esac
done
