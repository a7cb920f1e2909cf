#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and starts Tarnwick (arguments go to the program).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
if [ -x "$build/src/gui/tarnwick" ]; then
  exec "$build/src/gui/tarnwick" "$@"
fi
exec "$build/src/cli/tarnwick-cli" "$@"
