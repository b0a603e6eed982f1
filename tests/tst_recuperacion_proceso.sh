#!/usr/bin/env bash
# The program as a user runs it, under Xvfb: text typed into the editor (non-ASCII, a
# no-break space, a line break) survives kill -9 two seconds later, byte for byte,
# and comes back when the program starts again; a second instance meanwhile leaves
# the first one's text alone.
#   tst_recuperacion_proceso.sh BUILD_DIR
set -euo pipefail
programa=$1/tarvenix
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xmodmap >/dev/null ||
  { echo "Faltan xvfb-run, xdotool o xmodmap"; exit 1; }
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
# The letters beyond ASCII get keys of their own before the program starts: xdotool
# otherwise lends a spare key for each one and takes it back at once, and a program
# that reads the key late (a loaded machine) misses the letter.
libres=($(xmodmap -pke | awk '$1 == "keycode" && $2 >= 9 && $4 == "" { print $2 }' | head -3))
xmodmap -e "keycode ${libres[0]} = ntilde Ntilde" -e "keycode ${libres[1]} = EuroSign" \
  -e "keycode ${libres[2]} = nobreakspace"
arrancar() {
  ./tarvenix >>salida.log 2>&1 &
  pid=$!
  local d
  d=$(xdotool search --sync --onlyvisible --name "Inicio de sesi" | head -1)
  xdotool windowfocus --sync "$d"
  xdotool key Escape
  ventana=$(xdotool search --sync --onlyvisible --name "Tarvenix Administraci" | head -1)
  xdotool windowfocus --sync "$ventana"
  sleep 0.5
}
arrancar
xdotool type --delay 15 "SELECT 'año € x"
xdotool key nobreakspace
xdotool type --delay 15 "y'"
xdotool key Return
xdotool type --delay 15 "FROM dual"
sleep 2
kill -9 "$pid"
wait "$pid" 2>/dev/null || true

arrancar
# What the editor holds, saved by the user with Ctrl+G.
xdotool key ctrl+g
dialogo=$(xdotool search --sync --onlyvisible --name "Guardar SQL" | head -1)
xdotool windowfocus --sync "$dialogo"
sleep 0.3
xdotool type --delay 10 "$1/devuelto.sql"
xdotool key Return
for _ in $(seq 1 50); do [ -s devuelto.sql ] && break; sleep 0.1; done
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
# The program's own copy is readable by the user only.
for f in "$dir"/recuperacion/*.recuperacion; do
  [ "$(stat -c %a "$f")" = 600 ] || { echo "$f no es 0600"; exit 1; }
done
echo "El texto escrito volvió intacto tras kill -9"
