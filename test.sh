#!/usr/bin/env bash
# Installs what is missing, builds, starts the test services, runs every test and
# stops the services. The tests run three times: as built; built under the address and
# undefined-behaviour sanitizers with the fuzz targets; and the suites that run threads
# under the thread sanitizer (--sin-saneado skips the last two).
set -euo pipefail
cd "$(dirname "$0")"
saneado=1
if [ "${1:-}" = --sin-saneado ]; then
  saneado=0
  shift
fi
./scripts/instalar-paquetes.sh
./scripts/comprobar-capas.sh
./scripts/comprobar-sin-red.sh
./scripts/compilar.sh
if [ $saneado -eq 1 ]; then
  ./scripts/compilar.sh saneado
  ./scripts/compilar.sh hilos
fi
TARVENIX_SANEADO=$saneado exec dbus-run-session -- ./tests/services/ejecutar-pruebas.sh "$@"
