#!/usr/bin/env bash
# Runs a command as a user's window runs: on an X server of its own (Xvfb) with a window
# manager (openbox), on Qt's X platform. bench/con-x.sh ORDEN [ARGUMENTOS...]
set -euo pipefail
if [ -z "${CON_X_DENTRO:-}" ]; then
  exec env CON_X_DENTRO=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
openbox > /dev/null 2>&1 &
gestor=$!
trap 'kill "$gestor" 2>/dev/null || true' EXIT
# Until the manager has taken the screen.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
QT_QPA_PLATFORM=xcb "$@"
