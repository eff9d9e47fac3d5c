# Lanes for the Wine tests, sourced by scripts/test.sh. A lane is an X display
# of its own and a Wine prefix of its own (so a Wine server of its own). The
# tests of one lane share its desktop, pointer, foreground window and server,
# so they run one after another; the lanes run side by side. Much of a Wine
# test's time is waiting (pumping messages, sleeping for X, starting Wine's
# processes), which a second lane fills.
#
#   lanes_start COUNT WORK_DIR   starts COUNT lanes and writes WORK_DIR/lanes.json,
#                                the lanes file for ctest --resource-spec-file
#   lanes_stop                   ends every lane's Wine server and display
#                                (give it to trap ... EXIT)
#
# CTest hands each Wine test one slot of the resource "lane" (the tests ask
# for it with RESOURCE_GROUPS lane:1, see trellisk_wine_lanes in
# cmake/Trellisk.cmake) and names it in CTEST_RESOURCE_GROUP_0_LANE;
# cmake/wine-lane.sh then moves the test into that lane through the
# variables exported here: TRELLISK_WINE_LANES (the count) and, per lane N,
# TRELLISK_LANE_N_DISPLAY and TRELLISK_LANE_N_PREFIX. This shell itself gets
# lane 0's DISPLAY and WINEPREFIX, so what CTest runs outside a test (the
# test programs' listing of their cases) runs there too.

LANES_XVFB_PIDS=()
LANES_COMPOSITOR_PIDS=()
LANES_PREFIXES=()

# lane_display_start: starts an X display for one lane, 1920 x 1080 as the
# tests' layouts expect; sets LANE_DISPLAY (":N") and LANE_XVFB_PID. The one
# place a lane's display is made: whatever the display needs (an extension,
# a compositing manager started before Wine) goes here.
lane_display_start() {
    local fifo number
    fifo=$(mktemp -u /tmp/trellisk-lane-display.XXXXXX)
    mkfifo "$fifo"
    # Xvfb picks a free display number and writes it to the descriptor. The
    # Composite extension is for the compositing manager started below.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension Composite -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    LANE_XVFB_PID=$!
    LANES_XVFB_PIDS+=("$LANE_XVFB_PID")
    if ! read -r -t 20 number <"$fifo" || [ -z "$number" ]; then
        rm -f "$fifo"
        echo "wine-lanes: Xvfb did not start" >&2
        return 1
    fi
    rm -f "$fifo"
    LANE_DISPLAY=:$number
    # A compositing manager, started before Wine, makes layered windows blend
    # with what lies below them as on Windows; the overlay tests check the
    # blended pixels.
    DISPLAY=$LANE_DISPLAY xcompmgr -n >/dev/null 2>&1 &
    local compositor=$!
    LANES_COMPOSITOR_PIDS+=("$compositor")
    sleep 0.3
    if ! kill -0 "$compositor" 2>/dev/null; then
        echo "wine-lanes: xcompmgr did not start on $LANE_DISPLAY (scripts/setup.sh installs it)" >&2
        return 1
    fi
}

lanes_start() {
    local count=$1 work=$2 lane prefix
    case $count in
        ''|*[!0-9]*|0) echo "wine-lanes: the lane count must be a positive number, not '$count'" >&2; return 1 ;;
    esac
    mkdir -p "$work"
    for ((lane = 0; lane < count; lane++)); do
        # Lane 0 keeps the build's own prefix, which a test run by hand uses.
        prefix=$work/wineprefix
        [ "$lane" -eq 0 ] || prefix=$work/wineprefix-lane$lane
        LANES_PREFIXES+=("$prefix")
        # A server left from an earlier run on another display could not
        # create windows on this lane's.
        WINEPREFIX=$prefix timeout 20 wineserver -k 2>/dev/null || true
        lane_display_start || return 1
        export "TRELLISK_LANE_${lane}_DISPLAY=$LANE_DISPLAY" "TRELLISK_LANE_${lane}_PREFIX=$prefix"
        echo "wine-lanes: lane $lane on display $LANE_DISPLAY with prefix $prefix"
    done
    export TRELLISK_WINE_LANES=$count
    export DISPLAY=$TRELLISK_LANE_0_DISPLAY WINEPREFIX=$TRELLISK_LANE_0_PREFIX
    local slots=""
    for ((lane = 0; lane < count; lane++)); do
        slots+="${slots:+, }{\"id\": \"$lane\", \"slots\": 1}"
    done
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"lane": [%s]}]}\n' "$slots" >"$work/lanes.json"
}

lanes_stop() {
    local prefix pid
    # Each server first, while its display still stands.
    for prefix in "${LANES_PREFIXES[@]}"; do
        WINEPREFIX=$prefix timeout 20 wineserver -k 2>/dev/null || true
    done
    for pid in "${LANES_COMPOSITOR_PIDS[@]}" "${LANES_XVFB_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # Xvfb ends within a moment of the signal; never wait on it for long.
    for pid in "${LANES_XVFB_PIDS[@]}"; do
        timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
    done
    LANES_XVFB_PIDS=()
    LANES_COMPOSITOR_PIDS=()
    LANES_PREFIXES=()
    return 0
}
