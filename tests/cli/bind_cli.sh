#!/usr/bin/env bash
# dotsign-cli bind: a text zone fed by a data file renders as the same text set by hand,
# follows the file when it changes, is checked before sending, and unbinds.
set -euo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/samples/Project" "$work/bound"
cp -r "$src/samples/Project" "$work/typed"
bound="$work/bound/Project.kvp" typed="$work/typed/Project.kvp"

printf '{"gold": 485.3, "silver": "5.80"}\n' > "$work/bound/gold.json"
out=$("$cli" bind "$bound" --program 1 --zone 1 --file gold.json --field gold --template '今日金价 {} 元/克')
grep -q '^shows: 今日金价 485.3 元/克$' <<<"$out"

"$cli" dump "$bound" | python3 -c '
import json, sys
z = json.load(sys.stdin)["programs"][0]["zones"][0]
assert z["binding"] == {"file": "gold.json", "field": "gold", "template": "今日金价 {} 元/克"}, z
assert "webEditable" not in z, z'

# The bound zone renders exactly as the same text typed into the zone.
"$cli" set-text "$typed" --program 1 --zone 1 --text '今日金价 485.3 元/克'
"$cli" render "$bound" --program 1 --zone 1 --out "$work/bound.png" > /dev/null
"$cli" render "$typed" --program 1 --zone 1 --out "$work/typed.png" > /dev/null
cmp "$work/bound.png" "$work/typed.png"

# A script rewrites the data file; the next rendering shows the new value.
printf '{"gold": 490, "silver": "5.80"}\n' > "$work/bound/gold.json.new"
mv "$work/bound/gold.json.new" "$work/bound/gold.json"
"$cli" set-text "$typed" --program 1 --zone 1 --text '今日金价 490 元/克'
"$cli" render "$bound" --program 1 --zone 1 --out "$work/bound.png" > /dev/null
"$cli" render "$typed" --program 1 --zone 1 --out "$work/typed.png" > /dev/null
cmp "$work/bound.png" "$work/typed.png"

# A missing data file is an error of the pre-send check; the binding stays.
rm "$work/bound/gold.json"
set +e
"$cli" check "$bound" --json > "$work/check.json"
status=$?
set -e
test "$status" = 1
python3 - "$work/check.json" <<'PY'
import json, sys
found = json.load(open(sys.argv[1]))
found = found.get("findings", found) if isinstance(found, dict) else found
assert any(f["code"] == "data-file-missing" and f["program"] == 1 and f["zone"] == 1 for f in found), found
PY

# Binding to a file that is not there yet is kept, with a note; --file '' unbinds.
"$cli" bind "$bound" --program 1 --zone 1 --file later.txt 2> "$work/note.txt"
grep -q 'not shown yet' "$work/note.txt"
"$cli" bind "$bound" --program 1 --zone 1 --file '' --editable yes | grep -q 'its own text, editable'
"$cli" check "$bound" > /dev/null

# Refusals: usage (2) and zones that cannot be bound (1), the project untouched.
before=$(md5sum < "$bound")
expect() { local want=$1; shift; set +e; "$cli" "$@" > /dev/null 2>&1; local got=$?; set -e
  [ "$got" = "$want" ] || { echo "expected exit $want, got $got: $*" >&2; exit 1; }; }
expect 2 bind "$bound" --program 1 --zone 1
expect 2 bind "$bound" --program 1 --zone 1 --editable maybe
expect 2 bind "$bound" --program 1 --zone 1 --field gold --editable yes
expect 2 bind "$bound" --program 9 --zone 1 --file x.txt
expect 1 bind "$bound" --program 2 --zone 1 --file x.txt
expect 1 bind "$bound" --program 1 --zone 1 --file x.txt --template "$(printf 'a\nb')"
test "$(md5sum < "$bound")" = "$before"
