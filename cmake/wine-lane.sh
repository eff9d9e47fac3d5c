# Sourced by the scripts that run a Wine test in the tests' display
# (cmake/wine-emulator.sh, tests/win32/drive_with_xdotool.sh).
#
# wine_lane_enter: a test that CTest gave a lane (scripts/wine-lanes.sh) takes
# that lane's X display and Wine prefix, over what it inherited. A test that
# holds no lane keeps its DISPLAY and WINEPREFIX (ctest run by hand, without
# the lanes file). Fails when the lane CTest names was never started.
wine_lane_enter() {
    # CTest writes the slot it gave as "id:N,slots:1".
    local lane=${CTEST_RESOURCE_GROUP_0_LANE-}
    [ -n "$lane" ] || return 0
    lane=${lane#id:}
    lane=${lane%%,*}
    local display_var=TRELLISK_LANE_${lane}_DISPLAY prefix_var=TRELLISK_LANE_${lane}_PREFIX
    if [ -z "${!display_var-}" ] || [ -z "${!prefix_var-}" ]; then
        echo "wine-lane: CTest gave lane $lane, but no such lane was started (scripts/wine-lanes.sh)" >&2
        return 1
    fi
    export DISPLAY=${!display_var} WINEPREFIX=${!prefix_var}
}
