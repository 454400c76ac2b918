#!/usr/bin/env bash
# dotsign-cli send --port tcp://… and rfc2217://…: the sample project reaches a
# virtual card behind ser2net; a refused connection and a bad address are
# reported clearly and send nothing.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
. "$(dirname "$0")/lib.bash"
work=$(mktemp -d)
sim= server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    [ -n "$sim" ] && kill "$sim" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cp -r "$src/samples/Project" "$work/shop"
PROJECT="$work/shop/Project.kvp"

# Addresses that cannot be read are refused before anything is loaded.
rc=0
"$cli" send "$PROJECT" --port tcp://127.0.0.1 --yes 2> "$work/err" || rc=$?
test "$rc" = 2
grep -q 'tcp://127.0.0.1' "$work/err"

ser2net=$(ser2net_program)

listening() { # listening PORT: 127.0.0.1:PORT is in state LISTEN
    grep -qi "0100007F:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp
}

"$cli" sim --class B --address 1 --record "$work/card.log" > "$work/sim.out" &
sim=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
pty=$(head -n 1 "$work/sim.out")
test -e "$pty"

for accepter in "tcp" "telnet(rfc2217),tcp"; do
    port=$((20000 + RANDOM % 30000))
    while listening "$port"; do port=$((port + 1)); done
    cat > "$work/ser2net.yaml" <<YAML
connection: &sign
  accepter: $accepter,127.0.0.1,$port
  connector: serialdev,$pty,9600n81,local
YAML
    "$ser2net" -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" > "$work/ser2net.out" 2>&1 &
    server=$!
    for _ in $(seq 100); do listening "$port" && break; sleep 0.1; done
    listening "$port"

    scheme=tcp
    [ "$accepter" = tcp ] || scheme=rfc2217
    : > "$work/card.log"
    "$cli" send "$PROJECT" --port "$scheme://127.0.0.1:$port" --yes 2> "$work/err"
    for _ in $(seq 50); do grep -q 'end of program 3' "$work/card.log" 2>/dev/null && break; sleep 0.1; done
    grep -c 'program index' "$work/card.log" | grep -qx 3

    kill "$server"
    wait "$server" 2>/dev/null || true
    server=
done

# Nothing listens any more: refused, with the operator's message and why.
rc=0
"$cli" send "$PROJECT" --port "tcp://127.0.0.1:$port" --yes 2> "$work/err" || rc=$?
test "$rc" = 1
grep -q '串口数据发送失败。' "$work/err"
grep -q "127.0.0.1:$port 拒绝了连接" "$work/err"
