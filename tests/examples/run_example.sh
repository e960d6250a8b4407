#!/bin/sh
# run_example.sh KXQM EXAMPLE [ARGS...]: runs one REXX example against a
# fresh embedded queue manager DEMO.QM with the queues the examples use.
# SETUP names a script beside this one that adds what an example needs
# (called with kxqm's path and the examples directory); then DEMO.QUEUE is
# preloaded with messages when LOAD is set (a count).
set -eu
kxqm="$1"; example="$2"; shift 2
here="$(cd "$(dirname "$0")" && pwd)"
KXQM_HOME="$(mktemp -d /tmp/zolka-example.XXXXXX)"
export KXQM_HOME
trap 'rm -rf "$KXQM_HOME"' EXIT
"$kxqm" create DEMO.QM >/dev/null
for queue in DEMO.QUEUE DEMO.REQUESTS DEMO.REPLIES; do
  "$kxqm" define DEMO.QM "$queue" >/dev/null
done
if [ -n "${SETUP:-}" ]; then
  "$here/$SETUP" "$kxqm" "$(cd "$(dirname "$example")" && pwd)"
fi
if [ -n "${LOAD:-}" ]; then
  regina "$here/load_messages.rexx" DEMO.QM DEMO.QUEUE "$LOAD"
fi
regina "$example" "$@"
