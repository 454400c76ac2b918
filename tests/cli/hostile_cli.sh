#!/usr/bin/env bash
# Hostile arguments for every command that takes a path or a value: empty,
# a folder, a FIFO, a device, a symbolic-link loop, 120 kB of text (the
# kernel refuses one argument over 128 kB), bytes that
# are not UTF-8, an option-like word. Each ends at once with a non-zero exit
# and a message from dotsign-cli as its last line; none hangs, crashes or
# replaces a FIFO or a device it was pointed at.
set -uo pipefail
cli=${DOTSIGN_CLI:?} src=${DOTSIGN_SRC:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/samples/Project" "$work/p"
mkdir -p "$work/p/ExtFile" "$work/folder"
kvp="$work/p/Project.kvp"
mkfifo "$work/fifo"
ln -s loop-b "$work/loop-a"
ln -s loop-a "$work/loop-b"
# A null device of our own, so a fault can never touch the system's.
device=
if mknod "$work/device" c 1 3 2>/dev/null; then device="$work/device"; fi
"$cli" export "$kvp" --out "$work/ok.kv" > /dev/null || { echo "export of the sample failed"; exit 1; }
huge=$(head -c 120000 /dev/zero | tr '\0' 'x')
notutf8=$(printf 'bad\xff\xfe\xc3(name')

failures=0
hostile() { # hostile ARGS...: must be refused quickly and cleanly
    local rc=0
    timeout 60 "$cli" "$@" > "$work/out" 2> "$work/err" < /dev/null || rc=$?
    local shown
    shown=$(printf '%s ' "$@" | cut -c1-120)
    if [ "$rc" -eq 0 ]; then echo "accepted: $shown"; failures=$((failures + 1)); return; fi
    if [ "$rc" -eq 124 ]; then echo "hung: $shown"; failures=$((failures + 1)); return; fi
    if [ "$rc" -gt 128 ] || grep -q -E "AddressSanitizer|runtime error|Aborted" "$work/err"; then
        echo "crashed ($rc): $shown"; failures=$((failures + 1)); return
    fi
    if ! tail -n 1 "$work/err" | grep -q "^dotsign-cli: "; then
        echo "no message: $shown: $(head -c 300 "$work/err")"; failures=$((failures + 1)); return
    fi
    if grep -q -E "^Q[A-Za-z]+(::|:)" "$work/err"; then
        echo "library warning: $shown: $(head -c 300 "$work/err")"; failures=$((failures + 1))
    fi
}

bad_paths=("" "$work/folder" "$work/fifo" "$work/loop-a" "$work/missing.kvp" "$huge" "$notutf8" --bogus)
[ -n "$device" ] && bad_paths+=("$device")

for p in "${bad_paths[@]}"; do
    # As the project.
    hostile check "$p"
    hostile dump "$p"
    hostile estimate "$p"
    hostile export "$p" --out "$work/x.kv"
    hostile planes "$p" --program 1 --out "$work/x.png"
    hostile render "$p" --program 1 --zone 1 --out "$work/x.png"
    hostile resave "$p" "$work/y.kvp"
    hostile set-text "$p" --program 1 --zone 1 --text a
    hostile send "$p" --port "$work/fifo" --yes
    # As a file read.
    hostile decode "$p"
    hostile play "$p" --seconds 1 --out "$work/x.gif"
    hostile set-text "$kvp" --program 1 --zone 1 --file "$p"
    # As a value.
    hostile render "$kvp" --program "$p" --zone 1 --out "$work/x.png"
    hostile estimate "$kvp" --baud "$p"
    hostile frame power "$p"
    hostile send "$kvp" --port "$p" --yes
done

# As a file written: the node pointed at stays what it was. (An export
# replaces a link in its place rather than write where it leads, so the
# link loop is only offered to the project save and the recording.)
for t in "" "$work/folder" "$work/fifo" "$work/loop-a" ${device:+"$device"}; do
    [ "$t" = "$work/loop-a" ] || hostile export "$kvp" --out "$t"
    hostile resave "$kvp" "$t"
    [ "$t" = "$work/folder" ] || hostile play "$work/ok.kv" --seconds 1 --out "$t" # a folder takes PNG frames
done
mkfifo "$work/fifo.gif"
hostile play "$work/ok.kv" --seconds 1 --out "$work/fifo.gif"
[ -p "$work/fifo.gif" ] || { echo "the FIFO was replaced"; failures=$((failures + 1)); }
[ -p "$work/fifo" ] || { echo "the FIFO was replaced"; failures=$((failures + 1)); }
if [ -n "$device" ] && [ ! -c "$device" ]; then echo "the device was replaced"; failures=$((failures + 1)); fi
[ -L "$work/loop-a" ] || { echo "the link loop was replaced"; failures=$((failures + 1)); }

# The sample project came through every refusal untouched.
"$cli" check "$kvp" > /dev/null || { echo "the sample no longer checks"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || { echo "$failures hostile argument(s) not refused cleanly"; exit 1; }
