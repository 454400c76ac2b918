#!/usr/bin/env bash
# dotsign-cli serve --tls: the service makes its certificate and key beside
# its password file (mode 0600), prints the SHA-256 fingerprint the browser
# will show (the same as openssl's, and the one the port presents), serves
# HTTPS only with a Secure cookie, keeps the pair for the next start, serves
# the operator's own pair, and refuses to start, changing nothing, when a
# certificate or key cannot be used.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
# shellcheck source=tests/cli/lib.bash
source "$(dirname "$0")/lib.bash"
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -r "$src/samples/Project" "$work/shop"
PROJECT="$work/shop/Project.kvp"
crt="$work/shop/.dotsign-service.crt" key="$work/shop/.dotsign-service.key"

# start NAME ARGS...: serve in the background until its fingerprint line; its pid in $serve
start() {
    local name=$1
    shift
    "$cli" serve "$PROJECT" --listen 127.0.0.1:0 --interval 1 "$@" > "$work/$name.out" 2> "$work/$name.err" &
    serve=$!
    pids+=("$serve")
    for _ in $(seq 300); do grep -q '^certificate SHA-256 fingerprint: ' "$work/$name.out" && return; sleep 0.1; done
    cat "$work/$name.err" >&2
    fail "serve $* printed no fingerprint"
}
stop() {
    kill -TERM "$serve"
    wait "$serve" || fail "serve did not end cleanly"
}
printed_fingerprint() { sed -n 's/^certificate SHA-256 fingerprint: //p' "$work/$1.out"; }
file_fingerprint() { openssl x509 -in "$1" -noout -fingerprint -sha256 | sed 's/^.*=//'; }
# The fingerprint of the certificate the port presents to a client.
served_fingerprint() {
    openssl s_client -connect "127.0.0.1:$1" < /dev/null 2> /dev/null | openssl x509 -noout -fingerprint -sha256 |
        sed 's/^.*=//'
}

start first --tls
url=$(grep -o 'https://127.0.0.1:[0-9]*/' "$work/first.out") || fail "no https address printed"
port=${url##*:}
port=${port%/}
fingerprint=$(printed_fingerprint first)
[[ $fingerprint =~ ^([0-9A-F]{2}:){31}[0-9A-F]{2}$ ]] || fail "fingerprint form: $fingerprint"
test "$fingerprint" = "$(file_fingerprint "$crt")" || fail "printed fingerprint is not the certificate's"
test "$fingerprint" = "$(served_fingerprint "$port")" || fail "the port presents another certificate"
test "$(stat -c %a "$crt")" = 600 || fail "certificate mode $(stat -c %a "$crt")"
test "$(stat -c %a "$key")" = 600 || fail "key mode $(stat -c %a "$key")"
grep -q "made the page's certificate $crt" "$work/first.err" || fail "the operator is not told of the new pair"

test "$(curl -sk -o /dev/null -w '%{http_code}' "${url}api/session")" = 200 || fail "no answer over https"
if curl -s -o /dev/null --max-time 10 "http://127.0.0.1:$port/api/session"; then
    fail "plain HTTP was answered on the HTTPS port"
fi
curl -sk -D "$work/setup.headers" -o /dev/null -X POST -H "Origin: https://127.0.0.1:$port" \
    -d '{"password":"门店密码12345"}' "${url}api/setup"
grep -qi '^set-cookie: dotsign_session=.*; Secure' "$work/setup.headers" || fail "the session cookie is not Secure"
stop

# The next start uses the same pair: the same fingerprint, nothing made.
cp "$key" "$work/key.before"
start second --tls
test "$(printed_fingerprint second)" = "$fingerprint" || fail "a new certificate on the second start"
if grep -q "made the page's certificate" "$work/second.err"; then fail "made a pair again"; fi
cmp -s "$key" "$work/key.before" || fail "the key changed"
stop

# The operator's own pair, RSA: its fingerprint, and nothing of ours is touched.
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=shop.example -days 30 \
    -keyout "$work/shop.key" -out "$work/shop.crt" 2> /dev/null
chmod 600 "$work/shop.key"
start own --tls-cert "$work/shop.crt" --tls-key "$work/shop.key"
test "$(printed_fingerprint own)" = "$(file_fingerprint "$work/shop.crt")" || fail "not the operator's fingerprint"
stop

# Refusals: a clear line, no service, nothing replaced.
refused() { # refused RC MESSAGE ARGS...: serve ARGS exits RC and says MESSAGE
    local want=$1 message=$2 rc=0
    shift 2
    timeout 60 "$cli" serve "$PROJECT" --listen 127.0.0.1:0 "$@" > "$work/refused.out" 2> "$work/refused.err" ||
        rc=$?
    test "$rc" = "$want" || fail "serve $* exited $rc, not $want: $(cat "$work/refused.err")"
    grep -qF -- "$message" "$work/refused.err" || fail "serve $*: '$message' not in: $(cat "$work/refused.err")"
    if grep -q 'DotSign service on' "$work/refused.out"; then fail "serve $* started anyway"; fi
}
refused 2 "--tls-cert and --tls-key go together" --tls-cert "$work/shop.crt"
refused 1 "cannot read $work/none.crt" --tls-cert "$work/none.crt" --tls-key "$work/shop.key"
# A device or a huge file given by mistake is not read to its end.
refused 1 "cannot read /dev/zero: not a regular file" --tls-cert /dev/zero --tls-key "$work/shop.key"
head -c 1100000 /dev/zero > "$work/huge.crt"
refused 1 "cannot read $work/huge.crt: larger than" --tls-cert "$work/huge.crt" --tls-key "$work/shop.key"
refused 1 "the key $key does not belong to the certificate $work/shop.crt" --tls-cert "$work/shop.crt" --tls-key "$key"
chmod 644 "$work/shop.key"
refused 1 "can be read by every user" --tls-cert "$work/shop.crt" --tls-key "$work/shop.key"
printf 'not a certificate\n' > "$crt"
refused 1 "$crt holds no PEM certificate" --tls
test "$(cat "$crt")" = "not a certificate" || fail "a broken certificate was replaced"
rm "$crt"
refused 1 "$key is there without $crt" --tls
if test -e "$crt"; then fail "a certificate was made beside a key that was there"; fi
cmp -s "$key" "$work/key.before" || fail "the key was replaced"
exit 0
