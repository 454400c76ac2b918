#!/usr/bin/env bash
# Timed runs of the sign service (a benchmark, not a test):
#   1. a script replaces the data file of a bound zone -> the virtual card
#      (115200 bit/s on its simulated wire) has received and acknowledged
#      the program index, the first frame of the new program;
#   2. the page's send (POST /api/send) -> the same point.
# The service runs with --interval 0, so the figures are the service's own
# delay plus the wire. Usage: bench/bench_service.sh [DOTSIGN_CLI] [RUNS]
# Every wait has a limit (WAIT_SECONDS, 60 by default): a service that never
# sends ends the run with a failure instead of hanging `make bench`.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/cli/dotsign-cli}
runs=${2:-5}
wait_seconds=${WAIT_SECONDS:-60}
fail() { echo "bench_service: $*" >&2; exit 1; }
[ -x "$cli" ] || fail "$cli is not built"
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
cp -r "$here/samples/Project" "$work/shop"
PROJECT="$work/shop/Project.kvp"
printf '今日金价 485 元/克\n' > "$work/shop/price.txt"
"$cli" bind "$PROJECT" --program 1 --zone 1 --file price.txt > /dev/null

"$cli" sim --baud 115200 --record "$work/card.log" > "$work/card.out" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/card.out" ] && break; sleep 0.05; done
[ -s "$work/card.out" ] || fail "the virtual card did not start"
"$cli" signs "$PROJECT" add card --link "$(head -n 1 "$work/card.out")" --baud 115200 > /dev/null

"$cli" serve "$PROJECT" --listen 127.0.0.1:0 --interval 0 --token > "$work/serve.out" 2> "$work/serve.err" &
pids+=($!)
for _ in $(seq 200); do grep -q '^setup token: ' "$work/serve.out" && break; sleep 0.05; done
grep -q '^setup token: ' "$work/serve.out" || fail "the service did not start: $(cat "$work/serve.err")"
url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/serve.out")
token=$(sed -n 's/^setup token: //p' "$work/serve.out")

indexes() { grep -c 'program index' "$work/card.log" 2>/dev/null || true; }
# Waits until the card has seen one more program index than `before`; prints the milliseconds since `start`.
until_index() {
    local before=$1 start=$2 deadline=$((SECONDS + wait_seconds))
    while [ "$(indexes)" -le "$before" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no new program index reached the card in ${wait_seconds}s"
        sleep 0.002
    done
    echo $(( ($(date +%s%N) - start) / 1000000 ))
}
settle() { # until the send in progress has ended (no new frame for half a second)
    local last=-1 now deadline=$((SECONDS + wait_seconds))
    while :; do
        now=$(wc -c < "$work/card.log" 2>/dev/null || echo 0)
        [ "$now" = "$last" ] && break
        [ "$SECONDS" -lt "$deadline" ] || fail "the card kept receiving for ${wait_seconds}s"
        last=$now
        sleep 0.5
    done
}
for _ in $(seq 600); do [ "$(indexes)" -gt 0 ] && break; sleep 0.05; done
[ "$(indexes)" -gt 0 ] || fail "the service's first send never reached the card: $(cat "$work/serve.err")"
settle

echo "data file saved -> card acknowledges the new program's index (ms):"
for i in $(seq "$runs"); do
    before=$(indexes)
    printf '今日金价 %d 元/克\n' $((486 + i)) > "$work/shop/price.txt.new"
    start=$(date +%s%N)
    mv "$work/shop/price.txt.new" "$work/shop/price.txt"
    until_index "$before" "$start"
    settle
done

jar="$work/cookies"
csrf=$(curl -sf -c "$jar" -X POST -d '{"token":"'"$token"'","password":"bench-password-1"}' "${url}api/setup" | python3 -c 'import json,sys; print(json.load(sys.stdin)["csrf"])')
echo "page send -> card acknowledges the first program's index (ms):"
for _ in $(seq "$runs"); do
    before=$(indexes)
    start=$(date +%s%N)
    curl -sf -b "$jar" -X POST -H "X-CSRF-Token: $csrf" "${url}api/send" > /dev/null
    until_index "$before" "$start"
    settle
done
# The service's own account (with QT_LOGGING_RULES="dotsign.service.debug=true": load, render and check times).
if [ -n "${BENCH_SERVICE_LOG:-}" ]; then cp "$work/serve.err" "$BENCH_SERVICE_LOG"; fi
