#!/usr/bin/env bash
# How every subcommand reads its options: the refusals scripts check for
# (exit 2, one line on stderr, nothing on stdout), values and arguments that
# start with a dash, repeated options and options in any order.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/samples/Project" "$work/p"
mkdir -p "$work/p/ExtFile"
kvp="$work/p/Project.kvp"

refused() { # refused "MESSAGE" ARGS... (a MESSAGE ending in "*" gives its start)
    local want=$1 rc=0; shift
    "$cli" "$@" > "$work/out" 2> "$work/err" || rc=$?
    [ "$rc" -eq 2 ] || { echo "$*: exit status $rc"; exit 1; }
    [ ! -s "$work/out" ] || { echo "$*: wrote to stdout"; exit 1; }
    # shellcheck disable=SC2053 # the message is a pattern on purpose
    [[ "$(cat "$work/err")" == "dotsign-cli: "$want ]] || { echo "$*: said '$(cat "$work/err")'"; exit 1; }
}
refused "unknown option --bogus" check "$kvp" --bogus
refused "unknown option --bogus" check --bogus "$kvp" --json
refused "--json takes no value" check "$kvp" --json=1
refused "--out needs a value" export "$kvp" --out
refused "--program is required" render "$kvp" --zone 1 --out "$work/x.png"
refused "--program must be a number from 1 to 16" render "$kvp" --program 0 --zone 1 --out "$work/x.png"
refused "--address must be a number from 1 to 129" frame power on --address x

# A value is the word after its option, whatever it looks like.
"$cli" set-text "$kvp" --program 1 --zone 1 --text "-5 元"
"$cli" set-text "$kvp" --program 2 --zone 2 --text --zone
"$cli" dump "$kvp" | python3 -c '
import json, sys
d = json.load(sys.stdin)
assert d["programs"][0]["zones"][0]["zoneText"] == "-5 元\r\n", d["programs"][0]["zones"][0]["zoneText"]
assert d["programs"][1]["zones"][1]["zoneText"] == "--zone\r\n", d["programs"][1]["zones"][1]["zoneText"]
'
# A word with a single dash is an argument, never an option.
cp "$kvp" "$work/p/-copy.kvp"
(cd "$work/p" && "$cli" check -copy.kvp > /dev/null)
refused "usage: dotsign-cli frame *" frame light -1 0 0 0 1 1

# Options go anywhere, the last of a repeated one counts, "--name=value" is
# "--name value", and "--" ends the options.
every="53 4E 44 44 41 54 FF FF 01 53 4E 44 44 45 4E FF FF"
for args in "power on --address 129" "--address 129 power on" "power --address 5 on --address 129" \
    "power on --address=129" "--address 129 -- power on"; do
    # shellcheck disable=SC2086 # each case is several words
    test "$("$cli" frame $args)" = "$every" || { echo "frame $args"; exit 1; }
done
