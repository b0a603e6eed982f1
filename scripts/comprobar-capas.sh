#!/usr/bin/env bash
# The layers' direction is kept by the build: each layer sees only its own headers and
# those of the layers below. The one way around that, an include by a relative path
# that climbs out of the folder, is refused here.
set -euo pipefail
cd "$(dirname "$0")/.."
if fuera=$(grep -rn --include='*.h' --include='*.cpp' -E '#include[[:space:]]+"\.\./' src); then
  echo "Una capa incluye por una ruta que sale de su carpeta; usa \"capa/Cabecera.h\":" >&2
  echo "$fuera" >&2
  exit 1
fi
