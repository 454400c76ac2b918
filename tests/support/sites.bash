# Agents, the central's publish and retained-state checks for the sites
# scripts, on the broker of `sites_fixture` (tests/support/broker.bash).
# Needs $cli and $src, and tests/cli/lib.bash and tests/support/broker.bash.
#
#   sites_setup                              a work folder ($work), removed on the way out with
#                                            every process in the pids array and the broker
#                                            stopped (thawed first if frozen); the fixture's
#                                            broker, accounts and keys; the central's project, the
#                                            sample in a folder named as the fleet, in $P
#   agent NAME SITE PASSWORD-FILE [ARGS...]  runs the site's agent on $work/site-NAME/signs.ini,
#                                            state in $work/state-NAME; its pid in agent_NAME,
#                                            its log in $work/agent-NAME.err
#   retained TOPIC                           the retained message under dotsign/$F/, read as the central
#   wait_for TOPIC PATTERN                   until that message matches PATTERN (60 s at most)
#   publish ARGS...                          the central's publish; output in $work/pub.out and pub.err
#   indexes CARD                             how many program index frames card CARD has recorded
#   site_revision SITE                       the last revision the central used for SITE
#   direct NAME                              a fresh recording card NAME sent $P as it is now,
#                                            directly: the frames a sign must get for it
#   holds CARD DIRECT                        the card's last send is exactly the direct one
#   wait_holds CARD DIRECT                   until it is (60 s at most)

agent() {
    local name=$1 site=$2 pw=$3
    shift 3
    "$cli" agent --broker "$URL" --broker-ca "$BROKER_CA" --broker-user "$site" --broker-password-file "$pw" \
        --site "$site" --signs "$work/site-$name/signs.ini" --state "$work/state-$name" --trust "$work/keys/signing.pub" \
        --fleet "$F" "$@" >> "$work/agent-$name.err" 2>&1 &
    pids+=($!)
    eval "agent_$name=$!"
}

retained() {
    mqtt_sub central central-secret -t "dotsign/$F/$1" -C 1 -W 3 --retained-only 2> /dev/null || true
}

wait_for() {
    for _ in $(seq 300); do
        retained "$1" | grep -q "$2" && return 0
        sleep 0.2
    done
    fail "dotsign/$F/$1 never matched $2: $(retained "$1")"
}

publish() {
    "$cli" publish "$P" --broker "$URL" --broker-ca "$BROKER_CA" --broker-user central \
        --broker-password-file "$work/central.pw" --signing-key "$work/keys/signing.key" --yes "$@" > "$work/pub.out" 2> "$work/pub.err"
}

indexes() { grep -c 'program index' "$work/$1.log" 2> /dev/null || true; }

site_revision() {
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]][sys.argv[3]])' \
        "$work/$F/site-revisions.json" "$F" "$1"
}

sites_setup() {
    work=$(mktemp -d)
    pids=()
    trap sites_cleanup EXIT
    sites_fixture
    cp -r "$src/samples/Project" "$work/$F"
    P="$work/$F/Project.kvp"
}

sites_cleanup() {
    if [ -n "$BROKER_PID" ]; then kill -CONT "$BROKER_PID" 2> /dev/null || true; fi
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2> /dev/null || true; done
    broker_stop
    rm -rf "$work"
}

direct() {
    record_card "$1"
    "$cli" send "$P" --port "$(cat "$work/$1.port")" --yes 2> /dev/null
}

holds() {
    [ -s "$work/$1.log" ] && [ "$(tail -n "$(wc -l < "$work/$2.log")" "$work/$1.log")" = "$(cat "$work/$2.log")" ]
}

wait_holds() {
    for _ in $(seq 300); do holds "$1" "$2" && return 0; sleep 0.2; done
    fail "$1 never received what a direct send gives ($2)"
}
