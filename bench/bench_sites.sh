#!/usr/bin/env bash
# Timed run of signs at many sites (a benchmark, not a test): one local
# Mosquitto, N site agents with 3 virtual cards each on a simulated wire,
# a central project with the 3N signs, then `publish --wait`. Prints
#   - publish -> the last card acknowledging its last frame, beside one
#     sign's download alone (`send --port` to one card on the same wire),
#     and the ratio to "1.2 x one sign + 2 s";
#   - each agent's resident memory after the run (max, median);
#   - the CPU ticks (utime + stime) each agent spends over an idle spell;
#   - the broker's resident memory and the retained content bytes per site.
# Usage: bench/bench_sites.sh [--agents N] [--idle SECONDS] [--baud B] [DOTSIGN_CLI]
# Every wait has a limit (WAIT_SECONDS, 600 by default); everything the
# run starts is stopped by its pid when it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
agents=100
idle=60
baud=9600
cli=$here/build/cli/dotsign-cli
while [ $# -gt 0 ]; do
    case $1 in
    --agents) agents=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --baud) baud=$2; shift 2 ;;
    -*) echo "usage: $0 [--agents N] [--idle SECONDS] [--baud B] [DOTSIGN_CLI]" >&2; exit 2 ;;
    *) cli=$1; shift ;;
    esac
done
wait_seconds=${WAIT_SECONDS:-600}
fail() { echo "bench_sites: $*" >&2; exit 1; }
[ -x "$cli" ] || fail "$cli is not built"
command -v mosquitto > /dev/null || PATH=$PATH:/usr/sbin
command -v mosquitto > /dev/null || fail "mosquitto is not installed (scripts/install-deps.sh)"
command -v mosquitto_sub > /dev/null || fail "mosquitto_sub is not installed (scripts/install-deps.sh)"
[ "$agents" -ge 1 ] || fail "--agents must be 1 or more"

work=$(mktemp -d)
pids=()
agent_pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Resident memory of a process in kB, and its CPU ticks (utime + stime).
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# The same, exact: the CPU time of all its threads in ns and the times they woke up.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { print s + 0 }'; }
wakeups() { cat /proc/"$1"/task/*/status 2> /dev/null | awk '/^voluntary_ctxt_switches:/ { s += $2 } END { print s + 0 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Starts a virtual card recording to $1; its port is then in $card.
start_card() {
    "$cli" sim --baud "$baud" --record "$1" > "$1.out" 2> "$1.err" &
    pids+=($!)
    local _
    for _ in $(seq 200); do [ -s "$1.out" ] && break; sleep 0.02; done
    [ -s "$1.out" ] || fail "a virtual card did not start: $(cat "$1.err")"
    card=$(head -n 1 "$1.out")
}

# The broker: plain and anonymous on a free local port, for the bench only.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nmax_queued_messages 100000\n' "$port" > "$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" > "$work/mosquitto.log" 2>&1 &
broker=$!
pids+=($broker)
for _ in $(seq 100); do (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null && break; sleep 0.05; done
(exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null || fail "the broker did not start: $(cat "$work/mosquitto.log")"
url=mqtt://127.0.0.1:$port
broker_empty_kb=$(rss_kb "$broker")

# The central project (its fleet is the folder's name) and its key.
mkdir -p "$work/cards"
cp -r "$here/samples/Project" "$work/chain"
PROJECT=$work/chain/Project.kvp
"$cli" keys generate "$work/keys" > /dev/null

# One sign's download alone, on the same wire, before the sites start.
start_card "$work/cards/alone.log"
start=$(now_ms)
"$cli" send "$PROJECT" --port "$card" --yes > "$work/alone.out" 2>&1 || fail "the single send failed: $(cat "$work/alone.out")"
alone_ms=$(($(now_ms) - start))

echo "starting $agents sites with 3 virtual cards each at $baud bit/s ..."
for i in $(seq "$agents"); do
    site=site$i
    mkdir -p "$work/$site/state"
    : > "$work/$site/signs.ini"
    for j in 1 2 3; do
        start_card "$work/cards/$site-$j.log"
        printf '[%s-%s]\nlink = %s\nbaud = %s\n' "$site" "$j" "$card" "$baud" >> "$work/$site/signs.ini"
        "$cli" signs "$PROJECT" add "$site-$j" --link 虚拟显示屏 --baud "$baud" --site "$site" > /dev/null
    done
    "$cli" agent --broker "$url" --fleet chain --site "$site" --signs "$work/$site/signs.ini" \
        --state "$work/$site/state" --trust "$work/keys/signing.pub" > "$work/$site/agent.log" 2>&1 &
    pids+=($!)
    agent_pids+=($!)
done
online() {
    timeout 5 mosquitto_sub -p "$port" -h 127.0.0.1 -t 'dotsign/chain/site/+/availability' -v -W 2 2> /dev/null |
        grep -c ' online$' || true
}
deadline=$((SECONDS + wait_seconds))
until [ "$(online)" -ge "$agents" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "only $(online) of $agents agents came online"
    sleep 1
done
for p in "${agent_pids[@]}"; do kill -0 "$p" 2> /dev/null || fail "an agent stopped (pid $p)"; done

broker_online_kb=$(rss_kb "$broker")
for p in "${agent_pids[@]}"; do ticks "$p"; done > "$work/ticks.start"

# Publish to every site and wait for every card.
start=$(now_ms)
timeout "$((wait_seconds + 30))" "$cli" publish "$PROJECT" --broker "$url" --signing-key "$work/keys/signing.key" \
    --yes --wait "$wait_seconds" > "$work/publish.out" 2>&1 || fail "publish --wait failed: $(tail -n 20 "$work/publish.out")"
publish_ms=$(($(now_ms) - start))
# The last card's last frame: its record log was last written when it acknowledged it.
last_ms=0
for log in "$work"/cards/site*.log; do
    t=$(stat -c %.3Y "$log" | tr -d .)
    [ "$t" -gt "$last_ms" ] && last_ms=$t
done
last_ms=$((last_ms - start))
target_ms=$((alone_ms * 12 / 10 + 2000))

# Every retained message of one site: its topic's and its payload's bytes.
timeout 10 mosquitto_sub -p "$port" -h 127.0.0.1 -t 'dotsign/chain/site/site1/#' --retained-only -W 5 \
    -F '%t %l' > "$work/retained" 2> /dev/null || true
content_bytes=$(awk '$1 ~ /\/content$/ { print $2 }' "$work/retained")
[ -n "$content_bytes" ] || fail "no retained content for site1"
retained_count=$(wc -l < "$work/retained")
retained_bytes=$(awk '{ s += length($1) + $2 } END { print s }' "$work/retained")
broker_kb=$(rss_kb "$broker")
for p in "${agent_pids[@]}"; do rss_kb "$p"; done > "$work/rss"
for p in "${agent_pids[@]}"; do ticks "$p"; done > "$work/ticks.before"
paste "$work/ticks.start" "$work/ticks.before" | awk '{ print $2 - $1 }' > "$work/ticks.publish"
sleep 5 # the agents write their last states and their sending threads end
for p in "${agent_pids[@]}"; do echo "$(ticks "$p") $(cpu_ns "$p") $(wakeups "$p")"; done > "$work/idle.before"
sleep "$idle"
for p in "${agent_pids[@]}"; do echo "$(ticks "$p") $(cpu_ns "$p") $(wakeups "$p")"; done > "$work/idle.after"
paste "$work/idle.before" "$work/idle.after" | awk '{ print $4 - $1, ($5 - $2) / 1e6, $6 - $3 }' > "$work/idle"
cut -d ' ' -f 1 "$work/idle" > "$work/ticks.after.delta"
for p in "${agent_pids[@]}"; do kill -0 "$p" 2> /dev/null || fail "an agent stopped while idle (pid $p)"; done
mv "$work/ticks.after.delta" "$work/ticks"

echo "sites: $agents, signs: $((agents * 3)), wire: $baud bit/s"
printf 'one sign alone (send --port): %d ms\n' "$alone_ms"
printf 'publish -> last card acknowledged its last frame: %d ms (publish --wait returned after %d ms)\n' "$last_ms" "$publish_ms"
printf 'target 1.2 x one sign + 2 s: %d ms; measured / target: %s\n' "$target_ms" \
    "$(awk -v a="$last_ms" -v b="$target_ms" 'BEGIN { printf "%.2f", a / b }')"
printf 'agent resident memory: max %s MB, median %s MB (target < 40 MB)\n' \
    "$(sort -n "$work/rss" | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }')" \
    "$(median < "$work/rss" | awk '{ printf "%.1f", $1 / 1024 }')"
printf 'agent CPU for the publish (3 sends each): max %s ticks, median %s\n' \
    "$(sort -n "$work/ticks.publish" | tail -n 1)" "$(median < "$work/ticks.publish")"
printf 'agents idle %d s: CPU ticks max %s per agent, %s in total (%s ticks/s)\n' "$idle" \
    "$(sort -n "$work/ticks" | tail -n 1)" "$(awk '{ s += $1 } END { print s + 0 }' "$work/ticks")" "$(getconf CLK_TCK)"
printf 'agents idle %d s: CPU time max %.1f ms per agent, median %.1f ms; wake-ups max %d per agent, median %s\n' "$idle" \
    "$(cut -d ' ' -f 2 "$work/idle" | sort -n | tail -n 1)" "$(cut -d ' ' -f 2 "$work/idle" | median)" \
    "$(cut -d ' ' -f 3 "$work/idle" | sort -n | tail -n 1)" "$(cut -d ' ' -f 3 "$work/idle" | median)"
printf 'broker resident memory: %.1f MB empty, %.1f MB with the agents online, %.1f MB after the publish\n' \
    "$(awk -v k="$broker_empty_kb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$broker_online_kb" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$broker_kb" 'BEGIN { print k / 1024 }')"
printf 'broker memory per site: %.1f kB (online - empty) / sites, %.1f kB (after - empty) / sites\n' \
    "$(awk -v a="$broker_online_kb" -v e="$broker_empty_kb" -v n="$agents" 'BEGIN { print (a - e) / n }')" \
    "$(awk -v a="$broker_kb" -v e="$broker_empty_kb" -v n="$agents" 'BEGIN { print (a - e) / n }')"
printf 'retained per site: content message %d bytes; %d retained messages, %d bytes with their topics\n' \
    "$content_bytes" "$retained_count" "$retained_bytes"
