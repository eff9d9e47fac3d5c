#!/usr/bin/env bash
# Build everything and test: the native Linux builds (address+undefined
# sanitizers, thread sanitizer, libFuzzer smoke runs, Release benchmarks)
# and the Windows build with its tests under Wine in a virtual display.
# Stops at the first failure with a non-zero exit; the last line says how
# it went.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

jobs=2   # the machines have two cores
win_build=build/win

# The last step: configure, build and test the Windows build under Wine.
# The tests run in lanes (scripts/wine-lanes.sh): each lane an X display and
# a Wine prefix of its own, its tests one after another, since they share
# the desktop, pointer, foreground window and Wine server; the lanes run side
# by side. TRELLISK_WINE_JOBS is the number of lanes (default 2); 1 runs
# every test in one lane, one at a time. The lanes bring their own displays:
# this needs no xvfb-run, though it does no harm.
if [ "${1-}" = "--windows-in-display" ]; then
    cmake -S . -B "$win_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake \
        -DCMAKE_BUILD_TYPE=Release
    cmake --build "$win_build" -j "$jobs"
    lanes=${TRELLISK_WINE_JOBS:-2}
    . "$repo/scripts/wine-lanes.sh"
    # The servers and displays go however this ends.
    trap lanes_stop EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    lanes_start "$lanes" "$repo/$win_build"
    # Wine's own failures in a test program's exit are handled by
    # cmake/wine-emulator.sh, so a failure here is a test's.
    ctest --test-dir "$win_build" --output-on-failure --no-tests=error --timeout 120 \
        --resource-spec-file "$repo/$win_build/lanes.json" -j "$lanes"
    exit 0
fi

started=$SECONDS
current="(start)"
passed=()
on_exit() {
    local rc=$?
    if [ "$rc" -eq 0 ]; then
        echo "test.sh: PASSED ${#passed[@]} steps (${passed[*]}) in $((SECONDS - started)) s"
    else
        echo "test.sh: FAILED at step '$current' (exit $rc) after $((SECONDS - started)) s; passed before it: ${passed[*]:-none}"
    fi
}
trap on_exit EXIT

step() {
    current=$1
    step_started=$SECONDS
    echo
    echo "===== $current ====="
}
done_step() {
    passed+=("$current")
    echo "===== $current took $((SECONDS - step_started)) s ====="
}

# Sanitizer findings must fail the test that triggers them.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

configure_build() {   # build dir, then extra cmake arguments
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
}

step setup
bash scripts/setup.sh
done_step

step linux-asan
configure_build build/linux-asan -DCMAKE_BUILD_TYPE=Debug -DTRELLISK_SANITIZE=address
ctest --test-dir build/linux-asan --output-on-failure --no-tests=error --timeout 120 -j "$jobs"
done_step

step linux-tsan
# Only the threaded tests run under the thread sanitizer: build only them.
cmake -S . -B build/linux-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRELLISK_SANITIZE=thread
cmake --build build/linux-tsan -j "$jobs" --target threaded_tests
ctest --test-dir build/linux-tsan --output-on-failure --no-tests=error --timeout 120 -j "$jobs" -L threaded
done_step

step fuzz
# Only the fuzz targets are wanted here: the tests ran in the builds above.
CC=clang CXX=clang++ configure_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRELLISK_FUZZ=ON -DBUILD_TESTING=OFF
mkdir -p build/fuzz/artifacts
fuzzers=0
for exe in build/fuzz/bin/fuzz_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    name=$(basename "$exe")
    # libFuzzer writes new inputs into its first corpus directory: give it a
    # scratch one, so the seed corpus in the repository stays untouched.
    scratch=build/fuzz/corpus-run/$name
    rm -rf "$scratch" && mkdir -p "$scratch"
    seeds=()
    for d in "fuzz/corpus/$name" "fuzz/corpus/${name#fuzz_}"; do
        [ -d "$d" ] && { seeds+=("$d"); break; }
    done
    echo "--- $name ${seeds[*]:-(no seed corpus)}"
    "$exe" -runs=20000 -max_total_time=20 -print_final_stats=0 \
        -artifact_prefix="build/fuzz/artifacts/$name-" "$scratch" "${seeds[@]}" 2>"build/fuzz/$name.log" || {
        tail -n 60 "build/fuzz/$name.log"
        echo "$name failed; its crash input is in build/fuzz/artifacts/"
        exit 1
    }
    tail -n 1 "build/fuzz/$name.log"
    fuzzers=$((fuzzers + 1))
done
[ "$fuzzers" -gt 0 ] || { echo "no fuzz_* executables in build/fuzz/bin"; exit 1; }
echo "fuzz smoke: $fuzzers targets ran"
done_step

step linux-release-bench
configure_build build/linux-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
benches=0
for exe in build/linux-release/bin/bench_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    echo "--- $(basename "$exe")"
    "$exe" --benchmark_min_time=0.01
    benches=$((benches + 1))
done
[ "$benches" -gt 0 ] || { echo "no bench_* executables in build/linux-release/bin"; exit 1; }
done_step

step windows-wine
bash "$repo/scripts/test.sh" --windows-in-display
done_step
