#!/usr/bin/env bash
# dotsign-cli content: the sample's rendering written to a file (the project
# folder left as it is), read back and listed, refused when damaged, and sent
# to a virtual card with exactly the frames `send --port` gives the card.
set -euo pipefail
cli=${DOTSIGN_CLI:?}
src=${DOTSIGN_SRC:?}
work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "content_cli: $*" >&2; exit 1; }

cp -r "$src/samples/Project" "$work/p"
listing() { (cd "$work/p" && find . -type f -exec sha256sum {} + | sort); }
before=$(listing)

"$cli" content "$work/p/Project.kvp" --out "$work/sample.dsc" > "$work/written"
digest=$(cut -d' ' -f1 "$work/written")
[[ $digest =~ ^[0-9a-f]{64}$ ]] || fail "no digest in: $(cat "$work/written")"
[ "$(listing)" = "$before" ] || fail "writing the content changed the project folder"
[ "$(head -c 8 "$work/sample.dsc" | od -An -tx1 | tr -d ' \n')" = "4453434f4e540d0a" ] || fail "wrong magic"

"$cli" content "$work/sample.dsc" > "$work/listed"
grep -qx "digest $digest" "$work/listed" || fail "listing lacks the digest: $(cat "$work/listed")"
[ "$(grep -c '^program ' "$work/listed")" = 3 ] || fail "three programs expected: $(cat "$work/listed")"
"$cli" content "$work/sample.dsc" --json | python3 -c '
import json, sys
c = json.load(sys.stdin)
assert len(c["programs"]) == 3 and c["stops"] == "", c
assert all(p["rows"] == 32 * p["frames"] and p["bytesPerRow"] == 16 and p["colours"] == 2 for p in c["programs"]), c'

# A damaged file is refused, with the reason, and nothing is sent.
head -c 1000 "$work/sample.dsc" > "$work/cut.dsc"
if "$cli" content "$work/cut.dsc" > /dev/null 2> "$work/err"; then fail "a cut file was read"; fi
grep -q "内容不完整" "$work/err" || fail "no reason for the cut file: $(cat "$work/err")"
printf 'X' | dd of="$work/sample.dsc" bs=1 seek=2000 conv=notrunc status=none
if "$cli" content "$work/sample.dsc" > /dev/null 2> "$work/err"; then fail "a changed file was read"; fi
grep -q "校验值不对" "$work/err" || fail "no reason for the changed file: $(cat "$work/err")"
"$cli" content "$work/p/Project.kvp" --out "$work/sample.dsc" > /dev/null

# sim: runs a card recording to FILE; sets $pid and $port.
sim() {
    rm -f "$work/sim.out"
    "$cli" sim --record "$1" > "$work/sim.out" 2>&1 &
    pid=$!
    for _ in $(seq 200); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
    port=$(head -n 1 "$work/sim.out")
    test -c "$port"
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=; }

sim "$work/from-project.log"
"$cli" send "$work/p/Project.kvp" --port "$port" --yes 2> /dev/null
stop
sim "$work/from-content.log"
"$cli" content "$work/sample.dsc" --port "$port" --class B --address 1 --yes > "$work/sent"
stop
grep -q "^sign  *done" "$work/sent" || fail "the send did not end well: $(cat "$work/sent")"
[ "$(grep -c 'program index' "$work/from-content.log")" = 3 ] || fail "three program indexes expected"
cmp "$work/from-project.log" "$work/from-content.log" || fail "the content's frames differ from the project's"

# Options that do not belong together are refused before anything is done.
for bad in "--class B" "--yes" "--out x --port y" "--out x --json"; do
    rc=0
    "$cli" content "$work/sample.dsc" $bad > /dev/null 2>&1 || rc=$?
    [ "$rc" = 2 ] || fail "content FILE $bad: exit $rc, want 2"
done
rc=0
"$cli" content > /dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "content without a file: exit $rc, want 2"
rc=0
"$cli" content "$work/sample.dsc" --port "$work/no-such-port" > /dev/null 2>&1 || rc=$?
[ "$rc" = 1 ] || fail "a send without --yes: exit $rc, want 1"
echo ok
