#!/usr/bin/env bash
# Installs what is missing, builds, starts the test services, runs every test and
# stops the services.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/instalar-paquetes.sh
./scripts/compilar.sh
exec dbus-run-session -- ./tests/services/ejecutar-pruebas.sh "$@"
