#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds Tarnwick into build/ (BUILD_DIR to change it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DTARNWICK_WERROR=ON); fi
cmake -S "$here" -B "$build" -G Ninja "${extra[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
