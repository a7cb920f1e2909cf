#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package that building, running and testing Tarnwick needs.
# Idempotent: when everything is there it only checks and returns.
set -euo pipefail

# Each line says what needs it; a missing one makes the configure step, the build or a
# test fail with its name.
packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Qt Charts' CMake package needs Qt OpenGL's; Qt Print Support comes with qt6-base-dev.
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  # CBC's pkg-config file links zlib, bzip2 and LAPACK without its package pulling in zlib's.
  coinor-libcbc-dev zlib1g-dev libbz2-dev liblapack-dev
  # The plant database: SQLite and PostgreSQL's client library; the sqlite3 and psql
  # programs are the benchmarks' baselines; the PostgreSQL server is started by the tests.
  libsqlite3-dev libpq-dev sqlite3 postgresql postgresql-client
  # Peers of the solver tests and benchmarks, and PDF reading for the print tests.
  coinor-cbc glpk-utils poppler-utils
  # LibreOffice Calc without its desktop parts: a test reads the reports workbook back with it.
  libreoffice-calc-nogui
  libexpat1-dev clang libclang-rt-14-dev
  # The interface's sans-serif font, and the dialogs' (Arial's metrics).
  fonts-dejavu-core fonts-liberation locales xvfb xauth
  # The planner's guide, built from Markdown to the HTML that Help opens.
  python3-markdown
  # The Debian package: its dependencies from the binaries, and its checks.
  dpkg-dev file lintian desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so the tests can prove numbers never follow the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  if [ -f /etc/locale.gen ]; then
    "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
fi
