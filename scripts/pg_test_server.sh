#!/bin/sh
# pg_test_server.sh: a throw-away PostgreSQL server on loopback for the
# queue manager's tests and benchmarks.
#
#   pg_test_server.sh start DIR      makes a cluster in DIR (new or empty),
#                                    starts it on a free port, creates the
#                                    role and database the tests use, and
#                                    writes DIR/env: shell exports of
#                                    ZOLKA_TEST_PG_URL (no password in it),
#                                    PGPASSFILE and ZOLKA_TEST_PG_DIR
#   pg_test_server.sh stop DIR       stops the server and removes DIR
#   pg_test_server.sh restart DIR [fast|immediate]
#                                    stops the server (immediate: as in a
#                                    crash) and starts it again on its port
#
# The cluster belongs to an unprivileged user: run as root, the system user
# 'postgres' owns it and the server runs as that user; run as anyone else,
# it is that user's own.  Its socket lives in DIR, clients of the tests come
# in over TCP on 127.0.0.1 with a password that only the password file holds.
# Set PG_TEST_FSYNC=on for benchmarks; tests run with fsync off, which only
# matters when the machine itself goes down.
set -eu

usage() {
  echo "usage: $0 start|stop|restart DIR [fast|immediate]" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action="$1"
dir="$2"

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir="$d"; fi
done
if [ -z "$bindir" ]; then
  echo "pg_test_server: no PostgreSQL server programs found (apt-get install postgresql)" >&2
  exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  as_owner() { runuser -u postgres -- "$@"; }
else
  owner="$(id -un)"
  as_owner() { "$@"; }
fi

data="$dir/data"
log="$dir/server.log"

pg_ctl_start() {
  as_owner "$bindir/pg_ctl" -D "$data" -l "$log" -w -t 60 -s start
}

case "$action" in
start)
  # A new directory, or an empty one (as mktemp -d makes).
  if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
    echo "pg_test_server: $dir is not empty" >&2
    exit 1
  fi
  mkdir -p "$dir"
  chmod 0700 "$dir"
  [ "$owner" = "$(id -un)" ] || chown "$owner" "$dir"
  password="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  pwfile="$dir/initdb.pw"
  ( umask 077; printf '%s\n' "$password" >"$pwfile" )
  [ "$owner" = "$(id -un)" ] || chown "$owner" "$pwfile"
  as_owner "$bindir/initdb" -D "$data" -U kxadmin --pwfile="$pwfile" -A scram-sha-256 \
    --auth-local=trust -E UTF8 --no-instructions >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  rm -f "$pwfile"
  fsync="${PG_TEST_FSYNC:-off}"
  started=""
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$(( 20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 30000 ))
    if ss -Hltn "sport = :$port" 2>/dev/null | grep -q .; then continue; fi
    cat >"$data/postgresql.auto.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
max_connections = 300
fsync = $fsync
full_page_writes = $fsync
log_min_messages = warning
EOF
    if pg_ctl_start; then
      started=yes
      break
    fi
  done
  if [ -z "$started" ]; then
    echo "pg_test_server: the server did not start; see $log" >&2
    tail -n 20 "$log" >&2 || true
    exit 1
  fi
  # The role and database of the tests; the password reaches clients only
  # through the password file.
  as_owner "$bindir/../bin/psql" -q -h "$dir" -p "$port" -U kxadmin -d postgres \
    -v ON_ERROR_STOP=1 -v pw="$password" >/dev/null <<'EOF'
CREATE ROLE kxtest LOGIN PASSWORD :'pw';
CREATE DATABASE kxtest OWNER kxtest;
EOF
  # Any port of this host: tests reach the server through relays of their own.
  ( umask 077; printf '127.0.0.1:*:kxtest:kxtest:%s\n' "$password" >"$dir/pgpass" )
  cat >"$dir/env" <<EOF
ZOLKA_TEST_PG_URL='postgresql://kxtest@127.0.0.1:$port/kxtest'
PGPASSFILE='$dir/pgpass'
ZOLKA_TEST_PG_DIR='$dir'
export ZOLKA_TEST_PG_URL PGPASSFILE ZOLKA_TEST_PG_DIR
EOF
  cat "$dir/env"
  ;;
stop)
  if [ -d "$data" ]; then
    as_owner "$bindir/pg_ctl" -D "$data" -w -t 60 -s -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
restart)
  mode="${3:-fast}"
  case "$mode" in fast|immediate) ;; *) usage ;; esac
  as_owner "$bindir/pg_ctl" -D "$data" -w -t 60 -s -m "$mode" stop
  pg_ctl_start
  ;;
*)
  usage
  ;;
esac
