#!/usr/bin/env bash
# Configures the project with every proxy pointing at a port nobody listens on: the
# build must find all it needs on this machine, the editor component included.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
muerto=http://127.0.0.1:9
if ! http_proxy=$muerto https_proxy=$muerto HTTP_PROXY=$muerto HTTPS_PROXY=$muerto ftp_proxy=$muerto \
  cmake -S . -B "$dir" -G Ninja >"$dir/configurar.log" 2>&1; then
  cat "$dir/configurar.log" >&2
  echo "FALLA: el proyecto no se configura sin red" >&2
  exit 1
fi
echo "se configura sin red"
