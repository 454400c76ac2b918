#!/usr/bin/env bash
# The broker frozen for a minute (SIGSTOP) while a site's agent sends, then
# thawed: the sign ends with the content, received exactly once; its state
# says done; the site ends online, not left "offline" by the last will of
# the connection the freeze broke; and the next content still gets through.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
. "$(dirname "$0")/lib.bash"
. "$(dirname "$0")/../support/broker.bash"
. "$(dirname "$0")/../support/sites.bash"
sites_setup
"$cli" signs "$P" add a1 --link 虚拟显示屏 --site "$A" > /dev/null
record_card direct
"$cli" send "$P" --port "$(cat "$work/direct.port")" --yes 2> /dev/null
record_card a1 --ack-delay 100
mkdir -p "$work/site-a"
printf '[a1]\nlink = %s\n' "$(cat "$work/a1.port")" > "$work/site-a/signs.ini"
agent a "$A" "$work/a.pw"
wait_for "site/$A/availability" '^online$'

publish || fail "publish: $(cat "$work/pub.out" "$work/pub.err")"
rev=$(site_revision "$A")
wait_for "site/$A/sign/a1/state" "\"revision\":$rev,\"state\":\"sending\""
kill -STOP "$BROKER_PID"
# The send goes on without the broker: the card is the site's own.
for _ in $(seq 600); do cmp -s "$work/direct.log" "$work/a1.log" && break; sleep 0.1; done
cmp "$work/direct.log" "$work/a1.log" || fail "a1 did not get the content while the broker was frozen"
sleep 60
kill -CONT "$BROKER_PID"

wait_for "site/$A/sign/a1/state" "\"revision\":$rev,\"state\":\"done\""
cmp "$work/direct.log" "$work/a1.log" || fail "a1 was sent the content again after the broker came back"
# The broken connection's last will may come after the agent is back: it must not stay.
wait_for "site/$A/availability" '^online$'
sleep 3
[ "$(retained "site/$A/availability")" = online ] || fail "the site is left $(retained "site/$A/availability") with its agent running"

"$cli" set-text "$P" --program 1 --zone 1 --text "解冻之后" > /dev/null
publish --wait 60 || fail "publish after the thaw: $(cat "$work/pub.out" "$work/pub.err")"
[ "$(indexes a1)" -gt "$(indexes direct)" ] || fail "the content after the thaw did not reach a1"
echo ok
