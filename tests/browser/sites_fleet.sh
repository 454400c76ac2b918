#!/usr/bin/env bash
# The sign service's fleet view in a real browser: sites_fleet.sh DOTSIGN_CLI
#
# A real broker with the central's and two sites' accounts, one agent per
# site driving a recording virtual card, and `dotsign-cli serve --broker`
# on a project whose signs are all at those sites and whose first zone is
# open for the web. sites_fleet.test.mjs then drives the page in headless
# Chromium: both sites green with pictures, an edit that reaches both cards,
# one agent stopped, the filters. What a card receives for the project as it
# is (base) and with the new text (ref) is recorded beforehand by direct sends.
# Every process started here is stopped on the way out; the work folder
# stays when something failed.
#
# DOTSIGN_SCREENSHOTS=DIR copies the phone and desktop screenshots there.
set -euo pipefail
cli=$(realpath "${1:?usage: sites_fleet.sh DOTSIGN_CLI}")
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
export DOTSIGN_SRC=$src
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
. "$src/tests/cli/lib.bash"
. "$src/tests/support/broker.bash"

if [ ! -d "$here/node_modules/playwright-core" ]; then
    bash "$src/scripts/install-browser-deps.sh"
fi
chromium=${DOTSIGN_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || fail "$chromium is missing (scripts/install-deps.sh installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/dotsign-fleet.XXXXXX")
pids=()
ok=0
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2> /dev/null || true; done
    broker_stop
    if [ "$ok" = 1 ]; then rm -rf "$work"; else echo "sites_fleet.sh: kept $work"; fi
}
trap cleanup EXIT

free_port() {
    node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })'
}

sites_fixture
new_text='夏季新品全场八折'
cp -r "$src/samples/Project" "$work/$F"
P="$work/$F/Project.kvp"
"$cli" bind "$P" --program 1 --zone 1 --file '' --editable yes > /dev/null

# What a card receives for the project as it is (base) and with the new text (ref).
cp -r "$work/$F" "$work/ref"
record_card refcard
"$cli" send "$work/ref/Project.kvp" --port "$(cat "$work/refcard.port")" --yes 2> /dev/null
cp "$work/refcard.log" "$work/base.log"
: > "$work/refcard.log"
"$cli" set-text "$work/ref/Project.kvp" --program 1 --zone 1 --text "$new_text" > /dev/null
"$cli" send "$work/ref/Project.kvp" --port "$(cat "$work/refcard.port")" --yes 2> /dev/null
cp "$work/refcard.log" "$work/ref.log"

"$cli" signs "$P" add a1 --link 虚拟显示屏 --site "$A" --group 橱窗 > /dev/null
"$cli" signs "$P" add b1 --link 虚拟显示屏 --site "$B" --group 橱窗 --group 南区 > /dev/null

agent() { # agent NAME SITE CARD: the site's agent driving CARD; its pid in $work/agent-NAME.pid
    mkdir -p "$work/site-$1"
    printf '[%s]\nlink = %s\n' "$3" "$(cat "$work/$3.port")" > "$work/site-$1/signs.ini"
    "$cli" agent --broker "$URL" --broker-ca "$BROKER_CA" --broker-user "$2" --broker-password-file "$work/$1.pw" \
        --site "$2" --signs "$work/site-$1/signs.ini" --state "$work/state-$1" --trust "$work/keys/signing.pub" \
        --fleet "$F" >> "$work/agent-$1.err" 2>&1 &
    pids+=($!)
    echo $! > "$work/agent-$1.pid"
}
record_card a1
record_card b1
agent a "$A" a1
agent b "$B" b1

port=$(free_port)
"$cli" serve "$P" --listen "127.0.0.1:$port" --interval 1 --broker "$URL" --broker-ca "$BROKER_CA" \
    --broker-user central --broker-password-file "$work/central.pw" --signing-key "$work/keys/signing.key" \
    > "$work/serve.out" 2> "$work/serve.err" &
pids+=($!)

mkdir -p "$work/out"
cd "$here"
DOTSIGN_URL="http://127.0.0.1:$port/" \
DOTSIGN_SITE_A="$A" \
DOTSIGN_SITE_B="$B" \
DOTSIGN_AGENT_B_PID="$(cat "$work/agent-b.pid")" \
DOTSIGN_CARD_A_LOG="$work/a1.log" \
DOTSIGN_CARD_B_LOG="$work/b1.log" \
DOTSIGN_BASE_LOG="$work/base.log" \
DOTSIGN_REF_LOG="$work/ref.log" \
DOTSIGN_NEW_TEXT="$new_text" \
DOTSIGN_OUT="$work/out" \
DOTSIGN_CHROMIUM="$chromium" \
    node --test --test-concurrency=1 sites_fleet.test.mjs

if [ -n "${DOTSIGN_SCREENSHOTS:-}" ]; then
    cp "$work/out/sites-phone.png" "$work/out/sites-desktop.png" "$DOTSIGN_SCREENSHOTS/"
fi
ok=1
