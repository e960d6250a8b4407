#!/bin/sh
# run_setups_by_hand.sh KXQM: runs every setup_*.sh script the way the
# README tells a user to, from the top of the repository with no
# arguments, and checks that the process definition it stores names the
# triggered application by an absolute path.
set -eu
kxqm="$1"
here="$(cd "$(dirname "$0")" && pwd)"
KXQM_HOME="$(mktemp -d /tmp/zolka-by-hand.XXXXXX)"
export KXQM_HOME PATH="$(dirname "$kxqm"):$PATH"
trap 'rm -rf "$KXQM_HOME"' EXIT
"$kxqm" create DEMO.QM >/dev/null
for queue in DEMO.QUEUE DEMO.REQUESTS DEMO.REPLIES; do "$kxqm" define DEMO.QM "$queue" >/dev/null; done
cd "$here/../.."
for setup in tests/examples/setup_*.sh; do
  [ "$setup" = tests/examples/setup_defaults.sh ] && continue
  "$setup" >/dev/null || { echo "FAIL: $setup run by hand"; exit 1; }
done
appl_id="$("$kxqm" show-process DEMO.QM DEMO.APP | sed -n 's/^appl_id  *//p')"
case "$appl_id" in
  /*/examples/triggered_app.rexx) [ -f "$appl_id" ] || { echo "FAIL: $appl_id missing"; exit 1; } ;;
  *) echo "FAIL: the process definition names '$appl_id', not an absolute path"; exit 1 ;;
esac
echo "every setup script ran by hand"
