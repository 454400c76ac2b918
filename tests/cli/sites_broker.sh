#!/usr/bin/env bash
# The broker's first wall, with the documented Mosquitto configuration
# (docs/mosquitto/): over TLS, a site's account reads its own content and
# no other site's, writes its own signs' states and availability and no
# other site's, and cannot write content; the central reads and writes all
# of its fleet; a wrong password and an anonymous client are refused; the
# retained messages survive a restart. mosquitto_pub/mosquitto_sub are the
# independent client.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
. "$(dirname "$0")/../support/broker.bash"
work=$(mktemp -d)
cleanup() {
    broker_stop
    rm -rf "$work"
}
trap cleanup EXIT

A=南京路店 B=west-2 F=shops
broker_accounts central central-secret "$A" a-secret "$B" b-secret
broker_start "$work/broker"

pub() { mqtt_pub "$@" -q 1; }
# read USER PASSWORD TOPIC: the retained message at TOPIC as USER sees it
# (empty when there is none or USER may not read it).
read_retained() {
    mqtt_sub "$1" "$2" -t "$3" -C 1 -W 3 --retained-only 2> "$work/sub.err" || true
}

pub central central-secret -r -t "dotsign/$F/site/$A/content" -m "content for A"
pub central central-secret -r -t "dotsign/$F/site/$B/content" -m "content for B"

# A reads its content, not B's; B reads its own.
[ "$(read_retained "$A" a-secret "dotsign/$F/site/$A/content")" = "content for A" ] ||
    fail "site A cannot read its content: $(cat "$work/sub.err")"
[ -z "$(read_retained "$A" a-secret "dotsign/$F/site/$B/content")" ] || fail "site A reads site B's content"
mqtt_sub "$A" a-secret -t "dotsign/$F/#" -W 2 --retained-only > "$work/all" 2> /dev/null || true
[ "$(cat "$work/all")" = "content for A" ] || fail "site A reads by a wildcard more than its content: $(cat "$work/all")"
[ "$(read_retained "$B" b-secret "dotsign/$F/site/$B/content")" = "content for B" ] || fail "site B cannot read its content"

# A writes its own sign's state and availability; the central sees them.
state='{"state":"done","revision":1,"digest":"","message":"","time":"2026-12-13T20:01:02+08:00"}'
pub "$A" a-secret -r -t "dotsign/$F/site/$A/sign/门口/state" -m "$state" || fail "site A cannot publish its state"
pub "$A" a-secret -r -t "dotsign/$F/site/$A/availability" -m online || fail "site A cannot publish its availability"
[ "$(read_retained central central-secret "dotsign/$F/site/$A/sign/门口/state")" = "$state" ] ||
    fail "the central does not see site A's state"
[ "$(read_retained central central-secret "dotsign/$F/site/$A/availability")" = online ] ||
    fail "the central does not see site A's availability"

# What A may not write never arrives, whatever the client is told.
pub "$A" a-secret -r -t "dotsign/$F/site/$B/sign/door/state" -m "$state" 2> /dev/null || true
pub "$A" a-secret -r -t "dotsign/$F/site/$B/availability" -m offline 2> /dev/null || true
pub "$A" a-secret -r -t "dotsign/$F/site/$A/content" -m "forged by A" 2> /dev/null || true
pub "$A" a-secret -r -t "dotsign/other/site/$A/content" -m "another fleet" 2> /dev/null || true
[ -z "$(read_retained central central-secret "dotsign/$F/site/$B/sign/door/state")" ] || fail "site A wrote site B's state"
[ -z "$(read_retained central central-secret "dotsign/$F/site/$B/availability")" ] || fail "site A wrote site B's availability"
[ "$(read_retained "$A" a-secret "dotsign/$F/site/$A/content")" = "content for A" ] || fail "site A replaced its own content"

# A wrong password and an anonymous client are refused at once.
rc=0
mqtt_sub "$A" wrong -t "dotsign/$F/site/$A/content" -C 1 -W 5 > "$work/out" 2> "$work/err" || rc=$?
[ "$rc" != 0 ] || fail "a wrong password was let in"
grep -qi 'not authori[sz]ed\|refused' "$work/err" || fail "a wrong password was not refused as such: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a wrong password read content"
rc=0
mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" --cafile "$BROKER_CA" -V mqttv5 -t '#' -C 1 -W 5 > "$work/out" 2> "$work/err" || rc=$?
[ "$rc" != 0 ] && [ ! -s "$work/out" ] || fail "an anonymous client was let in"

# Without TLS nothing gets through: the listener speaks TLS only.
rc=0
mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" -V mqttv5 -u "$A" -P a-secret -t '#' -C 1 -W 3 > "$work/out" 2>&1 || rc=$?
[ "$rc" != 0 ] || fail "a client without TLS was let in"

# Retained contents and states survive a restart (persistence).
broker_restart
[ "$(read_retained "$A" a-secret "dotsign/$F/site/$A/content")" = "content for A" ] ||
    fail "site A's content did not survive a restart: $(cat "$work/broker/broker.log")"
[ "$(read_retained central central-secret "dotsign/$F/site/$A/sign/门口/state")" = "$state" ] ||
    fail "site A's state did not survive a restart"
echo "sites_broker: ok"
