#!/usr/bin/env bash
# serve --broker over the real broker: one local virtual card sent to
# directly and one site whose agent drives another. A data file's change
# reaches both cards with exactly a direct send's frames and `status --json`
# shows the site's sign done with the new revision; with the broker stopped a
# change still reaches the local card, and once the broker is back the site
# gets the latest content. A site added to the sign list while the service
# runs gets the content without waiting for a change.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
. "$(dirname "$0")/lib.bash"
. "$(dirname "$0")/../support/broker.bash"
. "$(dirname "$0")/../support/sites.bash"
sites_setup
printf '一号价\n' > "$work/$F/price.txt"
"$cli" bind "$P" --program 1 --zone 1 --file price.txt > /dev/null

sim() { record_card "$@"; } # a virtual card recording to $work/NAME.log; its port in $work/NAME.port
direct first
sim local
sim a1
mkdir -p "$work/site-a"
printf '[a1]\nlink = %s\n' "$(cat "$work/a1.port")" > "$work/site-a/signs.ini"
"$cli" signs "$P" add local --link "$(cat "$work/local.port")" > /dev/null
"$cli" signs "$P" add a1 --link 虚拟显示屏 --site "$A" > /dev/null

agent a "$A" "$work/a.pw"
serve() { # the service with the broker, its pid in serve_pid
    "$cli" serve "$P" --listen 127.0.0.1:0 --interval 1 --broker "$URL" --broker-ca "$BROKER_CA" \
        --broker-user central --broker-password-file "$work/central.pw" --signing-key "$work/keys/signing.key" \
        >> "$work/serve.out" 2>> "$work/serve.err" &
    pids+=($!)
    serve_pid=$!
}
serve

# 1. At start both cards get the project; the site's sign reports revision 1 done.
wait_holds local first
wait_for "site/$A/sign/a1/state" '"revision":1,"state":"done"'
holds a1 first || fail "a1 received other frames than a direct send"

# 2. A data file changes: both cards get the new content, status shows the site's sign done.
printf '二号价\n' > "$work/$F/price.txt"
direct second
wait_holds local second
wait_for "site/$A/sign/a1/state" '"revision":2,"state":"done"'
holds a1 second || fail "a1 did not receive the changed content as a direct send gives it"
for _ in $(seq 100); do
    "$cli" status "$P" --json > "$work/status.json"
    grep -q '"revision": 2' "$work/status.json" && break
    sleep 0.2
done
python3 - "$work/status.json" "$A" << 'PY'
import json, sys
rows = {r["sign"]: r for r in json.load(open(sys.argv[1]))}
a1 = rows["a1"]
assert a1["site"] == sys.argv[2] and a1["state"] == "done" and a1["revision"] == 2, rows
assert rows["local"]["outcome"] == "done" and "site" not in rows["local"], rows
PY
# The site's sign is the agent's: the service never sent to it itself.
if grep -q '"kind":"send".*"sign":"a1"' "$work/$F/.dotsign-service.journal"; then
    fail "the service sent to a1 over a local link"
fi
grep -q '"kind":"publish".*"outcome":"acknowledged"' "$work/$F/.dotsign-service.journal" ||
    fail "no publish line in the journal"

# A site joins the sign list: it gets the content as it is, with no change to the project.
sim b1
mkdir -p "$work/site-b"
printf '[b1]\nlink = %s\n' "$(cat "$work/b1.port")" > "$work/site-b/signs.ini"
agent b "$B" "$work/b.pw"
"$cli" signs "$P" add b1 --link 虚拟显示屏 --site "$B" > /dev/null
wait_for "site/$B/sign/b1/state" '"revision":1,"state":"done"'
holds b1 second || fail "b1 did not receive the content as a direct send gives it"

# 3. The broker stops: a change still reaches the local card, not the site.
broker_stop
printf '三号价\n' > "$work/$F/price.txt"
direct third
wait_holds local third
if holds a1 third; then fail "a1 got content while the broker was down"; fi

# 4. The broker is back: the site gets the latest content.
broker_launch
wait_for "site/$A/sign/a1/state" '"revision":3,"state":"done"'
holds a1 third || fail "a1 did not receive the latest content after the broker came back"
grep -q '"kind":"publish".*"outcome":"failed"' "$work/$F/.dotsign-service.journal" ||
    fail "the lost publish is not in the journal"

# 5. The service started again on the same project publishes nothing new: the
# next change is the next revision, not one more.
kill "$serve_pid"
wait "$serve_pid" 2> /dev/null || true
wait_for central/availability '^offline$'
serve
wait_for central/availability '^online$' # connected: what the broker holds is read at once
printf '四号价\n' > "$work/$F/price.txt"
direct fourth
wait_holds local fourth
wait_for "site/$A/sign/a1/state" '"revision":4,"state":"done"'
holds a1 fourth || fail "a1 did not receive the change made after the restart"
echo ok
