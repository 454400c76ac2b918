#!/usr/bin/env bash
# dotsign-cli play and decode: a download file becomes the same animation on
# every run; a card folder plays like the file it came from; a broken file
# is reported with the offset of the bad byte.
set -euo pipefail
cli=${DOTSIGN_CLI:?} data=${DOTSIGN_TEST_DATA:?}
. "$(dirname "$0")/lib.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kv="$data/sim/sample.kv"

"$cli" decode "$kv" > "$work/decode.txt"
grep -q '^screen: 64 x 32, 2 colour(s)$' "$work/decode.txt"
grep -q 'zone 2: text at 0,16 size 64x16, 1 page(s), effect 14 随机' "$work/decode.txt"
if grep -q '^error' "$work/decode.txt"; then fail "decode reported an error: $(grep '^error' "$work/decode.txt")"; fi

# The same file and clock give the same bytes.
"$cli" play "$kv" --seconds 6 --out "$work/a.gif" > /dev/null
"$cli" play "$kv" --seconds 6 --out "$work/b.gif" --clock "2026-12-11 08:00:00" > /dev/null
cmp "$work/a.gif" "$work/b.gif"
test "$(head -c 6 "$work/a.gif")" = GIF89a
# Another clock shows other digits in the clock zone of program 2.
"$cli" play "$kv" --seconds 6 --out "$work/c.gif" --clock "2026-12-11 21:45:00" > /dev/null
if cmp -s "$work/a.gif" "$work/c.gif"; then fail "--clock 21:45 played the same animation as 08:00"; fi

# A PNG sequence at 10 pictures per second, 5 pixels per LED.
"$cli" play "$kv" --seconds 2 --fps 10 --pitch 5 --out "$work/frames" > /dev/null
test "$(ls "$work/frames" | wc -l)" -eq 20
python3 - "$work/frames/frame_0000.png" <<'PY'
import struct, sys
with open(sys.argv[1], 'rb') as f:
    head = f.read(24)
assert head[:8] == b'\x89PNG\r\n\x1a\n'
assert struct.unpack('>II', head[16:24]) == (320, 160), struct.unpack('>II', head[16:24])
PY

# The card folder written from the file plays the same animation.
"$cli" decode "$kv" --save-sim "$work/card" --frames "$work/planes" > /dev/null
test -f "$work/card/sign.json" -a -f "$work/card/program02.data"
test -f "$work/planes/program1_frame2.png"
"$cli" play --from-sim "$work/card" --seconds 6 --out "$work/d.gif" > /dev/null
cmp "$work/a.gif" "$work/d.gif"

# A virtual sign's memory file plays what the sign was sent, and is only read:
# a damaged one is refused and left as it is for the card that owns it.
src=${DOTSIGN_SRC:?}
cp -r "$src/samples/Project" "$work/shop"
"$cli" signs "$work/shop/Project.kvp" add v --link 虚拟显示屏 > /dev/null
"$cli" send "$work/shop/Project.kvp" --to v --yes > /dev/null 2>&1
"$cli" play --from-card "$work/shop/Project.virtualcard" --seconds 2 --out "$work/card.gif" > "$work/card.out"
grep -q '128 x 32 LEDs, 3 programs' "$work/card.out" || fail "play --from-card: $(cat "$work/card.out")"
head -c 300 "$work/shop/Project.virtualcard" > "$work/damaged.virtualcard"
cp "$work/damaged.virtualcard" "$work/damaged.copy"
rc=0
"$cli" play --from-card "$work/damaged.virtualcard" --seconds 1 --out "$work/x.gif" 2> "$work/damaged.err" || rc=$?
[ "$rc" = 1 ] && grep -q 'is not a card memory' "$work/damaged.err" || fail "a damaged card memory: exit $rc: $(cat "$work/damaged.err")"
cmp "$work/damaged.virtualcard" "$work/damaged.copy" || fail "play --from-card changed the file it read"
if ls "$work"/damaged.virtualcard.* > /dev/null 2>&1; then fail "play --from-card set the file aside"; fi
expect_fail "$cli" play --from-card "$work/shop/Project.virtualcard" --class D --seconds 1 --out "$work/x.gif"

# A damaged data block: exit 1 and the offset of the byte. Playing still works.
cp "$kv" "$work/bad.kv"
printf 'Z' | dd of="$work/bad.kv" bs=1 seek=700 conv=notrunc status=none
if "$cli" decode "$work/bad.kv" > "$work/bad.txt" 2> "$work/bad.decode.err"; then fail "decode accepted a broken file"; fi
grep -q '^dotsign-cli: error at byte 700: program 1 block 2: byte 0x5A is not a hexadecimal digit' "$work/bad.decode.err"
if grep -q 'error' "$work/bad.txt"; then fail "decode printed its error on standard output"; fi
grep -q '^screen: 64 x 32' "$work/bad.txt"
"$cli" play "$work/bad.kv" --seconds 1 --out "$work/bad.gif" 2> "$work/bad.err" > /dev/null
grep -q 'byte 700' "$work/bad.err"

# Usage errors.
expect_fail "$cli" play "$kv" --seconds 0 --out "$work/x.gif"
expect_fail "$cli" play "$kv" --seconds 2 --out "$work/x.gif" --clock "yesterday"
expect_fail "$cli" play "$work/missing.kv" --seconds 2 --out "$work/x.gif"
