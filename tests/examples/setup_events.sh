#!/bin/sh
# setup_events.sh [KXQM [EXAMPLES]]: switches DEMO.QM's events on and defines
# the queues event_monitor.rexx provokes events on.
# With no arguments it uses build/bin/kxqm (else kxqm on the PATH) and this
# repository's examples/ (setup_defaults.sh), so it runs by hand as well.
set -eu
. "$(dirname "$0")/setup_defaults.sh"
"$kxqm" alter-qmgr DEMO.QM --inhibit-events enabled --local-events enabled \
  --performance-events enabled >/dev/null
"$kxqm" define DEMO.QM DEMO.LOCKED --put inhibited >/dev/null
"$kxqm" define DEMO.QM DEMO.SMALL --max-depth 3 --depth-high-event enabled \
  --depth-high-limit 60 >/dev/null
