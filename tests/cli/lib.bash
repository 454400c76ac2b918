# Shared by the command-line test scripts (sourced; not a test itself, hence not *.sh).
#   fail MESSAGE...         ends the test with the message on stderr
#   expect_fail COMMAND...  runs COMMAND and fails the test when it succeeds
#                           (a bare `! COMMAND` never stops a script under set -e)
#   skip REASON...          ends the test as skipped (exit 77), for what a
#                           machine may truly lack; never for what the project installs
#   record_card NAME ARGS...  starts `dotsign-cli sim ARGS` recording to $work/NAME.log,
#                           its port in $work/NAME.port (uses $cli, $work, pids)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
expect_fail() {
    if "$@"; then fail "succeeded, but must fail: $*"; fi
}
skip() {
    echo "SKIP: $*"
    exit 77
}
# The ser2net that scripts/install-deps.sh installs; a missing one fails the test.
ser2net_program() {
    command -v ser2net || { [ -x /usr/sbin/ser2net ] && echo /usr/sbin/ser2net; } ||
        fail "ser2net is not installed (scripts/install-deps.sh installs it)"
}
record_card() {
    local name=$1
    shift
    "$cli" sim "$@" --record "$work/$name.log" > "$work/$name.out" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/$name.out" ] && break; sleep 0.1; done
    head -n 1 "$work/$name.out" > "$work/$name.port"
    test -e "$(cat "$work/$name.port")"
}
