#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test; then runs them all again in a
# build with AddressSanitizer (leak checking on) and UndefinedBehaviorSanitizer, and
# runs every fuzz target for a bounded time. Any failure or finding stops the script
# with a non-zero status. Each step's time is printed at the end.
#   TARNWICK_SANITIZE_TESTS=0   skip the sanitizer build and its tests
#   FUZZ_SECONDS=N              seconds per fuzz target (default 60; 0 skips fuzzing)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
fuzz_seconds=${FUZZ_SECONDS:-60}
export QT_QPA_PLATFORM=offscreen

times=()
step() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  times+=("$(printf '%-28s %5d s' "$name" $((SECONDS - start)))")
}
trap 'if [ ${#times[@]} -gt 0 ]; then printf "Step times:\n"; printf "  %s\n" "${times[@]}"; fi' EXIT

step "install" "$here/scripts/install-deps.sh"
step "build" "$here/scripts/build.sh"
step "tests" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600

if [ "${TARNWICK_SANITIZE_TESTS:-1}" != 0 ]; then
  asan_build=$here/build-asan
  step "sanitizer build" env BUILD_DIR="$asan_build" "$here/scripts/build.sh" \
    -DTARNWICK_SANITIZE=ON -DTARNWICK_BENCH=OFF
  # Leaks are errors; the suppressions name the few that belong to the system's
  # libraries, never ours.
  step "sanitizer tests" env \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1" \
    LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir "$asan_build" --output-on-failure --parallel "$(nproc)" --timeout 1200
fi

if [ "$fuzz_seconds" != 0 ]; then
  fuzz_build=$here/build-fuzz
  step "fuzz build" env BUILD_DIR="$fuzz_build" "$here/scripts/build.sh" \
    -DCMAKE_CXX_COMPILER=clang++-14 -DTARNWICK_FUZZ=ON -DTARNWICK_GUI=OFF -DTARNWICK_SOLVER=OFF -DTARNWICK_BENCH=OFF
  step "fuzz (${fuzz_seconds} s a target)" env FUZZ_SECONDS="$fuzz_seconds" "$here/fuzz/run.sh" "$fuzz_build"
fi
