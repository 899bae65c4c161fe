#!/usr/bin/env bash
# The engine and comparison tests again under ThreadSanitizer, in their own build folder: the
# sequence comparison's second thread, the comparison's reading and hashing threads, and a
# Cancel from another thread; warnings are errors here too. The comparison run's own tests
# (compare_run_tests) are not run here: their threads are Qt's, whose locks the sanitizer cannot
# see (Qt is not built for it), so it reports Qt's own hand-overs as races now and then; they run
# in the release and the ASan builds. Usage: scripts/tsan.sh [BUILD_DIR] (JOBS: parallel compile
# jobs, the number of processors unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
jobs=${JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# optimised (the engine tests run long inputs), with the lines of every report
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUIST_BUILD_GUI=OFF -DVELQUIST_BUILD_TESTS=ON \
      "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer -Werror" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" \
      "${launcher[@]}"
cmake --build "$build" -j "$jobs" --target engine_tests fuzz_regression_tests core_tests

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tests/engine_tests" --gtest_brief=1
"$build/tests/fuzz_regression_tests" --gtest_brief=1
"$build/tests/core_tests" --gtest_brief=1 --gtest_filter='TextComparisonTest.*:Utf8Lines*'
