#!/usr/bin/env bash
# Runs inside a private D-Bus session: starts the services, runs every test (and, with
# TARVENIX_SANEADO=1, every test again in the sanitized build, fuzz targets included),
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
if [ $resultado -eq 0 ] && [ "${TARVENIX_SANEADO:-0}" = 1 ]; then
  echo "== Pruebas con AddressSanitizer y UndefinedBehaviorSanitizer, y fuzzing breve"
  cd "$raiz/build-saneado" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure "$@"
  resultado=$?
fi
if [ $resultado -eq 0 ] && [ "${TARVENIX_SANEADO:-0}" = 1 ]; then
  echo "== Pruebas que usan hilos, con ThreadSanitizer"
  suites=$("$raiz/scripts/compilar.sh" suites-hilos)
  cd "$raiz/build-hilos" && TSAN_OPTIONS="suppressions=$raiz/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
    ctest --output-on-failure -R "^($(echo "$suites" | tr ' ' '|'))\$" "$@"
  resultado=$?
fi
# The benchmarks, small: they report figures and never fail on a time.
if [ $resultado -eq 0 ] && [ $# -eq 0 ]; then
  echo "== Medidas (tamaño reducido)"
  TARVENIX_BENCH_HISTORIAL=20000 TARVENIX_BENCH_LINEA="1024 4096" TARVENIX_BENCH_VENTANA=20000 TARVENIX_BENCH_SESIONES=300 TARVENIX_BENCH_OBJETOS="1000 10000" "$raiz/bench/comparar.sh" 20000 1000 12 || resultado=1
fi
exit $resultado
