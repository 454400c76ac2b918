#!/usr/bin/env bash
# dotsign-cli signs PROJECT command GROUP: power, brightness and the clock
# for every sign of a group (cards on pseudo-terminals of classes A, B and C
# and the built-in virtual card), each card getting the frame a single-sign
# command gives it at its own address, one result line per sign, and exit 1
# when a sign fails. The expected frames are written out by the layout of the
# protocol notes, not by the tool.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -r "$src/samples/Project" "$work/shop"
PROJECT="$work/shop/Project.kvp"

sim() { # sim NAME ARGS...: a virtual card recording to $work/NAME.log; its port in $PORT
    local name=$1
    shift
    "$cli" sim "$@" --record "$work/$name.log" > "$work/$name.out" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/$name.out" ] && break; sleep 0.1; done
    PORT=$(head -n 1 "$work/$name.out")
    test -e "$PORT"
}
expect_rc() { # expect_rc CODE COMMAND...
    local want=$1 rc=0
    shift
    "$@" > "$work/out" 2> "$work/err" || rc=$?
    if [ "$rc" != "$want" ]; then echo "$*: exit $rc, want $want"; cat "$work/out" "$work/err"; exit 1; fi
}
# frame NAME N: the hex of the Nth frame card NAME recorded, once it has.
frame() {
    for _ in $(seq 100); do [ "$(grep -c . "$work/$1.log" 2> /dev/null || true)" -ge "$2" ] && break; sleep 0.05; done
    sed -n "$2{s/  #.*//;p}" "$work/$1.log"
}

sim lobby --class B --address 1
"$cli" signs "$PROJECT" add lobby --link "$PORT" --baud 115200 --group 一楼
sim cashier --class C --address 2
"$cli" signs "$PROJECT" add cashier --link "$PORT" --class C --address 2 --baud 115200 --group 一楼
sim door --class A --address 1
"$cli" signs "$PROJECT" add door --link "$PORT" --class A --baud 4800 --group 一楼
"$cli" signs "$PROJECT" add window --link 虚拟显示屏 --baud 115200 --group 一楼

SNDDAT="53 4E 44 44 41 54" SNDDEN="53 4E 44 44 45 4E"

# Power off: every sign done, each card got the frame with its own address
# (an A-class card is sent every card's, FF), and answered it.
expect_rc 0 "$cli" signs "$PROJECT" command 一楼 --power off --json
python3 - "$work/out" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))
assert [(r["name"], r["result"]) for r in results] == [
    ("lobby", "done"), ("cashier", "done"), ("door", "done"), ("window", "done")], results
assert all(r["message"] == "" for r in results), results
PY
test "$(frame lobby 1)" = "$SNDDAT FF 01 00 $SNDDEN FF FF"
test "$(frame cashier 1)" = "$SNDDAT FF 02 00 $SNDDEN FF FF"
test "$(frame door 1)" = "$SNDDAT FF FF 00 $SNDDEN FF FF"
grep -q -- '-> 60 02 00' "$work/cashier.log"

# Brightness 150 for day and night, switching at the sample's 07:00 and 19:00.
expect_rc 0 "$cli" signs "$PROJECT" command 一楼 --brightness 150
test "$(grep -c ' done ' "$work/out")" = 4
test "$(frame lobby 2)" = "$SNDDAT FF 01 07 00 13 00 96 96 $SNDDEN FF FF"
test "$(frame cashier 2)" = "$SNDDAT FF 02 07 00 13 00 96 96 $SNDDEN FF FF"

# The clock: the computer's date and time, the sample's power times 07:00 and 07:00.
before=$(date '+%y %m %d')
expect_rc 0 "$cli" signs "$PROJECT" command lobby --clock now
after=$(date '+%y %m %d')
clock=$(frame lobby 3)
date_hex=$(echo "$clock" | cut -d' ' -f9-11)
for when in "$before" "$after"; do
    want=$(printf '%02X %02X %02X' $((10#${when:0:2})) $((10#${when:3:2})) $((10#${when:6:2})))
    [ "$date_hex" = "$want" ] && break
done
[ "$date_hex" = "$want" ] || fail "clock frame $clock does not carry today's date ($before)"
test "$(echo "$clock" | cut -d' ' -f1-8)" = "$SNDDAT FF 01"
test "$(echo "$clock" | cut -d' ' -f16-)" = "07 00 07 00 $SNDDEN FF FF"
test "$(grep -c . "$work/out")" = 2 # the heading and the one sign

# A sign that cannot be reached fails alone, with the reason; the exit status says so.
"$cli" signs "$PROJECT" add gone --link /dev/dotsign-no-such-port --baud 115200 --group 一楼
expect_rc 1 "$cli" signs "$PROJECT" command 一楼 --power on
grep -q '^lobby  *done' "$work/out"
grep -q '^gone  *failed.*串口数据发送失败' "$work/out"
test "$(frame lobby 4)" = "$SNDDAT FF 01 01 $SNDDEN FF FF"

# Refused before anything is sent: no command, two commands, values out of range.
for bad in "" "--power on --clock now" "--brightness 0" "--brightness 201" "--power dim" "--clock later"; do
    rc=0
    "$cli" signs "$PROJECT" command lobby $bad > /dev/null 2> "$work/err" || rc=$?
    if [ "$rc" != 2 ]; then echo "command $bad: exit $rc, want 2"; exit 1; fi
done
expect_rc 1 "$cli" signs "$PROJECT" command nobody --power on
# The next frame the card saw is the next command's.
expect_rc 0 "$cli" signs "$PROJECT" command lobby --power off
test "$(frame lobby 5)" = "$SNDDAT FF 01 00 $SNDDEN FF FF"
test "$(grep -c . "$work/lobby.log")" = 5
