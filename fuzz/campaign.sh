#!/usr/bin/env bash
# fuzz/campaign.sh BUILD_DIR [TARGET...]
#
# Fuzzes each target (all fuzz targets in BUILD_DIR/fuzz when none are named)
# until its coverage has stopped growing, unattended:
#   - a target runs at least MIN_SECONDS in all, and stops once libFuzzer's
#     `cov:` figure has not grown for PLATEAU_SECONDS (and at the latest after
#     MAX_SECONDS, when that is set);
#   - crashes, leaks, timeouts and out-of-memory inputs do not stop it: each
#     is saved and the run goes on, until MAX_FINDINGS of them (a target that
#     keeps failing needs fixing, not more fuzzing);
#   - one libFuzzer worker per target, one target at a time (PARALLEL=2: two).
# Each target works on a corpus of its own (BUILD_DIR/campaign/<target>/corpus)
# seeded from fuzz/corpus/<target>/, with fuzz/dict/<target>.dict when there
# is one, and logs to BUILD_DIR/campaign/<target>.log. Findings are minimised
# where libFuzzer can and copied to fuzz/regressions/<target>/, which
# `make test` replays. At the end a table gives per target: time, executions,
# final coverage (cov and ft) and findings.
#
# Settings (environment):
#   MIN_SECONDS=1800 PLATEAU_SECONDS=600 MAX_SECONDS=0 (no limit) PARALLEL=1
#   NICE=0 (e.g. 19 on a shared machine)  TIMEOUT=60 (seconds per input)
#   RSS_LIMIT_MB=2048  MAX_LEN=0 (libFuzzer's choice)  MAX_FINDINGS=20
#   DETECT_LEAKS=1  MERGE_BACK=0 (1: merge what was found into fuzz/corpus/)
#   POLL_SECONDS=10  MINIMIZE_SECONDS=60 (per finding)
# Short trial:  MIN_SECONDS=120 PLATEAU_SECONDS=60 fuzz/campaign.sh build-fuzz fuzz_ini
set -uo pipefail

if [ $# -lt 1 ]; then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
shift
here=$(cd "$(dirname "$0")" && pwd)

MIN_SECONDS=${MIN_SECONDS:-1800}
PLATEAU_SECONDS=${PLATEAU_SECONDS:-600}
MAX_SECONDS=${MAX_SECONDS:-0}
PARALLEL=${PARALLEL:-1}
NICE=${NICE:-0}
TIMEOUT=${TIMEOUT:-60}
RSS_LIMIT_MB=${RSS_LIMIT_MB:-2048}
MAX_LEN=${MAX_LEN:-0}
MAX_FINDINGS=${MAX_FINDINGS:-20}
DETECT_LEAKS=${DETECT_LEAKS:-1}
MERGE_BACK=${MERGE_BACK:-0}
POLL_SECONDS=${POLL_SECONDS:-10}
MINIMIZE_SECONDS=${MINIMIZE_SECONDS:-60}

export QT_QPA_PLATFORM=offscreen
out="$build/campaign"
mkdir -p "$out"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/fuzz_*; do
    [ -f "$bin" ] && [ -x "$bin" ] && targets+=("$(basename "$bin")")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "campaign: no fuzz targets in $build/fuzz (build them with make fuzz)" >&2
  exit 2
fi
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$t" ]; then
    echo "campaign: $build/fuzz/$t is not built" >&2
    exit 2
  fi
done

# The executions and the last "cov: N ft: M" figures of the fork-mode parent
# ("#N: cov: ..."; the logs of failed workers it copies in have no colon there).
last_status() { # log -> "execs cov ft"
  grep -aE '^#[0-9]+: cov: [0-9]+ ft: [0-9]+' "$1" | tail -n 1 |
    sed -E 's/^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+).*/\1 \2 \3/'
}

findings_in() { # artifact dir -> count
  find "$1" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) |
    wc -l
}

# Copies each finding to fuzz/regressions/<target>/, minimised where libFuzzer
# can (crashes and leaks, MINIMIZE_SECONDS each) and named after what is kept,
# so that findings minimising to the same input are kept once.
keep_findings() { # target artifact-dir log
  local t=$1 dir=$2 log=$3 f name kind small sum dest
  mkdir -p "$here/regressions/$t"
  for f in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    kind=${name%%-*}
    small="$dir/min/$name"
    mkdir -p "$dir/min"
    if [ ! -s "$small" ]; then
      case $kind in
      crash | leak)
        echo "== minimising $name" >>"$log"
        nice -n "$NICE" "$build/fuzz/$t" -minimize_crash=1 -max_total_time="$MINIMIZE_SECONDS" \
          -timeout="$TIMEOUT" -rss_limit_mb="$RSS_LIMIT_MB" -detect_leaks="$DETECT_LEAKS" \
          -exact_artifact_path="$small" "$f" >>"$log" 2>&1
        ;;
      esac
      [ -s "$small" ] || cp "$f" "$small"
    fi
    sum=$(sha1sum "$small" | cut -d' ' -f1)
    dest="$here/regressions/$t/$kind-$sum"
    [ -e "$dest" ] && continue
    cp "$small" "$dest"
    echo "   $t: finding $name -> fuzz/regressions/$t/$kind-$sum"
  done
}

run_target() { # target
  local t=$1
  local bin="$build/fuzz/$t" dir="$out/$t" log="$out/$t.log"
  local corpus="$dir/corpus" artifacts="$dir/artifacts"
  mkdir -p "$corpus" "$artifacts" "$here/corpus/$t"
  : >"$log"
  local args=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout="$TIMEOUT"
    -rss_limit_mb="$RSS_LIMIT_MB" -detect_leaks="$DETECT_LEAKS" -artifact_prefix="$artifacts/"
    -print_final_stats=1)
  [ -f "$here/dict/$t.dict" ] && args+=(-dict="$here/dict/$t.dict")
  [ "$MAX_LEN" -gt 0 ] && args+=(-max_len="$MAX_LEN")

  local start now cov=0 best=-1 grew status pid stop=""
  start=$(date +%s)
  grew=$start
  # Its own process group, so that stopping it stops its worker too; its
  # scratch files stay under the campaign folder.
  mkdir -p "$dir/tmp"
  TMPDIR="$dir/tmp" setsid nice -n "$NICE" "$bin" "${args[@]}" "$corpus" "$here/corpus/$t" >>"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep "$POLL_SECONDS"
    now=$(date +%s)
    status=$(last_status "$log")
    if [ -n "$status" ]; then
      cov=$(echo "$status" | cut -d' ' -f2)
      if [ "$cov" -gt "$best" ]; then
        best=$cov
        grew=$now
      fi
    fi
    if [ $((now - start)) -ge "$MIN_SECONDS" ] && [ $((now - grew)) -ge "$PLATEAU_SECONDS" ]; then
      stop="coverage flat for $((now - grew))s"
    elif [ "$MAX_SECONDS" -gt 0 ] && [ $((now - start)) -ge "$MAX_SECONDS" ]; then
      stop="time limit"
    elif [ "$(findings_in "$artifacts")" -ge "$MAX_FINDINGS" ]; then
      stop="$MAX_FINDINGS findings"
    fi
    if [ -n "$stop" ]; then
      # The parent first, so that it does not count its interrupted worker as
      # a crash; then whatever is left of the group.
      kill -INT "$pid" 2>/dev/null
      for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
      done
      kill -KILL -- "-$pid" 2>/dev/null
      break
    fi
  done
  wait "$pid" 2>/dev/null
  rm -rf "$dir/tmp"
  local seconds=$(($(date +%s) - start))
  echo "== stopped: ${stop:-libFuzzer ended by itself} after ${seconds}s" >>"$log"

  keep_findings "$t" "$artifacts" "$log"
  if [ "$MERGE_BACK" = 1 ]; then
    echo "== merging into fuzz/corpus/$t" >>"$log"
    nice -n "$NICE" "$bin" -merge=1 -timeout="$TIMEOUT" -rss_limit_mb="$RSS_LIMIT_MB" -detect_leaks=0 \
      "$here/corpus/$t" "$corpus" >>"$log" 2>&1
  fi

  status=$(last_status "$log")
  read -r execs cov ft <<<"${status:-0 0 0}"
  # What libFuzzer itself counted: a worker that died without leaving an
  # input behind (killed from outside, say) shows here and not as a file.
  local counted
  counted=$(grep -aoE '^#[0-9]+: cov: .*oom/timeout/crash: [0-9]+/[0-9]+/[0-9]+' "$log" | tail -n 1 |
    sed -E 's|.*oom/timeout/crash: ||')
  local crash leak timeout oom
  crash=$(find "$artifacts" -maxdepth 1 -name 'crash-*' | wc -l)
  leak=$(find "$artifacts" -maxdepth 1 -name 'leak-*' | wc -l)
  timeout=$(find "$artifacts" -maxdepth 1 -name 'timeout-*' | wc -l)
  oom=$(find "$artifacts" -maxdepth 1 -name 'oom-*' | wc -l)
  printf '%s %s %s %s %s %s %s %s %s %s\n' "$t" "$seconds" "$execs" "$cov" "$ft" "$crash" "$leak" "$timeout" \
    "$oom" "${counted:-0/0/0}" >"$dir/result"
  echo "== $t done: ${seconds}s, $execs executions, cov $cov ft $ft, findings $crash/$leak/$timeout/$oom" \
    "(crash/leak/timeout/oom; ${stop:-ended})"
}

echo "== campaign: ${#targets[@]} targets, at least ${MIN_SECONDS}s each, until coverage is flat for" \
  "${PLATEAU_SECONDS}s; $PARALLEL at a time; logs in $out/"
running=0
for t in "${targets[@]}"; do
  rm -f "$out/$t/result"
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n
    running=$((running - 1))
  fi
  echo "== $t started $(date -u +%H:%M:%S)"
  run_target "$t" &
  running=$((running + 1))
done
wait

echo
printf '%-20s %8s %12s %8s %8s %-24s %s\n' target time executions cov ft "crash/leak/timeout/oom" \
  "libFuzzer oom/timeout/crash"
total=0
for t in "${targets[@]}"; do
  if [ -f "$out/$t/result" ]; then
    read -r _ seconds execs cov ft crash leak timeout oom counted <"$out/$t/result"
    printf '%-20s %7ss %12s %8s %8s %-24s %s\n' "$t" "$seconds" "$execs" "$cov" "$ft" \
      "$crash/$leak/$timeout/$oom" "$counted"
    total=$((total + crash + leak + timeout + oom))
    [ "$counted" = 0/0/0 ] || [ $((crash + leak + timeout + oom)) -gt 0 ] || total=$((total + 1))
  else
    printf '%-20s did not finish (see %s)\n' "$t" "$out/$t.log"
    total=$((total + 1))
  fi
done
[ "$total" -eq 0 ] && echo "no findings" || echo "$total findings: see fuzz/regressions/ and the logs"
[ "$total" -eq 0 ]
