#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine; CMake uses it as
# CMAKE_CROSSCOMPILING_EMULATOR (tests, test discovery, custom commands).
#
#   wine-emulator.sh [--default-prefix=DIR] PROGRAM.exe [ARGS...]
#
# The Wine prefix is $WINEPREFIX if set, else DIR (the toolchain passes
# <build dir>/wineprefix), else /tmp/trellisk-wine-<uid>. A test that CTest
# gave a Wine lane takes the lane's prefix and display instead
# (cmake/wine-lane.sh). A missing prefix is copied from the template that
# scripts/setup.sh keeps in the cache.
# The exit code is the program's (see the end for test programs whose exit
# Wine spoils).
set -eu

default_prefix=/tmp/trellisk-wine-$(id -u)
case ${1-} in
    --default-prefix=*) default_prefix=${1#--default-prefix=}; shift ;;
esac
[ $# -ge 1 ] || { echo "usage: $0 [--default-prefix=DIR] PROGRAM [ARGS...]" >&2; exit 2; }

. "$(dirname "${BASH_SOURCE[0]}")/wine-lane.sh"
wine_lane_enter || exit 1
# While lanes run, a test without one would share lane 0 with the test CTest
# put there: fail it at once rather than let the two disturb each other.
# Listing a program's cases (CTest does it before any test runs) opens no
# window.
if [ -n "${TRELLISK_WINE_LANES-}" ] && [ -z "${CTEST_RESOURCE_GROUP_0_LANE-}" ]; then
    case " $* " in
        *" --gtest_list_tests "*) ;;
        *)
            echo "wine-emulator: this test holds no Wine lane; give it RESOURCE_GROUPS lane:1" \
                 "(trellisk_wine_lanes in cmake/Trellisk.cmake)" >&2
            exit 1
            ;;
    esac
fi

export WINEPREFIX=${WINEPREFIX:-$default_prefix}
# Quiet Wine unless the caller asks for its debug channels; never offer Mono
# or Gecko (no network, and nothing here needs them).
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    template=${TRELLISK_CACHE:-/var/cache/trellisk}/wine-template
    if [ ! -f "$template/system.reg" ]; then
        echo "wine-emulator: no Wine prefix template at $template; run scripts/setup.sh" >&2
        exit 1
    fi
    # Copy beside the target, then rename: tests started in parallel may race
    # here, and only one rename can win.
    mkdir -p "$(dirname "$WINEPREFIX")"
    tmp=$(mktemp -d "$WINEPREFIX.tmp.XXXXXX")
    cp -a "$template/." "$tmp/"
    # The template's user folders (Desktop, Documents, Pictures, ...) link to
    # the Unix home, which every prefix on the machine shares: a snap one test
    # saves on its desktop would show on the desktop of a test in another
    # prefix. This prefix gets folders of its own.
    for folder in "$tmp"/drive_c/users/*/*; do
        if [ -L "$folder" ]; then
            rm "$folder" && mkdir "$folder"
        fi
    done
    if ! mv -T "$tmp" "$WINEPREFIX" 2>/dev/null; then
        rm -rf "$tmp"
    fi
fi

# Wine's server and its system processes outlive the program. Started here
# with their streams on /dev/null, they do not hold the caller's output pipe
# open, which would make CTest wait seconds after each test.
wineserver </dev/null >/dev/null 2>&1 || true
wineboot </dev/null >/dev/null 2>&1 || true

# A test program writes its result to $TRELLISK_RESULT_FILE right before it
# ends itself. Wine sometimes fails to end a program after that: it hangs,
# or its server kills it, or glibc crashes in a thread being killed. Once the
# result is written, the program gets 5 s to go; then it is killed, and the
# exit code is the written result either way. A program that writes no
# result keeps its own exit code.
result=$(mktemp /tmp/trellisk-result.XXXXXX)
trap 'rm -f "$result"' EXIT
: >"$result"
export TRELLISK_RESULT_FILE="Z:$(printf '%s' "$result" | tr / '\\')"

wine "$@" &
pid=$!
written_at=""
while kill -0 "$pid" 2>/dev/null; do
    if [ -s "$result" ]; then
        [ -n "$written_at" ] || written_at=$SECONDS
        if [ $((SECONDS - written_at)) -ge 5 ]; then
            echo "wine-emulator: the program wrote its result but did not end; killed" >&2
            kill -9 "$pid" 2>/dev/null || true
            break
        fi
    fi
    sleep 0.05
done
status=0
wait "$pid" || status=$?
if [ -s "$result" ]; then
    written=$(tr -dc '0-9-' <"$result")
    if [ -n "$written" ] && [ "$written" != "$status" ]; then
        echo "wine-emulator: Wine ended the program with $status after it wrote its result $written" >&2
        status=$written
    fi
fi
exit "$status"
