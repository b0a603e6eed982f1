#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its demo need, when missing.
set -euo pipefail

paquetes=(
  build-essential pkg-config cmake ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qtkeychain-qt6-dev libsecret-1-0
  libmariadb-dev mariadb-server mariadb-client
  unixodbc unixodbc-dev odbc-mariadb libsqliteodbc sqlite3 libsqlite3-dev
  gnome-keyring dbus dbus-x11 xvfb xauth x11-apps xclip xdotool imagemagick
  libqscintilla2-qt6-l10n libxlsxwriter-dev patch
  clang-14 libclang-rt-14-dev python3 dpkg-dev file desktop-file-utils
  openssh-client openssh-server openssl
  libbenchmark-dev time postgresql odbc-postgresql
)

faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
[ ${#faltan[@]} -eq 0 ] && exit 0

echo "Instalando: ${faltan[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
# The server package tries to start a service, which machines without systemd refuse.
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${faltan[@]}" \
  || DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${faltan[@]}"
