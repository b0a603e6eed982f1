#!/usr/bin/env bash
# A throwaway PostgreSQL on a loopback port, for the ODBC tests and benchmark, with the test
# services' login (tarvenix / clave-pruebas) and database tarvenix_test.
#   scripts/postgresql-temporal.sh iniciar DIR   prints the variables to source
#   scripts/postgresql-temporal.sh parar DIR
# DIR must be new and outside any directory only its owner can enter: under root the
# server runs as the postgres user, which refuses to run as root.
set -euo pipefail
accion=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
como=()
if [ "$(id -u)" -eq 0 ]; then como=(runuser -u postgres --); fi

case $accion in
iniciar)
  mkdir -p "$dir"
  [ ${#como[@]} -eq 0 ] || chown postgres: "$dir"
  puerto=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  printf 'clave-pruebas\n' > "$dir/clave"
  [ ${#como[@]} -eq 0 ] || chown postgres: "$dir/clave"
  "${como[@]}" "$bin/initdb" -D "$dir/datos" -U tarvenix --auth=scram-sha-256 --pwfile="$dir/clave" \
    --encoding=UTF8 --locale=C.UTF-8 --no-sync > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  "${como[@]}" "$bin/pg_ctl" -D "$dir/datos" -l "$dir/servidor.log" -w -t 60 \
    -o "-p $puerto -k $dir -c listen_addresses=127.0.0.1 -c fsync=off" start > /dev/null \
    || { cat "$dir/servidor.log" >&2; exit 1; }
  PGPASSWORD=clave-pruebas psql -q -h 127.0.0.1 -p "$puerto" -U tarvenix -d postgres -c "CREATE DATABASE tarvenix_test" > /dev/null
  echo "export TARVENIX_PG_PUERTO=$puerto"
  ;;
parar)
  [ -d "$dir/datos" ] && "${como[@]}" "$bin/pg_ctl" -D "$dir/datos" -m immediate -w stop > /dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
*)
  echo "uso: postgresql-temporal.sh iniciar|parar DIR" >&2
  exit 2
  ;;
esac
