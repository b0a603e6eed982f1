#!/usr/bin/env bash
# Configures and builds into build/ ("programa": the program alone); "saneado" builds
# into build-saneado/ with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the fuzz targets; "hilos" into build-hilos/ under ThreadSanitizer, only the
# suites that run threads.
set -euo pipefail
cd "$(dirname "$0")/.."
# The suites whose code runs on threads of its own: statements and their rows, scripts,
# exports, files that load in the background, the data module, the editor's copies.
SUITES_HILOS="tst_apagado tst_almacen_filas tst_ejecucion tst_edicion tst_hojas tst_sesiones tst_script tst_exportacion tst_ventana_principal tst_modulo_datos tst_recuperacion"
if [ "${1:-}" = suites-hilos ]; then
  echo "$SUITES_HILOS"
elif [ "${1:-}" = hilos ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-hilos -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVENIX_HILOS=ON >/dev/null
  # shellcheck disable=SC2086
  cmake --build build-hilos --target $SUITES_HILOS
elif [ "${1:-}" = saneado ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-saneado -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVENIX_SANEAR=ON -DTARVENIX_FUZZ=ON >/dev/null
  cmake --build build-saneado
elif [ "${1:-}" = programa ]; then
  # The program alone: what ./run.sh needs, without the tests and benchmarks.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target tarvenix
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
fi
