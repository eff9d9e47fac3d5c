#!/usr/bin/env bash
# check_exports.sh OBJDUMP NAMES_FILE BINARY...
# Every name in NAMES_FILE must appear, letter for letter, in the export table
# of every binary; "c++ NAME N" asks for N overloads of NAME at least.
set -u
objdump=$1 names=$2
shift 2
status=0
for bin in "$@"; do
    table=$("$objdump" -p "$bin" | awk '/Ordinal\/Name Pointer/{on=1;next} on && /^[ \t]*\[/{print $NF} on && /^[ \t]*$/{on=0}')
    if [ -z "$table" ]; then
        echo "no export table in $bin"
        status=1
        continue
    fi
    while read -r first second count; do
        case "$first" in ''|'#'*) continue ;; esac
        if [ "$first" = "c++" ]; then
            # Itanium mangling: _Z, the name's length, the name, its parameters.
            pattern="_Z${#second}${second}[A-Za-z]"
            found=$(grep -cE -- "^${pattern}" <<<"$table")
            name=$second
            # "c++ NAME N": N overloads at least.
            if [ -n "${count:-}" ] && [ "$found" -lt "$count" ]; then
                echo "$(basename "$bin"): $name has $found of its $count overloads exported"
                status=1
                continue
            fi
        else
            found=$(grep -cx -- "$first" <<<"$table")
            name=$first
        fi
        if [ "$found" -eq 0 ]; then
            echo "$(basename "$bin"): $name is not exported"
            status=1
        fi
    done <"$names"
done
[ $status -eq 0 ] && echo "all names exported by $# binaries"
exit $status
