#!/usr/bin/env bash
# trellisk-cli against the lab DLL with the example scenario, under Wine:
#   test_cli.sh CLI_EXE LAB_DLL MAKE_IMAGE_EXE LISTING_EXE SCENARIO WORK_DIR -- EMULATOR...
# Each run starts the library, waits for its first enumeration, does one
# thing and ends; all runs share one Wine prefix and server.
set -u
cli_exe=$1 lab_dll=$2 make_image=$3 listing_exe=$4 scenario=$5 work=$6
shift 6
[ "${1-}" = "--" ] && shift
emulator=("$@")

rm -rf "$work" && mkdir -p "$work/bin"
# The tool loads the amlib.dll beside it: here the lab's.
cp "$cli_exe" "$lab_dll" "$listing_exe" "$work/bin/"
export TRELLISK_LAB_SCENARIO="Z:$scenario"
cd "$work"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME ARGS...: the tool's output in NAME.out and NAME.err, its exit code in $rc.
run() {
    local name=$1; shift
    "${emulator[@]}" "$work/bin/trellisk-cli.exe" "$@" >"$name.out" 2>"$name.err"
    rc=$?
}
expect_rc() {   # expect_rc NAME WANT
    [ "$rc" -eq "$2" ] || fail "$1: exit code $rc, not $2; stderr: $(head -c 400 "$1.err")"
}
json() { python3 -c "$1" "${@:2}"; }

# ---- list: every device and logic record of the example, by type and name,
# as the lab's virtual devices describe their families
"${emulator[@]}" "$work/bin/$(basename "$listing_exe")" >want.txt 2>want.err || fail "no example listing: $(head -c 400 want.err)"
run list list
expect_rc list 0
grep -q "PAR_RX" list.out || fail "list: no PAR_RX row"
run listjson list --json
expect_rc listjson 0
json '
import json, re, sys
rows = json.load(open("listjson.out", encoding="utf-8"))
for key in ("uniqueId", "txIndex", "type", "name", "vendorId", "productId", "code3", "firmwareRev", "path"):
    assert all(key in r for r in rows), "a record lacks " + key
assert all(isinstance(r["uniqueId"], int) and isinstance(r["vendorId"], int) for r in rows), "ids are not numbers"
lines = [l.rstrip("\r").split("\t", 1) for l in open(sys.argv[1], encoding="utf-8").read().splitlines()]
want = sorted((int(t), n) for t, n in lines if t != "logic")
logic = int(next(n for t, n in lines if t == "logic"))
assert want, "the example listing is empty"
got = sorted((r["type"], r["name"]) for r in rows if r["record"] == "device")
assert got == want, "devices %s, not %s" % (got, want)
n = sum(1 for r in rows if r["record"] == "logic")
assert n == logic, "%d logic records, not %d" % (n, logic)
' want.txt || fail "list --json is not the example listing"

# Devices by their USB ids: unique ids are handed out as devices are
# identified, in parallel, so each run may number them differently.
receiver=1a2b:0107 transmitter=1a2b:0107/1 par2801=1a2b:0106 gaming=1a2b:0104

# ---- EEPROM: written bytes read back, on the receiver and on a transmitter.
# A lab device's memory lives as long as the process: one batch run.
cat >eeprom.txt <<EOT
eeprom write $receiver 0x40 "5A A5 3C C3 01 02"
eeprom read $receiver 0x40 6
eeprom write $transmitter 0x120 5AA53CC30102
eeprom read $transmitter 0x120 6
eeprom write $receiver 0x48 C3C35AA5
eeprom read $receiver 0x48 4 --out got.bin
EOT
run eeprom batch eeprom.txt
expect_rc eeprom 0
[ "$(grep -c "5A A5 3C C3 01 02" eeprom.out)" -eq 2 ] || fail "eeprom read on the receiver and the transmitter: $(cat eeprom.out)"
[ "$(od -An -tx1 got.bin 2>/dev/null | tr -d ' \n')" = "c3c35aa5" ] || fail "eeprom read --out wrote $(od -An -tx1 got.bin)"

# ---- firmware: an image built for the PAR2801 device, and another device's
"${emulator[@]}" "$make_image" "$work/fits.bin" 2 12 0 4000 || fail "no image built"
"${emulator[@]}" "$make_image" "$work/other.bin" 2 8 0 4000 || fail "no image built"
run firmware firmware "$par2801" fits.bin --yes
expect_rc firmware 0
last=$(tr -d '\r' <firmware.out | tail -n 1)
case "$last" in *"upgrade finished"*) ;; *) fail "firmware: last line \"$last\"" ;; esac
grep -q "^100 %" firmware.out || fail "firmware: no 100 % line"
run firmware-other firmware "$par2801" other.bin --yes
expect_rc firmware-other 1
grep -q "refused" firmware-other.err || fail "firmware of another device: $(cat firmware-other.err)"

# ---- gaming: a macro saved, listed, deleted (one batch run, as above)
printf '\004\000\020\204\000\020' >macro.bin
cat >gaming.txt <<EOT
gaming $gaming macro save next "Lab combo" macro.bin --mode 9
gaming $gaming macro list
gaming $gaming macro delete 0
# after the delete
gaming $gaming macro list
EOT
run gaming batch gaming.txt
expect_rc gaming 0
grep -q 'macro "Lab combo" saved in slot 0' gaming.out || fail "macro save: $(cat gaming.out)"
[ "$(grep -c "Lab combo.*04 00 10 84 00 10" gaming.out)" -eq 1 ] || fail "macro list before and after the delete: $(cat gaming.out)"
grep -q "macro slot 0 deleted" gaming.out || fail "macro delete: $(cat gaming.out)"

# ---- watch: the scenario's scripted reports as events 8 and 7
run watch watch --json --for 3
expect_rc watch 0
json '
import json
events = [json.loads(l) for l in open("watch.out", encoding="utf-8") if l.strip()]
assert any(e["event"] == 8 and e.get("uniqueId") and "vid_1a2b&pid_0101" in e["path"].lower()
           and e["bytes"] == "07 01 00 00 00 00 00 01" for e in events), "no presenter report as event 8: %s" % events
assert any(e["event"] == 7 and e.get("uniqueId") and e["type"] == 14 and e["deviceName"] == "PAR_RX"
           for e in events), "no receiver status as event 7: %s" % events
' || fail "watch --json"

# ---- usage errors: exit 2 with a message
for bad in "unknown:bogus" "badnumber:eeprom read $receiver 0x1G 4" "unknownid:eeprom read 99999 0 4" \
           "unknownusb:eeprom read ffff:0001 0 4" "badtx:eeprom read 1a2b:0107/2 0 4" \
           "badhex:eeprom write $receiver 0 5A5" "missing:gaming"; do
    name=${bad%%:*}
    # shellcheck disable=SC2086
    run "usage-$name" ${bad#*:}
    expect_rc "usage-$name" 2
    [ -s "usage-$name.err" ] || fail "usage error $name without a message"
done
run help --help
expect_rc help 0
grep -q "eeprom" help.out || fail "--help lists no eeprom"
run help-firmware firmware --help
expect_rc help-firmware 0

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "all trellisk-cli checks passed"
