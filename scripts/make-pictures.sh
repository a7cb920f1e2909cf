#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes every picture of the README and the documentation (docs/guide/*.png) again with
# the built programs, from the demo plan and the demo database, without a display. Run
# it after a build whenever a window changes, and commit the pictures with the change:
#   scripts/make-pictures.sh   (BUILD_DIR to change the build folder)
# Needs pdftoppm (poppler-utils) for the printed pages.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
gui=$build/src/gui/tarnwick
cli=$build/src/cli/tarnwick-cli
dialogs=$build/tests/gui/tarnwick_picture_driver
out=$here/docs/guide

fail() {
  echo "make-pictures: $*" >&2
  exit 1
}
[ -x "$gui" ] && [ -x "$cli" ] && [ -x "$dialogs" ] || fail "no built programs in $build (run scripts/build.sh first)"
command -v pdftoppm >/dev/null || fail "pdftoppm is missing: install poppler-utils"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The pictures must not depend on this user's settings (look, window sizes, recovery).
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$out"
# Qt's offscreen platform says this for every window it shows.
exec 2> >(grep -v 'does not support propagateSizeHints' >&2)

# The demo plan that File > New makes with "Get Data From Database" checked, as a file.
plan="$work/Week 1.tkw"
"$cli" demo "$plan" >/dev/null
# The same plan with too little of material M1 for the minimums (4,000 of it, not 5,045.10).
short="$work/Week 1 short.tkw"
{
  printf '\xff\xfe'
  iconv -f UTF-16 -t UTF-8 "$plan" | sed 's|<amount>5045.10</amount>|<amount>4000.00</amount>|' |
    iconv -f UTF-8 -t UTF-16LE
} >"$short"
cmp -s "$plan" "$short" && fail "the demo plan no longer has 5045.10 of M1: change the short plan"

# A page of a PDF as a PNG picture.
page() {
  local pdf=$1 number=$2 picture=$3
  pdftoppm -png -r 70 -f "$number" -l "$number" -singlefile "$pdf" "${picture%.png}"
}

# Without a plan file the program makes the demo plan as File > New does.
"$gui" --screenshot "$out/first-plan.png"
"$gui" --screenshot "$out/solve-result.png" --solve
"$gui" --screenshot "$out/what-if.png" --what-if 1
"$gui" --screenshot "$out/impossible.png" --solve "$short"
"$gui" --export-pdf "$work/plan.pdf"
page "$work/plan.pdf" 1 "$out/plan-print.png"
"$gui" --export-pdf "$work/result.pdf" --solve
page "$work/result.pdf" 1 "$out/result-print.png"
# The plant database's dialogs, over the demo database.
"$dialogs" "$out" "$work"
ls -l "$out"
