#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs every test:
# the release build and its Debian package, then the engine, core and command-line tests again under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test
bash scripts/check-format.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_BUILD_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
bash scripts/package-check.sh build # the Debian package: built, installed, tried and purged

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUIST_SANITIZE=ON \
      -DVELQUIST_BUILD_GUI=OFF -DVELQUIST_BUILD_TESTS=ON
cmake --build build-asan -j "$jobs"
# LibreOffice's conversions were already run once above; OpenSSL's per-thread memory is not ours
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -E WordDocumentsThroughLibreOffice
