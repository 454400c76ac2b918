# A Mosquitto broker for tests, run with DotSign's documented configuration
# (docs/mosquitto/dotsign.conf and dotsign.acl), sourced by test scripts.
# Only the listener (a free port on 127.0.0.1) and the paths change: a CA
# and a server certificate made here, a password file with the accounts
# given, persistence in a folder of the test's.
#
#   broker_accounts NAME PASSWORD ...   the accounts (before broker_start)
#   broker_start DIR                    makes everything in DIR and starts the broker
#                                       (on BROKER_FIXED_PORT when set, else a free port);
#                                       sets BROKER_PORT, BROKER_CA
#   broker_stop                         stops it (SIGTERM: it saves what it holds)
#   broker_restart                      stops it and starts it again on the same port
#   mqtt_pub USER PASSWORD ARGS...      mosquitto_pub over TLS, MQTT 5
#   mqtt_sub USER PASSWORD ARGS...      mosquitto_sub over TLS, MQTT 5
#
# Needs `fail` (tests/cli/lib.bash).

BROKER_PID=
BROKER_PORT=
BROKER_CA=
BROKER_DIR=
broker_account_list=()

broker_accounts() {
    broker_account_list=("$@")
}

broker_listening() {
    grep -qi "0100007F:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp
}

broker_free_port() {
    local port=$((20000 + RANDOM % 30000))
    while broker_listening "$port"; do port=$((port + 1)); done
    echo "$port"
}

# A CA and a server certificate for 127.0.0.1 signed by it (kept when DIR
# has them: a broker started again in DIR is the same broker to its clients).
broker_make_certificates() {
    local dir=$1
    [ -s "$dir/ca.crt" ] && [ -s "$dir/server.crt" ] && return 0
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj "/CN=DotSign test CA" -keyout "$dir/ca.key" -out "$dir/ca.crt" 2> /dev/null ||
        fail "openssl could not make the test CA"
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$dir/server.key" -out "$dir/server.csr" 2> /dev/null || fail "openssl could not make the server key"
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > "$dir/server.ext"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial -days 2 \
        -extfile "$dir/server.ext" -out "$dir/server.crt" 2> /dev/null || fail "openssl could not sign the server certificate"
}

broker_launch() {
    mosquitto -c "$BROKER_DIR/dotsign.conf" > "$BROKER_DIR/broker.log" 2>&1 &
    BROKER_PID=$!
    for _ in $(seq 100); do
        broker_listening "$BROKER_PORT" && return 0
        kill -0 "$BROKER_PID" 2> /dev/null || break
        sleep 0.1
    done
    fail "mosquitto does not listen on $BROKER_PORT: $(cat "$BROKER_DIR/broker.log")"
}

broker_start() {
    BROKER_DIR=$1
    local src=${DOTSIGN_SRC:?}
    command -v mosquitto > /dev/null || PATH=$PATH:/usr/sbin
    command -v mosquitto > /dev/null || fail "mosquitto is not installed (scripts/install-deps.sh installs it)"
    command -v mosquitto_sub > /dev/null || fail "mosquitto-clients is not installed (scripts/install-deps.sh installs it)"
    mkdir -p "$BROKER_DIR/data"
    broker_make_certificates "$BROKER_DIR"
    BROKER_CA=$BROKER_DIR/ca.crt
    : > "$BROKER_DIR/passwords"
    local i
    for ((i = 0; i < ${#broker_account_list[@]}; i += 2)); do
        mosquitto_passwd -b "$BROKER_DIR/passwords" "${broker_account_list[i]}" "${broker_account_list[i + 1]}" ||
            fail "mosquitto_passwd refused ${broker_account_list[i]}"
    done
    cp "$src/docs/mosquitto/dotsign.acl" "$BROKER_DIR/dotsign.acl"
    BROKER_PORT=${BROKER_FIXED_PORT:-$(broker_free_port)}
    sed -e "s|^listener 8883\$|listener $BROKER_PORT 127.0.0.1|" \
        -e "s|/etc/mosquitto/dotsign/|$BROKER_DIR/|" \
        -e "s|^persistence_location .*|persistence_location $BROKER_DIR/data/|" \
        "$src/docs/mosquitto/dotsign.conf" > "$BROKER_DIR/dotsign.conf"
    grep -q "^listener $BROKER_PORT 127.0.0.1\$" "$BROKER_DIR/dotsign.conf" ||
        fail "the documented configuration has no 'listener 8883' line to move to a test port"
    if grep -v '^#' "$BROKER_DIR/dotsign.conf" | grep -q '/etc/\|/var/'; then
        fail "the documented configuration names paths the test does not replace"
    fi
    # Started as root, mosquitto runs as the user "mosquitto": it must reach its files.
    if [ "$(id -u)" = 0 ] && id mosquitto > /dev/null 2>&1; then
        chmod o+x "$(dirname "$BROKER_DIR")"
        chown -R mosquitto: "$BROKER_DIR"
        chmod 700 "$BROKER_DIR"
        chmod 600 "$BROKER_DIR/server.key" "$BROKER_DIR/ca.key" "$BROKER_DIR/passwords"
    fi
    broker_launch
}

broker_stop() {
    if [ -n "$BROKER_PID" ]; then
        kill "$BROKER_PID" 2> /dev/null || true
        wait "$BROKER_PID" 2> /dev/null || true
        BROKER_PID=
    fi
}

broker_restart() {
    broker_stop
    for _ in $(seq 50); do broker_listening "$BROKER_PORT" || break; sleep 0.1; done
    broker_launch
}

mqtt_pub() {
    local user=$1 password=$2
    shift 2
    mosquitto_pub -h 127.0.0.1 -p "$BROKER_PORT" --cafile "$BROKER_CA" -V mqttv5 -u "$user" -P "$password" "$@"
}

mqtt_sub() {
    local user=$1 password=$2
    shift 2
    mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" --cafile "$BROKER_CA" -V mqttv5 -u "$user" -P "$password" "$@"
}

# sites_fixture: the fleet "shops" with the central and two sites, A=南京路店
# and B=west-2, each with its account on a broker started in $work/broker;
# the broker's URL in $URL, the password files $work/central.pw, a.pw and
# b.pw, the central's signing keys in $work/keys. Uses $cli and $work.
sites_fixture() {
    A=南京路店 B=west-2 F=shops
    broker_accounts central central-secret "$A" a-secret "$B" b-secret
    broker_start "$work/broker"
    URL="mqtts://127.0.0.1:$BROKER_PORT"
    printf 'central-secret\n' > "$work/central.pw"
    printf 'a-secret\n' > "$work/a.pw"
    printf 'b-secret\n' > "$work/b.pw"
    "$cli" keys generate "$work/keys" > /dev/null
}

# broker_add_account NAME PASSWORD TOPIC: one more account on the running
# broker, which reads its password file again on SIGHUP; returns once the
# account can log in and subscribe to TOPIC.
broker_add_account() {
    mosquitto_passwd -b "$BROKER_DIR/passwords" "$1" "$2" || fail "mosquitto_passwd refused $1"
    if [ "$(id -u)" = 0 ] && id mosquitto > /dev/null 2>&1; then
        chown mosquitto: "$BROKER_DIR/passwords"
        chmod 600 "$BROKER_DIR/passwords"
    fi
    kill -HUP "$BROKER_PID"
    for _ in $(seq 50); do
        mqtt_sub "$1" "$2" -t "$3" -E -W 3 > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "the broker does not take the account $1"
}
