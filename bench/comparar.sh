#!/usr/bin/env bash
# Runs the program's own code and the mariadb client on the same data in one run and
# prints times, peak memories and ratios. Needs the test services (tests/services);
# ./test.sh runs it with a small size, by hand: bench/comparar.sh FILAS SENTENCIAS
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
filas=${1:-1000000}
sentencias=${2:-10000}
bin="$raiz/build/bench"
cliente=(mariadb --no-defaults -h "$TARVENIX_MYSQL_HOST" -P "$TARVENIX_MYSQL_PORT" -u "$TARVENIX_MYSQL_USER"
         "-p$TARVENIX_MYSQL_PASSWORD" --default-character-set=utf8mb4 "$TARVENIX_MYSQL_DATABASE")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

medir() { # prints "seconds peak_kB"
  /usr/bin/time -f '%e %M' -o "$tmp/tiempo" "$@" > "$tmp/salida" 2>&1 || { cat "$tmp/salida" >&2; return 1; }
  cat "$tmp/tiempo"
}
cociente() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "== Rejilla: $filas filas x 5 columnas (INT, VARCHAR(50), TEXT, DECIMAL, DATE)"
"${cliente[@]}" -e "DROP TABLE IF EXISTS bench_filas;
  CREATE TABLE bench_filas (id INT PRIMARY KEY, nombre VARCHAR(50), nota TEXT, importe DECIMAL(12,2), fecha DATE);
  INSERT INTO bench_filas SELECT seq, CONCAT('cliente ', seq), REPEAT('texto ', 10), seq / 7, DATE '2020-01-01' + INTERVAL (seq % 1000) DAY
  FROM seq_1_to_$filas;"
consulta="SELECT id, nombre, nota, importe, fecha FROM bench_filas"
read -r t_prog m_prog < <(medir "$bin/bench_rejilla" "$consulta")
grep -o 'filas=[0-9]*' "$tmp/salida"
read -r t_cli m_cli < <(medir "${cliente[@]}" -e "$consulta")
printf '  programa: %6.2f s %8d kB\n  mariadb:  %6.2f s %8d kB\n  tiempo x%s  memoria x%s (objetivo: <= 1.1 y <= 1.2)\n' \
  "$t_prog" "$m_prog" "$t_cli" "$m_cli" "$(cociente "$t_prog" "$t_cli")" "$(cociente "$m_prog" "$m_cli")"

echo "== Script: $sentencias INSERT de una fila, una por bloque GO"
"${cliente[@]}" -e "DROP TABLE IF EXISTS bench_script; CREATE TABLE bench_script (id INT PRIMARY KEY, nombre VARCHAR(50), importe DECIMAL(12,2));"
awk -v n="$sentencias" 'BEGIN { for (i = 1; i <= n; i++) printf "INSERT INTO bench_script VALUES (%d, '\''nombre %d'\'', %d.50)\r\nGO\r\n", i, i, i }' > "$tmp/go.sql"
awk -v n="$sentencias" 'BEGIN { for (i = 1; i <= n; i++) printf "INSERT INTO bench_script VALUES (%d, '\''nombre %d'\'', %d.50);\n", i, i, i }' > "$tmp/cliente.sql"
# Commits hit the disk on every statement: alternate three rounds and keep each side's best.
t_prog=; t_cli=
for _ in 1 2 3; do
  "${cliente[@]}" -e "TRUNCATE bench_script"
  read -r t m < <(medir "$bin/bench_script" "$tmp/go.sql")
  t_prog=$(awk -v a="$t" -v b="${t_prog:-$t}" 'BEGIN { print (a < b ? a : b) }')
  "${cliente[@]}" -e "TRUNCATE bench_script"
  read -r t m < <(medir sh -c "$(printf '%q ' "${cliente[@]}") < $tmp/cliente.sql")
  t_cli=$(awk -v a="$t" -v b="${t_cli:-$t}" 'BEGIN { print (a < b ? a : b) }')
done
printf '  programa: %6.2f s\n  mariadb:  %6.2f s\n  tiempo x%s (objetivo: <= 1.05)\n' "$t_prog" "$t_cli" "$(cociente "$t_prog" "$t_cli")"

echo "== Separador: script de 50 MB en memoria"
"$bin/bench_separador" --benchmark_min_time=${TARVENIX_BENCH_SEGUNDOS:-1} 2>/dev/null | grep -E 'BM_' || true
"$bin/bench_separador" --memoria
"${cliente[@]}" -e "DROP TABLE IF EXISTS bench_filas; DROP TABLE IF EXISTS bench_script;"
