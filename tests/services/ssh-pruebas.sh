#!/usr/bin/env bash
# An sshd of the tests' own on a loopback port, with a throwaway host key and a user key
# (key logins only), and what the client side needs in DIR:
#   config          a client configuration with three host aliases: tarvenix-bastion, whose
#                   host key is known; tarvenix-bastion-nuevo, whose key is not; and
#                   tarvenix-bastion-sin-clave, whose user key the server refuses; and
#                   whatever the tests put in extra/*.conf
#   bin/ssh         the system's ssh with that configuration (-F), first in the tests' PATH
#   conocidos-nuevo the known-hosts file of the second alias (empty at start)
#   ssh-pruebas.sh start DIR PORT | stop DIR
set -euo pipefail
accion=$1
dir=$(realpath -m "$2")

case "$accion" in
start)
  puerto=$3
  mkdir -p "$dir/bin"
  chmod 700 "$dir"
  rm -f "$dir"/clave-* "$dir"/usuario* "$dir"/extra/*
  ssh-keygen -q -t ed25519 -N '' -C 'servidor de pruebas' -f "$dir/clave-servidor"
  ssh-keygen -q -t ed25519 -N '' -C 'usuario de pruebas' -f "$dir/usuario"
  ssh-keygen -q -t ed25519 -N '' -C 'clave que el servidor no conoce' -f "$dir/usuario-rechazado"
  mkdir -p "$dir/extra"
  cp "$dir/usuario.pub" "$dir/autorizadas"
  cat > "$dir/sshd_config" <<EOF
Port $puerto
ListenAddress 127.0.0.1
HostKey $dir/clave-servidor
AuthorizedKeysFile $dir/autorizadas
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
AllowTcpForwarding yes
AllowStreamLocalForwarding yes
PidFile $dir/sshd.pid
LogLevel VERBOSE
EOF
  # The host key known to the first alias only.
  printf '[127.0.0.1]:%s %s\n' "$puerto" "$(cut -d' ' -f1,2 "$dir/clave-servidor.pub")" > "$dir/conocidos"
  : > "$dir/conocidos-nuevo"
  cat > "$dir/config" <<EOF
Include $dir/extra/*.conf
Host tarvenix-bastion tarvenix-bastion-nuevo tarvenix-bastion-sin-clave
  HostName 127.0.0.1
  Port $puerto
  User $(id -un)
  IdentitiesOnly yes
  GlobalKnownHostsFile /dev/null
  LogLevel ERROR
Host tarvenix-bastion
  IdentityFile $dir/usuario
  UserKnownHostsFile $dir/conocidos
Host tarvenix-bastion-nuevo
  IdentityFile $dir/usuario
  UserKnownHostsFile $dir/conocidos-nuevo
Host tarvenix-bastion-sin-clave
  IdentityFile $dir/usuario-rechazado
  UserKnownHostsFile $dir/conocidos
EOF
  cat > "$dir/bin/ssh" <<EOF
#!/bin/sh
exec /usr/bin/ssh -F "$dir/config" "\$@"
EOF
  chmod 755 "$dir/bin/ssh"
  # The privilege separation folder sshd insists on when it runs as root.
  [ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
  /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/sshd.log"
  for _ in $(seq 1 100); do
    [ -s "$dir/sshd.pid" ] && break
    sleep 0.05
  done
  [ -s "$dir/sshd.pid" ] || { echo "sshd no arrancó; ver $dir/sshd.log" >&2; exit 1; }
  ;;
stop)
  [ -f "$dir/sshd.pid" ] || exit 0
  pid=$(cat "$dir/sshd.pid")
  kill "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  rm -f "$dir/sshd.pid"
  ;;
esac
