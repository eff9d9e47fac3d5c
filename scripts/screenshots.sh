#!/usr/bin/env bash
# Makes the README's pictures of the tray program under Wine, in a 1920 x 1080
# virtual display: the main window (docs/images/main-window.png) and the open
# tray menu beside Wine's tray window (docs/images/tray-menu.png), the
# installer's components page (docs/images/installer.png); then, in a display
# with a compositing manager, the presenter overlays over a slide
# (docs/images/overlay-*.png, made by overlay_pictures.exe).
#   bash scripts/screenshots.sh       (after a Windows build in build/win)
set -eu
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export TRAY_EXE=$repo/build/win/bin/trellisk.exe
[ -f "$TRAY_EXE" ] || { echo "build the Windows program first (bash scripts/run.sh or scripts/test.sh)" >&2; exit 1; }
. "$repo/tests/app_win32/tray_harness.sh"
harness_start "$repo/build/win/tray-wineprefix" "$repo/build/win/screenshots"
out=$repo/docs/images
mkdir -p "$out"

crop() {   # crop SHOT X Y W H OUTPUT
    pnmcut "$2" "$3" "$4" "$5" <"$SHOTS/$1.ppm" | pnmtopng -compression 9 >"$6"
}

tray_start
MAIN=$(window_named Trellisk)
wait_until 20 is_viewable "$MAIN" || fail "the main window did not show"
xdotool mousemove 848 22   # the pointer over the cross shows its highlight
sleep 0.5
shot main
crop main 0 0 872 436 "$out/main-window.png"

xdotool click 1
wait_until 5 is_unmapped "$MAIN" || fail "the window did not hide"
read -r ix iy < <(tray_icon_position)
xdotool mousemove "$ix" "$iy"; sleep 0.1; xdotool click 1
MENU=""
wait_until 5 eval 'MENU=$(visible_window " \| "); [ -n "$MENU" ]' || fail "no menu"
read -r mx my mw mh < <(geometry_of "$MENU")
xdotool mousemove $((mx + 60)) $((my + 20)); sleep 0.1
xdotool mousemove $((mx + 62)) $((my + 24))   # "Show" highlighted
sleep 0.5
shot menu
crop menu 0 0 $((mx + mw + 20)) $((my + mh + 20)) "$out/tray-menu.png"
echo "wrote $out/main-window.png and $out/tray-menu.png"

# The installer's components page (docs/images/installer.png), taken by the
# installer test that clicks through an interactive install.
harness_stop
setup=$(ls "$repo"/build/win/dist/trellisk-setup-*.exe 2>/dev/null | head -n 1)
[ -n "$setup" ] || fail "no installer in build/win/dist: build the Windows program first"
version=${setup##*/trellisk-setup-}
version=${version%.exe}
bash "$repo/tests/installer/test_installer.sh" interactive "$setup" "$repo/build/win/bin/win_probe.exe" \
    "$version" "$repo/build/win/screenshots/installer" "$TRAY_EXE" >/dev/null ||
    fail "the interactive install did not go through"
cp "$repo/build/win/screenshots/installer/shots/interactive/installer.png" "$out/installer.png"
echo "wrote $out/installer.png"

# The overlays blend with the slide below them only under a compositor.
harness_stop
PICTURES_EXE=$repo/build/win/bin/overlay_pictures.exe
[ -f "$PICTURES_EXE" ] || fail "build overlay_pictures.exe first"
HARNESS_COMPOSITOR=1 harness_start "$repo/build/win/tray-wineprefix" "$repo/build/win/screenshots"
wine "$PICTURES_EXE" page </dev/null >/dev/null 2>&1 &
wine "$PICTURES_EXE" shoot "$out" </dev/null || fail "the overlay pictures were not all made"
echo "wrote $out/overlay-spotlight.png, overlay-highlighter.png and overlay-snap.png"
