#!/usr/bin/env bash
# A throwaway MariaDB server on 127.0.0.1 with its data in a folder of its own.
#   mariadb-temporal.sh start DIR PORT [OPTION…]   initialises (when new) and starts it;
#                                                  the options go to the server last
#   mariadb-temporal.sh stop DIR         stops it and waits for the process to end
set -euo pipefail

accion=$1
dir=$(realpath -m "$2")
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"

case "$accion" in
start)
  port=$3
  shift 3
  mkdir -p "$dir"
  if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
    exit 0
  fi
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" \
      --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve >"$dir/install.log" 2>&1
  fi
  mariadbd --no-defaults --user="$(id -un)" --datadir="$dir/data" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$pidfile" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --log-error="$dir/error.log" "$@" >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
      exit 0
    fi
    sleep 0.1
  done
  echo "El servidor MariaDB no arrancó; ver $dir/error.log" >&2
  exit 1
  ;;
stop)
  [ -f "$pidfile" ] || exit 0
  pid=$(cat "$pidfile")
  mariadb-admin --no-defaults --socket="$sock" -uroot shutdown >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  rm -f "$pidfile"
  ;;
esac
