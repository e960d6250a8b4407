#!/bin/sh
# setup_trigger.sh [KXQM [EXAMPLES]]: makes DEMO.QUEUE on DEMO.QM trigger the
# application examples/triggered_app.rexx through process DEMO.APP when
# its first message arrives.
# With no arguments it uses build/bin/kxqm (else kxqm on the PATH) and this
# repository's examples/ (setup_defaults.sh), so it runs by hand as well.
set -eu
. "$(dirname "$0")/setup_defaults.sh"
"$kxqm" define-process DEMO.QM DEMO.APP --appl-type script \
  --appl-id "$examples/triggered_app.rexx" --description "drains DEMO.QUEUE" >/dev/null
"$kxqm" alter DEMO.QM DEMO.QUEUE --trigger on --trigger-type first \
  --initiation-queue KX.DEFAULT.INITIATION.QUEUE --process DEMO.APP \
  --trigger-data demo-data >/dev/null
