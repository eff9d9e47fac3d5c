#!/usr/bin/env bash
# The installer under Wine, as a Windows user meets it. Each scenario runs in
# a fresh Wine prefix (copied from the template) and a 1920 x 1080 virtual
# display of its own:
#   test_installer.sh SCENARIO SETUP_EXE PROBE_EXE VERSION WORK_DIR TRELLISK_EXE
# PROBE_EXE is tests/installer/win_probe.cpp; TRELLISK_EXE the built program,
# which the DPI scenarios run without installing it.
set -u
scenario=$1 setup=$2 probe=$3 version=$4 work=$5
export TRAY_EXE=$6
. "$(dirname "$0")/../app_win32/tray_harness.sh"
prefix=$work/prefix-$scenario
rm -rf "$prefix"
harness_start "$prefix" "$work/shots/$scenario"
# Shortcuts stay in the prefix: Wine's menu builder would copy them into the
# Linux desktop's menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

user=$(id -un)
appdata_local=$WINEPREFIX/drive_c/users/$user/AppData/Local
default_dir_unix=$appdata_local/Programs/Trellisk
default_dir='C:\users\'"$user"'\AppData\Local\Programs\Trellisk'
shortcut="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Trellisk.lnk"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Trellisk'

install() {   # install [OPTIONS...]: a silent install, which returns when done
    wine "$setup" /S "$@" </dev/null >/dev/null 2>&1 || fail "the silent install $* failed"
}

# The values of a registry key as NAME<TAB>VALUE lines; nothing when the key
# is missing. Wine's lines end in CR; printf keeps the backslashes as they are.
reg_values() {
    local out
    out=$(wine reg query "$1" 2>/dev/null | tr -d '\r') || return 0
    printf '%s\n' "$out" | sed -n 's/^    \([^ ]*\)    REG_[A-Z_]*    \(.*\)$/\1\t\2/p'
}
value_in() {   # value_in LINES NAME
    printf '%s\n' "$1" | awk -F'\t' -v n="$2" '$1 == n { print $2; found = 1 } END { exit !found }'
}

# Process ids of trellisk.exe in this prefix (other tests may run it in theirs).
our_programs() {
    local pid
    for pid in $(pgrep -f 'trellisk\.exe' 2>/dev/null); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done
}
program_count() { our_programs | wc -l; }
no_program_runs() { [ "$(program_count)" -eq 0 ]; }
one_program_runs() { [ "$(program_count)" -eq 1 ]; }

# The program runs once, hidden, with its icon in the tray.
runs_hidden_in_tray() {
    wait_until 20 one_program_runs || fail "$(program_count) copies of the program run, expected one"
    MAIN=$(window_named Trellisk)
    [ -n "$MAIN" ] || fail "the program made no main window"
    wait_until 20 tray_icon_position >/dev/null || fail "no tray icon"
    is_unmapped "$MAIN" || fail "the main window shows; the program should start hidden"
    tr '\0' ' ' <"/proc/$(our_programs)/cmdline" | grep -q '/hide' || fail "the program was not started with /hide"
}

# Checks the Run value and the uninstall entry of an install in $1 (Windows path).
check_registered() {
    local dir=$1 run entry v
    run=$(reg_values "$run_key")
    v=$(value_in "$run" Trellisk) || fail "no Run value"
    [ "$v" = "\"$dir\\trellisk.exe\" /hide" ] || fail "the Run value reads '$v'"
    entry=$(reg_values "$uninstall_key")
    [ -n "$entry" ] || fail "no uninstall entry"
    local expect
    while IFS='|' read -r name expect; do
        v=$(value_in "$entry" "$name") || fail "the uninstall entry has no $name"
        [ "$v" = "$expect" ] || fail "the uninstall entry's $name reads '$v', expected '$expect'"
    done <<EOF
DisplayName|Trellisk
DisplayVersion|$version
Publisher|The Trellisk developers
DisplayIcon|"$dir\\trellisk.exe",0
InstallLocation|$dir
UninstallString|"$dir\\uninstall.exe"
QuietUninstallString|"$dir\\uninstall.exe" /S
NoModify|0x1
NoRepair|0x1
EOF
    # EstimatedSize is in KiB: within 64 KiB of what the folder holds.
    v=$(value_in "$entry" EstimatedSize) || fail "the uninstall entry has no EstimatedSize"
    local listed=$((v)) held
    held=$(du -sk --apparent-size "$(unix_path "$dir")" | cut -f1)
    [ $((listed - held)) -le 64 ] && [ $((held - listed)) -le 64 ] ||
        fail "EstimatedSize says $listed KiB, the folder holds $held KiB"
}

unix_path() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# Runs the uninstaller as "Apps & features" does, from QuietUninstallString,
# and waits (at most 10 s) for its files to go: it copies itself to the
# temporary folder and returns at once.
uninstall_quietly() {
    local dir_unix=$1 command program
    command=$(value_in "$(reg_values "$uninstall_key")" QuietUninstallString) || fail "no QuietUninstallString"
    program=${command#\"}
    program=${program%%\"*}
    [ "${command#\"$program\" }" = "/S" ] || fail "QuietUninstallString '$command' does not end in /S"
    wine "$program" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
    files_gone() { [ ! -e "$dir_unix/trellisk.exe" ] && [ ! -e "$dir_unix/uninstall.exe" ]; }
    wait_until 10 files_gone || fail "the uninstaller left $(ls "$dir_unix" | tr '\n' ' ')"
}

# Everything in the prefix's C: drive but the program's own temporary file
# (setting.pkg, which it writes there at every start) and Wine's own
# changing files.
drive_listing() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | sort)
}

case $scenario in
silent-install)
    install
    [ -f "$default_dir_unix/trellisk.exe" ] || fail "no trellisk.exe in $default_dir_unix"
    [ -f "$default_dir_unix/uninstall.exe" ] || fail "no uninstaller"
    [ ! -e "$default_dir_unix/sdk" ] || fail "developer files installed without being chosen"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut"
    check_registered "$default_dir"
    runs_hidden_in_tray
    ;;
autostart-off-kept-on-upgrade)
    install /AUTOSTART=0
    [ -z "$(value_in "$(reg_values "$run_key")" Trellisk)" ] || fail "/AUTOSTART=0 wrote a Run value"
    [ -n "$(reg_values "$uninstall_key")" ] || fail "no uninstall entry"
    runs_hidden_in_tray
    first=$(our_programs)
    # Installing again over the running copy ends it first; the upgrade
    # keeps autostart off and adds the developer files.
    install /DEVFILES=1
    wait_until 10 eval '! kill -0 "$first" 2>/dev/null' || fail "the first copy still runs after the upgrade"
    runs_hidden_in_tray
    [ "$(our_programs)" != "$first" ] || fail "the upgrade left the old copy running"
    [ -z "$(value_in "$(reg_values "$run_key")" Trellisk)" ] || fail "the upgrade turned autostart on"
    for f in amlib.dll amlib.h libamlib.dll.a list_devices.exe list_devices.cpp; do
        [ -f "$default_dir_unix/sdk/$f" ] || fail "/DEVFILES=1 did not install sdk/$f"
    done
    ;;
sign-in)
    install
    runs_hidden_in_tray
    wine "$default_dir_unix/trellisk.exe" /close </dev/null >/dev/null 2>&1
    wait_until 10 no_program_runs || fail "/close did not end the program"
    # The user signs in: every command of the Run key starts as Windows
    # starts it.
    out=$(wine "$probe" sign-in | tr -d '\r') || fail "the Run key's commands did not start"
    printf '%s\n' "$out" | grep -qx 'Count=1' || fail "expected one command in the Run key: $out"
    runs_hidden_in_tray
    ;;
unicode-folder)
    dir='C:\Program Files Ünïcødé\Trellisk ßø'
    install "/D=$dir"
    dir_unix=$(unix_path "$dir")
    [ -f "$dir_unix/trellisk.exe" ] || fail "nothing installed in $dir_unix"
    check_registered "$dir"
    runs_hidden_in_tray
    uninstall_quietly "$dir_unix"
    [ ! -e "$dir_unix" ] || fail "the uninstaller left $dir_unix"
    ;;
uninstall)
    before=$(drive_listing)
    install /DEVFILES=1
    runs_hidden_in_tray
    echo "registered after the install:"
    printf '  Run: %s\n' "$(reg_values "$run_key")"
    printf '  %s\n' "$(reg_values "$uninstall_key")"
    # A file of the user's in the program's folder is not the uninstaller's.
    echo "my notes" >"$default_dir_unix/notes.txt"
    uninstall_quietly "$default_dir_unix"
    wait_until 10 no_program_runs || fail "the program still runs after the uninstall"
    [ "$(cat "$default_dir_unix/notes.txt" 2>/dev/null)" = "my notes" ] || fail "the uninstaller removed the user's file"
    rm "$default_dir_unix/notes.txt"
    rmdir "$default_dir_unix" "$appdata_local/Programs" || fail "the folder held more than the user's file"
    after=$(drive_listing)
    # What is left besides: the program's temporary settings package, and the
    # uninstaller's own copy in the temporary folder (NSIS runs the
    # uninstaller from there and cannot delete it while it runs).
    left=$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | sed -n 's/^> //p' |
        grep -v -x -e "./users/$user/Temp/setting.pkg" -e "./users/$user/Temp/~nsu[0-9A-Za-z]*\.tmp" \
                   -e "./users/$user/Temp/~nsu[0-9A-Za-z]*\.tmp/Un[_A-Za-z]*\.exe")
    [ -z "$left" ] || fail "the uninstall left: $left"
    gone=$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | sed -n 's/^< //p')
    [ -z "$gone" ] || fail "the install and uninstall removed: $gone"
    [ ! -e "$shortcut" ] || fail "the Start-menu shortcut is left"
    [ -z "$(value_in "$(reg_values "$run_key")" Trellisk)" ] || fail "the Run value is left"
    [ -z "$(reg_values "$uninstall_key")" ] || fail "the uninstall entry is left"
    # The registry as saved: no key or value of ours anywhere.
    wineserver -k
    ! grep -i -n 'trellisk' "$WINEPREFIX"/*.reg || fail "the registry still names Trellisk (lines above)"
    echo "registered after the uninstall: nothing"
    ;;
version-and-manifest)
    install /DEVFILES=1
    entry=$(reg_values "$uninstall_key")
    [ "$(value_in "$entry" DisplayVersion)" = "$version" ] || fail "DisplayVersion is not $version"
    [ "$(basename "$setup")" = "trellisk-setup-$version.exe" ] || fail "the installer is named $(basename "$setup")"
    setup_win=$(winepath -w "$setup" | tr -d '\r')
    while IFS='|' read -r path type description; do
        info=$(wine "$probe" version "$path" </dev/null | tr -d '\r') || fail "no version resource in $path"
        printf '%s\n' "$info" | sed "s|^|  $(basename "${path//\\//}"): |"
        for expect in "ProductName=Trellisk" "ProductVersion=$version" "FileVersion=$version" \
                      "FixedFileVersion=$version.0" "FixedProductVersion=$version.0" "FileType=$type" \
                      "FileDescription=$description" "CompanyName=The Trellisk developers"; do
            printf '%s\n' "$info" | grep -qxF "$expect" || fail "$path: no $expect"
        done
        printf '%s\n' "$info" | grep -q '^LegalCopyright=Copyright (C) 20[0-9][0-9] The Trellisk developers$' ||
            fail "$path: no copyright"
    done <<EOF
$default_dir\\trellisk.exe|application|Trellisk tray program
$default_dir\\sdk\\amlib.dll|library|Trellisk device library
$setup_win|application|Trellisk setup
EOF
    manifest=$(wine "$probe" manifest "$default_dir\\trellisk.exe" | tr -d '\r') || fail "no manifest in trellisk.exe"
    for expect in 'level="asInvoker"' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
                  '>true/pm</dpiAware>' '>PerMonitorV2, PerMonitor</dpiAwareness>' \
                  '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'; do
        printf '%s\n' "$manifest" | tr -s ' \n' ' ' | grep -qF "$expect" || fail "the manifest lacks $expect"
    done
    ;;
interactive)
    wine "$setup" </dev/null >/dev/null 2>&1 &
    page=$(window_named 'Trellisk Setup')
    [ -n "$page" ] || fail "no installer window"
    wait_until 20 is_viewable "$page" || fail "the installer window did not show"
    sleep 0.5
    read -r px py pw ph < <(geometry_of "$page")
    shot components
    pnmcut "$px" "$py" "$pw" "$ph" <"$SHOTS/components.ppm" | pnmtopng -compression 9 >"$SHOTS/installer.png"
    # The components page: the program, "Start with Windows" checked, the
    # developer files not. Next, Install, and Finish with "Start Trellisk
    # now" checked: Enter presses the default button on every page.
    xdotool mousemove $((px + pw / 2)) $((py + 10))
    for step in next install; do
        xdotool key --window "$page" Return
        sleep 0.5
    done
    wait_until 20 eval '[ -f "$default_dir_unix/uninstall.exe" ]' || fail "the install did not run"
    sleep 1
    xdotool key --window "$page" Return
    MAIN=$(window_named Trellisk)
    [ -n "$MAIN" ] || fail "the finish page started no program"
    wait_until 20 is_viewable "$MAIN" || fail "the program started by the finish page does not show"
    check_registered "$default_dir"
    ;;
dpi-192)
    # The screen at 192 DPI (200 %): Wine takes the DPI from LogPixels when
    # its server starts.
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
    wineserver -k
    wineserver </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
    tray_start
    MAIN=$(window_named Trellisk)
    wait_until 20 is_viewable "$MAIN" || fail "the main window did not show"
    dpi=$(wine "$probe" window-dpi Trellisk | tr -d '\r') || fail "cannot ask the window's DPI"
    printf '%s\n' "$dpi" | grep -qx 'Awareness=2' || fail "the window is not per-monitor DPI aware: $dpi"
    printf '%s\n' "$dpi" | grep -qx 'Dpi=192' || fail "the window does not see 192 DPI: $dpi"
    # Real pixels: the work area is 1920 wide, so the window is 872 x 436
    # and drawn at that scale.
    [ "$(geometry_of "$MAIN")" = "0 0 872 436" ] || fail "the window is at $(geometry_of "$MAIN"), not 0 0 872 436"
    shot window
    title=$($PIXELS bright "$SHOTS/window.ppm" 46 8 200 40 230)
    [ "$title" -ge 40 ] || fail "title not drawn ($title white pixels)"
    cross=$($PIXELS count "$SHOTS/window.ppm" 837 11 860 35 180 180 180 30)
    [ "$cross" -ge 20 ] || fail "no cross in the hide button at its place ($cross pixels)"
    ;;
dpi-changed)
    tray_start
    MAIN=$(window_named Trellisk)
    wait_until 20 is_viewable "$MAIN" || fail "the main window did not show"
    # Windows moves the window to a monitor of 144 DPI and suggests a place
    # and a size scaled by 144/96. The window takes the place, and its size
    # from that monitor's work area (the same 1920 pixels here: Wine's
    # virtual display has one monitor).
    out=$(wine "$probe" dpi-changed Trellisk 200 100 144 | tr -d '\r') || fail "could not send WM_DPICHANGED"
    moved() { [ "$(geometry_of "$MAIN")" = "200 100 872 436" ]; }
    wait_until 10 moved || fail "after WM_DPICHANGED the window is at $(geometry_of "$MAIN"), not 200 100 872 436"
    shot moved
    cross=$($PIXELS count "$SHOTS/moved.ppm" $((200 + 837)) $((100 + 11)) $((200 + 860)) $((100 + 35)) 180 180 180 30)
    [ "$cross" -ge 20 ] || fail "the moved window is not drawn at its scale ($cross cross pixels)"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"
