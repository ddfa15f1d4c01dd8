# A private X server and a fresh Wine prefix for a test of Windows programs under Wine (sourced by
# the Windows tests; the functions exit the test with FAIL when they cannot do their part). Sourcing
# it also ends the test's Wine server and X server when the test exits.

wine_session_cleanup() {
    wineserver -k > /dev/null 2>&1
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap wine_session_cleanup EXIT

# wine_session_display WORK_DIR: starts an X server of the test's own, so that no other test's
# window can answer a search by title, and exports its DISPLAY; its pid is in $xvfb.
wine_session_display() {
    exec 3> "$1/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$1/xvfb.log" 2>&1 & xvfb=$!
    exec 3>&-
    for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
    [ -s "$1/display" ] || { echo "FAIL: Xvfb did not start"; cat "$1/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$1/display")"
}

# wine_session_prefix WORK_DIR: a fresh 64-bit prefix in WORK_DIR/prefix, quiet, without the
# prompts for Mono and Gecko. Without Wine's debugger a crash ends the process at once, with a
# non-zero exit code, instead of leaving it waiting.
wine_session_prefix() {
    export WINEPREFIX="$1/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    local start=$SECONDS
    wineboot -i > "$1/wineboot.log" 2>&1 || { echo "FAIL: wineboot"; cat "$1/wineboot.log"; exit 1; }
    wineserver -w
    # One server for every start that follows, instead of one started and stopped for each.
    wineserver -p
    # No window manager runs on the test's X server. Wine's windows default to managed ones, and
    # before it unmaps one Wine waits up to 2 s for a window manager to have set its state; that
    # wait, for the main window and each of its four drop-shadow windows, would hold a close up for
    # 10 s.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f > "$1/reg.log" 2>&1 \
        || { echo "FAIL: Wine's X11 driver settings"; cat "$1/reg.log"; exit 1; }
    echo "prefix ready in $((SECONDS - start)) s"
}
