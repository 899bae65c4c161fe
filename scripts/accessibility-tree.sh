#!/usr/bin/env bash
# Starts Velquist with two sample files under Xvfb and a private D-Bus session with the
# accessibility bus, and prints what a screen reader sees (scripts/accessibility-tree.py).
# Needs: xvfb, at-spi2-core, python3-pyatspi. Usage: scripts/accessibility-tree.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'same\nold line\n' > "$work/a.txt"
printf 'same\nnew line\n' > "$work/b.txt"
export work build
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  sleep 1
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
  "$build/src/ui/velquist" "$work/a.txt" "$work/b.txt" > "$work/velquist.log" 2>&1 &
  program=$!
  sleep 3
  /usr/bin/python3 scripts/accessibility-tree.py || true
  kill $program 2>/dev/null || true
  kill $launcher 2>/dev/null || true
'
