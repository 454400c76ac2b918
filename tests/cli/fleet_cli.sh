#!/usr/bin/env bash
# dotsign-cli signs and send --to: three signs in the project's sign list (a
# card on a pseudo-terminal, one behind ser2net, the built-in virtual card),
# a group test and one send to the group with one result per sign; a sign
# that fails leaves the others done and the exit status 1; a frozen card
# fails and one that drops acknowledgements is unconfirmed; a list file that
# cannot be read is refused with its line.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
. "$(dirname "$0")/lib.bash"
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
LIST="$work/shop/signs.ini"

sim() { record_card "$@"; } # a virtual card recording to $work/NAME.log; its port in $work/NAME.port
expect_rc() { # expect_rc CODE COMMAND...
    local want=$1 rc=0
    shift
    "$@" > "$work/out" 2> "$work/err" || rc=$?
    if [ "$rc" != "$want" ]; then echo "$*: exit $rc, want $want"; cat "$work/err"; exit 1; fi
}

sim lobby --class B --address 1
sim cashier --class C --address 2

ser2net=$(ser2net_program)
listening() { grep -qi "0100007F:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp; }
port=$((20000 + RANDOM % 30000))
while listening "$port"; do port=$((port + 1)); done
cat > "$work/ser2net.yaml" <<YAML
connection: &cashier
  accepter: tcp,127.0.0.1,$port
  connector: serialdev,$(cat "$work/cashier.port"),115200n81,local
YAML
"$ser2net" -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" > "$work/ser2net.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do listening "$port" && break; sleep 0.1; done
listening "$port" || fail "ser2net does not listen on $port: $(cat "$work/ser2net.out")"
behind="tcp://127.0.0.1:$port"

# A person's notes in the list survive every change the tool makes.
printf '# signs of the shop\n' > "$LIST"
"$cli" signs "$PROJECT" add lobby --link "$(cat "$work/lobby.port")" --baud 115200 --group 一楼 --group 全部门店
"$cli" signs "$PROJECT" add cashier --link "$behind" --class C --address 2 --baud 115200 --group 一楼
"$cli" signs "$PROJECT" add window --link 虚拟显示屏 --baud 115200 --group=一楼
printf 'installer = Wang\n' >> "$LIST"
"$cli" signs "$PROJECT" add spare --link /dev/ttyS7
"$cli" signs "$PROJECT" remove spare
head -n 1 "$LIST" | grep -qx '# signs of the shop'
grep -qx 'installer = Wang' "$LIST"
if grep -q spare "$LIST"; then fail "the removed sign is still in the list"; fi

# Refused: a duplicate name, a bad link, a bad address, removing nobody.
expect_rc 1 "$cli" signs "$PROJECT" add lobby --link /dev/ttyS0
grep -q '重复' "$work/err"
expect_rc 1 "$cli" signs "$PROJECT" add far --link tcp://nowhere
expect_rc 2 "$cli" signs "$PROJECT" add far --link /dev/ttyS0 --address 129
expect_rc 1 "$cli" signs "$PROJECT" remove nobody
expect_rc 2 "$cli" signs "$PROJECT" frobnicate

"$cli" signs "$PROJECT" list > "$work/list"
grep -q "^cashier .*$behind" "$work/list" || fail "the list does not show the cashier behind $behind: $(cat "$work/list")"
test "$(grep -c . "$work/list")" = 4
"$cli" signs "$PROJECT" list --json > "$work/list.json"
python3 - "$work/list.json" <<'PY'
import json, sys
signs = json.load(open(sys.argv[1]))
assert [s["name"] for s in signs] == ["lobby", "cashier", "window"], signs
assert signs[1]["class"] == "C" and signs[1]["address"] == 2 and signs[1]["baud"] == 115200
assert signs[0]["groups"] == ["一楼", "全部门店"] and signs[0]["site"] is None
PY

# A sign at a site: the list shows the site; a site or a name that cannot be
# a level of the broker's topics is refused, typed or written in the file.
"$cli" signs "$PROJECT" add 门口 --link 虚拟显示屏 --site 南京路店
grep -qx 'site = 南京路店' "$LIST" || fail "no site line in the list: $(cat "$LIST")"
"$cli" signs "$PROJECT" list > "$work/list"
grep -q '^门口 *南京路店 *虚拟显示屏' "$work/list" || fail "the list does not show the site: $(cat "$work/list")"
grep -q '^name *site *link' "$work/list" || fail "no site column: $(cat "$work/list")"
"$cli" signs "$PROJECT" list --json > "$work/list.json"
python3 - "$work/list.json" <<'PY'
import json, sys
signs = json.load(open(sys.argv[1]))
assert signs[3]["name"] == "门口" and signs[3]["site"] == "南京路店", signs
PY
for bad in 'east/1' 'a+b' '#'; do
    expect_rc 1 "$cli" signs "$PROJECT" add far --link 虚拟显示屏 --site "$bad"
    grep -qF -- "$bad" "$work/err" || fail "the refusal of site '$bad' does not name it: $(cat "$work/err")"
done
expect_rc 2 "$cli" signs "$PROJECT" add far --link 虚拟显示屏 --site ''
expect_rc 1 "$cli" signs "$PROJECT" add 'door/2' --link 虚拟显示屏 --site 南京路店
grep -qF 'door/2' "$work/err"
"$cli" signs "$PROJECT" add 'door/2' --link 虚拟显示屏
"$cli" signs "$PROJECT" remove 'door/2'
cp "$LIST" "$work/list.before"
printf '[far]\nlink = 虚拟显示屏\nsite = 南京路店/2\n' >> "$LIST"
expect_rc 1 "$cli" signs "$PROJECT" list
grep -q "signs.ini 第 $(grep -n '南京路店/2' "$LIST" | cut -d: -f1) 行" "$work/err" ||
    fail "the bad site's line is not named: $(cat "$work/err")"
cp "$work/list.before" "$LIST"
"$cli" signs "$PROJECT" remove 门口
if grep -q 'site' "$LIST"; then fail "the removed sign's site is still in the list"; fi

expect_rc 0 "$cli" signs "$PROJECT" test 一楼
test "$(grep -c ' done ' "$work/out")" = 3

# One send to the group: three successes, each card holding the three programs.
expect_rc 0 "$cli" send "$PROJECT" --to 一楼 --yes --json
python3 - "$work/out" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))
assert [(r["name"], r["result"]) for r in results] == [("lobby", "done"), ("cashier", "done"), ("window", "done")], results
assert all(r["seconds"] > 0 for r in results)
PY
for card in lobby cashier; do
    for _ in $(seq 50); do grep -q 'end of program 3' "$work/$card.log" && break; sleep 0.1; done
    test "$(grep -c 'program index' "$work/$card.log")" = 3
done
grep -q -- '-> 60 02 00' "$work/cashier.log" # the card at address 2 answered
test -s "$work/shop/Project.virtualcard"

# A sign that cannot be reached fails alone; the table says which and why.
"$cli" signs "$PROJECT" add gone --link /dev/dotsign-no-such-port --baud 115200 --group 一楼
expect_rc 1 "$cli" send "$PROJECT" --to all --yes
grep -q '^lobby  *done' "$work/out"
grep -q '^gone  *failed.*串口数据发送失败' "$work/out"
expect_rc 1 "$cli" send "$PROJECT" --to nobody --yes

# A sign is done only when its card acknowledged every frame. A frozen card
# (an A card behind a B sign: connected, never answering) failed; a card
# dropping some acknowledgements is unconfirmed; either makes the exit 1.
"$cli" signs "$PROJECT" remove gone
sim frozen --class A --address 1
sim dropping --class B --address 1 --drop-every 7
"$cli" signs "$PROJECT" add 门口 --link "$(cat "$work/frozen.port")" --baud 115200 --group 二楼
"$cli" signs "$PROJECT" add 柜台 --link "$(cat "$work/dropping.port")" --baud 115200 --group 二楼
"$cli" signs "$PROJECT" add 大厅 --link "$(cat "$work/lobby.port")" --baud 115200 --group 二楼
expect_rc 1 "$cli" send "$PROJECT" --to 二楼 --yes --json
python3 - "$work/out" <<'PY'
import json, sys
results = {r["name"]: r for r in json.load(open(sys.argv[1]))}
want = {"门口": ("failed", "failed"), "柜台": ("unconfirmed", "unconfirmed"), "大厅": ("done", "done")}
got = {n: (r["result"], r["outcome"]) for n, r in results.items()}
assert got == want, got
assert results["门口"]["unacknowledged"] > 0 and results["柜台"]["unacknowledged"] > 0, results
assert results["大厅"]["unacknowledged"] == 0, results
assert results["门口"]["message"].startswith("控制卡没有应答"), results["门口"]["message"]
PY
expect_rc 1 "$cli" send "$PROJECT" --to 门口 --yes
grep -q '^门口  *failed.*控制卡没有应答' "$work/out" || fail "the frozen sign is not failed: $(cat "$work/out")"
if grep -q ' done ' "$work/out"; then fail "a frozen sign reported done: $(cat "$work/out")"; fi
expect_rc 0 "$cli" send "$PROJECT" --to 大厅 --yes
# One sign through --port: exit 0 only when the card confirmed every frame.
expect_rc 1 "$cli" send "$PROJECT" --port "$(cat "$work/frozen.port")" --yes
grep -q '控制卡没有应答' "$work/err" || fail "no word of the silent card: $(cat "$work/err")"
expect_rc 1 "$cli" send "$PROJECT" --port "$(cat "$work/dropping.port")" --yes
grep -q '帧控制卡没有应答' "$work/err" || fail "no count of unanswered frames: $(cat "$work/err")"
expect_rc 0 "$cli" send "$PROJECT" --port "$(cat "$work/lobby.port")" --yes
expect_rc 2 "$cli" send "$PROJECT" --port "$(cat "$work/lobby.port")" --to 大厅 --yes

# A list that cannot be read is refused with its line, and left as it was.
printf '[broken]\nlink = /dev/ttyS0\nthis is not a key\n' >> "$LIST"
cp "$LIST" "$work/before"
expect_rc 1 "$cli" signs "$PROJECT" list
grep -q "signs.ini 第 $(grep -n 'this is not a key' "$LIST" | cut -d: -f1) 行" "$work/err"
expect_rc 1 "$cli" signs "$PROJECT" add more --link /dev/ttyS1
cmp "$LIST" "$work/before"
