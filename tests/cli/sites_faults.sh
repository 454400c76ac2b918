#!/usr/bin/env bash
# A site's agent and the central's publish against the real broker when
# things go wrong: the broker down when the agent starts (it tries again
# with a growing back-off, without spinning) and restarted while the agent
# sends (the sign ends with the content, sent once); a wrong password and
# accounts the documented ACL does not admit (refused with a clear message,
# nothing published); names that cannot be topic levels; a truncated
# message (refused, the sign keeps what it shows) and one over the size
# limit (the broker never takes it).
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
. "$(dirname "$0")/lib.bash"
. "$(dirname "$0")/../support/broker.bash"
. "$(dirname "$0")/../support/sites.bash"
sites_setup
"$cli" signs "$P" add a1 --link 虚拟显示屏 --site "$A" > /dev/null

record_card direct
"$cli" send "$P" --port "$(cat "$work/direct.port")" --yes 2> /dev/null
record_card a1 --ack-delay 100 # slow enough for the broker to restart while it is sent to
mkdir -p "$work/site-a" "$work/site-b" "$work/site-wrong"
printf '[a1]\nlink = %s\n' "$(cat "$work/a1.port")" > "$work/site-a/signs.ini"
printf '[b1]\nlink = 虚拟显示屏\n' > "$work/site-b/signs.ini"
cp "$work/site-a/signs.ini" "$work/site-wrong/signs.ini"
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; } # processor time used, in clock ticks
refusals() { grep -c '拒绝连接' "$work/agent-$1.err" || true; }

# 1. A wrong password: refused with the broker's reason. The agent keeps
# trying (the account may be mended on the broker) at a growing interval;
# publish gives up at once.
printf 'not-the-password\n' > "$work/wrong.pw"
agent wrong "$A" "$work/wrong.pw"
for _ in $(seq 100); do [ "$(refusals wrong)" -ge 3 ] && break; sleep 0.1; done
[ "$(refusals wrong)" -ge 3 ] || fail "the agent with a wrong password: $(cat "$work/agent-wrong.err")"
sleep 2
[ "$(refusals wrong)" -le 4 ] || fail "the agent tries a refused password without backing off: $(cat "$work/agent-wrong.err")"
kill "$agent_wrong"
wait "$agent_wrong" 2> /dev/null || true
[ -z "$(retained "site/$A/availability")" ] || fail "a refused agent made the site's availability: $(retained "site/$A/availability")"
rc=0
start=$SECONDS
"$cli" publish "$P" --broker "$URL" --broker-ca "$BROKER_CA" --broker-user central \
    --broker-password-file "$work/wrong.pw" --signing-key "$work/keys/signing.key" --yes > /dev/null 2> "$work/err" || rc=$?
[ "$rc" = 1 ] && grep -q '拒绝连接' "$work/err" || fail "publish with a wrong password: exit $rc: $(cat "$work/err")"
[ $((SECONDS - start)) -lt 20 ] || fail "publish waited for its deadline after the broker refused the password"

# 2. The ACL: a site's account may not publish content, nor act for another site.
rc=0
"$cli" publish "$P" --broker "$URL" --broker-ca "$BROKER_CA" --broker-user "$A" \
    --broker-password-file "$work/a.pw" --signing-key "$work/keys/signing.key" --yes > /dev/null 2> "$work/err" || rc=$?
[ "$rc" = 1 ] && grep -q '不允许' "$work/err" || fail "publish as a site's account: exit $rc: $(cat "$work/err")"
[ -z "$(retained "site/$A/content")" ] || fail "content published by a site's account was retained"
rc=0
"$cli" agent --broker "$URL" --broker-ca "$BROKER_CA" --broker-user "$A" --broker-password-file "$work/a.pw" \
    --site "$B" --signs "$work/site-b/signs.ini" --state "$work/state-x" --trust "$work/keys/signing.pub" \
    --fleet "$F" > /dev/null 2> "$work/err" || rc=$?
[ "$rc" = 1 ] && grep -q "不允许本账户代表站点 $B" "$work/err" || fail "an agent for $B with $A's account: exit $rc: $(cat "$work/err")"
[ -z "$(retained "site/$B/availability")" ] || fail "an agent refused by the ACL made $B's availability"

# 3. Names that cannot be topic levels are refused before anything is sent.
for bad in 'a/b' 'a+' '#'; do
    rc=0
    "$cli" agent --broker "$URL" --site "$bad" --signs "$work/site-a/signs.ini" --state "$work/state-x" \
        --fleet "$F" > /dev/null 2> "$work/err" || rc=$?
    [ "$rc" = 2 ] && grep -q 'topic' "$work/err" || fail "an agent for site '$bad': exit $rc: $(cat "$work/err")"
done
printf '[a/1]\nlink = 虚拟显示屏\n' > "$work/bad-signs.ini"
rc=0
"$cli" agent --broker "$URL" --site "$A" --signs "$work/bad-signs.ini" --state "$work/state-x" \
    --trust "$work/keys/signing.pub" --fleet "$F" > /dev/null 2> "$work/err" || rc=$?
[ "$rc" != 0 ] && grep -q 'a/1' "$work/err" || fail "an agent with the sign 'a/1': exit $rc: $(cat "$work/err")"

# 4. The broker is down when the agent starts: it tries again with a
# growing back-off, using next to no processor time, and comes online once
# the broker is there.
broker_stop
agent a "$A" "$work/a.pw"
for _ in $(seq 100); do [ "$(grep -c '断开' "$work/agent-a.err" || true)" -ge 2 ] && break; sleep 0.1; done
before=$(ticks "$agent_a")
sleep 4
used=$(($(ticks "$agent_a") - before))
attempts=$(grep -c '断开' "$work/agent-a.err" || true)
[ "$used" -lt 100 ] || fail "the agent spun while the broker was down: $used ticks in 4 s"
[ "$attempts" -le 6 ] || fail "the agent tried $attempts times in about 5 s: $(cat "$work/agent-a.err")"
broker_launch
wait_for "site/$A/availability" '^online$'

# 5. The broker restarts while the agent sends: the sign ends with the
# content, which it received exactly once, and its state says so.
publish || fail "publish: $(cat "$work/pub.out" "$work/pub.err")"
rev=$(site_revision "$A")
wait_for "site/$A/sign/a1/state" "\"revision\":$rev,\"state\":\"sending\""
broker_restart
wait_for "site/$A/sign/a1/state" "\"revision\":$rev,\"state\":\"done\""
cmp "$work/direct.log" "$work/a1.log" || fail "a1 did not receive the content exactly once"
wait_for "site/$A/availability" '^online$'

# 6. A truncated message is refused and the sign keeps what it shows; one over
# the size limit never gets past the broker.
held=$(indexes a1)
mqtt_sub central central-secret -t "dotsign/$F/site/$A/content" -C 1 -W 3 --retained-only -N > "$work/good.msg"
head -c 2000 "$work/good.msg" > "$work/truncated.msg"
mqtt_pub central central-secret -q 1 -r -t "dotsign/$F/site/$A/content" -f "$work/truncated.msg"
wait_for "site/$A/sign/a1/state" '"message":"[^"]*不完整'
retained "site/$A/sign/a1/state" | grep -q "\"revision\":$rev,\"state\":\"done\"" || fail "a truncated message changed a1's state"
head -c $((9 * 1024 * 1024)) /dev/urandom > "$work/huge.msg"
mqtt_pub central central-secret -q 1 -r -t "dotsign/$F/site/$A/content" -f "$work/huge.msg" 2> /dev/null || true
cmp -s <(mqtt_sub central central-secret -t "dotsign/$F/site/$A/content" -C 1 -W 3 --retained-only -N) "$work/truncated.msg" ||
    fail "the broker took a message over its size limit"
[ "$(indexes a1)" = "$held" ] || fail "a1 received frames of a truncated or oversized message"
echo ok
