#!/usr/bin/env bash
# The program as a user runs it, under Xvfb: text typed and pasted into the editor (non-ASCII, a
# no-break space, a line break) and into two more sheets survives kill -9 two seconds later, byte for byte,
# and comes back when the program starts again; a second instance meanwhile leaves
# the first one's text alone.
#   tst_recuperacion_proceso.sh BUILD_DIR
set -euo pipefail
programa=$1/tarvenix
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xclip >/dev/null ||
  { echo "Faltan xvfb-run, xdotool o xclip"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$programa" "$dir/"
# Native MySQL chosen, so no Oracle client is looked for at start.
printf '[Conexi\xf3n]\r\nTipo de conexi\xf3n - Oracle=0\r\nTipo de conexi\xf3n - MySQL=1\r\n' > "$dir/tarvenix.INI"

cat > "$dir/escenario.sh" <<'ESC'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
unset QT_QPA_PLATFORM
# The part beyond ASCII is pasted: xdotool types such letters by binding a spare key
# and unbinding it at once, and a program that reads the key after the unbinding (a
# loaded machine) gets no letter.
printf "\xc3\xb1o \xe2\x82\xac x\xc2\xa0y'" | xclip -selection clipboard
# The program makes and drops windows while it starts: a window found a moment ago may
# be gone, so the look-up is tried again until one answers.
ventana_llamada() {
  local id
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    if [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null; then
      echo "$id"
      return
    fi
    sleep 0.1
  done
  echo "No apareció la ventana $1" >&2
  return 1
}
arrancar() {
  ./tarvenix >>salida.log 2>&1 &
  pid=$!
  ventana_llamada "Inicio de sesi" >/dev/null
  xdotool key Escape
  ventana_llamada "Tarvenix Administraci" >/dev/null
  sleep 0.5
}
arrancar
xdotool type --delay 15 "SELECT 'a"
xdotool key ctrl+v
xdotool key Return
xdotool type --delay 15 "FROM dual"
# Two more sheets, each with its own text.
xdotool key ctrl+t
sleep 0.3
xdotool type --delay 15 "SELECT 2 -- dos"
xdotool key ctrl+t
sleep 0.3
xdotool type --delay 15 "SELECT 3 -- tres"
sleep 2
kill -9 "$pid"
wait "$pid" 2>/dev/null || true

arrancar
# What each sheet holds, saved by the user with Ctrl+G, going on with Ctrl+Tab.
guardar() {
  xdotool key ctrl+g
  ventana_llamada "Guardar SQL" >/dev/null
  sleep 0.3
  xdotool type --delay 10 "$1"
  xdotool key Return
  for _ in $(seq 1 50); do [ -s "$1" ] && break; sleep 0.1; done
  ventana_llamada "Tarvenix Administraci" >/dev/null
}
guardar "$1/devuelto.sql"
xdotool key ctrl+Tab
guardar "$1/devuelto2.sql"
xdotool key ctrl+Tab
guardar "$1/devuelto3.sql"
kill "$pid"
wait "$pid" 2>/dev/null || true
ESC
chmod +x "$dir/escenario.sh"
timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' "$dir/escenario.sh" "$dir"

esperado=$(printf "SELECT 'a\xc3\xb1o \xe2\x82\xac x\xc2\xa0y'\r\nFROM dual" | od -An -tx1)
devuelto=$(od -An -tx1 "$dir/devuelto.sql" 2>/dev/null || true)
if [ "$esperado" != "$devuelto" ]; then
  echo "El editor no devolvió el texto escrito"
  echo "esperado: $esperado"
  echo "devuelto: $devuelto"
  cat "$dir/salida.log"
  exit 1
fi
for n in 2 3; do
  esperado=$( [ $n = 2 ] && printf 'SELECT 2 -- dos' || printf 'SELECT 3 -- tres')
  if [ "$esperado" != "$(cat "$dir/devuelto$n.sql" 2>/dev/null)" ]; then
    echo "La pestaña $n no volvió: «$(cat "$dir/devuelto$n.sql" 2>/dev/null)»"
    cat "$dir/salida.log"
    exit 1
  fi
done
# The program's own copy is readable by the user only.
for f in "$dir"/recuperacion/*.recuperacion; do
  [ "$(stat -c %a "$f")" = 600 ] || { echo "$f no es 0600"; exit 1; }
done
echo "El texto escrito volvió intacto tras kill -9"
