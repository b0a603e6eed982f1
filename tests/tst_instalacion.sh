#!/usr/bin/env bash
# Installs into a temporary prefix and builds the Debian package; checks the files
# each holds and the package's dependencies. Argument: the build folder.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
falla() { echo "FALLA: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefijo" >/dev/null
for f in bin/tarvenix share/applications/tarvenix.desktop share/icons/hicolor/scalable/apps/tarvenix.svg; do
  [ -f "$tmp/prefijo/$f" ] || falla "no se instaló $f"
done
[ -x "$tmp/prefijo/bin/tarvenix" ] || falla "el programa no es ejecutable"
# The ssh prompt helper sits where the program looks for it, next to its bin folder.
[ -x "$tmp/prefijo/bin/../libexec/tarvenix/tarvenix-pregunta-ssh" ] || falla "no se instaló el ayudante de ssh"
escritorio=$tmp/prefijo/share/applications/tarvenix.desktop
grep -qx 'Name=Tarvenix Administración Bases de Datos' "$escritorio" || falla "entrada sin nombre"
grep -qx 'Categories=Development;Database;' "$escritorio" || falla "entrada sin categorías"
grep -qx 'Exec=tarvenix' "$escritorio" || falla "entrada sin orden"
grep -q '^Comment=.' "$escritorio" || falla "entrada sin comentario"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$escritorio" || falla "entrada no válida"
fi

(cd "$build" && cpack -G DEB -B "$tmp/paquete" >/dev/null)
deb=$(ls "$tmp"/paquete/tarvenix_*.deb)
contenido=$(dpkg-deb -c "$deb")
for f in ./usr/bin/tarvenix ./usr/libexec/tarvenix/tarvenix-pregunta-ssh ./usr/share/applications/tarvenix.desktop ./usr/share/icons/hicolor/scalable/apps/tarvenix.svg ./usr/share/doc/tarvenix/copyright; do
  grep -q " $f\$" <<<"$contenido" || falla "el paquete no lleva $f"
done
depende=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libmariadb3 libodbc2 libodbcinst2 libqt6keychain1 libxlsxwriter4 libsqlite3-0 qt6-qpa-plugins; do
  grep -q "\b$p\b" <<<"$depende" || falla "el paquete no depende de $p: $depende"
done
# The editor component goes inside the program, with its patches.
! grep -q '\blibqscintilla2-qt6-15\b' <<<"$depende" || falla "el paquete usa el QScintilla del sistema: $depende"
grep -q '\bopenssh-client\b' <<<"$(dpkg-deb -f "$deb" Recommends)" || falla "el paquete no recomienda openssh-client"
# The licence, and every part built in with its own.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tarvenix/copyright > "$tmp/copyright"
grep -q '^License: GPL-3+$' "$tmp/copyright" || falla "el fichero de copyright no dice la licencia"
grep -q '^Files: third_party/qscintilla/fuente/\*$' "$tmp/copyright" || falla "el fichero de copyright no nombra QScintilla"
[ "$(dpkg-deb -f "$deb" Package)" = tarvenix ] || falla "nombre del paquete"
[ "$(dpkg-deb -f "$deb" Section)" = database ] || falla "sección del paquete"
echo "instalación y paquete correctos: $(basename "$deb")"
