#!/usr/bin/env bash
# Runs the test broker of broker.bash for a test program:
#   run_broker.sh DIR PORT [USER PASSWORD]...
# prints "ready PORT PID" (the broker's process) once it listens, and stops it on SIGTERM or when its
# standard input closes (the test program ended without stopping it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../cli/lib.bash"
. "$here/broker.bash"
DOTSIGN_SRC=${DOTSIGN_SRC:-$(cd "$here/../.." && pwd)}
dir=$1 BROKER_FIXED_PORT=$2
shift 2
broker_accounts "$@"
trap 'broker_stop; exit 0' TERM INT
broker_start "$dir"
echo "ready $BROKER_PORT $BROKER_PID"
# Wakes when the test closes our standard input, or on SIGTERM.
while read -r -t 1 _ || [ $? -gt 128 ]; do
    kill -0 "$BROKER_PID" 2> /dev/null || { echo "mosquitto ended: $(cat "$dir/broker.log")" >&2; exit 1; }
done
broker_stop
