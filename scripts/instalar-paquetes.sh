#!/usr/bin/env bash
# Installs the Debian packages that are missing. "programa": what building and running the
# program and its demo server need (./run.sh); with no argument, also what the tests, the
# sanitized builds and the benchmarks need (./test.sh).
set -euo pipefail

paquetes=(
  build-essential pkg-config cmake ninja-build patch
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qtkeychain-qt6-dev libsecret-1-0
  libmariadb-dev mariadb-server mariadb-client
  unixodbc unixodbc-dev libsqlite3-dev libxlsxwriter-dev libqscintilla2-qt6-l10n
  xvfb xauth
)
if [ "${1:-}" != programa ]; then
  paquetes+=(
    odbc-mariadb libsqliteodbc sqlite3
    gnome-keyring dbus dbus-x11 x11-apps xclip xdotool imagemagick
    clang-14 libclang-rt-14-dev python3 dpkg-dev file desktop-file-utils
    openssh-client openssh-server openssl
    libbenchmark-dev time postgresql odbc-postgresql libx11-dev libxtst-dev openbox x11-utils
  )
fi

faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
[ ${#faltan[@]} -eq 0 ] && exit 0

orden=(apt-get install -y --no-install-recommends "${faltan[@]}")
como_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Faltan paquetes y este usuario no puede instalarlos. Ejecute como root:" >&2
    echo "  apt-get update && ${orden[*]}" >&2
    exit 1
  fi
  como_root=(sudo)
fi
echo "Instalando: ${faltan[*]}"
"${como_root[@]}" apt-get update -qq
# The server package tries to start a service, which machines without systemd refuse.
DEBIAN_FRONTEND=noninteractive "${como_root[@]}" "${orden[@]}" -qq \
  || DEBIAN_FRONTEND=noninteractive "${como_root[@]}" "${orden[@]}" -qq
