#!/bin/sh
# setup_trigger.sh KXQM EXAMPLES: makes DEMO.QUEUE on DEMO.QM trigger the
# application examples/triggered_app.rexx through process DEMO.APP when
# its first message arrives.
set -eu
kxqm="$1"; examples="$2"
"$kxqm" define-process DEMO.QM DEMO.APP --appl-type script \
  --appl-id "$examples/triggered_app.rexx" --description "drains DEMO.QUEUE" >/dev/null
"$kxqm" alter DEMO.QM DEMO.QUEUE --trigger on --trigger-type first \
  --initiation-queue KX.DEFAULT.INITIATION.QUEUE --process DEMO.APP \
  --trigger-data demo-data >/dev/null
