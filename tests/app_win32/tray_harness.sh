# Shell helpers that run the tray program under Wine in a virtual display of
# its own (1920 x 1080) and drive it as a user would, with xdotool. Sourced by
# the tray tests, scripts/screenshots.sh and scripts/measure-idle.sh.
#
#   harness_start PREFIX_DIR SHOTS_DIR    display, Wine prefix, fonts
#   harness_stop                          (also on exit)
#   tray_start [ARGS...]                  starts trellisk.exe; its pid in $TRAY_PID
# Everything waits on conditions, with a deadline; a deadline that passes is
# a failure with a message.

HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
HARNESS_REPO=$(cd "$HARNESS_DIR/../.." && pwd)
PIXELS="python3 $HARNESS_DIR/pixels.py"
: "${TRAY_EXE:?set TRAY_EXE to trellisk.exe}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

XVFB_PID=""
TRAY_PID=""
SHOTS=""

fail() {
    echo "FAIL: $*" >&2
    echo "  windows: $(xdotool search --name . 2>/dev/null | while read -r w; do
        printf "'%s'%s " "$(xdotool getwindowname "$w" 2>/dev/null)" "$(is_viewable "$w" && echo '(shown)')"; done)" >&2
    [ -n "$TRAY_PID" ] && ! kill -0 "$TRAY_PID" 2>/dev/null && echo "  the program has ended" >&2
    [ -n "$SHOTS" ] && shot failure >/dev/null 2>&1 && echo "  screen at the failure: $SHOTS/failure.png" >&2
    exit 1
}

harness_stop() {
    [ -n "$TRAY_PID" ] && kill -0 "$TRAY_PID" 2>/dev/null && kill "$TRAY_PID" 2>/dev/null
    wineserver -k 2>/dev/null || true
    [ -n "${COMPOSITOR_PID-}" ] && kill "$COMPOSITOR_PID" 2>/dev/null
    COMPOSITOR_PID=""
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    return 0
}

harness_start() {
    export WINEPREFIX=$1
    SHOTS=$2
    mkdir -p "$SHOTS"
    trap harness_stop EXIT
    # A display of our own, 1920 x 1080 as the layout checks expect; Xvfb
    # picks a free number and writes it to the descriptor.
    local fifo
    fifo=$(mktemp -u /tmp/trellisk-display.XXXXXX)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension Composite -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    local number
    read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
    rm -f "$fifo"
    export DISPLAY=:$number
    # HARNESS_COMPOSITOR=1: layered windows blend with what lies below, as
    # on Windows (the overlay pictures); started before Wine.
    if [ "${HARNESS_COMPOSITOR-}" = 1 ]; then
        xcompmgr -n >/dev/null 2>&1 &
        COMPOSITOR_PID=$!
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        local template=${TRELLISK_CACHE:-/var/cache/trellisk}/wine-template
        [ -f "$template/system.reg" ] || fail "no Wine prefix template at $template; run scripts/setup.sh"
        mkdir -p "$(dirname "$WINEPREFIX")"
        local tmp
        tmp=$(mktemp -d "$WINEPREFIX.tmp.XXXXXX")
        cp -a "$template/." "$tmp/"
        mv -T "$tmp" "$WINEPREFIX" 2>/dev/null || rm -rf "$tmp"
    fi
    # A server left from a run on another display could not show windows here.
    wineserver -k 2>/dev/null || true
    bash "$HARNESS_REPO/scripts/wine-fonts.sh"
    wineserver </dev/null >/dev/null 2>&1 || true
    wineboot </dev/null >/dev/null 2>&1 || true
}

# $TRAY_LOCALE, when set, is the locale the program (not the shell) runs in.
tray_start() {
    env ${TRAY_LOCALE:+LC_ALL=$TRAY_LOCALE} wine "$TRAY_EXE" "$@" </dev/null >/dev/null 2>&1 &
    TRAY_PID=$!
}

# wait_until SECONDS COMMAND...: polls the command every 50 ms.
wait_until() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.05
    done
}

shot() {   # shot NAME: the screen as $SHOTS/NAME.ppm and .png
    # The X server refuses the root image (BadMatch) while a window of
    # another depth, the layered menu, is being mapped: take it again.
    local tries=0
    until xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmdepth 255 >"$SHOTS/$1.ppm" 2>/dev/null \
            && [ -s "$SHOTS/$1.ppm" ]; do
        tries=$((tries + 1))
        [ $tries -lt 40 ] || { echo "no screenshot" >&2; return 1; }
        sleep 0.05
    done
    pnmtopng <"$SHOTS/$1.ppm" >"$SHOTS/$1.png" 2>/dev/null
}

# The id of the X window with exactly this name (mapped or not), waiting up to
# 20 s. Searched again and again rather than with --sync: xdotool gives up at
# once on an X error, as when another window (an installer page) closes while
# it looks.
window_named() {
    local end=$((SECONDS + 20)) w
    while :; do
        w=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
        if [ -n "$w" ]; then
            echo "$w"
            return 0
        fi
        [ $SECONDS -lt $end ] || return 0
        sleep 0.1
    done
}
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
is_unmapped() { ! is_viewable "$1"; }
process_gone() { ! kill -0 "$1" 2>/dev/null; }
# "X Y W H" of a window.
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
# The first viewable window whose name matches the pattern, or nothing.
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# The tray icon's centre in Wine's own tray window: found by the icon's
# accent blue, which also shows that our icon is drawn there.
tray_icon_position() {
    local tray
    tray=$(visible_window '^Wine System Tray$')
    [ -n "$tray" ] || return 1
    read -r tx ty tw th < <(geometry_of "$tray")
    shot tray >/dev/null
    # Below the title bar, which turns a similar blue when the tray window is active.
    $PIXELS find "$SHOTS/tray.ppm" "$tx" $((ty + 23)) $((tx + tw)) $((ty + th)) 76 125 255 40
}
