#!/usr/bin/env bash
# fuzz/run.sh BUILD_DIR SECONDS: runs each fuzz target on its corpus (fuzz/corpus/<target>/),
# with its dictionary (fuzz/dict/<target>.dict) when there is one. Every
# fuzz/fuzz_*.cpp must have its built target and its corpus; a run that finds
# a crash or a timeout fails (leaks are the replay's in `make test`, under LSan).
set -euo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS} seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
export QT_QPA_PLATFORM=offscreen
fail() { echo "fuzz/run.sh: $*" >&2; exit 1; }
sources=("$here"/fuzz_*.cpp)
[ -e "${sources[0]}" ] || fail "no fuzz targets in $here"
for src in "${sources[@]}"; do
  name=$(basename "$src" .cpp)
  bin="$build/fuzz/$name"
  [ -f "$bin" ] && [ -x "$bin" ] || fail "$bin is not built (make fuzz builds it)"
  corpus="$here/corpus/$name"
  [ -n "$(ls -A "$corpus" 2>/dev/null)" ] || fail "the corpus $corpus is missing or empty"
  dict=()
  [ -f "$here/dict/$name.dict" ] && dict=(-dict="$here/dict/$name.dict")
  work=$(mktemp -d)
  echo "== $name for ${seconds}s"
  rc=0
  "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -detect_leaks=0 "${dict[@]}" -artifact_prefix="$work/" \
    "$work" "$corpus" > "$work/log" 2>&1 || rc=$?
  tail -n 3 "$work/log"
  [ "$rc" = 0 ] || { tail -n 40 "$work/log"; fail "$name found a fault (exit $rc; input kept in $work)"; }
  rm -rf "$work"
done
