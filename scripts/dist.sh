#!/usr/bin/env bash
# Writes what a user downloads under dist/, named after the program's version:
#   Talvion-<version>-setup.exe            the Windows installer: Talvion.exe and both loader DLLs
#   Talvion-<version>-windows-x64.zip      Talvion.exe
#   Talvion-<version>-linux-x86_64.tar.gz  Talvion, the native release build
#   SonavelVST-<version>-windows.zip       "Sonavel VST.dll" for x86 and for x64, in folders of their own
#   Talvion-<version>-source.tar.gz        the corresponding sources of all of them
# The installer and each binary archive hold the licence, a THIRD-PARTY notice of the libraries in
# their binaries and, in the archives, a README.txt on installing and using them that names the
# source archive. Builds what is missing first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/common.sh

talvion_version=$(sed -n 's/^project *(Talvion VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$talvion_version" ] || { echo "dist: no version in the root CMakeLists.txt" >&2; exit 1; }
# The loader has no version of its own unless its project() names one.
loader_version=$(sed -n 's/^project *(SonavelVST.* VERSION \([0-9.]*\).*/\1/p' vstloader/CMakeLists.txt)
loader_version="${loader_version:-$talvion_version}"

step "Windows artefacts"
bash scripts/build-windows.sh

step "Linux release build"
configure build/release -DCMAKE_BUILD_TYPE=Release
ninja -C build/release -j"$jobs" Talvion > build/release-build.log 2>&1 \
    || { tail -n 60 build/release-build.log >&2; exit 1; }

exe=build/win64/Talvion_artefacts/Release/Talvion.exe
linux=build/release/Talvion_artefacts/Release/Talvion
dll_x86="build/vst-i686/Sonavel VST.dll"
dll_x64="build/vst-x86_64/Sonavel VST.dll"
# Where scripts/build-third-party-win64.sh left Debian's source packages of libjpeg-turbo and libpng.
third_party=build/third-party-win64/src
for file in "$exe" "$linux" "$dll_x86" "$dll_x64"; do
    if [ ! -f "$file" ]; then
        echo "dist: $file is missing; the archives need every deliverable (the loader DLLs come from scripts/build-vstloader.sh)" >&2
        exit 1
    fi
done

stage="$(mktemp -d "${TMPDIR:-/tmp}/talvion-dist.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
mkdir -p dist
out="$PWD/dist"
source_archive="Talvion-$talvion_version-source.tar.gz"
windows_libraries=(juce libjpeg-turbo libpng zlib mingw-runtime)

# licence FOLDER LICENCE_NAME TITLE LIBRARY...: the project's licence under LICENCE_NAME and the
# notice of the libraries that the folder's binaries hold.
licence() {
    local folder="$1" licence_name="$2" title="$3"
    shift 3
    cp LICENSE "$folder/$licence_name"
    bash scripts/third-party-notice.sh "$title" "$source_archive" "$third_party" "$@" > "$folder/THIRD-PARTY.txt"
}

step "Archives"

# Talvion for Windows x64.
name="Talvion-$talvion_version-windows-x64"
mkdir -p "$stage/$name"
cp "$exe" "$stage/$name/Talvion.exe"
cat > "$stage/$name/README.txt" <<EOF
Talvion $talvion_version for Windows x64 - the Varnet firmware updater

Installing
  Unpack this archive into any folder, for example C:\\Program Files\\Talvion.
  Talvion.exe is the whole program: it needs no other file.
  Talvion-$talvion_version-setup.exe installs the same program for every user of the
  computer, with a Start-menu entry and an uninstaller.

Updating the Varnet
  1. Connect the Varnet to the computer by USB. Windows lists it as a MIDI device
     called "USB Audio Device".
  2. Start Talvion.exe.
  3. STEP1: choose "USB Audio Device" as the output device and as the input device.
     The update button turns green once both are open.
  4. STEP2: press "update" and wait until the status line reads "Update completed".
     Do not disconnect or switch off the Varnet while the update runs. If it reads
     "Error during update - please try again", set the output list to
     "(Disconnected)" and back to the Varnet's port; the update button turns
     green again, and "update" starts a new attempt.
  The built-in firmware is version 4.02 (R1737). It updates a Varnet that already
  runs firmware 3.00 or later.

Sending a SysEx file instead
  Start Talvion.exe with the path of a file of System Exclusive messages, for
  example by dropping the file onto Talvion.exe, or from a command prompt:
      Talvion.exe "C:\\Varnet updates\\update.syx"
  The window then names the file, and "update" sends its messages one by one.

Only one copy of Talvion runs at a time; starting it again does nothing.
"Help" in the window shows the update procedure.

Licence and sources
  Talvion is free software under the GNU General Public License, version 3 or
  later (LICENSE.txt). THIRD-PARTY.txt names the libraries in Talvion.exe with
  their licences. $source_archive, published beside this
  archive, holds the sources that it was built from.
EOF
licence "$stage/$name" LICENSE.txt "Talvion $talvion_version for Windows x64" "${windows_libraries[@]}"
(cd "$stage" && rm -f "$out/$name.zip" && zip -q -r -X "$out/$name.zip" "$name")

# Talvion for Linux x86-64.
name="Talvion-$talvion_version-linux-x86_64"
mkdir -p "$stage/$name"
cp "$linux" "$stage/$name/Talvion"
cat > "$stage/$name/README.txt" <<EOF
Talvion $talvion_version for Linux x86-64 - the Varnet firmware updater

Installing
  Unpack this archive into any folder:
      tar -xzf $name.tar.gz
  Talvion needs the X11, ALSA, FreeType, PNG and JPEG libraries that a desktop
  system has; on Debian 12 they come with:
      sudo apt-get install libasound2 libfreetype6 libpng16-16 libjpeg62-turbo zlib1g \\
                           libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1
  To open the Varnet's MIDI ports your user must be in the "audio" group:
      sudo adduser \$USER audio
  then log out and in again.

Updating the Varnet
  1. Connect the Varnet to the computer by USB. It is listed as a MIDI device
     called "USB Audio Device MIDI 1".
  2. Start ./Talvion from the unpacked folder.
  3. STEP1: choose "USB Audio Device MIDI 1" as the output device and as the
     input device. The update button turns green once both are open.
  4. STEP2: press "update" and wait until the status line reads "Update completed".
     Do not disconnect or switch off the Varnet while the update runs. If it reads
     "Error during update - please try again", set the output list to
     "(Disconnected)" and back to the Varnet's port; the update button turns
     green again, and "update" starts a new attempt.
  The built-in firmware is version 4.02 (R1737). It updates a Varnet that already
  runs firmware 3.00 or later.

Sending a SysEx file instead
      ./Talvion "/path/to/varnet updates/update.syx"
  The window then names the file, and "update" sends its messages one by one.

Only one copy of Talvion runs at a time; starting it again does nothing.
"Help" in the window shows the update procedure.

Licence and sources
  Talvion is free software under the GNU General Public License, version 3 or
  later (LICENSE). THIRD-PARTY.txt names the library compiled into Talvion with
  its licence. $source_archive, published beside this
  archive, holds the sources that it was built from.
EOF
licence "$stage/$name" LICENSE "Talvion $talvion_version for Linux x86-64" juce
tar -C "$stage" --owner=0 --group=0 -czf "$out/$name.tar.gz" "$name"

# Sonavel VST, both architectures.
name="SonavelVST-$loader_version-windows"
mkdir -p "$stage/$name/x86" "$stage/$name/x64"
cp "$dll_x86" "$stage/$name/x86/Sonavel VST.dll"
cp "$dll_x64" "$stage/$name/x64/Sonavel VST.dll"
cat > "$stage/$name/README.txt" <<EOF
Sonavel VST $loader_version for Windows - the VST 2 plug-in loader

What it is
  "Sonavel VST.dll" is a VST 2 plug-in that a plug-in host (a sequencer or other
  audio program) loads like any other. It has no sound of its own: it finds the
  installed program through the "Program Path" that the program's installer wrote
  to the registry (HKEY_CURRENT_USER\\SOFTWARE\\Arvenon), and loads the real
  plug-in from that program's Win32 folder.

Installing
  1. Install Sonavel XL (or the Polyvane application) first.
  2. Pick the folder that matches your plug-in host, not Windows:
       x86  for a 32-bit host,
       x64  for a 64-bit host.
  3. Copy "Sonavel VST.dll" from that folder into the host's VST plug-in folder,
     for example C:\\Program Files\\Steinberg\\VstPlugins, and let the host rescan
     its plug-ins.
  Under its own name, "Sonavel VST.dll", it serves Sonavel XL. Renamed after a
  Polyvane application (for example "Nova.dll" for the one registered as Nova),
  it serves that application instead.
  If the program or its real plug-in cannot be found, the loader says so in a
  message box when it is loaded, and the host does not load it.
  Talvion-$talvion_version-setup.exe installs both DLLs as well, into VST 2 folders
  that you choose.

Licence and sources
  Sonavel VST is free software under the GNU General Public License, version 3
  or later (LICENSE.txt). THIRD-PARTY.txt names the runtime libraries in the
  DLLs with their licences. $source_archive, published beside
  this archive, holds the sources that they were built from.
EOF
licence "$stage/$name" LICENSE.txt "Sonavel VST $loader_version for Windows" mingw-runtime
(cd "$stage" && rm -f "$out/$name.zip" && zip -q -r -X "$out/$name.zip" "$name")

step "Installer"
name="Talvion-$talvion_version-setup"
mkdir -p "$stage/$name/x86" "$stage/$name/x64"
cp "$exe" "$stage/$name/Talvion.exe"
cp "$dll_x86" "$stage/$name/x86/Sonavel VST.dll"
cp "$dll_x64" "$stage/$name/x64/Sonavel VST.dll"
licence "$stage/$name" LICENSE.txt "Talvion $talvion_version setup for Windows" "${windows_libraries[@]}" nsis
# The installer's version resource takes four numbers.
version_quad="$talvion_version"
while [ "$(tr -cd . <<< "$version_quad" | wc -c)" -lt 3 ]; do version_quad+=.0; done
makensis -V2 -DVERSION="$talvion_version" -DVERSION_QUAD="$version_quad" -DSTAGE="$stage/$name" \
         -DOUTFILE="$out/$name.exe" scripts/installer/Talvion.nsi > "$stage/makensis.log" 2>&1 \
    || { cat "$stage/makensis.log" >&2; exit 1; }

step "Source archive"
# What the binaries were built from: this tree, JUCE's modules and CMake package as Debian installs
# them, and Debian's source packages of the libraries that the Windows build compiles.
name="Talvion-$talvion_version-source"
tree="$stage/$name"
mkdir -p "$tree"
tar -C . --exclude=./build --exclude=./dist --exclude=./third-party --exclude=./.git -cf - . | tar -C "$tree" -xf -
mkdir -p "$tree/third-party/juce/cmake" "$tree/third-party/libjpeg-turbo" "$tree/third-party/libpng"
cp -r /usr/share/juce/. "$tree/third-party/juce/"
cp -r /usr/lib/x86_64-linux-gnu/cmake/JUCE-*/. "$tree/third-party/juce/cmake/"
cp /usr/share/doc/juce-modules-source/copyright "$tree/third-party/juce/copyright"
for package in libjpeg-turbo libpng1.6; do
    files=("$third_party/${package}"_*)
    [ ${#files[@]} -ge 3 ] && [ -f "${files[0]}" ] \
        || { echo "dist: Debian's source package $package is not under $third_party" >&2; exit 1; }
    cp "${files[@]}" "$tree/third-party/${package%1.6}/"
done
cat > "$tree/third-party/README.txt" <<EOF
The sources of the libraries in the binaries of Talvion $talvion_version

juce/           JUCE $(dpkg-query -W -f='${Version}' juce-modules-source) as Debian's juce-modules-source installs it: the
                modules (/usr/share/juce/modules) that Talvion compiles, and in cmake/ JUCE's
                CMake package (/usr/lib/x86_64-linux-gnu/cmake) that its build uses.
libjpeg-turbo/  Debian's source package of libjpeg-turbo, compiled for Talvion.exe.
libpng/         Debian's source package of libpng, compiled for Talvion.exe.
                Unpack either with: dpkg-source -x <its .dsc file>

zlib and the MinGW-w64 and GCC runtime libraries come built from Debian's packages
libz-mingw-w64-dev, mingw-w64-x86-64-dev, mingw-w64-i686-dev and the gcc-mingw-w64
runtimes, whose sources Debian publishes. README.md in the folder above says how to build.
EOF
tar -C "$stage" --owner=0 --group=0 -czf "$out/$name.tar.gz" "$name"

ls -l dist/"Talvion-$talvion_version"-* dist/"SonavelVST-$loader_version"-*
