#!/usr/bin/env bash
# Stops what iniciar.sh started.
set -uo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
dir=${TARVENIX_SERVICIOS:-$raiz/build/servicios}
"$raiz/scripts/mariadb-temporal.sh" stop "$dir/mariadb"
pkill -u "$(id -u)" -f "gnome-keyring-daemon.*--components=secrets" 2>/dev/null || true
