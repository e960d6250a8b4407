#!/bin/sh
# setup_events.sh KXQM EXAMPLES: switches DEMO.QM's events on and defines
# the queues event_monitor.rexx provokes events on.
set -eu
kxqm="$1"
"$kxqm" alter-qmgr DEMO.QM --inhibit-events enabled --local-events enabled \
  --performance-events enabled >/dev/null
"$kxqm" define DEMO.QM DEMO.LOCKED --put inhibited >/dev/null
"$kxqm" define DEMO.QM DEMO.SMALL --max-depth 3 --depth-high-event enabled \
  --depth-high-limit 60 >/dev/null
