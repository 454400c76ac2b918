#!/usr/bin/env bash
# Signs at two sites over the real broker, with the documented configuration:
# an agent per site drives a virtual card; `publish --wait` ends with every
# sign done and each card received exactly the frames a direct send gives.
# Content signed by another key and a replayed older revision are refused
# and the cards receive nothing; content published while an agent is down
# reaches it when it starts; an agent killed mid-send finishes when started
# again without sending twice to a card that holds the content; a second
# agent for a site refuses to start; a sign that failed is tried again.
# mosquitto_sub checks the retained states.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
. "$(dirname "$0")/lib.bash"
. "$(dirname "$0")/../support/broker.bash"
. "$(dirname "$0")/../support/sites.bash"
sites_setup
"$cli" keys generate "$work/other-keys" > /dev/null

# $P lives in a folder named as the fleet: publish needs no --fleet.
sim() { record_card "$@"; } # a virtual card recording to $work/NAME.log; its port in $work/NAME.port

# The frames a direct send gives a card.
sim direct
"$cli" send "$P" --port "$(cat "$work/direct.port")" --yes 2> /dev/null

sim a1
sim a2 --ack-delay 150 # slow: the agent is killed while it sends here
sim b1
mkdir -p "$work/site-a" "$work/site-b"
printf '[a1]\nlink = %s\n\n[a2]\nlink = %s\n' "$(cat "$work/a1.port")" "$(cat "$work/a2.port")" > "$work/site-a/signs.ini"
printf '[b1]\nlink = %s\n' "$(cat "$work/b1.port")" > "$work/site-b/signs.ini"
# Refused before anything is published: no sign with a site, a fleet that is no topic level.
rc=0
publish || rc=$?
[ "$rc" = 1 ] && grep -q "has a site" "$work/pub.err" || fail "publish without sites: exit $rc: $(cat "$work/pub.err")"
rc=0
publish --fleet "a/b" || rc=$?
[ "$rc" = 2 ] && grep -q "fleet" "$work/pub.err" || fail "publish --fleet a/b: exit $rc: $(cat "$work/pub.err")"
# An agent never runs without a key to trust.
rc=0
"$cli" agent --broker "$URL" --site "$A" --signs "$work/site-a/signs.ini" --state "$work/no-key" --fleet "$F" \
    > /dev/null 2> "$work/err" || rc=$?
[ "$rc" = 1 ] && grep -q -- "--trust" "$work/err" || fail "an agent without a trusted key: exit $rc: $(cat "$work/err")"
"$cli" signs "$P" add a1 --link 虚拟显示屏 --site "$A" > /dev/null
"$cli" signs "$P" add a2 --link 虚拟显示屏 --site "$A" > /dev/null
"$cli" signs "$P" add b1 --link 虚拟显示屏 --site "$B" > /dev/null
"$cli" signs "$P" add local --link /dev/null > /dev/null # no site: publish leaves it alone

agent a "$A" "$work/a.pw"
agent b "$B" "$work/b.pw"
wait_for "site/$A/availability" '^online$'
wait_for "site/$B/availability" '^online$'

# 1. Both sites, every sign done, each card got exactly a direct send's frames.
publish --wait 60 --json || fail "publish --wait: $(cat "$work/pub.out" "$work/pub.err")"
python3 - "$work/pub.out" "$A" "$B" << 'PY'
import json, sys
r = json.load(open(sys.argv[1]))
signs = {(s["site"], s["sign"]): s for s in r["signs"]}
assert set(signs) == {(sys.argv[2], "a1"), (sys.argv[2], "a2"), (sys.argv[3], "b1")}, r
assert all(s["state"] == "done" and s["revision"] == 1 for s in signs.values()), r
assert all(x["acknowledged"] for x in r["sites"]) and r["fleet"] == "shops", r
PY
for card in a1 a2 b1; do
    cmp "$work/direct.log" "$work/$card.log" || fail "$card received other frames than a direct send"
done
grep -q '"shops"' "$work/$F/site-revisions.json" || fail "no revision kept beside the project"
wait_for "site/$A/sign/a1/state" '"revision":1,"state":"done"'
# Kept for the replay below: revision 1 as the central signed it.
mqtt_sub central central-secret -t "dotsign/$F/site/$A/content" -C 1 -W 3 --retained-only -N > "$work/old.msg"

# 2. Content signed by another key: refused, the cards receive nothing, the states say why.
before=$(indexes a1)
cp "$work/other-keys/signing.key" "$work/forged.key"
rc=0
publish --signing-key "$work/forged.key" --wait 5 || rc=$?
[ "$rc" = 1 ] || fail "a forged publish --wait: exit $rc, want 1: $(cat "$work/pub.out")"
wait_for "site/$A/sign/a1/state" '"message":"[^"]*签名'
retained "site/$A/sign/a1/state" | grep -q '"revision":1,"state":"done"' || fail "a refusal changed a1's state"
[ "$(indexes a1)" = "$before" ] || fail "a1 received frames of forged content"

# 3. A replayed older revision: refused, nothing sent.
"$cli" set-text "$P" --program 1 --zone 1 --text "第二版" > /dev/null
publish --wait 60 || fail "publish of the second version: $(cat "$work/pub.out" "$work/pub.err")"
grep -q "a1  *done" "$work/pub.out" || fail "table without a1 done: $(cat "$work/pub.out")"
after_second=$(indexes a1)
[ "$after_second" -gt "$before" ] || fail "the second version did not reach a1"
mqtt_pub central central-secret -q 1 -r -t "dotsign/$F/site/$A/content" -f "$work/old.msg"
wait_for "site/$A/sign/a1/state" '"message":"[^"]*不比已有的'
[ "$(indexes a1)" = "$after_second" ] || fail "a1 received frames of a replayed revision"

# 4. Content published while an agent is down reaches it when it starts.
kill "$agent_b"
wait "$agent_b" 2> /dev/null || true
wait_for "site/$B/availability" '^offline$'
b_before=$(indexes b1)
"$cli" set-text "$P" --program 1 --zone 1 --text "第三版" > /dev/null
publish || fail "publish while site B is down: $(cat "$work/pub.out" "$work/pub.err")"
rev=$(site_revision "$B")
[ "$(indexes b1)" = "$b_before" ] || fail "b1 received frames while its agent was down"
agent b "$B" "$work/b.pw"
wait_for "site/$B/sign/b1/state" "\"revision\":$rev,\"state\":\"done\""
[ "$(indexes b1)" -gt "$b_before" ] || fail "b1 did not receive the content published while its agent was down"

# 5. The agent killed mid-send (a1 done, a2 still sending): started again, it
# finishes a2 and sends nothing more to a1, which holds the content. Under
# load a2 may finish before the kill, even before its "sending" is seen; either way it ends
# with every program of the content since this publish.
a2_before=$(indexes a2)
"$cli" set-text "$P" --program 1 --zone 1 --text "第四版" > /dev/null
publish || fail "publish of the fourth version: $(cat "$work/pub.out" "$work/pub.err")"
rev=$(site_revision "$A")
wait_for "site/$A/sign/a1/state" "\"revision\":$rev,\"state\":\"done\""
wait_for "site/$A/sign/a2/state" "\"revision\":$rev,\"state\":\"\\(sending\\|done\\)\""
kill -9 "$agent_a"
wait "$agent_a" 2> /dev/null || true
wait_for "site/$A/availability" '^offline$'
a1_held=$(indexes a1)
agent a "$A" "$work/a.pw"
wait_for "site/$A/sign/a2/state" "\"revision\":$rev,\"state\":\"done\""
[ "$(indexes a1)" = "$a1_held" ] || fail "a1 held the content and was sent it again"
[ "$(indexes a2)" -ge $((a2_before + 3)) ] || fail "a2 did not get the whole content after the restart"
tail -n "$(wc -l < "$work/direct.log")" "$work/a2.log" | grep -c 'program index' | grep -qx 3 ||
    fail "a2's last send is not a whole content"

# 6. A second agent for a site that has one online refuses to start and names the first.
rc=0
"$cli" agent --broker "$URL" --broker-ca "$BROKER_CA" --broker-user "$A" --broker-password-file "$work/a.pw" \
    --site "$A" --signs "$work/site-a/signs.ini" --state "$work/state-a2" --trust "$work/keys/signing.pub" \
    --fleet "$F" > /dev/null 2> "$work/second.err" || rc=$?
[ "$rc" = 1 ] || fail "a second agent: exit $rc, want 1: $(cat "$work/second.err")"
grep -q "$agent_a" "$work/second.err" || fail "the refusal does not name the first agent: $(cat "$work/second.err")"
[ "$(retained "site/$A/availability")" = online ] || fail "the second agent changed the site's availability: $(retained "site/$A/availability")"

# 7. A sign whose link is missing fails, and gets the content once its link is
# there, without anything more sent to the sign beside it that holds it.
kill "$agent_b"
wait "$agent_b" 2> /dev/null || true
sim b2
printf '\n[b2]\nlink = %s\n' "$work/late-port" >> "$work/site-b/signs.ini"
b1_held=$(indexes b1)
rev=$(site_revision "$B")
agent b "$B" "$work/b.pw"
wait_for "site/$B/sign/b2/state" "\"revision\":$rev,\"state\":\"failed\""
ln -s "$(cat "$work/b2.port")" "$work/late-port"
wait_for "site/$B/sign/b2/state" "\"revision\":$rev,\"state\":\"done\""
[ "$(indexes b2)" = 3 ] || fail "b2 did not get the whole content once its link was there"
[ "$(indexes b1)" = "$b1_held" ] || fail "b1 held the content and was sent it again"
echo ok
