#!/usr/bin/env bash
# Runs the program's own code and the reference clients (mariadb, isql) on the same
# data in one run and prints times, memories and ratios next to the goals. Needs the
# test services (tests/services). ./test.sh runs it small; by hand:
#   bench/comparar.sh FILAS SENTENCIAS MEGABYTES
# (defaults 1,000,000 rows, 10,000 statements and a 200 MB file for the editor).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
filas=${1:-1000000}
sentencias=${2:-10000}
megas=${3:-200}
bin="$raiz/build/bench"
cliente=(mariadb --no-defaults -h "$TARVENIX_MYSQL_HOST" -P "$TARVENIX_MYSQL_PORT" -u "$TARVENIX_MYSQL_USER"
         "-p$TARVENIX_MYSQL_PASSWORD" --default-character-set=utf8mb4 "$TARVENIX_MYSQL_DATABASE")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

medir() { # prints "seconds peak_kB"; the command's output is left in $tmp/salida
  /usr/bin/time -f '%e %M' -o "$tmp/tiempo" "$@" > "$tmp/salida" 2>"$tmp/errores" || { cat "$tmp/salida" "$tmp/errores" >&2; return 1; }
  cat "$tmp/tiempo"
}
campo() { grep -oE "(^|[[:space:]])$1=[0-9-]*" "$tmp/salida" | head -1 | cut -d= -f2; }
cociente() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
mejor() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }

echo "== Rejilla: $filas filas x 5 columnas (INT, VARCHAR(50), TEXT, DECIMAL, DATE)"
"${cliente[@]}" -e "DROP TABLE IF EXISTS bench_filas;
  CREATE TABLE bench_filas (id INT PRIMARY KEY, nombre VARCHAR(50), nota TEXT, importe DECIMAL(12,2), fecha DATE);
  INSERT INTO bench_filas SELECT seq, CONCAT('cliente ', seq), REPEAT('texto ', 10), seq / 7, DATE '2020-01-01' + INTERVAL (seq % 1000) DAY
  FROM seq_1_to_$filas;"
consulta="SELECT id, nombre, nota, importe, fecha FROM bench_filas"
read -r t_prog m_prog < <(medir "$bin/bench_rejilla" "$consulta")
primeras=$(campo primeras_ms)
read -r t_rapido _ < <(medir "${cliente[@]}" --quick -B -e "$consulta")
read -r _ m_cli < <(medir "${cliente[@]}" -B -e "$consulta")
printf '  primeras filas: %s ms (objetivo: <= 100)\n' "$primeras"
printf '  programa: %6.2f s %8d kB\n  mariadb --quick -B: %6.2f s   mariadb -B: %8d kB\n' "$t_prog" "$m_prog" "$t_rapido" "$m_cli"
printf '  tiempo x%s (objetivo: <= 1.0)  memoria x%s (objetivo: <= 0.6)\n' \
  "$(cociente "$t_prog" "$t_rapido")" "$(cociente "$m_prog" "$m_cli")"

echo "== Ventana mientras llega el resultado, y cancelar"
medir "$bin/bench_ventana" "$consulta" > /dev/null
printf '  hueco mayor entre dos ticks de 10 ms: %s ms, huecos de mas de 50 ms: %s (objetivo: ninguno)\n' \
  "$(campo hueco_max_ms)" "$(campo huecos_de_mas_de_50_ms)"
printf '  cancelar hasta que responde SELECT 1: %s ms durante SLEEP(60), %s ms durante la carga (objetivo: <= 200)\n' \
  "$(campo cancelar_sleep_ms)" "$(campo cancelar_llenado_ms)"

echo "== ODBC (controlador MariaDB): las mismas filas"
read -r t_prog _ < <(medir "$bin/bench_rejilla" --odbc "$TARVENIX_ODBC_MARIADB" "$consulta")
echo "$consulta" > "$tmp/consulta.sql"
read -r t_isql _ < <(medir sh -c "isql -b -d, '$TARVENIX_ODBC_MARIADB' '$TARVENIX_MYSQL_USER' '$TARVENIX_MYSQL_PASSWORD' < '$tmp/consulta.sql'")
printf '  programa: %6.2f s\n  isql -b:  %6.2f s\n  tiempo x%s (objetivo: <= 1.0)\n' "$t_prog" "$t_isql" "$(cociente "$t_prog" "$t_isql")"

echo "== Exportar a CSV: las mismas filas"
read -r _ _ < <(medir "$bin/bench_exportar" "$consulta" "$tmp/exportado.csv")
t_junto=$(awk -v ms="$(campo consulta_y_exportacion_ms)" 'BEGIN { printf "%.2f", ms / 1000 }')
t_solo=$(awk -v ms="$(campo exportacion_ms)" 'BEGIN { printf "%.2f", ms / 1000 }')
de_mas=$(campo memoria_de_mas_kb)
read -r t_cli _ < <(medir sh -c "$(printf '%q ' "${cliente[@]}") --quick -B -e '$consulta' > '$tmp/cliente.tsv'")
printf '  mariadb --quick -B > fichero: %6.2f s\n' "$t_cli"
printf '  programa, resultado ya en la rejilla: %6.2f s  x%s (objetivo: <= 1.5)\n' "$t_solo" "$(cociente "$t_solo" "$t_cli")"
printf '  programa, consulta y exportación a la vez: %6.2f s  x%s\n' "$t_junto" "$(cociente "$t_junto" "$t_cli")"
printf '  memoria añadida por la exportación: %d kB (objetivo: <= 51200)\n' "$de_mas"
rm -f "$tmp/exportado.csv" "$tmp/cliente.tsv"

for n in "$sentencias" $((sentencias * 10)); do
  echo "== Script: $n INSERT de una fila, una por bloque GO"
  "${cliente[@]}" -e "DROP TABLE IF EXISTS bench_script; CREATE TABLE bench_script (id INT PRIMARY KEY, nombre VARCHAR(50), importe DECIMAL(12,2));"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "INSERT INTO bench_script VALUES (%d, '\''nombre %d'\'', %d.50)\r\nGO\r\n", i, i, i }' > "$tmp/go.sql"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "INSERT INTO bench_script VALUES (%d, '\''nombre %d'\'', %d.50);\n", i, i, i }' > "$tmp/cliente.sql"
  # Commits hit the disk on every statement: alternate three rounds and keep each side's best.
  t_prog=; t_cli=; m_prog=
  for _ in 1 2 3; do
    "${cliente[@]}" -e "TRUNCATE bench_script"
    read -r t _ < <(medir "$bin/bench_script" "$tmp/go.sql")
    t_prog=$(mejor "$t" "$t_prog")
    m_prog=$(campo memoria_de_mas_kb)
    "${cliente[@]}" -e "TRUNCATE bench_script"
    read -r t _ < <(medir sh -c "$(printf '%q ' "${cliente[@]}") < $tmp/cliente.sql")
    t_cli=$(mejor "$t" "$t_cli")
  done
  script_kb=$(( $(stat -c %s "$tmp/go.sql") / 1024 ))
  printf '  programa: %6.2f s\n  mariadb <: %6.2f s\n  tiempo x%s (objetivo: <= 0.5)\n' "$t_prog" "$t_cli" "$(cociente "$t_prog" "$t_cli")"
  printf '  memoria añadida: %d kB con un script de %d kB: x%s (objetivo: <= 2)\n' "$m_prog" "$script_kb" "$(cociente "$m_prog" "$script_kb")"
done

echo "== Editor: abrir un fichero SQL de $megas MB y uno de 10 MB"
awk -v bytes=$((megas * 1024 * 1024)) 'BEGIN { for (i = 1; n < bytes; i++) { l = sprintf("INSERT INTO clientes (id, nombre, nota) VALUES (%d, '\''cliente %d'\'', '\''texto de prueba'\'');\r\nGO\r\n", i, i); printf "%s", l; n += length(l) } }' > "$tmp/grande.sql"
head -c $((10 * 1024 * 1024)) "$tmp/grande.sql" > "$tmp/diez.sql"
for f in "$tmp/diez.sql" "$tmp/grande.sql"; do
  for modo in "" --memo; do
    medir "$bin/bench_editor" $modo "$f" > /dev/null
    printf '  %-9s %-7s carga %5s ms, hueco mayor %4s ms, memoria añadida %7s kB (fichero %7s kB), al final %s ms, tecla %s ms\n' \
      "$(basename "$f")" "${modo:-editor}" "$(campo carga_ms)" "$(campo hueco_max_ms)" "$(campo memoria_de_mas_kb)" \
      "$(campo fichero_kb)" "$(campo ir_al_final_ms)" "$(campo tecla_al_final_ms)"
  done
done
echo "  (objetivos: 10 MB en menos de 1 s; ningún hueco largo; memoria hasta unas 2 veces el fichero)"

echo "== Editor: una tecla en una línea larga (un volcado con un INSERT por línea)"
for kb in ${TARVENIX_BENCH_LINEA:-1024 20480}; do
  medir "$bin/bench_linea" "$kb" > /dev/null
  printf '  línea de %6s kB: tecla mejor %s ms, mediana %s ms, peor %s ms; ir al medio %s ms\n' "$kb" \
    "$(grep -oE 'tecla_ms_mejor=[0-9.]+' "$tmp/salida" | cut -d= -f2)" "$(grep -oE 'tecla_ms_mediana=[0-9.]+' "$tmp/salida" | cut -d= -f2)" \
    "$(grep -oE 'tecla_ms_peor=[0-9.]+' "$tmp/salida" | cut -d= -f2)" "$(grep -oE 'ir_al_medio_ms=[0-9.]+' "$tmp/salida" | cut -d= -f2)"
done
echo "  (objetivo: <= 50 ms por tecla en una línea de 1 MB)"

echo "== Nunca colgarse, nunca perder: enlaces congelados, reconexión y copia del editor ($megas MB)"
medir "$bin/bench_fallos" "$megas" > /dev/null
printf '  Esc con el enlace congelado: %s ms durante SLEEP, %s ms mientras llegan filas (objetivo: <= 1000)\n' \
  "$(campo esc_congelado_sleep_ms)" "$(campo esc_congelado_filas_ms)"
printf '  enlace congelado durante la lectura, detectado en %s ms (objetivo: <= 60000)\n' "$(campo congelado_detectado_ms)"
printf '  reconectar en local y ejecutar: %s us, la misma sentencia sin reconectar: %s us (objetivo: <= 1000000)\n' \
  "$(campo reconectar_y_sentencia_us)" "$(campo sentencia_us)"
printf '  copiar 1 MB del editor: %s us en el hilo de la ventana (objetivo: <= 1000)\n' "$(campo copia_1mb_us)"
printf '  copiar %s MB del editor: hueco mayor de la ventana %s ms (objetivo: <= 50)\n' \
  "$(campo copia_grande_mb)" "$(campo copia_grande_hueco_max_ms)"

historial=${TARVENIX_BENCH_HISTORIAL:-1000000}
echo "== Historial: $historial entradas"
medir "$bin/bench_historial" "$historial" > /dev/null
printf '  llenar: %s s; registrar: %s ns de media, %s us como mucho al ritmo de la ventana (objetivo: <= 1000 us)\n' \
  "$(grep -oE 'llenado_s=[0-9.]+' "$tmp/salida" | cut -d= -f2)" "$(campo registrar_ns_medio)" "$(campo ventana_registrar_us_max)"
printf '  primeros 100 aciertos: mejor %s ms, mediana %s ms, peor %s ms (objetivo: <= 100)\n' \
  "$(grep -oE 'busqueda_ms_mejor=[0-9.]+' "$tmp/salida" | cut -d= -f2)" \
  "$(grep -oE 'busqueda_ms_mediana=[0-9.]+' "$tmp/salida" | cut -d= -f2)" \
  "$(grep -oE 'busqueda_ms_peor=[0-9.]+' "$tmp/salida" | cut -d= -f2)"
printf '  fichero: %s MB; tras kill -9 escribiendo (%s entradas escritas): integrity_check %s\n' \
  "$(campo fichero_mb)" "$(campo escritas_antes_del_kill)" "$(grep -oE 'integridad_tras_kill=[^ ]+' "$tmp/salida" | cut -d= -f2)"

tablas=${TARVENIX_BENCH_TABLAS:-20000}
echo "== Completado: catálogo de $tablas tablas x 20 columnas"
medir "$bin/bench_completado" "$tablas" 20 > /dev/null
printf '  consultas: %s para tablas y rutinas, %s para columnas (objetivo: <= 3 por nivel)\n' \
  "$(campo consultas_objetos)" "$(campo consultas_columnas)"
printf '  todo leído en %s ms (objetivo: <= 3000); hueco mayor de la ventana %s ms (objetivo: <= 50); memoria %s MB (objetivo: <= 150)\n' \
  "$(campo carga_ms)" "$(campo hueco_max_ms)" "$(campo memoria_mb)"
printf '  la lista tras una tecla: %s ms como mucho, hasta %s nombres (objetivo: <= 50)\n' \
  "$(grep -oE 'lista_ms_max=[0-9.]+' "$tmp/salida" | cut -d= -f2)" "$(campo nombres_max)"

echo "== Separador: script de 50 MB en memoria"
"$bin/bench_separador" --benchmark_min_time=${TARVENIX_BENCH_SEGUNDOS:-1} 2>/dev/null | grep -E 'BM_' || true
"$bin/bench_separador" --memoria
echo "  (objetivo: >= 300 MB/s)"
"${cliente[@]}" -e "DROP TABLE IF EXISTS bench_filas; DROP TABLE IF EXISTS bench_script;"
