#!/usr/bin/env bash
# How far each measured chip family spreads: the source files outside the
# family's own place (files or folders named by the family) under devicelib,
# platform, testing, lab, fuzz and app (JSON aside) that name it, in any
# letter case and in any identifier (ait, AIT, kAit, family_ait ...).
#
#   scripts/family-spread.sh [--max N] [--list]
#
# Prints "<family> <count>" per family, with --list also the files. With
# --max N it exits 1 when a family is named in more than N such files.
set -euo pipefail
cd "$(dirname "$0")/.."
max=""
list=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --max) max="$2"; shift 2 ;;
    --list) list=1; shift ;;
    *) echo "usage: $0 [--max N] [--list]" >&2; exit 2 ;;
  esac
done

# The name as it appears in code: a word of its own or a part of an
# identifier, never inside another word ("wait" is not "ait").
pattern() {
  local f="$1"
  local cap="${f^}" up="${f^^}"
  echo "(?<![A-Za-z])(${f}|${cap}|${up})(?![a-z])|(?<=[a-z0-9_])(${cap})(?![a-z])|(?<![A-Za-z])${f}(?=[_0-9])"
}

status=0
for family in mosart muchip par2403 par2801 ait; do
  files=$(grep -rIlP "$(pattern "$family")" devicelib platform testing lab fuzz app 2>/dev/null |
          grep -v '\.json$' |
          grep -vP "(^|/|_)${family}(/|_|\.|$)" | sort || true)
  count=$(printf '%s' "$files" | grep -c . || true)
  echo "$family $count"
  if [[ $list == 1 && -n "$files" ]]; then printf '  %s\n' $files; fi
  if [[ -n "$max" && $count -gt $max ]]; then status=1; fi
done
exit $status
