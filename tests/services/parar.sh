#!/usr/bin/env bash
# Stops what iniciar.sh started, by the process ids it noted, and nothing else.
set -uo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
dir=${TARVENIX_SERVICIOS:-$raiz/build/servicios}
"$raiz/scripts/mariadb-temporal.sh" stop "$dir/mariadb"
"$raiz/scripts/mariadb-temporal.sh" stop "$dir/mariadb-tls"
"$raiz/tests/services/ssh-pruebas.sh" stop "$dir/ssh"
if [ -f "$dir/postgresql.dir" ]; then
  "$raiz/scripts/postgresql-temporal.sh" parar "$(cat "$dir/postgresql.dir")"
  rm -f "$dir/postgresql.dir"
fi
if [ -f "$dir/proxy.pid" ]; then
  pid=$(cat "$dir/proxy.pid")
  if grep -q proxy_fallos "/proc/$pid/cmdline" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/proxy.pid"
fi
if [ -f "$dir/llavero.pid" ]; then
  pid=$(cat "$dir/llavero.pid")
  # Only if that process is still the keyring it started.
  if grep -q gnome-keyring "/proc/$pid/cmdline" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/llavero.pid"
fi
