#!/usr/bin/env bash
# serve --broker --homeassistant over the real broker, seen from Home
# Assistant's own account (the documented ACL): the retained discovery
# configs; a text set from Home Assistant saved, journalled and sent to the
# local card and the site; a refused one leaving the project as it was with
# the real text published again; the button starting a round; a zone no
# longer editable taken back across a restart; `offline` after a clean stop
# and, as the broker's last will, after SIGKILL.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
. "$(dirname "$0")/lib.bash"
. "$(dirname "$0")/../support/broker.bash"
. "$(dirname "$0")/../support/sites.bash"
sites_setup
central=dotsign/$F/central
broker_add_account homeassistant ha-secret "$central/availability"
"$cli" bind "$P" --program 2 --zone 2 --editable yes > /dev/null
record_card local
"$cli" signs "$P" add local --link "$(cat "$work/local.port")" > /dev/null
"$cli" signs "$P" add a1 --link 虚拟显示屏 --site "$A" > /dev/null
journal=$work/$F/.dotsign-service.journal

ha_retained() { # the retained payload of TOPIC as Home Assistant reads it, or nothing
    mqtt_sub homeassistant ha-secret -t "$1" -C 1 -W 2 --retained-only 2> /dev/null || true
}
wait_retained() { # TOPIC VALUE
    for _ in $(seq 150); do
        [ "$(ha_retained "$1")" = "$2" ] && return 0
        sleep 0.2
    done
    fail "$1 never became '$2': '$(ha_retained "$1")'"
}
journal_has() { # EXPRESSION: true of some journal line `l`
    [ -s "$journal" ] && python3 -c 'import json, sys
class Line(dict):
    def __missing__(self, key):
        return None
lines = [Line(json.loads(t)) for t in open(sys.argv[1], encoding="utf-8")]
sys.exit(0 if any(eval(sys.argv[2], {"l": l}) for l in lines) else 1)' "$journal" "$1"
}
wait_journal() { # EXPRESSION
    for _ in $(seq 150); do
        journal_has "$1" && return 0
        sleep 0.2
    done
    fail "the journal never had a line with $1"
}
zone_text() { # PROGRAM ZONE: the zone's text in the project file
    "$cli" dump "$P" | python3 -c 'import json, sys
p, z = int(sys.argv[1]), int(sys.argv[2])
print(json.load(sys.stdin)["programs"][p - 1]["zones"][z - 1]["zoneText"].rstrip("\r\n"))' "$1" "$2"
}
serve() {
    "$cli" serve "$P" --listen 127.0.0.1:0 --interval 1 --broker "$URL" --broker-ca "$BROKER_CA" \
        --broker-user central --broker-password-file "$work/central.pw" --signing-key "$work/keys/signing.key" \
        --homeassistant >> "$work/serve.out" 2>> "$work/serve.err" &
    serve_pid=$!
    pids+=("$serve_pid")
}
serve
wait_retained "$central/availability" online
direct first
wait_holds local first

# 1. The retained configs, as Home Assistant finds them.
sign_id() { python3 -c 'import hashlib, sys; print(hashlib.sha256(sys.argv[1].encode()).hexdigest()[:12])' "$1"; }
local_id=$(sign_id local) a1_id=$(sign_id a1)
for _ in $(seq 50); do
    mqtt_sub homeassistant ha-secret -t 'homeassistant/#' --retained-only -W 2 -v > "$work/configs" 2> /dev/null || true
    [ "$(wc -l < "$work/configs")" -ge 4 ] && break
    sleep 0.2
done
python3 - "$work/configs" "$F" "$local_id" "$a1_id" << 'PY'
import json, sys
path, fleet, local_id, a1_id = sys.argv[1:]
configs = {}
for line in open(path, encoding="utf-8"):
    topic, payload = line.rstrip("\n").split(" ", 1)
    configs[topic] = json.loads(payload)
node = "homeassistant/%s/dotsign_" + fleet + "/%s/config"
central = "dotsign/%s/central/" % fleet
expected = {node % ("button", "send_now"), node % ("text", "zone_2_2"),
            node % ("sensor", "sign_" + local_id), node % ("sensor", "sign_" + a1_id)}
assert set(configs) == expected, sorted(configs)
ids = {c["unique_id"] for c in configs.values()}
assert len(ids) == 4, ids
for c in configs.values():
    assert c["availability"][0]["topic"] == central + "availability", c
    assert c["device"]["identifiers"] == ["dotsign_" + fleet], c
text = configs[node % ("text", "zone_2_2")]
assert text["command_topic"] == central + "zone/2/2/set" and text["state_topic"] == central + "zone/2/2/text", text
assert text["max"] == 255 and text["availability_mode"] == "all", text
button = configs[node % ("button", "send_now")]
assert button["command_topic"] == central + "send_now" and button["payload_press"] == "PRESS", button
sensor = configs[node % ("sensor", "sign_" + a1_id)]
assert sensor["name"] == "a1" and sensor["device_class"] == "enum" and "failed" in sensor["options"], sensor
PY
wait_retained "$central/zone/2/2/text" "$(zone_text 2 2)"
wait_retained "$central/sign/$local_id/state" done

# 2. A text set from Home Assistant: saved, journalled, sent to the card and the site.
mqtt_pub homeassistant ha-secret -q 1 -t "$central/zone/2/2/set" -m '今日特价：鸡蛋4.98元/斤'
# (The project is read only after the save: a load cleans up temporary files
# of saves, a concurrent one's included.)
wait_journal 'l["kind"] == "change" and l["origin"] == "Home Assistant" and (l["program"], l["zone"]) == (2, 2)'
[ "$(zone_text 2 2)" = '今日特价：鸡蛋4.98元/斤' ] || fail "the project's zone 2/2 is '$(zone_text 2 2)'"
direct second
wait_holds local second
wait_journal 'l["kind"] == "publish" and l["outcome"] == "acknowledged" and l["revision"] == 2'
wait_retained "$central/zone/2/2/text" '今日特价：鸡蛋4.98元/斤'

# 3. A text the sign cannot show: refused, the project unchanged, the real text published again.
cp "$P" "$work/before.kvp"
mqtt_sub homeassistant ha-secret -t "$central/zone/2/2/text" -C 2 -W 20 > "$work/states" 2> /dev/null &
watcher=$!
pids+=("$watcher")
for _ in $(seq 100); do [ -s "$work/states" ] && break; sleep 0.1; done # it has the retained one
mqtt_pub homeassistant ha-secret -q 1 -t "$central/zone/2/2/set" -m '特价😀'
wait_journal 'l["kind"] == "refused" and l["origin"] == "Home Assistant" and "😀" in l["message"] and l["zone"] == 2'
wait "$watcher" || fail "the real text was not published again: $(cat "$work/states")"
[ "$(sed -n 2p "$work/states")" = '今日特价：鸡蛋4.98元/斤' ] || fail "the state topic showed $(cat "$work/states")"
cmp -s "$P" "$work/before.kvp" || fail "a refused text changed the project"
ha_retained "$central/zone/2/2/attributes" | python3 -c 'import json, sys
a = json.load(sys.stdin)
assert "😀" in a["refusal"] and a["refusal_time"], a'

# 4. The button starts a round; a press with another payload is refused.
mqtt_pub homeassistant ha-secret -q 1 -t "$central/send_now" -m press
wait_journal 'l["kind"] == "refused" and "PRESS" in l["message"] and "zone" not in l'
from_ha='l["kind"] == "send" and l["sign"] == "local" and l["trigger"] == "page send from Home Assistant"'
if journal_has "$from_ha"; then fail "a wrong press started a round"; fi
mqtt_pub homeassistant ha-secret -q 1 -t "$central/send_now" -m PRESS
wait_journal "$from_ha and l[\"outcome\"] == \"done\""

# 5. Home Assistant's account writes commands only, never configs.
mqtt_pub homeassistant ha-secret -q 1 -r -t "homeassistant/text/dotsign_$F/zone_9_9/config" -m '{}' 2> /dev/null || true
[ -z "$(ha_retained "homeassistant/text/dotsign_$F/zone_9_9/config")" ] || fail "Home Assistant's account wrote a config"

# 6. A clean stop says offline; a zone no longer editable is taken back on the next start.
kill -TERM "$serve_pid"
wait "$serve_pid" || fail "serve did not stop cleanly: $(cat "$work/serve.err")"
[ "$(ha_retained "$central/availability")" = offline ] || fail "a clean stop left $(ha_retained "$central/availability")"
"$cli" bind "$P" --program 2 --zone 2 --editable no > /dev/null
serve
wait_retained "$central/availability" online
wait_retained "homeassistant/text/dotsign_$F/zone_2_2/config" ""
wait_retained "$central/zone/2/2/text" ""
[ -n "$(ha_retained "homeassistant/button/dotsign_$F/send_now/config")" ] || fail "the button was taken back"

# 7. Killed: the broker publishes the last will.
kill -KILL "$serve_pid"
wait "$serve_pid" 2> /dev/null || true
wait_retained "$central/availability" offline
echo ok
