#!/usr/bin/env bash
# Configures and builds into build/; "saneado" builds instead into build-saneado/ with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = saneado ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-saneado -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVENIX_SANEAR=ON -DTARVENIX_FUZZ=ON >/dev/null
  cmake --build build-saneado
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
fi
