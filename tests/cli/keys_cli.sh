#!/usr/bin/env bash
# dotsign-cli keys generate: the secret key readable by its owner alone (0600
# whatever the umask), the public key beside it, each file named by its first
# line; a second run refuses to replace the key the sites trust.
set -euo pipefail
cli=${DOTSIGN_CLI:?}
. "$(dirname "$0")/lib.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(umask 000 && "$cli" keys generate "$work/central") > "$work/out"
[ "$(cat "$work/out")" = "$work/central/signing.key
$work/central/signing.pub" ] || fail "unexpected output: $(cat "$work/out")"
[ "$(stat -c %a "$work/central/signing.key")" = 600 ] || fail "secret key mode $(stat -c %a "$work/central/signing.key")"
[ "$(stat -c %a "$work/central/signing.pub")" = 644 ] || fail "public key mode $(stat -c %a "$work/central/signing.pub")"
[ "$(head -n 1 "$work/central/signing.key")" = 'dotsign ed25519 secret key' ] || fail "secret key's first line"
[ "$(head -n 1 "$work/central/signing.pub")" = 'dotsign ed25519 public key' ] || fail "public key's first line"
[ "$(sed -n 2p "$work/central/signing.pub" | base64 -d | wc -c)" = 32 ] || fail "public key is not 32 bytes"
# The public key is the second half of the secret one.
[ "$(sed -n 2p "$work/central/signing.key" | base64 -d | tail -c 32 | base64)" = "$(sed -n 2p "$work/central/signing.pub")" ] ||
    fail "the public key is not the secret key's"

cp "$work/central/signing.key" "$work/before"
rc=0
"$cli" keys generate "$work/central" > "$work/out" 2> "$work/err" || rc=$?
[ "$rc" = 1 ] || fail "a second generate exited $rc"
grep -q 'signing.key' "$work/err" || fail "the refusal does not name the file: $(cat "$work/err")"
cmp -s "$work/before" "$work/central/signing.key" || fail "the key was replaced"

rc=0
"$cli" keys generate > /dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "keys generate without DIR exited $rc"
rc=0
"$cli" keys frobnicate "$work/x" > /dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "an unknown keys command exited $rc"
if [ -e "$work/x" ]; then fail "an unknown keys command made a folder"; fi
echo "keys_cli: ok"
