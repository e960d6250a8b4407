#!/bin/sh
# setup_remote.sh KXQM EXAMPLES: gives DEMO.QM a transmission queue DEMO.QM2
# and a remote queue DEMO.REMOTE for DEMO.TARGET on queue manager DEMO.QM2.
set -eu
kxqm="$1"
"$kxqm" define DEMO.QM DEMO.QM2 --usage transmission >/dev/null
"$kxqm" define DEMO.QM DEMO.REMOTE --type remote --remote-queue DEMO.TARGET \
  --remote-qmgr DEMO.QM2 >/dev/null
