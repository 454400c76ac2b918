#!/usr/bin/env bash
# dotsign-cli serve and status: the service on a free port sends the project
# to its sign (a virtual card), answers on the page's address, prints a
# setup token that sets the first password once and logs no one in, refuses a port already taken with one line, and ends
# cleanly on SIGTERM; status prints the journal's latest outcome per sign.
set -euo pipefail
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

"$cli" sim --record "$work/lobby.log" > "$work/lobby.out" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/lobby.out" ] && break; sleep 0.1; done
"$cli" signs "$PROJECT" add lobby --link "$(head -n 1 "$work/lobby.out")" --baud 115200

# Nothing sent yet: an empty table and an empty JSON list.
"$cli" status "$PROJECT" > "$work/status"
test "$(grep -c . "$work/status")" = 1
test "$("$cli" status "$PROJECT" --json | tr -d ' \n')" = "[]"

"$cli" serve "$PROJECT" --listen 127.0.0.1:0 --interval 1 --token > "$work/serve.out" 2> "$work/serve.err" &
serve=$!
pids+=($serve)
for _ in $(seq 200); do grep -q '^setup token: ' "$work/serve.out" && break; sleep 0.1; done
url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/serve.out")
token=$(sed -n 's/^setup token: //p' "$work/serve.out")
test "${#token}" -ge 32
port=${url##*:}
port=${port%/}

curl -sf "${url}api/session" | python3 -c '
import json, sys
s = json.load(sys.stdin)
assert s["authenticated"] is False and s["passwordSet"] is False and s["setupAllowed"] is True, s'
# Read whole first: grep -q stops at its match, and curl still writing would fail the pipe.
curl -sf "$url" > "$work/index.html"
grep -qi '<html' "$work/index.html"
test "$(curl -s -o /dev/null -w '%{http_code}' "${url}api/signs")" = 401
# The operator is told what the token does and that the journal keeps it.
grep -q 'sets the page.s first password once, until [0-9][0-9]:[0-9][0-9]; anyone who can read this output' "$work/serve.err"
# The token is no login; it sets the first password, once.
test "$(curl -s -o /dev/null -w '%{http_code}' -X POST -d '{"token":"'"$token"'"}' "${url}api/login")" = 401
test "$(curl -s -o /dev/null -w '%{http_code}' -X POST -d '{"token":"'"$token"'","password":"门店密码12345"}' "${url}api/setup")" = 200
test "$(curl -s -o /dev/null -w '%{http_code}' -X POST -d '{"token":"'"$token"'","password":"another-one"}' "${url}api/setup")" = 403

# The first round sends the project to the card; status tells.
for _ in $(seq 300); do "$cli" status "$PROJECT" | grep -q '^lobby  *done' && break; sleep 0.1; done
"$cli" status "$PROJECT" | grep -q '^lobby  *done .* start'
"$cli" status "$PROJECT" --json | python3 -c '
import json, sys
rows = json.load(sys.stdin)
assert [(r["sign"], r["outcome"], r["trigger"]) for r in rows] == [("lobby", "done", "start")], rows
assert rows[0]["durationMs"] > 0 and rows[0]["time"].endswith("Z")'
grep -q 'end of program' "$work/lobby.log"

# A second service on the same port: one clear line, exit 1.
rc=0
"$cli" serve "$PROJECT" --listen "127.0.0.1:$port" > /dev/null 2> "$work/second.err" || rc=$?
test "$rc" = 1
test "$(grep -c . "$work/second.err")" = 1
grep -q "127.0.0.1:$port" "$work/second.err"

# A service on another loopback address names that address, and answers to it.
second_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.2", 0)); print(s.getsockname()[1])')
cp -r "$src/samples/Project" "$work/other"
"$cli" serve "$work/other/Project.kvp" --listen "127.0.0.2:$second_port" --interval 1 > "$work/second.out" 2>&1 &
pids+=($!)
for _ in $(seq 200); do grep -q '^DotSign service on ' "$work/second.out" && break; sleep 0.1; done
grep -q "^DotSign service on http://127.0.0.2:$second_port/$" "$work/second.out"
test "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.2:$second_port/api/session")" = 200

# Bad options are refused before anything starts.
rc=0
"$cli" serve "$PROJECT" --listen nowhere:99999 2> /dev/null || rc=$?
test "$rc" = 2

kill -TERM "$serve"
rc=0
wait "$serve" || rc=$?
test "$rc" = 0
