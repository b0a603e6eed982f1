#!/usr/bin/env bash
# Starts what the tests talk to and writes their addresses to $1 (a file to source):
# a MariaDB server, a second one that speaks TLS with a certificate of the tests' own
# CA, a PostgreSQL server, an sshd on a loopback port, ODBC data sources for MariaDB,
# PostgreSQL and SQLite, and an
# unlocked credential store on the current D-Bus session. What it starts is noted by process
# id, so parar.sh stops exactly that and nothing else.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
entorno=$1
dir=${TARVENIX_SERVICIOS:-$raiz/build/servicios}
# A port nobody listens on, unless one is given: another run or server may hold any fixed one.
puerto_libre() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
puerto=${TARVENIX_TEST_PUERTO:-$(puerto_libre)}
puerto_proxy=$(puerto_libre)
control_proxy=$(puerto_libre)
puerto_tls=$(puerto_libre)
puerto_ssh=$(puerto_libre)

rm -rf "$dir/odbc" "$dir/home"
mkdir -p "$dir/odbc" "$dir/home" "$dir/runtime"
chmod 700 "$dir/runtime"

# The tests' database and user on a server; DESDE is the host part the user connects from.
preparar_servidor() { # SOCKET DESDE [SQL de más]
  mariadb --no-defaults --socket="$1" -uroot <<SQL
CREATE DATABASE IF NOT EXISTS tarvenix_test CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS 'tarvenix'@'$2' IDENTIFIED BY 'clave-pruebas';
CREATE USER IF NOT EXISTS 'tarvenix'@'localhost' IDENTIFIED BY 'clave-pruebas';
GRANT ALL ON *.* TO 'tarvenix'@'$2';
GRANT ALL ON *.* TO 'tarvenix'@'localhost';
${3:-}
SQL
}

"$raiz/scripts/mariadb-temporal.sh" start "$dir/mariadb" "$puerto"
# A user allowed three sessions at once, for the sheets that wait for one.
preparar_servidor "$dir/mariadb/mysqld.sock" 127.0.0.1 \
  "CREATE USER IF NOT EXISTS 'tarvenix_lim'@'127.0.0.1' IDENTIFIED BY 'clave-pruebas' WITH MAX_USER_CONNECTIONS 3;
GRANT SELECT ON tarvenix_test.* TO 'tarvenix_lim'@'127.0.0.1';"

# The TLS server: a certificate for 127.0.0.1 and localhost; it also listens on
# 127.0.0.2, a name its certificate does not carry. One user gets in only with the
# tests' client certificate.
"$raiz/tests/services/certificados.sh" "$dir/tls"
"$raiz/scripts/mariadb-temporal.sh" start "$dir/mariadb-tls" "$puerto_tls" --ssl-ca="$dir/tls/ca.pem" \
  --ssl-cert="$dir/tls/servidor.pem" --ssl-key="$dir/tls/servidor-key.pem" --bind-address=127.0.0.1,127.0.0.2
preparar_servidor "$dir/mariadb-tls/mysqld.sock" 127.0.0.% \
  "CREATE USER IF NOT EXISTS 'tarvenix_cert'@'127.0.0.%' IDENTIFIED BY 'clave-pruebas' REQUIRE SUBJECT '/CN=tarvenix';
GRANT SELECT ON tarvenix_test.* TO 'tarvenix_cert'@'127.0.0.%';"

# PostgreSQL, whose ODBC driver has schemas inside its catalog. Under root its server runs
# as postgres, which cannot enter a folder only root may: its files go under /tmp.
if [ -f "$dir/postgresql.dir" ]; then "$raiz/scripts/postgresql-temporal.sh" parar "$(cat "$dir/postgresql.dir")"; fi
dir_pg=$(mktemp -d -u /tmp/tarvenix-pg-pruebas.XXXXXX)
echo "$dir_pg" > "$dir/postgresql.dir"
eval "$("$raiz/scripts/postgresql-temporal.sh" iniciar "$dir_pg")"

# sshd for the tunnel tests, and the client configuration that reaches it.
"$raiz/tests/services/ssh-pruebas.sh" start "$dir/ssh" "$puerto_ssh"

# A proxy in front of the server that the fault tests can freeze and cut.
python3 "$raiz/tests/services/proxy_fallos.py" "$puerto_proxy" "$control_proxy" 127.0.0.1 "$puerto" \
  >"$dir/proxy.log" 2>&1 &
echo $! > "$dir/proxy.pid"
for _ in $(seq 1 100); do
  if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $control_proxy), 1)" 2>/dev/null; then
    break
  fi
  sleep 0.1
done

# The drivers as the packages registered them, wherever this system keeps them.
controlador() {
  ODBCSYSINI=/etc odbcinst -q -d -n "$1" | sed -n 's/^Driver=//p'
}
cat > "$dir/odbc/odbcinst.ini" <<EOF2
[MariaDB Unicode]
Description=MariaDB Connector/ODBC (Unicode)
Driver=$(controlador "MariaDB Unicode")

[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$(controlador SQLite3)

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$(controlador "PostgreSQL Unicode")
EOF2
sqlite3 "$dir/odbc/pruebas.sqlite" 'PRAGMA user_version = 1;'
cat > "$dir/odbc/odbc.ini" <<EOF2
[TarvenixMariaDB]
Driver=MariaDB Unicode
Description=MariaDB de pruebas
SERVER=127.0.0.1
PORT=$puerto
DATABASE=tarvenix_test
UID=tarvenix
PWD=clave-pruebas

[TarvenixMariaDBProxy]
Driver=MariaDB Unicode
Description=MariaDB de pruebas tras el proxy de fallos
SERVER=127.0.0.1
PORT=$puerto_proxy
DATABASE=tarvenix_test
UID=tarvenix
PWD=clave-pruebas

[TarvenixPostgreSQL]
Driver=PostgreSQL Unicode
Description=PostgreSQL de pruebas
Servername=127.0.0.1
Port=$TARVENIX_PG_PUERTO
Database=tarvenix_test

[TarvenixSQLite]
Driver=SQLite3
Description=SQLite de pruebas
Database=$dir/odbc/pruebas.sqlite
# Rows come from the engine as they are fetched, so a failing row fails its fetch.
StepAPI=1
EOF2
: > "$dir/odbc/usuario.odbc.ini"

# A fresh keyring each run: a reused one answers that its collection is locked.
export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime"
printf %s 'llavero-pruebas' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$dir/llavero.log" 2>&1 &
echo $! > "$dir/llavero.pid"
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.1
done

cat > "$entorno" <<EOF2
export TARVENIX_MYSQL_HOST=127.0.0.1
export TARVENIX_MYSQL_PORT=$puerto
export TARVENIX_MYSQL_USER=tarvenix
export TARVENIX_MYSQL_PASSWORD=clave-pruebas
export TARVENIX_MYSQL_DATABASE=tarvenix_test
export TARVENIX_MYSQL_SOCKET=$dir/mariadb/mysqld.sock
export TARVENIX_MARIADB_DIR=$dir/mariadb
export TARVENIX_PROXY_PUERTO=$puerto_proxy
export TARVENIX_PROXY_CONTROL=$control_proxy
export TARVENIX_ODBC_PROXY=TarvenixMariaDBProxy
export ODBCSYSINI=$dir/odbc
export ODBCINI=$dir/odbc/usuario.odbc.ini
export TARVENIX_ODBC_MARIADB=TarvenixMariaDB
export TARVENIX_ODBC_SQLITE=TarvenixSQLite
export TARVENIX_ODBC_PG=TarvenixPostgreSQL
export TARVENIX_PG_PUERTO=$TARVENIX_PG_PUERTO
export HOME=$dir/home
export XDG_RUNTIME_DIR=$dir/runtime
export TARVENIX_LLAVERO=1
export TARVENIX_LLAVERO_PID=$dir/llavero.pid
export QT_QPA_PLATFORM=offscreen
export TARVENIX_TLS_PUERTO=$puerto_tls
export TARVENIX_TLS_DIR=$dir/tls
export TARVENIX_TLS_SOCKET=$dir/mariadb-tls/mysqld.sock
export TARVENIX_SSH_DIR=$dir/ssh
export TARVENIX_SSH_PUERTO=$puerto_ssh
EOF2
