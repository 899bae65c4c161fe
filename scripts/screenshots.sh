#!/usr/bin/env bash
# Builds the program and saves screenshots of its windows under docs/, at 96 and 192 DPI,
# from a real X server (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target screenshot_tool
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1600x1200x24" build/scripts/screenshot-tool/screenshot_tool docs/screenshots
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2400x2000x24" build/scripts/screenshot-tool/screenshot_tool docs/screenshots -2x
# working in a comparison: following edits, an edit in place (both windows side by side)
xvfb-run -a -s "-screen 0 1600x1000x24" build/scripts/screenshot-tool/screenshot_tool docs/screenshots "" working
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 3200x2000x24" build/scripts/screenshot-tool/screenshot_tool docs/screenshots -2x working
# a printed page of that comparison
if command -v pdftoppm >/dev/null; then
  pdftoppm -r 80 -png -singlefile docs/screenshots/comparison-print.pdf docs/screenshots/result-window-print
fi
rm -f docs/screenshots/comparison-print.pdf
