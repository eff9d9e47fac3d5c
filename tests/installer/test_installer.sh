#!/usr/bin/env bash
# The installer under Wine, as a Windows user meets it. Each scenario runs in
# a fresh Wine prefix and a 1920 x 1080 virtual display of its own:
#   test_installer.sh SCENARIO SETUP_EXE PROBE_EXE VERSION WORK_DIR TRELLISK_EXE
# PROBE_EXE is tests/installer/win_probe.cpp; TRELLISK_EXE the built program,
# which the DPI scenario runs without installing it.
set -u -o pipefail
scenario=$1 setup=$(realpath "$2") probe=$(realpath "$3") version=$4 work=$(realpath -m "$5")
export TRAY_EXE=$(realpath "$6")
# Wine turns arguments into UTF-16 by the locale: the folder with letters
# beyond ASCII needs a UTF-8 one.
export LC_ALL=C.UTF-8
. "$(dirname "$0")/../app_win32/tray_harness.sh"

# A fresh prefix is a copy of a base prefix: the template with the program's
# fonts, made once (the fonts take a Wine server of their own).
base=$work/base-prefix
mkdir -p "$work"
# Scenarios may start side by side (in two Wine lanes): the first makes the
# base while the others wait, so none copies a base being replaced.
exec 9>"$work/base-prefix.lock"
flock -w 120 9 || { echo "FAIL: the base prefix stayed locked" >&2; exit 1; }
if [ ! -f "$base/.trellisk-fonts-2" ]; then
    template=${TRELLISK_CACHE:-/var/cache/trellisk}/wine-template
    [ -f "$template/system.reg" ] || { echo "FAIL: no Wine prefix template at $template" >&2; exit 1; }
    tmp=$(mktemp -d "$base.tmp.XXXXXX")
    cp -a "$template/." "$tmp/"
    WINEPREFIX=$tmp bash "$(dirname "$0")/../../scripts/wine-fonts.sh"
    WINEPREFIX=$tmp wineserver -k 2>/dev/null
    rm -rf "$base"
    mv -T "$tmp" "$base" 2>/dev/null || rm -rf "$tmp"
fi
prefix=$work/prefix-$scenario
rm -rf "$prefix"
cp -a "$base" "$prefix"
exec 9>&-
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

setup_win=$(winepath -w "$setup" | tr -d '\r')
# run_command "COMMAND LINE": started as the shell starts it, waited for.
run_command() { wine "$probe" run "$1" </dev/null >/dev/null 2>&1; }
install() {   # install [OPTIONS...]: a silent install, which returns when done
    run_command "\"$setup_win\" /S${*:+ $*}" || fail "the silent install $* failed"
}

# The values of a registry key as NAME<TAB>VALUE lines; nothing when the key
# is missing.
reg_values() { wine "$probe" reg "$1" </dev/null | tr -d '\r'; }
value_in() {   # value_in LINES NAME
    printf '%s\n' "$1" | awk -F'\t' -v n="$2" '$1 == n { print $2; found = 1 } END { exit !found }'
}

# Process ids of trellisk.exe in this prefix (other tests may run it in theirs).
our_programs() {
    local pid
    for pid in $(pgrep -f 'trellisk\.exe' 2>/dev/null); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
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
    local dir_unix=$1 command
    command=$(value_in "$(reg_values "$uninstall_key")" QuietUninstallString) || fail "no QuietUninstallString"
    run_command "$command" || fail "the uninstaller failed"
    files_gone() { [ ! -e "$dir_unix/trellisk.exe" ] && [ ! -e "$dir_unix/uninstall.exe" ]; }
    wait_until 10 files_gone || fail "the uninstaller left $(ls "$dir_unix" | tr '\n' ' ')"
    # Then its own copy in the temporary folder goes.
    copy_gone() { ! compgen -G "$WINEPREFIX/drive_c/users/$user/Temp/~nsu*" >/dev/null; }
    wait_until 15 copy_gone || fail "the uninstaller's copy stays: $(ls "$WINEPREFIX/drive_c/users/$user/Temp")"
}

# Every file and folder on the prefix's C: drive outside Windows' own folder.
drive_listing() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | sort)
}

# The version resources of files, each given as "PATH|TYPE|DESCRIPTION":
# product name, the build's version as file and product version, and the
# same as the uninstall entry's DisplayVersion.
check_versions() {
    local line path type description info expect
    [ "$(value_in "$(reg_values "$uninstall_key")" DisplayVersion)" = "$version" ] || fail "DisplayVersion is not $version"
    for line in "$@"; do
        IFS='|' read -r path type description <<<"$line"
        info=$(wine "$probe" version "$path" </dev/null | tr -d '\r') || fail "no version resource in $path"
        for expect in "ProductName=Trellisk" "ProductVersion=$version" "FileVersion=$version" \
                      "FixedFileVersion=$version.0" "FixedProductVersion=$version.0" "FileType=$type" \
                      "FileDescription=$description" "CompanyName=The Trellisk developers"; do
            printf '%s\n' "$info" | grep -qxF "$expect" || fail "$path: no $expect"
        done
        printf '%s\n' "$info" | grep -q '^LegalCopyright=Copyright (C) 20[0-9][0-9] The Trellisk developers$' ||
            fail "$path: no copyright"
    done
}

# The application manifest inside the program.
check_manifest() {
    local manifest expect
    manifest=$(wine "$probe" manifest "$1" </dev/null | tr -d '\r' | tr -s ' \n' ' ') || fail "no manifest in $1"
    for expect in 'level="asInvoker"' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
                  '>true/pm</dpiAware>' '>PerMonitorV2, PerMonitor</dpiAwareness>' \
                  '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
        printf '%s\n' "$manifest" | grep -qF "$expect" || fail "the manifest lacks $expect"
    done
}

# Our Run value and uninstall entry, as lines.
registry_of_ours() {
    value_in "$(reg_values "$run_key")" Trellisk | sed 's/^/Run: /'
    reg_values "$uninstall_key" | sed 's/^/Uninstall: /'
}

# The main window at (X, Y), drawn at the 1920-pixel scale: the title and the
# hide button's cross where the 872 x 436 layout puts them.
drawn_at() {
    local x=$1 y=$2 name=$3 title cross
    shot "$name"
    title=$($PIXELS bright "$SHOTS/$name.ppm" $((x + 46)) $((y + 8)) $((x + 200)) $((y + 40)) 230)
    [ "$title" -ge 40 ] || fail "title not drawn at $x,$y ($title white pixels)"
    cross=$($PIXELS count "$SHOTS/$name.ppm" $((x + 837)) $((y + 11)) $((x + 860)) $((y + 35)) 180 180 180 30)
    [ "$cross" -ge 20 ] || fail "no cross in the hide button at $x,$y ($cross pixels)"
}

case $scenario in
silent-install)
    # The default install: files, shortcut, Run value, uninstall entry, and
    # the program in the tray.
    install
    [ -f "$default_dir_unix/trellisk.exe" ] || fail "no trellisk.exe in $default_dir_unix"
    [ -f "$default_dir_unix/uninstall.exe" ] || fail "no uninstaller"
    [ ! -e "$default_dir_unix/sdk" ] || fail "developer files installed without being chosen"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut"
    check_registered "$default_dir"
    runs_hidden_in_tray
    check_versions "$default_dir\\trellisk.exe|application|Trellisk tray program"
    check_manifest "$default_dir\\trellisk.exe"
    # The user signs out and in again: every command of the Run key starts as
    # Windows starts it, and the program comes up in the tray.
    run_command "\"$default_dir\\trellisk.exe\" /close"
    wait_until 10 no_program_runs || fail "/close did not end the program"
    wine "$probe" sign-in </dev/null >"$SHOTS/sign-in.txt" 2>&1 || fail "the Run key's commands did not start"
    grep -q '^Count=1' "$SHOTS/sign-in.txt" || fail "expected one command in the Run key: $(cat "$SHOTS/sign-in.txt")"
    runs_hidden_in_tray
    ;;
upgrade-while-running)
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
    [ -z "$(value_in "$(reg_values "$run_key")" Trellisk)" ] || fail "the upgrade turned autostart on"
    for f in amlib.dll amlib.h libamlib.dll.a list_devices.exe list_devices.cpp; do
        [ -f "$default_dir_unix/sdk/$f" ] || fail "/DEVFILES=1 did not install sdk/$f"
    done
    check_versions "$default_dir\\sdk\\amlib.dll|library|Trellisk device library" \
                   "$setup_win|application|Trellisk setup"
    ;;
uninstall)
    # Into the default folder and then into one whose name has spaces and
    # letters beyond ASCII; each uninstalled silently. Nothing of ours may
    # be left but what the user put there.
    before=$(drive_listing)
    registry_before=$(registry_of_ours)
    unicode_dir='C:\Program Files Ünïcødé\Trellisk ßø'
    for dir in "$default_dir" "$unicode_dir"; do
        if [ "$dir" = "$default_dir" ]; then install /DEVFILES=1; else install /DEVFILES=1 "/D=$dir"; fi
        dir_unix=$(unix_path "$dir")
        [ -f "$dir_unix/trellisk.exe" ] && [ -f "$dir_unix/sdk/amlib.h" ] || fail "nothing installed in $dir_unix"
        check_registered "$dir"
        runs_hidden_in_tray
        echo "registered after the install into $dir:"
        printf '%s\n' "$(registry_of_ours)" | sed 's/^/  /'
        # In the second folder, a file of the user's, which is not the
        # uninstaller's: it stays, and so does its folder.
        [ "$dir" = "$default_dir" ] || echo "my notes" >"$dir_unix/notes.txt"
        uninstall_quietly "$dir_unix"
        wait_until 10 no_program_runs || fail "the program still runs after the uninstall"
        if [ "$dir" = "$default_dir" ]; then
            [ ! -e "$appdata_local/Programs" ] || fail "the uninstaller left $(find "$appdata_local/Programs")"
        else
            [ "$(cat "$dir_unix/notes.txt" 2>/dev/null)" = "my notes" ] || fail "the uninstaller removed the user's file"
            rm "$dir_unix/notes.txt"
            rmdir "$dir_unix" || fail "the uninstaller left more than the user's file in $dir_unix"
        fi
        [ ! -e "$shortcut" ] || fail "the Start-menu shortcut is left"
        registry_after=$(registry_of_ours)
        [ "$registry_after" = "$registry_before" ] || fail "the uninstall left in the registry: $registry_after"
    done
    rmdir "$(unix_path 'C:\Program Files Ünïcødé')"
    after=$(drive_listing)
    # Left besides: the program's temporary settings package, which it
    # writes at every start.
    left=$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | sed -n 's/^> //p' |
        grep -v -x -e "./users/$user/Temp/setting.pkg")
    [ -z "$left" ] || fail "the uninstalls left: $left"
    gone=$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | sed -n 's/^< //p')
    [ -z "$gone" ] || fail "the installs and uninstalls removed: $gone"
    # The registry as saved: no key or value that names us.
    wineserver -k
    ! grep -i -n 'trellisk' "$WINEPREFIX"/*.reg || fail "the registry still names Trellisk (lines above)"
    echo "registered after the uninstalls: nothing"
    ;;
interactive)
    wine "$setup" </dev/null >/dev/null 2>&1 &
    page=$(timeout 20 xdotool search --sync --name '^Trellisk Setup' 2>/dev/null | head -n 1)
    [ -n "$page" ] || fail "no installer window"
    wait_until 20 is_viewable "$page" || fail "the installer window did not show"
    sleep 1
    read -r px py pw ph < <(geometry_of "$page")
    shot components
    pnmcut "$px" "$py" "$pw" "$ph" <"$SHOTS/components.ppm" | pnmtopng -compression 9 >"$SHOTS/installer.png"
    # The components page: the program, "Start with Windows" checked, the
    # developer files not. Then Next, Install, and Finish with "Start
    # Trellisk now" checked: Enter presses the default button of each page.
    xdotool mousemove $((px + pw / 2)) $((py + 5)) click 1
    xdotool key Return
    sleep 1
    shot directory
    xdotool key Return
    wait_until 20 eval '[ -f "$default_dir_unix/uninstall.exe" ]' || fail "the install did not run"
    sleep 1
    shot finish
    xdotool key Return
    MAIN=$(window_named Trellisk)
    [ -n "$MAIN" ] || fail "the finish page started no program"
    wait_until 20 is_viewable "$MAIN" || fail "the program started by the finish page does not show"
    check_registered "$default_dir"
    ;;
dpi)
    # The screen at 192 DPI (200 %): Wine takes the DPI from LogPixels when
    # its server starts.
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
    wineserver -k
    wineserver </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
    tray_start
    MAIN=$(window_named Trellisk)
    wait_until 20 is_viewable "$MAIN" || fail "the main window did not show"
    wine "$probe" window-dpi Trellisk </dev/null >"$SHOTS/dpi.txt" 2>&1 || fail "cannot ask the window's DPI"
    grep -q '^Awareness=2' "$SHOTS/dpi.txt" || fail "the window is not per-monitor DPI aware: $(cat "$SHOTS/dpi.txt")"
    grep -q '^Dpi=192' "$SHOTS/dpi.txt" || fail "the window does not see 192 DPI: $(cat "$SHOTS/dpi.txt")"
    # Real pixels: the work area is 1920 wide, so the window is 872 x 436
    # and drawn at that scale.
    [ "$(geometry_of "$MAIN")" = "0 0 872 436" ] || fail "the window is at $(geometry_of "$MAIN"), not 0 0 872 436"
    drawn_at 0 0 window
    # Windows moves the window to a monitor of 144 DPI and suggests a place
    # and a size scaled by 144/192. The window takes the place, and its size
    # from that monitor's work area (the same 1920 pixels: Wine's virtual
    # display has one monitor).
    wine "$probe" dpi-changed Trellisk 200 100 144 </dev/null >/dev/null 2>&1 || fail "could not send WM_DPICHANGED"
    moved() { [ "$(geometry_of "$MAIN")" = "200 100 872 436" ]; }
    wait_until 10 moved || fail "after WM_DPICHANGED the window is at $(geometry_of "$MAIN"), not 200 100 872 436"
    drawn_at 200 100 moved
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
# A passing scenario's prefix goes (some 600 MB); a failing one's stays to be
# looked at. The base prefix stays for the next scenario.
harness_stop
rm -rf "$prefix"
echo "PASS: $scenario"
