#!/usr/bin/env bash
# Runs a Wine test program and does the X input it asks for with xdotool.
#
#   drive_with_xdotool.sh -- EMULATOR... PROGRAM [ARGS...]
#
# The program appends requests to the file named in TRELLISK_READY_FILE (as a
# Windows path), one per line:
#   tilt X Y BUTTON   move the pointer to (X, Y) over one of its windows, click BUTTON
#                     (6 tilts left, 7 right)
#   click X Y BUTTON  the same, for any button (1 left, 2 middle, 3 right)
#   done              no more requests
# The exit code is the program's; 77 (skipped) without a display or xdotool.
set -u
[ "${1-}" = "--" ] && shift
# The clicks go to the display of the test's Wine lane, where the program runs.
. "$(dirname "${BASH_SOURCE[0]}")/../../cmake/wine-lane.sh"
wine_lane_enter || exit 1
if [ -z "${DISPLAY-}" ] || ! command -v xdotool >/dev/null; then
    echo "drive_with_xdotool: needs an X display and xdotool; skipped" >&2
    exit 77
fi

requests=$(mktemp /tmp/trellisk-requests.XXXXXX)
trap 'rm -f "$requests"' EXIT
export TRELLISK_READY_FILE="Z:$(printf '%s' "$requests" | tr / '\\')"

"$@" &
pid=$!
handled=0
while kill -0 "$pid" 2>/dev/null; do
    count=$(wc -l <"$requests")
    while [ "$handled" -lt "$count" ]; do
        handled=$((handled + 1))
        line=$(sed -n "${handled}p" "$requests")
        set -- $line
        case ${1-} in
            tilt|click)
                # Wine sees X input only over its own windows: move there first.
                xdotool mousemove "$2" "$3"
                sleep 0.2
                xdotool click "$4"
                ;;
        esac
    done
    sleep 0.05
done
wait "$pid"
