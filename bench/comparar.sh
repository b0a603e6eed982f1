#!/usr/bin/env bash
# Runs the program's own code, the reference clients (mariadb, isql) and the floors of
# bench_minimo (the same libraries with nothing around them) on the same data in one
# run, and prints times, memories and ratios next to the goals. Every comparison runs
# its sides alternated, round after round, and prints each side's best and median.
# Needs the test services (tests/services). ./test.sh runs it small; by hand:
#   bench/comparar.sh FILAS SENTENCIAS MEGABYTES
# (defaults 1,000,000 rows, 10,000 statements and a 200 MB file for the editor);
# TARVENIX_BENCH_RONDAS (3) rounds, TARVENIX_BENCH_VENTANA the result sizes for the
# window (1, 5 and 10 million rows), TARVENIX_BENCH_SESIONES the sessions the server's
# list holds (2,000).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
filas=${1:-1000000}
sentencias=${2:-10000}
megas=${3:-200}
rondas=${TARVENIX_BENCH_RONDAS:-3}
ventana=${TARVENIX_BENCH_VENTANA:-1000000 5000000 10000000}
sesiones=${TARVENIX_BENCH_SESIONES:-2000}
bin="$raiz/build/bench"
cliente=(mariadb --no-defaults -h "$TARVENIX_MYSQL_HOST" -P "$TARVENIX_MYSQL_PORT" -u "$TARVENIX_MYSQL_USER"
         "-p$TARVENIX_MYSQL_PASSWORD" --default-character-set=utf8mb4 "$TARVENIX_MYSQL_DATABASE")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One round of one side: "seconds peak_kB" goes to $tmp/LADO.t and the last line of what
# it printed to $tmp/LADO.s. A side's output is its own figures, or nothing (peers
# write to /dev/null or to a file).
medir() {
  local lado=$1; shift
  /usr/bin/time -f '%e %M %U %S' -o "$tmp/tiempo" "$@" > "$tmp/salida" 2>"$tmp/errores" || { cat "$tmp/salida" "$tmp/errores" >&2; return 1; }
  cat "$tmp/tiempo" >> "$tmp/$lado.t"
  tail -n 1 "$tmp/salida" >> "$tmp/$lado.s"
}
# alternar [-p "PREPARAR"] LADO "ORDEN" LADO "ORDEN"...: $rondas rounds, each side once
# per round, the order turned round each round; PREPARAR runs before every side.
alternar() {
  local preparar=true
  if [ "$1" = -p ]; then preparar=$2; shift 2; fi
  local lados=("$@") n=$(($# / 2)) r i j
  for ((r = 0; r < rondas; r++)); do
    for ((i = 0; i < n; i++)); do
      j=$(( r % 2 ? n - 1 - i : i ))
      eval "$preparar"
      medir "${lados[2 * j]}" sh -c "exec ${lados[2 * j + 1]}"
    done
  done
}
# "best median" of the numbers read on stdin; "- -" when there are none.
estad() { sort -g | awk '{ v[NR] = $1 } END { if (!NR) { print "- -"; exit }
  printf "%s %s\n", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
segundos() { cut -d' ' -f1 "$tmp/$1.t" | estad; }
# The side's CPU, user and system, in seconds: on two cores the wall time of a side
# also holds the server's work, which the CPU of the client does not.
cpu() { awk '{ printf "%.2f\n", $3 + $4 }' "$tmp/$1.t" | estad; }
memoria_kb() { cut -d' ' -f2 "$tmp/$1.t" | estad; }
# A figure a side printed as NAME=VALUE, over its rounds.
campo() { { grep -oE "(^|[[:space:]])$2=[0-9.-]+" "$tmp/$1.s" || true; } | cut -d= -f2 | estad; }
primero() { echo "${1%% *}"; }
segundo() { echo "${1##* }"; }
cociente() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0 && a != "-") printf "%.2f", a / b; else print "-" }'; }
# "xBEST (mediana xMEDIAN)" of two "best median" pairs.
razon() { printf 'x%s (mediana x%s)' "$(cociente "$(primero "$1")" "$(primero "$2")")" "$(cociente "$(segundo "$1")" "$(segundo "$2")")"; }
# A line for a side: its name, best and median.
fila() { printf '  %-62s mejor %9s %s  mediana %9s %s\n' "$1" "$(primero "$2")" "$3" "$(segundo "$2")" "$3"; }
ms_a_s() { awk -v p="$1" 'BEGIN { split(p, v, " "); if (v[1] == "-") print "- -"; else printf "%.2f %.2f\n", v[1] / 1000, v[2] / 1000 }'; }
kb_a_mb() { awk -v p="$1" 'BEGIN { split(p, v, " "); if (v[1] == "-") print "- -"; else printf "%.1f %.1f\n", v[1] / 1024, v[2] / 1024 }'; }
orden() { printf '%q ' "$@"; }
# A run of its own, with no peer: its figures are read with dato.
una() { medir una "$@"; }
dato() { grep -oE "(^|[[:space:]])$1=[0-9-]*" "$tmp/salida" | head -1 | cut -d= -f2; }
sql() { "${cliente[@]}" -e "$1"; }
# An ODBC side against the client that keeps every value as the program does, in time and
# CPU: guarda_y_cpu PREFIX [TARGET], with sides PREFIX_programa, PREFIX_minimo, PREFIX_guarda.
guarda_y_cpu() {
  local p=$1 objetivo=${2:+$2; }
  fila "cliente mínimo que guarda cada valor en memoria" "$(segundos "${p}_guarda")" s
  printf '  tiempo: programa/mínimo que guarda %s (el mismo trabajo)\n' "$(razon "$(segundos "${p}_programa")" "$(segundos "${p}_guarda")")"
  fila "CPU del cliente mínimo (usuario + sistema)" "$(cpu "${p}_minimo")" s
  fila "CPU del cliente mínimo que guarda cada valor" "$(cpu "${p}_guarda")" s
  fila "CPU del programa (usuario + sistema)" "$(cpu "${p}_programa")" s
  printf '  CPU: programa/mínimo que guarda %s (%sel mismo trabajo: leer y guardar las filas)\n' \
    "$(razon "$(cpu "${p}_programa")" "$(cpu "${p}_guarda")")" "$objetivo"
}

mayor=$filas
for n in $ventana; do [ "$n" -gt "$mayor" ] && mayor=$n; done
echo "== Datos: bench_filas, $mayor filas con valores distintos en cada columna; bench_repetidas, $filas filas que repiten sus valores"
sql "DROP TABLE IF EXISTS bench_filas; DROP TABLE IF EXISTS bench_repetidas;
  CREATE TABLE bench_filas (id INT PRIMARY KEY, nombre VARCHAR(50), nota TEXT, importe DECIMAL(12,2), fecha DATE);
  INSERT INTO bench_filas SELECT seq, CONCAT('cliente ', seq), LEFT(CONCAT(SHA2(seq, 256), SHA2(seq + 1, 256)), 20 + seq % 81),
    (seq * 7919 % 100000000) / 100, DATE '2000-01-01' + INTERVAL (seq * 31 % 9000) DAY FROM seq_1_to_$mayor;
  CREATE TABLE bench_repetidas (id INT PRIMARY KEY, nombre VARCHAR(50), nota TEXT, importe DECIMAL(12,2), fecha DATE);
  INSERT INTO bench_repetidas SELECT seq, 'cliente', REPEAT('texto ', 10), 12.50, DATE '2020-01-01' FROM seq_1_to_$filas;"

for tabla in bench_filas bench_repetidas; do
  consulta="SELECT id, nombre, nota, importe, fecha FROM $tabla LIMIT $filas"
  echo "== Rejilla: $filas filas x 5 columnas (INT, VARCHAR(50), TEXT, DECIMAL, DATE) de $tabla$([ $tabla = bench_repetidas ] && echo ', valores repetidos')"
  rm -f "$tmp"/rejilla_*
  alternar rejilla_programa "$(orden "$bin/bench_rejilla" "$consulta")" \
           rejilla_minimo "$(orden "$bin/bench_minimo" filas "$consulta")" \
           rejilla_guarda "$(orden "$bin/bench_minimo" guardar "$consulta")" \
           rejilla_rapido "$(orden "${cliente[@]}" --quick -B -e "$consulta") > /dev/null" \
           rejilla_todo "$(orden "${cliente[@]}" -B -e "$consulta") > /dev/null"
  bruto_kb=$(( $(primero "$(campo rejilla_minimo bytes)") / 1024 ))
  prog_kb=$(campo rejilla_programa memoria_de_mas_kb)
  if [ $tabla = bench_filas ]; then nativo_kb=$prog_kb; fi
  printf '  datos en bruto: %s MB (la suma de los valores que da el servidor)\n' "$(primero "$(kb_a_mb "$bruto_kb $bruto_kb")")"
  fila "límite: cliente mínimo (API C, filas leídas y tiradas)" "$(segundos rejilla_minimo)" s
  fila "programa (la rejilla, todas las filas en memoria)" "$(segundos rejilla_programa)" s
  fila "mariadb --quick -B > /dev/null" "$(segundos rejilla_rapido)" s
  fila "primeras filas en la rejilla (objetivo: <= 100)" "$(campo rejilla_programa primeras_ms)" ms
  fila "primeras filas del cliente mínimo" "$(campo rejilla_minimo primeras_ms)" ms
  printf '  tiempo: programa/límite %s (objetivo: <= 1.1); programa/mariadb --quick %s\n' \
    "$(razon "$(segundos rejilla_programa)" "$(segundos rejilla_minimo)")" \
    "$(razon "$(segundos rejilla_programa)" "$(segundos rejilla_rapido)")"
  fila "CPU del cliente mínimo (usuario + sistema)" "$(cpu rejilla_minimo)" s
  fila "CPU del cliente mínimo que guarda cada valor en memoria" "$(cpu rejilla_guarda)" s
  fila "CPU del programa (usuario + sistema)" "$(cpu rejilla_programa)" s
  # The grid keeps every value: the client that keeps them too does the same work.
  printf '  CPU: programa/mínimo que guarda %s (objetivo: <= 1.3; el mismo trabajo: leer y guardar las filas)\n' "$(razon "$(cpu rejilla_programa)" "$(cpu rejilla_guarda)")"
  printf '  CPU: programa/mínimo que las tira %s (referencia: no guarda nada; cuenta el arranque de cada proceso)\n' "$(razon "$(cpu rejilla_programa)" "$(cpu rejilla_minimo)")"
  fila "memoria que añade el resultado al programa" "$(kb_a_mb "$prog_kb")" MB
  fila "mariadb -B > /dev/null (guarda todo el resultado), pico" "$(kb_a_mb "$(memoria_kb rejilla_todo)")" MB
  printf '  memoria: programa/datos en bruto %s (objetivo: <= 1.2); programa/mariadb -B %s\n' \
    "$(razon "$prog_kb" "$bruto_kb $bruto_kb")" "$(razon "$prog_kb" "$(memoria_kb rejilla_todo)")"
done
consulta="SELECT id, nombre, nota, importe, fecha FROM bench_filas LIMIT $filas"

echo "== Ventana mientras llega el resultado (bench_filas), y cancelar: en X (Xvfb y openbox); aparte, sin pantalla"
for n in $ventana; do
  rm -f "$tmp"/ventana.* "$tmp"/ventana_sin.*
  alternar ventana "$(orden "$raiz/bench/con-x.sh" "$bin/bench_ventana" "SELECT id, nombre, nota, importe, fecha FROM bench_filas LIMIT $n")" \
           ventana_sin "$(orden env QT_QPA_PLATFORM=offscreen "$bin/bench_ventana" "SELECT id, nombre, nota, importe, fecha FROM bench_filas LIMIT $n")"
  fila "$n filas: hueco mayor entre dos ticks de 10 ms, en X (objetivo: <= 33)" "$(campo ventana hueco_max_ms)" ms
  fila "$n filas: tecla en el editor hasta su glifo en pantalla, peor (objetivo: <= 16)" "$(campo ventana tecla_a_glifo_max_ms)" ms
  fila "$n filas: tecla hasta su glifo, mediana de cada ronda" "$(campo ventana tecla_a_glifo_mediana_ms)" ms
  fila "$n filas: teclas medidas mientras llegaban las filas" "$(campo ventana teclas)" ""
  fila "$n filas: letras en el editor al acabar (las mismas: se midió el glifo)" "$(campo ventana teclas_en_el_editor)" ""
  fila "$n filas: hueco mayor sin pantalla (offscreen, solo como referencia)" "$(campo ventana_sin hueco_max_ms)" ms
  fila "$n filas: cancelar durante SLEEP(60) hasta SELECT 1 (objetivo: <= 200)" "$(campo ventana cancelar_sleep_ms)" ms
  fila "$n filas: cancelar durante la carga hasta SELECT 1 (objetivo: <= 200)" "$(campo ventana cancelar_llenado_ms)" ms
  fila "$n filas: Ctrl+C en la columna id, hasta el portapapeles" "$(campo ventana copiar_columna_ms)" ms
  fila "$n filas: hueco mayor mientras copia (objetivo: <= 50)" "$(campo ventana hueco_copiando_ms)" ms
  fila "$n filas: memoria de la copia, pico" "$(kb_a_mb "$(campo ventana pico_copia_kb)")" MB
  fila "$n filas: memoria de la copia tras vaciar el portapapeles" "$(kb_a_mb "$(campo ventana resto_copia_kb)")" MB
  fila "$n filas: cancelar la copia hasta que acaba (objetivo: <= 50)" "$(campo ventana cancelar_copia_ms)" ms
done

echo "== Varias sentencias a la vez: hoja A duerme o llena, hoja B responde (ventana real)"
for n in $ventana; do
  rm -f "$tmp"/hojas.*
  alternar hojas "$(orden "$bin/bench_hojas" "$n" "$(( n / 2 ))")"
  fila "B: primera sentencia, con su sesión nueva" "$(campo hojas b_primera_ms)" ms
  fila "B: SELECT 1 mientras A hace SLEEP(600) (objetivo: <= 100)" "$(campo hojas b_durante_sleep_ms)" ms
  fila "Esc en A durante SLEEP(600) hasta que A acaba (objetivo: <= 200)" "$(campo hojas cancelar_a_ms)" ms
  fila "B: mediana de 100 sentencias sola" "$(campo hojas b_solo_ms)" ms
  fila "B: mediana de 100 sentencias mientras A llena $n filas (objetivo: sola + 10)" "$(campo hojas b_con_a_llenando_ms)" ms
  fila "A seguía llenando cuando B acabó (1 = sí: la cifra de arriba vale)" "$(campo hojas a_seguia)" ""
  fila "$n filas en A: hueco mayor de la ventana (objetivo: <= 33)" "$(campo hojas hueco_max_ms)" ms
  fila "$n filas en A: memoria del resultado" "$(kb_a_mb "$(campo hojas memoria_a_kb)")" MB
  fila "$(( n / 2 )) filas en B con otras tantas en A: lo que añade B (objetivo: la mitad de A, sin copias)" "$(kb_a_mb "$(campo hojas memoria_b_kb)")" MB
  fila "cambiar de hoja con $(( n / 2 )) filas en cada una, peor (objetivo: <= 16)" "$(campo hojas cambio_ms_max)" ms
done

echo "== Sesiones del servidor: $sesiones sesiones abiertas, una de cada diez ejecutando (ventana real)"
rm -f "$tmp"/sesiones.*
alternar sesiones "$(orden "$bin/bench_sesiones" "$sesiones")"
fila "una actualización: CPU del programa (objetivo: <= 100)" "$(campo sesiones refresco_cpu_ms)" ms
fila "una actualización: hilo de la ventana, mezclar y pintar (objetivo: <= 16)" "$(campo sesiones refresco_ventana_ms)" ms
fila "la misma consulta en un cliente C mínimo (el tiempo del servidor)" "$(campo sesiones servidor_ms)" ms
fila "mariadb -e con la misma lista, hasta que acaba" "$(campo sesiones cliente_mariadb_ms)" ms
fila "Terminar sesión: de confirmar a no estar en PROCESSLIST (objetivo: <= 200)" "$(campo sesiones terminar_ms)" ms

echo "== Plan de ejecución: UNION ALL de 125 SELECT con un join cada uno, abierto entero (ventana real)"
rm -f "$tmp"/plan.*
alternar plan "$(orden "$bin/bench_plan" 125)"
fila "operaciones del plan" "$(campo plan nodos)" ""
fila "leerlo y dibujarlo: hilo de la ventana (objetivo: <= 50)" "$(campo plan plan_ventana_ms)" ms
fila "EXPLAIN FORMAT=JSON en el servidor (cliente C mínimo)" "$(campo plan explain_servidor_ms)" ms

echo "== ODBC (controlador MariaDB): las mismas filas de bench_filas"
echo "$consulta" > "$tmp/consulta.sql"
rm -f "$tmp"/odbc_*
alternar odbc_programa "$(orden "$bin/bench_rejilla" --odbc "$TARVENIX_ODBC_MARIADB" "$consulta")" \
         odbc_minimo "$(orden "$bin/bench_minimo" odbc "$TARVENIX_ODBC_MARIADB" "$consulta")" \
         odbc_guarda "$(orden "$bin/bench_minimo" odbc-guardar "$TARVENIX_ODBC_MARIADB" "$consulta")" \
         odbc_isql "$(orden isql -b -d, "$TARVENIX_ODBC_MARIADB" "$TARVENIX_MYSQL_USER" "$TARVENIX_MYSQL_PASSWORD") < $(orden "$tmp/consulta.sql") > /dev/null"
fila "límite: cliente mínimo (columnas enlazadas, SQLFetch)" "$(segundos odbc_minimo)" s
fila "programa" "$(segundos odbc_programa)" s
fila "isql -b > /dev/null (SQLGetData por celda)" "$(segundos odbc_isql)" s
fila "primeras filas en la rejilla (objetivo: <= 150)" "$(campo odbc_programa primeras_ms)" ms
fila "primeras filas del cliente mínimo" "$(campo odbc_minimo primeras_ms)" ms
printf '  tiempo: programa/límite %s (objetivo: <= 1.1); programa/isql %s\n' \
  "$(razon "$(segundos odbc_programa)" "$(segundos odbc_minimo)")" "$(razon "$(segundos odbc_programa)" "$(segundos odbc_isql)")"
guarda_y_cpu odbc "objetivo: <= 1.1"
printf '  CPU: programa/mínimo que las tira %s (referencia; cuenta el arranque de cada proceso)\n' "$(razon "$(cpu odbc_programa)" "$(cpu odbc_minimo)")"
fila "memoria que añade el resultado al programa" "$(kb_a_mb "$(campo odbc_programa memoria_de_mas_kb)")" MB
fila "el mismo resultado por la API C nativa" "$(kb_a_mb "$nativo_kb")" MB
printf '  memoria por ODBC/el almacén nativo: %s (objetivo: <= 1.2)\n' \
  "$(razon "$(campo odbc_programa memoria_de_mas_kb)" "$nativo_kb")"

echo "== ODBC (psqlODBC): $filas filas como las de bench_filas en un PostgreSQL de usar y tirar"
pg=$(mktemp -d -u /tmp/tarvenix-pg.XXXXXX)
trap '"$raiz/scripts/postgresql-temporal.sh" parar "$pg"; rm -rf "$tmp"' EXIT
eval "$("$raiz/scripts/postgresql-temporal.sh" iniciar "$pg")"
PGPASSWORD=$TARVENIX_MYSQL_PASSWORD psql -q -h 127.0.0.1 -p "$TARVENIX_PG_PUERTO" -U "$TARVENIX_MYSQL_USER" -d tarvenix_test -c "
  CREATE TABLE bench_filas AS SELECT g AS id, 'cliente ' || g AS nombre,
    left(encode(sha256(g::text::bytea), 'hex') || encode(sha256((g + 1)::text::bytea), 'hex'), 20 + g % 81) AS nota,
    ((g::bigint * 7919 % 100000000) / 100.0)::numeric(12,2) AS importe, DATE '2000-01-01' + (g * 31 % 9000) AS fecha
  FROM generate_series(1, $filas) g" > /dev/null
psqlodbc=$(ls /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so 2>/dev/null | head -1 || true)
[ -n "$psqlodbc" ] || { echo "No está el controlador psqlODBC (odbc-postgresql)" >&2; exit 1; }
{ cat "$ODBCINI" 2>/dev/null || true
  for origen in TarvenixPg TarvenixPgSinCursor; do
    printf '[%s]\nDriver=%s\nServername=127.0.0.1\nPort=%s\nDatabase=tarvenix_test\n' "$origen" "$psqlodbc" "$TARVENIX_PG_PUERTO"
    if [ $origen = TarvenixPgSinCursor ]; then printf 'UseDeclareFetch=0\n'; fi
  done; } > "$tmp/odbc.ini"
consulta_pg="SELECT id, nombre, nota, importe, fecha FROM bench_filas"
rm -f "$tmp"/pg_*
ODBCINI=$tmp/odbc.ini alternar \
  pg_programa "$(orden "$bin/bench_rejilla" --odbc TarvenixPg "$consulta_pg")" \
  pg_sin_cursor "$(orden "$bin/bench_rejilla" --odbc TarvenixPgSinCursor "$consulta_pg")" \
  pg_minimo "$(orden "$bin/bench_minimo" odbc "TarvenixPg;UseDeclareFetch=1;Fetch=10000" "$consulta_pg")" \
  pg_guarda "$(orden "$bin/bench_minimo" odbc-guardar "TarvenixPg;UseDeclareFetch=1;Fetch=10000" "$consulta_pg")" \
  pg_psql "$(orden env PGPASSWORD="$TARVENIX_MYSQL_PASSWORD" psql -h 127.0.0.1 -p "$TARVENIX_PG_PUERTO" -U "$TARVENIX_MYSQL_USER" -d tarvenix_test -At -c "$consulta_pg") > /dev/null"
fila "límite: cliente mínimo (columnas enlazadas, a trozos de 10000)" "$(segundos pg_minimo)" s
fila "programa (UseDeclareFetch=1, Fetch=10000, lo que pone)" "$(segundos pg_programa)" s
fila "programa con UseDeclareFetch=0 en el origen" "$(segundos pg_sin_cursor)" s
fila "psql -At > /dev/null" "$(segundos pg_psql)" s
fila "primeras filas en la rejilla (objetivo: <= 150)" "$(campo pg_programa primeras_ms)" ms
fila "primeras filas con UseDeclareFetch=0" "$(campo pg_sin_cursor primeras_ms)" ms
printf '  tiempo: programa/límite %s (objetivo: <= 1.1); programa/psql %s\n' \
  "$(razon "$(segundos pg_programa)" "$(segundos pg_minimo)")" "$(razon "$(segundos pg_programa)" "$(segundos pg_psql)")"
guarda_y_cpu pg
fila "memoria que añade el resultado al programa" "$(kb_a_mb "$(campo pg_programa memoria_de_mas_kb)")" MB
fila "la misma con UseDeclareFetch=0" "$(kb_a_mb "$(campo pg_sin_cursor memoria_de_mas_kb)")" MB
printf '  memoria/el almacén nativo: %s (objetivo: <= 1.2)\n' \
  "$(razon "$(campo pg_programa memoria_de_mas_kb)" "$nativo_kb")"
"$raiz/scripts/postgresql-temporal.sh" parar "$pg"

echo "== Exportar a CSV y a XLSX: las mismas filas de bench_filas"
rm -f "$tmp"/exportar_*
alternar -p 'rm -f "$tmp"/exportado.* "$tmp"/cliente.tsv "$tmp"/minimo.xlsx "$tmp"/minimo*.csv' \
  exportar_csv "$(orden "$bin/bench_exportar" "$consulta" "$tmp/exportado.csv")" \
  exportar_csv_minimo "$(orden "$bin/bench_minimo" csv "$consulta" "$tmp/minimo.csv")" \
  exportar_csv_memoria "$(orden "$bin/bench_minimo" csv-memoria "$consulta" "$tmp/minimo_memoria.csv")" \
  exportar_cliente "$(orden "${cliente[@]}" --quick -B -e "$consulta") > $(orden "$tmp/cliente.tsv")" \
  exportar_xlsx "$(orden "$bin/bench_exportar" "$consulta" "$tmp/exportado.xlsx")" \
  exportar_minimo "$(orden "$bin/bench_minimo" xlsx "$consulta" "$tmp/minimo.xlsx")"
"$bin/bench_exportar" "$consulta" "$tmp/exportado.csv" > /dev/null
"$bin/bench_minimo" csv "$consulta" "$tmp/minimo.csv" > /dev/null
"$bin/bench_minimo" csv-memoria "$consulta" "$tmp/minimo_memoria.csv" > /dev/null
if cmp -s "$tmp/exportado.csv" "$tmp/minimo.csv" && cmp -s "$tmp/exportado.csv" "$tmp/minimo_memoria.csv"; then
  echo "  los tres CSV son idénticos byte a byte ($(( $(stat -c %s "$tmp/exportado.csv") / 1048576 )) MB)"
else
  echo "  el CSV del programa no es el del formateador mínimo" >&2
  exit 1
fi
fila "límite: formateador C mínimo, consulta y CSV a la vez (fdatasync)" "$(ms_a_s "$(campo exportar_csv_minimo todas_ms)")" s
fila "mariadb --quick -B > fichero (consulta y salida)" "$(segundos exportar_cliente)" s
fila "programa: consulta y CSV a la vez" "$(ms_a_s "$(campo exportar_csv consulta_y_exportacion_ms)")" s
printf '  consulta y CSV: programa/límite %s (objetivo: <= 1.0); programa/mariadb %s\n' \
  "$(razon "$(ms_a_s "$(campo exportar_csv consulta_y_exportacion_ms)")" "$(ms_a_s "$(campo exportar_csv_minimo todas_ms)")")" \
  "$(razon "$(ms_a_s "$(campo exportar_csv consulta_y_exportacion_ms)")" "$(segundos exportar_cliente)")"
fila "límite: formateador C mínimo desde memoria (fdatasync)" "$(ms_a_s "$(campo exportar_csv_memoria exportacion_ms)")" s
fila "programa: CSV de un resultado ya en la rejilla" "$(ms_a_s "$(campo exportar_csv exportacion_ms)")" s
printf '  CSV de la rejilla: programa/límite %s (objetivo: <= 1.1)\n' \
  "$(razon "$(ms_a_s "$(campo exportar_csv exportacion_ms)")" "$(ms_a_s "$(campo exportar_csv_memoria exportacion_ms)")")"
fila "memoria que añade la exportación CSV (objetivo: <= 50)" "$(kb_a_mb "$(campo exportar_csv memoria_de_mas_kb)")" MB
fila "límite: consulta y libxlsxwriter solo, las mismas clases de celda" "$(segundos exportar_minimo)" s
fila "programa: consulta y XLSX a la vez" "$(ms_a_s "$(campo exportar_xlsx consulta_y_exportacion_ms)")" s
printf '  consulta y XLSX: programa/límite %s (objetivo: <= 1.1; fechas como fechas en los dos)\n' \
  "$(razon "$(ms_a_s "$(campo exportar_xlsx consulta_y_exportacion_ms)")" "$(segundos exportar_minimo)")"
rm -f "$tmp"/exportado.* "$tmp/cliente.tsv" "$tmp/minimo.xlsx" "$tmp"/minimo*.csv

for n in "$sentencias" $((sentencias * 10)); do
  echo "== Script: $n INSERT de una fila, una por bloque GO"
  sql "DROP TABLE IF EXISTS bench_script; CREATE TABLE bench_script (id INT PRIMARY KEY, nombre VARCHAR(50), importe DECIMAL(12,2));"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "INSERT INTO bench_script VALUES (%d, '\''nombre %d'\'', %d.50)\r\nGO\r\n", i, i, i }' > "$tmp/go.sql"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "INSERT INTO bench_script VALUES (%d, '\''nombre %d'\'', %d.50);\n", i, i, i }' > "$tmp/cliente.sql"
  rm -f "$tmp"/script_*
  # Each statement commits on its own: the floor is the server's commit rate.
  alternar -p 'sql "TRUNCATE bench_script"' \
    script_programa "$(orden "$bin/bench_script" "$tmp/go.sql")" \
    script_minimo "$(orden "$bin/bench_minimo" sentencias "$tmp/cliente.sql")" \
    script_cliente "$(orden "${cliente[@]}") < $(orden "$tmp/cliente.sql") > /dev/null"
  script_kb=$(( $(stat -c %s "$tmp/go.sql") / 1024 ))
  fila "límite: cliente mínimo, una sentencia tras otra" "$(segundos script_minimo)" s
  fila "programa" "$(segundos script_programa)" s
  fila "mariadb < fichero" "$(segundos script_cliente)" s
  printf '  tiempo: programa/límite %s; programa/mariadb %s (objetivo: <= 0.5)\n' \
    "$(razon "$(segundos script_programa)" "$(segundos script_minimo)")" \
    "$(razon "$(segundos script_programa)" "$(segundos script_cliente)")"
  fila "memoria añadida con un script de $script_kb kB" "$(campo script_programa memoria_de_mas_kb)" kB
  printf '  memoria/script: %s (objetivo: <= 2)\n' "$(razon "$(campo script_programa memoria_de_mas_kb)" "$script_kb $script_kb")"
done

echo "== Editor: abrir un fichero SQL de $megas MB y uno de 10 MB"
awk -v bytes=$((megas * 1024 * 1024)) 'BEGIN { for (i = 1; n < bytes; i++) { l = sprintf("INSERT INTO clientes (id, nombre, nota) VALUES (%d, '\''cliente %d'\'', '\''texto de prueba'\'');\r\nGO\r\n", i, i); printf "%s", l; n += length(l) } }' > "$tmp/grande.sql"
head -c $((10 * 1024 * 1024)) "$tmp/grande.sql" > "$tmp/diez.sql"
for f in "$tmp/diez.sql" "$tmp/grande.sql"; do
  for modo in "" --memo; do
    una "$bin/bench_editor" $modo "$f"
    printf '  %-9s %-7s carga %5s ms, hueco mayor %4s ms, memoria añadida %7s kB (fichero %7s kB), al final %s ms, tecla %s ms\n' \
      "$(basename "$f")" "${modo:-editor}" "$(dato carga_ms)" "$(dato hueco_max_ms)" "$(dato memoria_de_mas_kb)" \
      "$(dato fichero_kb)" "$(dato ir_al_final_ms)" "$(dato tecla_al_final_ms)"
  done
done
echo "  (objetivos: 10 MB en menos de 1 s; ningún hueco largo; memoria hasta unas 2 veces el fichero)"

echo "== Editor: una tecla en una línea larga (un volcado con un INSERT por línea), con colores SQL y en texto llano"
for kb in ${TARVENIX_BENCH_LINEA:-1024 4096 20480}; do
  una "$bin/bench_linea" "$kb"
  while read -r l; do
    v() { echo "$l" | grep -oE "$1=[^ ]+" | cut -d= -f2; }
    printf '  línea de %6s kB, %-5s: tecla mejor %s ms, mediana %s ms, peor %s ms; ir al medio %s ms, tras un paréntesis %s ms\n' \
      "$kb" "$(v modo)" "$(v tecla_ms_mejor)" "$(v tecla_ms_mediana)" "$(v tecla_ms_peor)" "$(v ir_al_medio_ms)" "$(v ir_al_parentesis_ms)"
  done < <(grep '^linea_kb=' "$tmp/salida")
done
echo "  (objetivo: <= 16 ms por tecla, pintada, a 1, 4 y 20 MB)"

echo "== Nunca colgarse, nunca perder: enlaces congelados, reconexión y copia del editor ($megas MB)"
una "$bin/bench_fallos" "$megas"
printf '  Esc con el enlace congelado: %s ms durante SLEEP, %s ms mientras llegan filas (objetivo: <= 1000)\n' \
  "$(dato esc_congelado_sleep_ms)" "$(dato esc_congelado_filas_ms)"
printf '  enlace congelado durante la lectura, detectado en %s ms (objetivo: <= 60000)\n' "$(dato congelado_detectado_ms)"
printf '  reconectar en local y ejecutar: %s us, la misma sentencia sin reconectar: %s us (objetivo: <= 1000000)\n' \
  "$(dato reconectar_y_sentencia_us)" "$(dato sentencia_us)"
printf '  copiar 1 MB del editor: %s us en el hilo de la ventana (objetivo: <= 1000)\n' "$(dato copia_1mb_us)"
printf '  copiar %s MB del editor: hueco mayor de la ventana %s ms (objetivo: <= 50)\n' \
  "$(dato copia_grande_mb)" "$(dato copia_grande_hueco_max_ms)"

historial=${TARVENIX_BENCH_HISTORIAL:-1000000}
echo "== Historial: $historial entradas"
una "$bin/bench_historial" "$historial"
printf '  llenar: %s s; registrar: %s ns de media, %s us como mucho al ritmo de la ventana (objetivo: <= 1000 us)\n' \
  "$(grep -oE 'llenado_s=[0-9.]+' "$tmp/salida" | cut -d= -f2)" "$(dato registrar_ns_medio)" "$(dato ventana_registrar_us_max)"
printf '  primeros 100 aciertos: mejor %s ms, mediana %s ms, peor %s ms (objetivo: <= 100)\n' \
  "$(grep -oE 'busqueda_ms_mejor=[0-9.]+' "$tmp/salida" | cut -d= -f2)" \
  "$(grep -oE 'busqueda_ms_mediana=[0-9.]+' "$tmp/salida" | cut -d= -f2)" \
  "$(grep -oE 'busqueda_ms_peor=[0-9.]+' "$tmp/salida" | cut -d= -f2)"
printf '  fichero: %s MB; tras kill -9 escribiendo (%s entradas escritas): integrity_check %s\n' \
  "$(dato fichero_mb)" "$(dato escritas_antes_del_kill)" "$(grep -oE 'integridad_tras_kill=[^ ]+' "$tmp/salida" | cut -d= -f2)"

tablas=${TARVENIX_BENCH_TABLAS:-20000}
echo "== Completado: catálogo de $tablas tablas x 20 columnas"
una "$bin/bench_completado" "$tablas" 20
printf '  consultas: %s para tablas y rutinas, %s para columnas (objetivo: <= 3 por nivel)\n' \
  "$(dato consultas_objetos)" "$(dato consultas_columnas)"
printf '  todo leído en %s ms (objetivo: <= 3000); hueco mayor de la ventana %s ms (objetivo: <= 50); memoria %s MB (objetivo: <= 150), pico durante la lectura %s MB\n' \
  "$(dato carga_ms)" "$(dato hueco_max_ms)" "$(dato memoria_mb)" "$(dato pico_mb)"
printf '  la lista tras una tecla: %s ms como mucho, hasta %s nombres (objetivo: <= 50)\n' \
  "$(grep -oE 'lista_ms_max=[0-9.]+' "$tmp/salida" | cut -d= -f2)" "$(dato nombres_max)"

echo "== Explorador de objetos: un esquema de N tablas"
printf '  %9s %9s %12s %11s %15s %10s %11s %12s %13s %16s\n' tablas consultas servidor_ms lectura_ms primera_pantalla \
  tecla_ms hueco_max_ms memoria_mb "SHOW TABLES" "information_schema"
for n in ${TARVENIX_BENCH_OBJETOS:-1000 10000 100000}; do
  una "$bin/bench_objetos" "$n"
  printf '  %9s %9s %12s %11s %15s %10s %11s %12s %13s %16s\n' "$n" "$(dato consultas)" "$(dato servidor_ms)" \
    "$(dato lectura_ms)" "$(dato primera_pantalla_ms)" "$(grep -oE 'tecla_ms_max=[0-9.]+' "$tmp/salida" | cut -d= -f2)" \
    "$(dato hueco_max_ms)" "$(dato memoria_mb)" "$(dato cliente_show_tables_ms)" "$(dato cliente_information_schema_ms)"
done
echo "  (objetivos: consultas <= 2; primera pantalla <= 1000 ms tras la respuesta del servidor; tecla <= 30 ms;"
echo "   hueco <= 33 ms; memoria <= 50 MB; SHOW TABLES e information_schema: el cliente mariadb, en ms)"
una "$bin/bench_objetos" "esquemas=${TARVENIX_BENCH_ESQUEMAS:-2000}" "columnas=${TARVENIX_BENCH_COLUMNAS:-2400}"
linea_esquemas=$(grep '^esquemas ' "$tmp/salida")
linea_columnas=$(grep '^columnas ' "$tmp/salida")
valor() { echo "$1" | grep -oE "(^|[[:space:]])$2=[0-9.]+" | cut -d= -f2; }
printf '  %s esquemas de una tabla: la lista leída y a la vista %s ms, hueco mayor %s ms, memoria %s MB, tecla en el filtro %s ms como mucho\n' \
  "$(valor "$linea_esquemas" n)" "$(valor "$linea_esquemas" lectura_ms)" "$(valor "$linea_esquemas" hueco_max_ms)" \
  "$(valor "$linea_esquemas" memoria_mb)" "$(valor "$linea_esquemas" tecla_ms_max)"
printf '  una tabla de %s columnas (la mayor que admite la definición de tablas de MariaDB): su detalle %s ms, hueco mayor %s ms, memoria %s MB\n' \
  "$(valor "$linea_columnas" n)" "$(valor "$linea_columnas" lectura_ms)" "$(valor "$linea_columnas" hueco_max_ms)" \
  "$(valor "$linea_columnas" memoria_mb)"

celdas=${TARVENIX_BENCH_EDICION:-10000}
echo "== Editar en la rejilla: $celdas celdas cambiadas, una por fila, aplicadas (ventana real)"
sql "DROP TABLE IF EXISTS bench_edicion; CREATE TABLE bench_edicion (id INT PRIMARY KEY, v VARCHAR(40), n INT);
  INSERT INTO bench_edicion SELECT seq, CONCAT('fila ', seq), seq FROM seq_1_to_$celdas;"
# Each side finds the rows as the program read them; the client sends the statements the program showed.
reponer="sql \"UPDATE bench_edicion SET v = CONCAT('fila ', id)\" >/dev/null"
sentencias_edicion="$tmp/sentencias_edicion.sql"
eval "$reponer"
"$bin/bench_edicion" "$celdas" "$sentencias_edicion" >/dev/null 2>"$tmp/errores" || { cat "$tmp/errores" >&2; exit 1; }
alternar -p "$reponer" edicion "$(orden "$bin/bench_edicion" "$celdas" "$tmp/otra_vez.sql")" \
  cliente_edicion "$(orden "${cliente[@]}") < $(printf %q "$sentencias_edicion")"
cmp -s "$sentencias_edicion" "$tmp/otra_vez.sql" || echo "  (aviso: las sentencias de dos ejecuciones no son las mismas)"
fila "programa: la transacción, releer las filas y el resultado nuevo" "$(ms_a_s "$(campo edicion aplicar_ms)")" s
fila "mariadb < las mismas sentencias en una transacción" "$(segundos cliente_edicion)" s
echo "  tiempo: programa/mariadb $(razon "$(ms_a_s "$(campo edicion aplicar_ms)")" "$(segundos cliente_edicion)") (objetivo: <= 2)"
fila "vista previa de las $celdas sentencias en pantalla (objetivo: <= 200)" "$(campo edicion vista_ms)" ms
fila "cambiar las $celdas celdas en la rejilla" "$(campo edicion editar_ms)" ms
fila "memoria de los cambios pendientes (objetivo: <= 10 MB)" "$(kb_a_mb "$(campo edicion memoria_cambios_kb)")" MB

echo "== Separador: script de 50 MB en memoria"
"$bin/bench_separador" --benchmark_min_time=${TARVENIX_BENCH_SEGUNDOS:-1} 2>/dev/null | grep -E 'BM_' || true
"$bin/bench_separador" --memoria
echo "  (objetivo: >= 300 MB/s)"
sql "DROP TABLE IF EXISTS bench_filas; DROP TABLE IF EXISTS bench_repetidas; DROP TABLE IF EXISTS bench_script; DROP TABLE IF EXISTS bench_edicion;"
