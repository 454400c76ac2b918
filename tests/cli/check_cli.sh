#!/usr/bin/env bash
# dotsign-cli check and set-text: the sample project is clean; a script can change a price.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/samples/Project" "$work/p"
mkdir -p "$work/p/ExtFile"
kvp="$work/p/Project.kvp"

"$cli" check "$kvp" > "$work/out"
grep -q '没有发现问题' "$work/out"

"$cli" set-text "$kvp" --program 2 --zone 2 --text "今日特价：鸡蛋4.98元/斤"
"$cli" dump "$kvp" | python3 -c '
import json, sys
d = json.load(sys.stdin)
assert d["programs"][1]["zones"][1]["zoneText"] == "今日特价：鸡蛋4.98元/斤\r\n", d["programs"][1]["zones"][1]["zoneText"]
'
printf 'GBK \xb2\xe2\xca\xd4\n' > "$work/gbk.txt"     # "测试" in GBK
"$cli" set-text "$kvp" --program 1 --zone 1 --file "$work/gbk.txt"
test "$(head -c 9 "$work/p/0-0-1.txt" | od -An -tx1 | tr -d ' \n')" = "47424b20b2e2cad40d"

# Refusals: a clock zone, a zone out of range, text the controller cannot show.
refused() { if "$cli" set-text "$kvp" "$@" 2>/dev/null; then echo "set-text $* was accepted"; exit 1; fi; }
refused --program 2 --zone 1 --text x
refused --program 9 --zone 1 --text x
refused --program 1 --zone 1 --text "😀"

# A zone pushed off the screen is an error: exit 1 and JSON naming it.
sed -i 's/^\(\xc9\xcf\xb7\xd6\xc7\xf8\xc6\xf0\xb5\xe3Y\)=0\r$/\1=30\r/' "$kvp"   # 上分区起点Y=30
if "$cli" check "$kvp" --json > "$work/json"; then echo "check passed a broken project"; exit 1; fi
python3 -c '
import json, sys
f = json.load(open(sys.argv[1]))
assert any(x["code"] == "zone-outside-screen" and x["severity"] == "error" for x in f), f
' "$work/json"

# What looks wrong on the sign but still plays is a warning: program 1's first
# zone pauses for good ("固定不动") on a text of several pages.
cp -r "$src/samples/Project" "$work/w"
mkdir -p "$work/w/ExtFile"
"$cli" set-text "$work/w/Project.kvp" --program 1 --zone 1 --text "$(printf '今日特价鸡蛋牛奶面包%.0s' $(seq 12))"
python3 - "$work/w/Project.kvp" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, 'rb').read().decode('gbk')
head, sep, rest = text.partition('[节目1]')
body, nxt, tail = rest.partition('\r\n[')
body = re.sub(r'上分区停留时间=\d+', '上分区停留时间=255', body)
open(path, 'wb').write((head + sep + body + nxt + tail).encode('gbk'))
PY
status=0
"$cli" check "$work/w/Project.kvp" --json > "$work/json" || status=$?
python3 -c '
import json, sys
f = json.load(open(sys.argv[1]))
pause = [x for x in f if x["code"] == "fixed-pause-pages"]
assert pause and pause[0]["severity"] == "warning" and (pause[0]["program"], pause[0]["zone"]) == (1, 1), f
errors = any(x["severity"] == "error" for x in f)
assert int(sys.argv[2]) == (1 if errors else 0), (sys.argv[2], f)
' "$work/json" "$status"
