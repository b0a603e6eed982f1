#!/usr/bin/env bash
# Full-size figures by hand: builds, starts the test services, runs bench/comparar.sh
# (1,000,000 rows and 10,000 statements unless told otherwise) and stops the services.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-paquetes.sh"
"$raiz/scripts/compilar.sh"
exec dbus-run-session -- bash -c '
  raiz=$1; shift
  entorno=$(mktemp)
  trap "\"$raiz/tests/services/parar.sh\"; rm -f \"$entorno\"" EXIT
  "$raiz/tests/services/iniciar.sh" "$entorno"
  source "$entorno"
  "$raiz/bench/comparar.sh" "$@"
' medir "$raiz" "$@"
