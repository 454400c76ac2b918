#!/usr/bin/env bash
# The sign service's page in a real browser: run.sh DOTSIGN_CLI
#
# Makes a shop project with one text zone open for the web and one fed by a
# data file, puts a virtual card in its sign list, records once what that
# card receives for the project as it is and for the project with the new
# text, then starts `dotsign-cli serve` and drives the page in headless
# Chromium (service.test.mjs). A second service on a copy of the project has
# sessions that end after a few idle seconds, and prints a setup token. A
# third, on another copy with a card of its own, serves HTTPS with the
# certificate it makes for itself, which Chromium is told to trust by its
# public key (service_tls.test.mjs).
# Every process started here is stopped on the way out; the work folder stays
# when something failed.
#
# DOTSIGN_SCREENSHOTS=DIR copies the phone and desktop screenshots there.
set -euo pipefail
cli=$(realpath "${1:?usage: run.sh DOTSIGN_CLI}")
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

if [ ! -d "$here/node_modules/playwright-core" ]; then
    bash "$src/scripts/install-browser-deps.sh"
fi
chromium=${DOTSIGN_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || { echo "run.sh: $chromium is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dotsign-browser.XXXXXX")
pids=()
ok=0
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    if [ "$ok" = 1 ]; then rm -rf "$work"; else echo "run.sh: kept $work"; fi
}
trap cleanup EXIT

start_card() { # start_card NAME: a virtual card recording to $work/NAME.log; its port in $work/NAME.port
    "$cli" sim --class B --address 1 --record "$work/$1.log" > "$work/$1.out" 2> "$work/$1.err" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/$1.out" ] && break; sleep 0.1; done
    head -n 1 "$work/$1.out" > "$work/$1.port"
    test -e "$(cat "$work/$1.port")"
}
free_port() {
    node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })'
}

new_text='夏季新品全场八折'
cp -r "$src/samples/Project" "$work/shop"
project="$work/shop/Project.kvp"
printf '今日特价：鸡蛋5.98元/斤\n' > "$work/shop/price.txt"
"$cli" bind "$project" --program 1 --zone 1 --file '' --editable yes
"$cli" bind "$project" --program 2 --zone 2 --file "$work/shop/price.txt"

# What a card receives for the project as it is (base) and with the new text (ref).
cp -r "$work/shop" "$work/ref"
start_card refcard
"$cli" signs "$work/ref/Project.kvp" add lobby --link "$(cat "$work/refcard.port")" --baud 115200 > /dev/null
"$cli" send "$work/ref/Project.kvp" --to all --yes > /dev/null
cp "$work/refcard.log" "$work/base.log"
: > "$work/refcard.log"
"$cli" set-text "$work/ref/Project.kvp" --program 1 --zone 1 --text "$new_text"
"$cli" send "$work/ref/Project.kvp" --to all --yes > /dev/null
cp "$work/refcard.log" "$work/ref.log"

# The same project before its first service, for the findings and the expiry: on the built-in
# virtual sign, with a data file that is missing and a zone with no text.
cp -r "$work/shop" "$work/brief"
"$cli" signs "$work/brief/Project.kvp" add window --link 虚拟显示屏 > /dev/null
"$cli" bind "$work/brief/Project.kvp" --program 2 --zone 2 --file "$work/brief/gone.txt" > /dev/null
"$cli" set-text "$work/brief/Project.kvp" --program 3 --zone 2 --text ''

# The project for the HTTPS service, as the first one starts from.
cp -r "$work/shop" "$work/tls"

start_card card
"$cli" signs "$project" add lobby --link "$(cat "$work/card.port")" --baud 115200 > /dev/null

port=$(free_port)
"$cli" serve "$project" --listen "127.0.0.1:$port" --interval 1 > "$work/serve.out" 2>&1 &
pids+=($!)
idle=6
expiry_port=$(free_port)
DOTSIGN_SERVICE_SESSION_IDLE_SECONDS=$idle \
    "$cli" serve "$work/brief/Project.kvp" --listen "127.0.0.1:$expiry_port" --interval 1 --token > "$work/serve-expiry.out" 2>&1 &
pids+=($!)
for _ in $(seq 300); do grep -q '^setup token: ' "$work/serve-expiry.out" && break; sleep 0.1; done
token=$(sed -n 's/^setup token: //p' "$work/serve-expiry.out")

start_card tlscard
"$cli" signs "$work/tls/Project.kvp" add lobby --link "$(cat "$work/tlscard.port")" --baud 115200 > /dev/null
"$cli" serve "$work/tls/Project.kvp" --listen 127.0.0.1:0 --interval 1 --tls > "$work/serve-tls.out" 2>&1 &
pids+=($!)
for _ in $(seq 300); do grep -q '^certificate SHA-256 fingerprint: ' "$work/serve-tls.out" && break; sleep 0.1; done
tls_url=$(grep -o 'https://127.0.0.1:[0-9]*/' "$work/serve-tls.out")
# What --ignore-certificate-errors-spki-list wants: base64 of the SHA-256 of the public key.
tls_spki=$(openssl x509 -in "$work/tls/.dotsign-service.crt" -noout -pubkey |
    openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64)

mkdir -p "$work/out"
cd "$here"
DOTSIGN_URL="http://127.0.0.1:$port/" \
DOTSIGN_EXPIRY_URL="http://127.0.0.1:$expiry_port/" \
DOTSIGN_IDLE_SECONDS=$idle \
DOTSIGN_EXPIRY_TOKEN="$token" \
DOTSIGN_CARD_LOG="$work/card.log" \
DOTSIGN_BASE_LOG="$work/base.log" \
DOTSIGN_REF_LOG="$work/ref.log" \
DOTSIGN_DATA_FILE="$work/shop/price.txt" \
DOTSIGN_NEW_TEXT="$new_text" \
DOTSIGN_OUT="$work/out" \
DOTSIGN_CHROMIUM="$chromium" \
    node --test --test-concurrency=1 service.test.mjs
DOTSIGN_TLS_URL="$tls_url" \
DOTSIGN_TLS_SPKI="$tls_spki" \
DOTSIGN_TLS_CARD_LOG="$work/tlscard.log" \
DOTSIGN_REF_LOG="$work/ref.log" \
DOTSIGN_NEW_TEXT="$new_text" \
DOTSIGN_CHROMIUM="$chromium" \
    node --test --test-concurrency=1 service_tls.test.mjs

if [ -n "${DOTSIGN_SCREENSHOTS:-}" ]; then
    cp "$work/out/service-phone.png" "$work/out/service-desktop.png" "$DOTSIGN_SCREENSHOTS/"
fi
ok=1
