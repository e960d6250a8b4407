#!/bin/sh
# setup_dead_letter.sh KXQM EXAMPLES: sends two messages from queue manager
# DEMO.OTHER to DEMO.TARGET on DEMO.QM before that queue exists, so that
# the channel puts them on DEMO.QM's dead-letter queue; then defines it.
set -eu
kxqm="$1"
here="$(cd "$(dirname "$0")" && pwd)"
"$kxqm" create DEMO.OTHER >/dev/null
"$kxqm" define DEMO.OTHER DEMO.QM --usage transmission >/dev/null
"$kxqm" define DEMO.OTHER DEMO.REMOTE --type remote --remote-queue DEMO.TARGET \
  --remote-qmgr DEMO.QM >/dev/null
regina "$here/load_messages.rexx" DEMO.OTHER DEMO.REMOTE 2
"$kxqm" channel DEMO.OTHER DEMO.QM DEMO.QM
"$kxqm" define DEMO.QM DEMO.TARGET >/dev/null
