#!/bin/bash
# systemd_units_test.sh KXQM: the example units in examples/systemd, as far
# as they can be tried without a running systemd: each passes
# `systemd-analyze verify`, and the command its ExecStart names (with its
# settings file read, the instance name put in, and the programs taken
# from this build) runs, does its work and, on SIGTERM as `systemctl
# stop` sends it, ends with status 0.
set -eu
kxqm="$1"
here="$(cd "$(dirname "$0")" && pwd)"
units="$here/../../examples/systemd"
work="$(mktemp -d /tmp/zolka-units.XXXXXX)"
KXQM_HOME="$work/home"
export KXQM_HOME
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A unit with the installed paths replaced by this build's.
local_unit() {
  sed -e "s|/usr/local/bin/kxqm|$kxqm|" \
      -e "s|/usr/local/share/doc/zolka/examples|$units/..|" \
      -e "s|^EnvironmentFile=/etc/zolka/\\(.*\\)-%i.conf|EnvironmentFile=$units/\\1-DEMO.conf|" \
      "$units/$1" >"$work/$2"
}

# Waits up to a minute for a file to contain a text.
wait_for() {
  for _ in $(seq 600); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Starts the ExecStart of a unit the way systemd would, in the background.
start_unit_command() {
  unit="$1"; conf="$2"; instance="$3"; log="$4"
  command="$(sed -n 's/^ExecStart=//p' "$unit" | sed "s/%i/$instance/g")"
  (
    # KEY=VALUE lines, the value the rest of the line, as systemd reads them.
    while IFS='=' read -r key value; do
      case "$key" in '' | '#'*) continue ;; esac
      export "$key=$value"
    done <"$conf"
    # ${KEY} is one word, $KEY is split at blanks, as in ExecStart.
    eval "exec $command"
  ) >"$log.out" 2>"$log.err" &
  pids="$pids $!"
  started=$!
}

stop_and_check() {
  name="$1"; log="$2"
  kill -TERM "$started"
  status=0
  wait "$started" || status=$?
  [ "$status" = 0 ] || fail "$name ended with $status on SIGTERM: $(cat "$log.err" "$log.out")"
}

for unit in zolka-channel@.service zolka-trigger-monitor@.service; do
  local_unit "$unit" "${unit/@/@DEMO}"
  SYSTEMD_LOG_LEVEL=warning systemd-analyze verify "$work/${unit/@/@DEMO}" >"$work/verify" 2>&1 ||
    fail "systemd-analyze verify $unit: $(cat "$work/verify")"
done

# The channel: moves what comes, and stops cleanly.
"$kxqm" create DEMO.QM >/dev/null
"$kxqm" create DEMO.QM2 >/dev/null
"$kxqm" define DEMO.QM DEMO.QM2 --usage transmission >/dev/null
"$kxqm" define DEMO.QM TO.QM2 --type remote --remote-queue ARRIVALS --remote-qmgr DEMO.QM2 \
  >/dev/null
"$kxqm" define DEMO.QM2 ARRIVALS >/dev/null
start_unit_command "$work/zolka-channel@DEMO.service" "$units/channel-DEMO.conf" DEMO "$work/channel"
"$kxqm" put DEMO.QM TO.QM2 "through the service" >/dev/null
for _ in $(seq 600); do
  [ "$("$kxqm" browse DEMO.QM2 ARRIVALS 2>/dev/null)" = "through the service" ] && break
  sleep 0.1
done
[ "$("$kxqm" browse DEMO.QM2 ARRIVALS 2>/dev/null)" = "through the service" ] ||
  fail "the channel service moved nothing: $(cat "$work/channel.err")"
stop_and_check "the channel" "$work/channel"
grep -q "moved 1 message" "$work/channel.out" || fail "the channel says: $(cat "$work/channel.out")"

# The trigger monitor: waits on the initiation queue, and stops cleanly.
start_unit_command "$work/zolka-trigger-monitor@DEMO.service" "$units/trigger-monitor-DEMO.conf" \
  DEMO "$work/monitor"
wait_for "$work/monitor.out" "monitoring KX.DEFAULT.INITIATION.QUEUE on DEMO.QM" ||
  fail "the trigger monitor did not start: $(cat "$work/monitor.out" "$work/monitor.err")"
stop_and_check "the trigger monitor" "$work/monitor"
grep -q "stopped by a signal" "$work/monitor.out" || fail "the monitor says: $(cat "$work/monitor.out")"
echo "the example units run and stop cleanly"
