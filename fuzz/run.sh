#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a fuzz build for a bounded time each, starting from the
# seeds in fuzz/corpus/<target>. A crash, a leak, a sanitizer report or a timeout
# fails the run; the input that caused it is kept under <build>/findings/<target>/.
#   fuzz/run.sh [BUILD_DIR]     FUZZ_SECONDS=60 per target by default
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

status=0
shopt -s nullglob
targets=("$build"/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz/run.sh: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
for target in "${targets[@]}"; do
  name=$(basename "$target")
  # The run's corpus grows in the build folder; the repository keeps only the seeds.
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$findings/")
  if [ -f "$here/fuzz/$name.dict" ]; then options+=(-dict="$here/fuzz/$name.dict"); fi
  echo "== $name: $seconds s"
  if ! "$target" "${options[@]}" "$corpus" "$here/fuzz/corpus/$name" >"$build/$name.log" 2>&1; then
    status=1
    echo "FAILED: $name; the last lines of $build/$name.log:" >&2
    tail -n 40 "$build/$name.log" >&2
    echo "Inputs that failed are in $findings; run $target FILE to reproduce." >&2
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|cov: ' "$build/$name.log" | tail -n 3 || true
done
exit $status
