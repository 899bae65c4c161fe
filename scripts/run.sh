#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts Velquist.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target velquist velquist-diff
exec build/src/ui/velquist
