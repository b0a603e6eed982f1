#!/usr/bin/env bash
# Runs inside a private D-Bus session: starts the services, runs every test,
# stops the services whatever the result.
set -uo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
entorno=$(mktemp)
trap '"$raiz/tests/services/parar.sh"; rm -f "$entorno"' EXIT

"$raiz/tests/services/iniciar.sh" "$entorno" || { echo "No se pudieron iniciar los servicios de prueba" >&2; exit 1; }
# shellcheck disable=SC1090
source "$entorno"
cd "$raiz/build" && ctest --output-on-failure "$@"
resultado=$?
# The benchmarks, small: they report figures and never fail on a time.
if [ $resultado -eq 0 ] && [ $# -eq 0 ]; then
  echo "== Medidas (tamaño reducido)"
  "$raiz/bench/comparar.sh" 20000 1000 || resultado=1
fi
exit $resultado
