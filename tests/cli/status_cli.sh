#!/usr/bin/env bash
# dotsign-cli status: the table shows each send's time as the local time of
# the PC with its offset; the JSON keeps the journal's ISO 8601 stamp; an
# unconfirmed send shows as such.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
. "$(dirname "$0")/lib.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/samples/Project" "$work/shop"
PROJECT="$work/shop/Project.kvp"
printf '%s\n' '{"kind":"send","sign":"lobby","outcome":"done","time":"2026-12-13T22:30:05.250Z","durationMs":4200,"trigger":"start"}' \
    '{"kind":"send","sign":"window","outcome":"unconfirmed","time":"2026-12-13T22:31:00.000Z","durationMs":30100,"trigger":"retry","message":"12帧控制卡没有应答（共40帧），请查看显示屏是否已更新"}' \
    > "$work/shop/.dotsign-service.journal"

# A sign whose card left frames unanswered is unconfirmed, with why.
TZ=UTC0 "$cli" status "$PROJECT" > "$work/status"
grep -q "^window  *unconfirmed  *2026-12-13 22:31:00 +00:00  *30.1  retry / 12帧控制卡没有应答" "$work/status" ||
    fail "the unconfirmed send is not shown: $(cat "$work/status")"

# POSIX zone strings: no time zone database needed. Each row: zone, expected time.
while read -r zone expected; do
    TZ=$zone "$cli" status "$PROJECT" > "$work/status"
    grep -q "^lobby  *done  *$expected  *4.2  start$" "$work/status" ||
        fail "TZ=$zone: expected $expected in: $(cat "$work/status")"
    if grep -q 'Z ' "$work/status"; then fail "TZ=$zone: a UTC stamp is left"; fi
done <<'ROWS'
UTC0 2026-12-13 22:30:05 +00:00
CST-8 2026-12-14 06:30:05 +08:00
EST5 2026-12-13 17:30:05 -05:00
IST-5:30 2026-12-14 04:00:05 +05:30
ROWS

TZ=CST-8 "$cli" status "$PROJECT" --json | python3 -c '
import json, sys
rows = json.load(sys.stdin)
assert rows[0]["time"] == "2026-12-13T22:30:05.250Z", rows'
