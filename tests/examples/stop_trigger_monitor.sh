#!/bin/sh
# stop_trigger_monitor.sh KXQM EXAMPLE: runs the trigger monitor as a
# service (seconds 0: it waits for ever) and stops it with SIGTERM once it
# waits on its initiation queue; it must end at once, cleanly, with return
# code 0, having closed its queue and disconnected.
set -eu
kxqm="$1"; example="$2"
KXQM_HOME="$(mktemp -d /tmp/zolka-example.XXXXXX)"
export KXQM_HOME
out="$KXQM_HOME/monitor.out"
trap 'rm -rf "$KXQM_HOME"' EXIT
"$kxqm" create DEMO.QM >/dev/null
regina "$example" DEMO.QM KX.DEFAULT.INITIATION.QUEUE 0 >"$out" 2>&1 &
monitor=$!
# Wait (bounded) until the monitor holds its queue open for input.
tries=0
until "$kxqm" show DEMO.QM KX.DEFAULT.INITIATION.QUEUE | grep -q '^open_input  *1$'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ]; then echo "FAIL: the monitor never opened its queue"; exit 1; fi
  sleep 0.1
done
kill -TERM "$monitor"
status=0
wait "$monitor" || status=$?
cat "$out"
[ "$status" -eq 0 ] || { echo "FAIL: the monitor ended with status $status"; exit 1; }
"$kxqm" show DEMO.QM KX.DEFAULT.INITIATION.QUEUE | grep -q '^open_input  *0$' ||
  { echo "FAIL: the queue is still open"; exit 1; }
echo "the monitor stopped cleanly"
