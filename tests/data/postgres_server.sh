#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PostgreSQL server of the database tests and benchmarks: a fresh cluster in a
# temporary folder, listening only on a Unix socket in that folder.
#   postgres_server.sh start RECORD   starts one; RECORD receives the folder's path
#   postgres_server.sh stop RECORD    stops it and removes the folder
# The tests' server skips syncing to disk; TARNWICK_PG_DURABLE=1 keeps the server's
# default durability (fsync on), for the benchmarks that time what a user meets.
# Run as root, the server runs as the postgres user (initdb refuses root).
set -euo pipefail
action=${1:-} record=${2:-}
[ -n "$action" ] && [ -n "$record" ] || { echo "usage: $0 start|stop RECORD" >&2; exit 2; }

bindir=${TARNWICK_PG_BINDIR:-}
if [ -z "$bindir" ]; then
  # Debian keeps the server programs per major version; the newest installed one serves.
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do
    [ -x "$d/initdb" ] && bindir=$d
  done
fi
if [ -z "$bindir" ] && command -v initdb >/dev/null; then bindir=$(dirname "$(command -v initdb)"); fi
if [ -z "$bindir" ]; then
  echo "PostgreSQL's initdb was not found: the database tests need a PostgreSQL server. On Debian 12" \
       "install the package postgresql (scripts/install-deps.sh does)." >&2
  exit 1
fi

# The server's programs run as another user, who may not enter the caller's folder.
cd /

as_server=()
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || { echo "Run as root, the tests need the user postgres (the package postgresql makes it)." >&2; exit 1; }
  as_server=(runuser -u postgres --)
fi

stop() {
  local dir=$1
  [ -d "$dir" ] || return 0
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "$action" in
start)
  # A server left over by a run that was killed goes first.
  if [ -f "$record" ]; then stop "$(cat "$record")"; rm -f "$record"; fi
  dir=$(mktemp -d /tmp/tarnwick-pg.XXXXXX)
  chmod 700 "$dir"
  if [ ${#as_server[@]} -gt 0 ]; then chown postgres: "$dir"; fi
  trap 'stop "$dir"' ERR
  "${as_server[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; false; }
  # One user signs in with a password, for the tests of wrong and missing passwords.
  printf 'local all tarnwick_password scram-sha-256\nlocal all all trust\n' >"$dir/data/pg_hba.conf"
  settings="-k $dir -c listen_addresses='' -c max_connections=60"
  if [ "${TARNWICK_PG_DURABLE:-0}" != 1 ]; then
    settings+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  fi
  "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$settings" \
    start >/dev/null || { cat "$dir/server.log" >&2; false; }
  "${as_server[@]}" "$bindir/psql" -h "$dir" -U postgres -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE tarnwick_password LOGIN PASSWORD 'right-password'" -c "CREATE DATABASE tarnwick_tests" >/dev/null
  echo "$dir" >"$record"
  ;;
stop)
  if [ -f "$record" ]; then stop "$(cat "$record")"; rm -f "$record"; fi
  ;;
*)
  echo "usage: $0 start|stop RECORD" >&2
  exit 2
  ;;
esac
