#!/usr/bin/env bash
# The tray program under Wine, driven as a user would:
#   test_tray.sh SCENARIO TRELLISK_EXE PREFIX_DIR SHOTS_DIR SHELL_RESTART_EXE
set -u
scenario=$1
shell_restart=${5:-}
export TRAY_EXE=$2
. "$(dirname "$0")/tray_harness.sh"
harness_start "$3" "$4/$scenario"

# Layout at 1920 x 1080: scale 0.290909, window 872 x 436, hide button
# (837, 11, 860, 34), minimise button (802, 11, 825, 34).
W=872 H=436

main_window_shown() {
    tray_start "$@"
    MAIN=$(window_named Trellisk)
    [ -n "$MAIN" ] || fail "no main window"
    wait_until 20 is_viewable "$MAIN" || fail "the main window did not show"
}

# Started with /hide (any case): the icon appears, the window does not.
main_window_hidden() {
    tray_start "$@"
    MAIN=$(window_named Trellisk)
    [ -n "$MAIN" ] || fail "no main window"
    wait_until 20 tray_icon_position >/dev/null || fail "no tray icon"
    is_unmapped "$MAIN" || fail "the main window shows although started with $*"
}

hover_highlight_on() {
    shot hover >/dev/null
    read -r r g b < <($PIXELS mean "$SHOTS/hover.ppm" 832 7 836 10)
    [ $((r + g + b)) -ge $((BASE + 60)) ]
}

click_tray_icon() {   # click_tray_icon [CLICKS]
    local pos
    pos=$(tray_icon_position) || fail "no tray icon"
    read -r ix iy <<<"$pos"
    xdotool mousemove "$ix" "$iy"
    sleep 0.1
    xdotool click --repeat "${1:-1}" --delay 60 1
}

menu_texts_drawn() {   # checks the open menu's two text rows for light text pixels
    local menu=$1
    read -r mx my mw mh < <(geometry_of "$menu")
    # Rows at the tray scale: 43 pixels, the separator 10; text starts 35 pixels in.
    # The menu fades in over a few steps: wait for the last one (at most 3 s)
    # rather than judge a half-faded frame.
    local show=0 quit=0 tries
    for tries in $(seq 30); do
        shot menu >/dev/null
        show=$($PIXELS bright "$SHOTS/menu.ppm" $((mx + 35)) $((my + 8)) $((mx + mw - 8)) $((my + 47)) 200)
        quit=$($PIXELS bright "$SHOTS/menu.ppm" $((mx + 35)) $((my + 60)) $((mx + mw - 8)) $((my + 100)) 200)
        [ "$show" -ge 15 ] && [ "$quit" -ge 15 ] && break
        sleep 0.1
    done
    [ "$show" -ge 15 ] || fail "no text drawn in the menu's first row ($show light pixels)"
    [ "$quit" -ge 15 ] || fail "no text drawn in the menu's last row ($quit light pixels)"
    # Two different texts draw different pixels; a font without the glyphs
    # draws the same boxes for both (measured: about 35 pixels apart from
    # anti-aliasing, against about 180 for the real texts). The last row
    # is 53 pixels lower: one row of 43 and the separator of 10.
    local differ
    differ=$($PIXELS differ "$SHOTS/menu.ppm" $((mx + 35)) $((my + 8)) $((mx + mw - 8)) $((my + 47)) 0 53 200)
    [ "$differ" -ge 100 ] || fail "the two menu rows draw alike ($differ pixels differ): glyphs missing?"
}

case $scenario in
window)
    main_window_shown
    read -r x y w h < <(geometry_of "$MAIN")
    [ "$x $y $w $h" = "0 0 $W $H" ] || fail "window at $x,$y size ${w}x$h, expected 0,0 ${W}x$H"
    shot window
    # Border: lighter than the background just inside it, on all four sides.
    for side in "0 200 1 200" "871 200 870 200" "400 0 400 1" "400 435 400 434"; do
        read -r bx by ix iy <<<"$side"
        read -r br bg bb < <($PIXELS mean "$SHOTS/window.ppm" "$bx" "$by" $((bx + 1)) $((by + 1)))
        read -r ir ig ib < <($PIXELS mean "$SHOTS/window.ppm" "$ix" "$iy" $((ix + 1)) $((iy + 1)))
        [ $((br + bg + bb)) -ge $((ir + ig + ib + 45)) ] || fail "no border at $bx,$by ($br $bg $bb vs $ir $ig $ib)"
    done
    title=$($PIXELS bright "$SHOTS/window.ppm" 46 8 200 40 230)
    [ "$title" -ge 40 ] || fail "title not drawn ($title white pixels)"
    labels=$($PIXELS bright "$SHOTS/window.ppm" 46 56 401 100 230)
    [ "$labels" -ge 40 ] || fail "label not drawn ($labels white pixels)"
    cross=$($PIXELS count "$SHOTS/window.ppm" 837 11 860 35 180 180 180 30)
    [ "$cross" -ge 20 ] || fail "no cross in the hide button ($cross pixels)"
    bar=$($PIXELS count "$SHOTS/window.ppm" 802 31 826 38 180 180 180 30)
    [ "$bar" -ge 15 ] || fail "no bar in the minimise button ($bar pixels)"
    logo=$($PIXELS count "$SHOTS/window.ppm" 8 8 38 38 76 125 255 40)
    [ "$logo" -ge 100 ] || fail "no logo ($logo accent pixels)"
    outside=$($PIXELS count "$SHOTS/window.ppm" $W 0 $((W + 40)) $H 0 0 0 0)
    [ "$outside" -eq $((40 * H)) ] || fail "the window draws beyond its width"
    ;;
hover-and-hide)
    main_window_shown
    xdotool mousemove 600 300
    shot before >/dev/null
    read -r r g b < <($PIXELS mean "$SHOTS/before.ppm" 832 7 836 10)
    BASE=$((r + g + b))
    xdotool mousemove 848 22
    wait_until 10 hover_highlight_on || fail "hovering the cross shows no highlight"
    xdotool click 1
    wait_until 10 is_unmapped "$MAIN" || fail "pressing the cross did not hide the window"
    kill -0 "$TRAY_PID" || fail "the program ended instead of hiding"
    ;;
tray-menu-and-quit)
    main_window_hidden /hide
    click_tray_icon
    clicked=$(date +%s%N)
    MENU=""
    wait_until 10 eval 'MENU=$(visible_window "^Show \| Quit$"); [ -n "$MENU" ]' || fail "no menu after a click on the icon"
    opened=$(date +%s%N)
    elapsed=$(((opened - clicked) / 1000000))
    [ "$elapsed" -ge 400 ] || fail "the menu opened ${elapsed} ms after the click, before its 500 ms delay"
    menu_texts_drawn "$MENU"
    read -r mx my mw mh < <(geometry_of "$MENU")
    xdotool mousemove $((mx + 60)) $((my + 75))
    sleep 0.1
    xdotool mousemove $((mx + 62)) $((my + 78)) click 1
    wait_until 10 process_gone "$TRAY_PID" || fail "Quit did not end the program"
    ;;
tray-double-click)
    main_window_hidden /hide
    click_tray_icon 2
    wait_until 10 is_viewable "$MAIN" || fail "a double click did not show the window"
    # Past the single-click delay: the double click must not open the menu.
    sleep 1
    [ -z "$(visible_window '^Show \| Quit$')" ] || fail "a double click opened the menu"
    ;;
start-hidden)
    main_window_hidden /HiDe
    wineserver -k 2>/dev/null
    wait_until 10 process_gone "$TRAY_PID" || fail "the first program did not end"
    main_window_shown /hidex   # not the hide switch: starts shown
    ;;
single-instance)
    main_window_shown
    first=$TRAY_PID
    wine "$TRAY_EXE" </dev/null >/dev/null 2>&1 &
    second=$!
    wait_until 20 process_gone "$second" || fail "a second start did not end"
    kill -0 "$first" || fail "a second start ended the first"
    is_viewable "$MAIN" || fail "a second start hid the first's window"
    [ "$(window_named Trellisk)" = "$MAIN" ] || fail "a second main window appeared"
    wine "$TRAY_EXE" /CLOSE </dev/null >/dev/null 2>&1 &
    closer=$!
    wait_until 20 process_gone "$first" || fail "/close did not end the running program"
    wait_until 20 process_gone "$closer" || fail "the /close start did not end"
    # With nothing running, "/hide /close" goes the close way: it ends and shows nothing.
    wine "$TRAY_EXE" /hide /close </dev/null >/dev/null 2>&1 &
    closer=$!
    wait_until 20 process_gone "$closer" || fail "a /close start with nothing running did not end"
    [ -z "$(xdotool search --name '^Trellisk$' 2>/dev/null)" ] || fail "a /close start made a main window"
    ;;
keys)
    main_window_shown
    xdotool mousemove 600 300
    xdotool key Escape Return
    # Give the keys time to arrive; then the window must still be there.
    sleep 0.5
    is_viewable "$MAIN" || fail "Escape or Enter closed the window"
    kill -0 "$TRAY_PID" || fail "Escape or Enter ended the program"
    xdotool key alt+F4
    wait_until 10 is_unmapped "$MAIN" || fail "Alt+F4 did not hide the window"
    kill -0 "$TRAY_PID" || fail "Alt+F4 ended the program"
    ;;
locale-zh-tw)
    TRAY_LOCALE=zh_TW.UTF-8
    main_window_hidden /hide
    click_tray_icon
    # The list's window name holds its rows; X keeps a non-Latin name in an
    # encoding that xdotool's pattern search does not match, so compare the
    # name as xdotool decodes it.
    MENU=""
    wait_until 10 eval 'MENU=$(visible_window " \| "); [ -n "$MENU" ]' || fail "no menu after a click on the icon"
    name=$(xdotool getwindowname "$MENU")
    [ "$name" = "開啟程式 | 結束程式" ] || fail "the menu reads '$name'"
    menu_texts_drawn "$MENU"
    ;;
drag)
    main_window_shown
    # Pressing the body (no button, no link) and moving drags the window.
    xdotool mousemove 400 300
    sleep 0.1
    xdotool mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((400 + step * 20)) $((300 + step * 10))
        sleep 0.03
    done
    xdotool mouseup 1
    moved() { [ "$(geometry_of "$MAIN")" = "200 100 $W $H" ]; }
    wait_until 10 moved || fail "dragging the body left the window at $(geometry_of "$MAIN")"
    ;;
minimise-and-show)
    main_window_shown
    xdotool mousemove 813 30
    sleep 0.1
    xdotool click 1
    restored() { is_viewable "$MAIN" && [ "$(geometry_of "$MAIN")" = "0 0 $W $H" ]; }
    wait_until 10 eval '! restored' || fail "pressing the bar did not minimise the window"
    click_tray_icon
    MENU=""
    wait_until 10 eval 'MENU=$(visible_window "^Show \| Quit$"); [ -n "$MENU" ]' || fail "no menu"
    read -r mx my mw mh < <(geometry_of "$MENU")
    xdotool mousemove $((mx + 60)) $((my + 20))
    sleep 0.1
    xdotool mousemove $((mx + 62)) $((my + 24)) click 1
    wait_until 10 restored || fail "Show did not restore the minimised window ($(geometry_of "$MAIN"))"
    wait_until 10 eval '[ -z "$(visible_window "^Show \| Quit$")" ]' || fail "Show left the menu open"
    ;;
shell-restart)
    main_window_hidden /hide
    wine "$shell_restart" forget </dev/null >/dev/null 2>&1 || fail "could not take the icon away"
    wait_until 10 eval '! tray_icon_position >/dev/null' || fail "the icon stayed after the shell forgot it"
    wine "$shell_restart" announce </dev/null >/dev/null 2>&1 || fail "could not broadcast TaskbarCreated"
    wait_until 10 tray_icon_position >/dev/null || fail "the icon did not come back after TaskbarCreated"
    click_tray_icon
    wait_until 10 eval '[ -n "$(visible_window "^Show \| Quit$")" ]' || fail "the icon that came back opens no menu"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"
