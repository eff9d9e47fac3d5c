#!/usr/bin/env bash
# Measures how quiet the tray program is while idle: it starts the program
# under Wine in a virtual display (hidden, in the tray), opens the tray menu
# once and closes it with "Show", hides the window, then counts for 30 s the
# context switches of each of the program's threads (every wake-up of a
# thread is one) and the processor time the process used.
#   bash scripts/measure-idle.sh [SECONDS]     (after a Windows build in build/win;
#                                              TRAY_EXE names another trellisk.exe)
set -eu
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-30}
export TRAY_EXE=${TRAY_EXE:-$repo/build/win/bin/trellisk.exe}
[ -f "$TRAY_EXE" ] || { echo "build the Windows program first (bash scripts/run.sh or scripts/test.sh)" >&2; exit 1; }
. "$repo/tests/app_win32/tray_harness.sh"
harness_start "$repo/build/win/tray-wineprefix" "$repo/build/win/idle"

tray_start /hide
MAIN=$(window_named Trellisk)
wait_until 20 tray_icon_position >/dev/null || fail "no tray icon"
read -r ix iy < <(tray_icon_position)
xdotool mousemove "$ix" "$iy"; sleep 0.1; xdotool click 1
MENU=""
wait_until 5 eval 'MENU=$(visible_window " \| "); [ -n "$MENU" ]' || fail "no menu"
read -r mx my _ _ < <(geometry_of "$MENU")
xdotool mousemove $((mx + 60)) $((my + 22)); sleep 0.1
xdotool mousemove $((mx + 62)) $((my + 25)) click 1     # "Show" closes the menu
wait_until 5 is_viewable "$MAIN" || fail "Show did not show the window"
xdotool mousemove 848 22; sleep 0.2; xdotool click 1    # the cross hides it again
wait_until 5 is_unmapped "$MAIN" || fail "the window did not hide"
xdotool mousemove 1500 900
sleep 2   # let start-up work (the library's first device pass) finish

# The Windows process is the Wine process running trellisk.exe in this
# prefix (other programs on the machine may run one in theirs).
pid=$(pgrep -f 'trellisk.exe' | while read -r p; do
    { tr '\0' '\n' </proc/$p/environ; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$p"; done | tail -n 1)
[ -n "$pid" ] || fail "no trellisk.exe process"

switches() {   # "tid switches" per thread
    for t in /proc/"$pid"/task/*; do
        awk -v tid="${t##*/}" '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/{n+=$2} END{print tid, n}' "$t/status"
    done
}
cpu_ticks() { awk '{print $14 + $15}' /proc/"$pid"/stat; }

before=$(switches)
ticks0=$(cpu_ticks)
sleep "$seconds"
after=$(switches)
ticks1=$(cpu_ticks)
hz=$(getconf CLK_TCK)

echo "trellisk.exe (pid $pid), idle $seconds s with the menu closed:"
total=0
while read -r tid n; do
    was=$(awk -v t="$tid" '$1 == t {print $2}' <<<"$before")
    d=$((n - ${was:-0}))
    total=$((total + d))
    printf '  thread %-7s %-16s %5d wake-ups\n' "$tid" "$(cat /proc/$pid/task/$tid/comm 2>/dev/null)" "$d"
done <<<"$after"
echo "  all threads: $total wake-ups in $seconds s"
awk -v a="$ticks0" -v b="$ticks1" -v hz="$hz" -v s="$seconds" \
    'BEGIN{printf "  processor time: %.2f s (%.3f %% of one core)\n", (b - a) / hz, 100 * (b - a) / hz / s}'
