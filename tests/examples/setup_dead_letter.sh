#!/bin/sh
# setup_dead_letter.sh [KXQM [EXAMPLES]]: sends two messages from queue manager
# DEMO.OTHER to DEMO.TARGET on DEMO.QM before that queue exists, so that
# the channel puts them on DEMO.QM's dead-letter queue; then defines it.
# With no arguments it uses build/bin/kxqm (else kxqm on the PATH) and this
# repository's examples/ (setup_defaults.sh), so it runs by hand as well.
set -eu
. "$(dirname "$0")/setup_defaults.sh"
"$kxqm" create DEMO.OTHER >/dev/null
"$kxqm" define DEMO.OTHER DEMO.QM --usage transmission >/dev/null
"$kxqm" define DEMO.OTHER DEMO.REMOTE --type remote --remote-queue DEMO.TARGET \
  --remote-qmgr DEMO.QM >/dev/null
regina "$here/load_messages.rexx" DEMO.OTHER DEMO.REMOTE 2
"$kxqm" channel DEMO.OTHER DEMO.QM DEMO.QM
"$kxqm" define DEMO.QM DEMO.TARGET >/dev/null
