#!/usr/bin/env bash
# The layers' direction is kept by the build: each layer, and each of the platform's
# libraries, sees only its own headers and those of what it links. The ways around that,
# an include by a relative path that climbs out of the folder or goes down into another
# one, are refused here.
set -euo pipefail
cd "$(dirname "$0")/.."
if fuera=$(grep -rn --include='*.h' --include='*.cpp' -E '#include[[:space:]]+"\.\./' src); then
  echo "Una capa incluye por una ruta que sale de su carpeta; usa \"capa/Cabecera.h\":" >&2
  echo "$fuera" >&2
  exit 1
fi
capas=$(find src -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | paste -sd'|')
if fuera=$(grep -rn --include='*.h' --include='*.cpp' -E '#include[[:space:]]+"[^"]*/' src \
             | grep -vE "#include[[:space:]]+\"($capas)/"); then
  echo "Una cabecera se incluye por una ruta relativa a otra carpeta; usa \"capa/Cabecera.h\":" >&2
  echo "$fuera" >&2
  exit 1
fi
