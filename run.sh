#!/usr/bin/env bash
# Installs what is missing, builds, starts a local demo MariaDB server and the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/instalar-paquetes.sh programa
./scripts/compilar.sh programa

dir=build/demo
puerto=${TARVENIX_DEMO_PUERTO:-33306}
./scripts/mariadb-temporal.sh start "$dir" "$puerto"
trap './scripts/mariadb-temporal.sh stop "$dir"' EXIT
mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot < scripts/demo.sql

# The first time, the login dialog opens ready for the demo (the password is never stored).
if [ ! -f build/tarvenix.INI ]; then
  printf '[Conexi\xf3n]\r\nRecordar usuario=1\r\nTipo de conexi\xf3n - Oracle=0\r\nTipo de conexi\xf3n - MySQL=1\r\nTipo de conexi\xf3n - ODBC=0\r\nUsuario=demo\r\nTipo BD=MySQL\r\nProtocolo=mysql-4.1\r\nPuerto=%s\r\nServidor=127.0.0.1\r\nBD=demo\r\n' "$puerto" > build/tarvenix.INI
fi

cat <<INFO

Servidor de demostración MariaDB en marcha:
  Conexión:      Conectar en modo nativo - MySQL
  Servidor:      127.0.0.1
  Puerto:        $puerto
  Usuario:       demo
  Contraseña:    demo
  Base de datos: demo
  Versión:       mysql-4.1

INFO

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No hay pantalla gráfica: el programa se abre en una pantalla virtual (Xvfb)."
  xvfb-run -a -s '-screen 0 1280x1024x24' ./build/tarvenix
else
  ./build/tarvenix
fi
