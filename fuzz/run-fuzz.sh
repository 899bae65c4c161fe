#!/usr/bin/env bash
# Builds the harness with clang and fuzzes for SECONDS (default 300); a crash input is
# copied to fuzz/regressions/, which the test suite replays.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build fuzz
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUIST_BUILD_FUZZ=ON \
  -DVELQUIST_SANITIZE=ON -DVELQUIST_BUILD_GUI=OFF -DVELQUIST_BUILD_TESTS=OFF
cmake --build build-fuzz --target fuzz_engines
mkdir -p fuzz/corpus-work
cp -n fuzz/regressions/* fuzz/corpus/* fuzz/corpus-work/ 2>/dev/null || true
build-fuzz/fuzz/fuzz_engines -max_total_time="${1:-300}" -max_len=4096 -artifact_prefix=fuzz/regressions/ fuzz/corpus-work
