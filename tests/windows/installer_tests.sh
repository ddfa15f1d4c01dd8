#!/usr/bin/env bash
# The Windows installer as a scripted deployment uses it, under Wine in a fresh prefix on a private
# X server: a silent install, what it put where, the installed programs at work, a silent uninstall.
#   installer_tests.sh SETUP_EXE VST_BUILDS WORK_DIR
# VST_BUILDS holds the loader's cross builds (vst-i686, vst-x86_64) with their test host and test
# real plug-ins.
set -uo pipefail
setup="$1"
vst_builds="$(realpath -m "$2")"
work="$(realpath -m "$3")"

for file in "$setup" "$vst_builds"/vst-{i686,x86_64}/tests/{vst_test_host.exe,test-real-plugin-working.dll}; do
    [ -f "$file" ] || { echo "FAIL: $file does not exist: build it with scripts/dist.sh" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"

source "$(dirname "${BASH_SOURCE[0]}")/../support/window-checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/wine-session.sh"
wine_session_display "$work"
wine_session_prefix "$work"

drive="$WINEPREFIX/drive_c"
program_folder="$drive/Program Files/Talvion"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Talvion.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvion'
stage="$work/expected"
mkdir -p "$stage"
# The installer must install exactly what it was built from: its files are compared with those of
# the archives beside it.
dist="$(dirname "$setup")"
version="$(basename "$setup" | sed -n 's/^Talvion-\(.*\)-setup\.exe$/\1/p')"
unzip -q -o "$dist/Talvion-$version-windows-x64.zip" -d "$stage"
unzip -q -o "$dist/SonavelVST-$version-windows.zip" -d "$stage"
expected_exe="$stage/Talvion-$version-windows-x64/Talvion.exe"
expected_dll_x64="$stage/SonavelVST-$version-windows/x64/Sonavel VST.dll"
expected_dll_x86="$stage/SonavelVST-$version-windows/x86/Sonavel VST.dll"

# The installer writes the machine's 64-bit registry view, as a 64-bit program's installer must;
# Wine's reg runs as a 32-bit program and needs to be told. A key that must not exist is looked for
# in both views.
registry_value() { wine reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub (/^ +/, ""); print }'; }
registry_key_exists() { wine reg query "$1" /reg:64 > /dev/null 2>&1 || wine reg query "$1" /reg:32 > /dev/null 2>&1; }

# same FILE EXPECTED WHAT: the installed file is there, byte for byte.
same() {
    if [ ! -f "$1" ]; then fail "$3 is missing ($1)"
    elif cmp -s "$1" "$2"; then pass "$3"
    else fail "$3 differs from the archive's"; fi
}

# silent_install ARGS...: runs the installer with /S and ARGS and waits for it.
silent_install() {
    local code=0
    timeout 300 wine "$setup" /S "$@" > "$work/install.log" 2>&1 || code=$?
    [ $code = 0 ] && pass "a silent install${*:+ with $*} ends with 0" || fail "a silent install${*:+ with $*} gave exit code $code"
}

# silent_uninstall: the uninstaller copies itself to a temporary folder and runs from there, so
# the start returns at once; it is done when the program's folder and the uninstall entry have
# gone. A minute is far more than it needs.
silent_uninstall() {
    wine "$program_folder/Uninstall.exe" /S > "$work/uninstall.log" 2>&1
    for _ in $(seq 120); do
        [ ! -e "$program_folder" ] && ! registry_key_exists "$uninstall_key" && break
        sleep 0.5
    done
}

# nothing_left VST64 VST32: no file, shortcut or uninstall entry of the installation remains.
nothing_left() {
    local left
    left=$(find "$program_folder" "$1" "$2" "$shortcut" 2>/dev/null | grep -v -e "^$1\$" -e "^$2\$")
    [ -z "$left" ] && pass "the uninstall leaves no file or shortcut behind" \
        || fail "left behind after the uninstall: $left"
    registry_key_exists "$uninstall_key" && fail "the uninstall entry is still there" \
        || pass "the uninstall entry is gone"
}

#==============================================================================
# A silent install into the default folders.
silent_install
vst64="$drive/Program Files/Steinberg/VstPlugins"
vst32="$drive/Program Files (x86)/Steinberg/VstPlugins"
same "$program_folder/Talvion.exe" "$expected_exe" "Talvion.exe under Program Files"
same "$vst64/Sonavel VST.dll" "$expected_dll_x64" "the 64-bit Sonavel VST.dll in the common 64-bit VST 2 folder"
same "$vst32/Sonavel VST.dll" "$expected_dll_x86" "the 32-bit Sonavel VST.dll in the common 32-bit VST 2 folder"
for file in LICENSE.txt THIRD-PARTY.txt Uninstall.exe; do
    [ -f "$program_folder/$file" ] && pass "$file beside Talvion.exe" || fail "no $file beside Talvion.exe"
done
cmp -s "$program_folder/LICENSE.txt" "$(dirname "${BASH_SOURCE[0]}")/../../LICENSE" \
    && pass "LICENSE.txt is the project's licence" || fail "LICENSE.txt is not the project's licence"
[ -f "$shortcut" ] && pass "a Start-menu entry for every user" || fail "no Start-menu entry at $shortcut"
# The installer's notice names what its own program is made of, NSIS, beside Talvion.exe's libraries.
headings=$(awk '/^=+$/ && length ($0) == 80 { rule = !rule; if (rule) { getline; print } }' "$program_folder/THIRD-PARTY.txt" 2>/dev/null)
for library in JUCE libjpeg-turbo libpng zlib "NSIS (Nullsoft Scriptable Install System)"; do
    grep -qxF "$library" <<< "$headings" && pass "THIRD-PARTY.txt names $library" \
        || fail "THIRD-PARTY.txt does not name $library"
done

uninstall_string=$(registry_value "$uninstall_key" UninstallString)
[ "$uninstall_string" = '"C:\Program Files\Talvion\Uninstall.exe"' ] \
    && pass "the uninstaller is registered under the machine's uninstall key" \
    || fail "UninstallString is '$uninstall_string'"
display_version=$(registry_value "$uninstall_key" DisplayVersion)
[ "$display_version" = "$version" ] && pass "the uninstall entry names version $version" \
    || fail "DisplayVersion is '$display_version'"
for key in 'HKCU\SOFTWARE\Arvenon' 'HKLM\SOFTWARE\Arvenon'; do
    registry_key_exists "$key" && fail "the installer wrote $key, which belongs to the host applications" \
        || pass "nothing written under $key"
done

# The installed Talvion.exe starts and shows its main window.
title="Varnet version 4.02 - R1737"
(cd "$drive" && exec wine "$program_folder/Talvion.exe") > "$work/talvion.log" 2>&1 & pid=$!
if id=$(wait_window "$title" 60); then
    wait_final_size "$id" && pass "the installed Talvion.exe shows its window" \
        || fail "the installed Talvion.exe's window is $(window_size "$id" | tr ' ' x)"
else
    fail "the installed Talvion.exe shows no window titled '$title'"
fi
kill $pid 2>/dev/null
wait $pid 2>/dev/null

# The installed DLLs load the test real plug-in in the loader's test host, with the registry set up
# as the host application would have it. The DLLs keep their shipped name, so they serve Sonavel XL.
wine reg add 'HKCU\SOFTWARE\Arvenon\Sonavel XL' /v "Program Path" /t REG_SZ /d 'C:\Sonavel XL' /f > /dev/null 2>&1
mkdir -p "$drive/Sonavel XL/Win32"
for arch in i686 x86_64; do
    if [ $arch = i686 ]; then dll='C:\Program Files (x86)\Steinberg\VstPlugins\Sonavel VST.dll'
    else dll='C:\Program Files\Steinberg\VstPlugins\Sonavel VST.dll'; fi
    cp "$vst_builds/vst-$arch/tests/test-real-plugin-working.dll" "$drive/Sonavel XL/Win32/SonavelVST.dll"
    if output=$(cd "$drive" && timeout 60 wine "$vst_builds/vst-$arch/tests/vst_test_host.exe" \
                    load "$dll" "Sonavel VST" 0 'C:\Sonavel XL\Win32\SonavelVST.dll' 2>&1); then
        pass "the installed $arch DLL loads the real plug-in in a $arch host"
    else
        fail "the installed $arch DLL in a $arch host: $output"
    fi
done
wine reg delete 'HKCU\SOFTWARE\Arvenon' /f > /dev/null 2>&1

silent_uninstall
nothing_left "$vst64" "$vst32"

#==============================================================================
# A silent install into VST 2 folders given on the command line, with blanks in their names.
silent_install '/VST64=C:\Audio Plugins\VST 64' '/VST32=C:\Audio Plugins\VST 32'
same "$drive/Audio Plugins/VST 64/Sonavel VST.dll" "$expected_dll_x64" "the 64-bit DLL in the folder given as /VST64"
same "$drive/Audio Plugins/VST 32/Sonavel VST.dll" "$expected_dll_x86" "the 32-bit DLL in the folder given as /VST32"
[ -e "$vst64/Sonavel VST.dll" ] || [ -e "$vst32/Sonavel VST.dll" ] \
    && fail "a DLL went into a common folder as well" || pass "nothing in the common folders"
silent_uninstall
nothing_left "$drive/Audio Plugins/VST 64" "$drive/Audio Plugins/VST 32"

echo "$failures failure(s)"
# A prefix takes over a gigabyte; it is kept only to look into a failure.
if [ $failures = 0 ]; then
    wineserver -k > /dev/null 2>&1
    wineserver -w
    rm -rf "$WINEPREFIX"
fi
[ $failures = 0 ]
