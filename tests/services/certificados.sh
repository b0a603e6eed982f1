#!/usr/bin/env bash
# Throwaway certificates for the TLS tests, made with openssl in DIR:
#   ca.pem / ca-key.pem            a CA of the tests' own
#   servidor.pem / servidor-key.pem  signed by it, for IP 127.0.0.1 and the name localhost
#   cliente.pem / cliente-key.pem  a client certificate signed by it
#   otra-ca.pem                    a CA that signed nothing here
#   huella                         the SHA-256 fingerprint of servidor.pem (AB:CD:…)
#   certificados.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout ca-key.pem -out ca.pem -days 3650 -subj "/CN=CA de pruebas de Tarvenix" 2>/dev/null
openssl req -x509 "${ec[@]}" -keyout otra-ca-key.pem -out otra-ca.pem -days 3650 -subj "/CN=Otra CA" 2>/dev/null
firmar() { # nombre asunto extensiones
  openssl req "${ec[@]}" -keyout "$1-key.pem" -out "$1.csr" -subj "$2" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca-key.pem -CAcreateserial -out "$1.pem" -days 3650 \
    -extfile <(printf '%s\n' "$3") 2>/dev/null
  rm -f "$1.csr"
}
firmar servidor "/CN=localhost" "subjectAltName=IP:127.0.0.1,DNS:localhost"
firmar cliente "/CN=tarvenix" "extendedKeyUsage=clientAuth"
openssl x509 -in servidor.pem -noout -fingerprint -sha256 | sed 's/^.*=//' > huella
chmod 600 ./*-key.pem
