#!/bin/sh
# setup_remote.sh [KXQM [EXAMPLES]]: gives DEMO.QM a transmission queue DEMO.QM2
# and a remote queue DEMO.REMOTE for DEMO.TARGET on queue manager DEMO.QM2.
# With no arguments it uses build/bin/kxqm (else kxqm on the PATH) and this
# repository's examples/ (setup_defaults.sh), so it runs by hand as well.
set -eu
. "$(dirname "$0")/setup_defaults.sh"
"$kxqm" define DEMO.QM DEMO.QM2 --usage transmission >/dev/null
"$kxqm" define DEMO.QM DEMO.REMOTE --type remote --remote-queue DEMO.TARGET \
  --remote-qmgr DEMO.QM2 >/dev/null
