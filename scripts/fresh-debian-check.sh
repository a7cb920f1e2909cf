#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Proves the README on a fresh Debian 12: makes a minimal root with debootstrap, clones
# the commit under test (HEAD of this repository) into it and there runs the README's
# commands: the test command (plain tests), the main command (building the application
# and, as there is no display, making its pictures plain and solved) and the package
# build. Then it installs that package into a second fresh root, which has no build
# tools, and runs both installed programs from /usr/bin. Any failure fails the script.
# Needs root. The roots live under TARNWICK_FRESH_DIR (default /var/tmp/tarnwick-fresh,
# outside the clone) and are removed at the end; the package, the pictures and the logs
# stay in its out/ folder. Downloaded Debian packages are kept in TARNWICK_FRESH_CACHE
# (default /var/cache/tarnwick-fresh) so that a second run downloads less; nothing of
# the host's build is used.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=${TARNWICK_FRESH_DIR:-/var/tmp/tarnwick-fresh}
cache=${TARNWICK_FRESH_CACHE:-/var/cache/tarnwick-fresh}
suite=bookworm

fail() {
  echo "fresh-debian-check: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap and chroot)"
case "$work/" in "$here"/*) fail "TARNWICK_FRESH_DIR must be outside the clone" ;; esac

times=()
step() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  times+=("$(printf '%-34s %5d s' "$name" $((SECONDS - start)))")
}

# Unmounts everything under the work folder, deepest first; a root is only removed
# once nothing is mounted in it, so removing it can never reach the host's files.
unmount_all() {
  local mounts
  mounts=$(awk -v w="$work/" 'index($2 "/", w) == 1 { print $2 }' /proc/mounts | sort -r)
  local m
  for m in $mounts; do umount -l "$m" 2>/dev/null || true; done
}
remove_root() {
  local root=$1
  unmount_all
  if awk -v r="$root/" 'index($2 "/", r) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    fail "$root still has mounts; not removing it"
  fi
  rm -rf --one-file-system "$root"
}
finish() {
  local status=$?
  unmount_all
  for root in "$work/minbase" "$work/build-root" "$work/install-root"; do
    [ -d "$root" ] && remove_root "$root"
  done
  if [ ${#times[@]} -gt 0 ]; then
    printf "Step times:\n"
    printf "  %s\n" "${times[@]}"
  fi
  if [ "$status" -eq 0 ]; then echo "fresh-debian-check: passed"; else echo "fresh-debian-check: FAILED" >&2; fi
  exit "$status"
}
trap finish EXIT
# A stop from outside is a failure, whatever the step under way last returned.
trap 'exit 130' INT
trap 'exit 143' TERM

# The first Debian main archive of this machine's own apt sources (deb822 first, then the
# one-line form): the roots get their packages from where the machine gets its own.
archive_uri() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v suite="$suite" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && (" " comps " ") ~ / main / && uri != "") {
          print uri; found = 1; exit
        }
        types = suites = comps = uri = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      tolower($1) == "types:" { $1 = ""; types = $0 }
      tolower($1) == "suites:" { $1 = ""; suites = $0 }
      tolower($1) == "components:" { $1 = ""; comps = $0 }
      tolower($1) == "uris:" { uri = $2 }
      END { if (!found) flush() }' "$f"
  done | head -n 1 | grep . && return
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk -v suite="$suite" '$1 == "deb" {
      i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) == suite) { for (j = i + 2; j <= NF; j++) if ($j == "main") { print $i; exit } } }' |
    head -n 1 | grep .
}

mirror=$(archive_uri) || fail "no Debian $suite main archive in /etc/apt/sources.list or /etc/apt/sources.list.d"
# Another commit may be named, e.g. one that leaves a package out, to see what fails.
commit=$(git -C "$here" rev-parse "${TARNWICK_FRESH_COMMIT:-HEAD}^{commit}")
echo "archive: $mirror"
echo "commit:  $commit"

install_debootstrap() {
  command -v debootstrap >/dev/null && return
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
}

# One minimal Debian system, made once; each root starts as a copy of it, untouched.
debootstrap_minbase() {
  local root=$work/minbase
  [ -e "$root" ] && remove_root "$root"
  mkdir -p "$cache/debootstrap" "$cache/apt" "$root"
  debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$suite" "$root" "$mirror" \
    >"$work/out/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/out/debootstrap.log"; fail "debootstrap failed"; }
}

# A fresh root with /proc, /sys and /dev for the programs run in it.
make_root() {
  local root=$1
  [ -e "$root" ] && remove_root "$root"
  cp -a "$work/minbase" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs tmpfs "$root/dev/shm"
  mount --bind "$cache/apt" "$root/var/cache/apt/archives"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # Packages installed in a root start no services.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  # The roots are thrown away: dpkg need not sync every file it unpacks.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/tarnwick-fresh-check"
}

# Runs a shell command in a root as a new user's login would: a clean environment.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -euo pipefail -c "$*"
}

# A picture that exists, is a PNG of the expected size and is more than a blank window.
check_picture() {
  local file=$1 width=$2 height=$3
  [ -f "$file" ] || fail "no picture $file"
  local size
  size=$(stat -c %s "$file")
  local header
  header=$(od -An -tx1 -N24 "$file" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
  local w=$((16#${header:32:8})) h=$((16#${header:40:8}))
  [ "$w" -eq "$width" ] && [ "$h" -eq "$height" ] || fail "$file is $w x $h, not $width x $height"
  [ "$size" -gt 30000 ] || fail "$file has only $size bytes: an empty window?"
  echo "  $(basename "$file"): $w x $h, $size bytes"
}

build_root=$work/build-root
install_root=$work/install-root
src=/root/tarnwick
mkdir -p "$work"
rm -rf "$work/out"
mkdir -p "$work/out"

step "debootstrap (if missing)" install_debootstrap
step "debootstrap minbase $suite" debootstrap_minbase
step "build root: make" make_root "$build_root"

clone() {
  git clone --quiet --no-checkout "$here" "$build_root$src"
  git -C "$build_root$src" checkout --quiet --detach "$commit"
}
step "build root: clone" clone

# The README's test command, plain tests only.
step "build root: scripts/test.sh" in_root "$build_root" \
  "cd $src && TARNWICK_SANITIZE_TESTS=0 FUZZ_SECONDS=0 scripts/test.sh"

# The README's main command builds and starts the application; without a display it
# makes its pictures instead, plain and with the demo plan solved.
pictures() {
  in_root "$build_root" "cd $src && fc-match sans-serif &&
    QT_QPA_PLATFORM=offscreen scripts/run.sh --screenshot /root/plain.png &&
    QT_QPA_PLATFORM=offscreen scripts/run.sh --screenshot /root/solved.png --solve &&
    xvfb-run -a -s '-screen 0 1400x950x24' build/src/gui/tarnwick --screenshot /root/x11.png"
  local name
  for name in plain solved x11; do cp "$build_root/root/$name.png" "$work/out/build-root-$name.png"; done
  check_picture "$work/out/build-root-plain.png" 1180 620
  check_picture "$work/out/build-root-solved.png" 1400 960
  check_picture "$work/out/build-root-x11.png" 1180 620
}
step "build root: scripts/run.sh pictures" pictures

package() {
  in_root "$build_root" "cd $src/build && cpack -G DEB >/dev/null && ls tarnwick_*_amd64.deb &&
    dpkg-deb --info tarnwick_*_amd64.deb | sed -n '/Depends/p' &&
    lintian --fail-on error --tag-display-limit 0 tarnwick_*_amd64.deb"
  cp "$build_root$src"/build/tarnwick_*_amd64.deb "$work/out/"
}
step "build root: package and lintian" package
step "build root: remove" remove_root "$build_root"

step "install root: make" make_root "$install_root"

install_package() {
  cp "$work/out"/tarnwick_*_amd64.deb "$install_root/tmp/"
  in_root "$install_root" "apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/tarnwick_*_amd64.deb >/dev/null &&
    ! command -v c++ && ! command -v cmake &&
    test \"\$(command -v tarnwick)\" = /usr/bin/tarnwick &&
    test \"\$(command -v tarnwick-cli)\" = /usr/bin/tarnwick-cli &&
    test -f /usr/share/doc/tarnwick/html/index.html &&
    dpkg -L tarnwick | grep -E '^/usr/(bin|share/(applications|mime|metainfo|man|icons))/.*[^/]$'"
}
step "install root: apt-get install ./deb" install_package

use_package() {
  in_root "$install_root" "mkdir -p /tmp/plans && cd /tmp/plans &&
    tarnwick --version && tarnwick-cli --version && tarnwick --help >/dev/null &&
    tarnwick-cli demo week1.tkw --name 'Week 1' &&
    tarnwick-cli solve week1.tkw | head -n 5 &&
    QT_QPA_PLATFORM=offscreen tarnwick --screenshot /tmp/plain.png week1.tkw &&
    QT_QPA_PLATFORM=offscreen tarnwick --screenshot /tmp/solved.png --solve week1.tkw"
  local name
  for name in plain solved; do cp "$install_root/tmp/$name.png" "$work/out/install-root-$name.png"; done
  check_picture "$work/out/install-root-plain.png" 1180 620
  check_picture "$work/out/install-root-solved.png" 1400 960
}
step "install root: run the programs" use_package

# A desktop learns the plan file type and the program that opens it from the package's
# files; the same tools a desktop uses answer here. The program started from the desktop
# entry is waited for (a busy machine may take a while) and what it printed is shown if
# it never appears.
desktop_integration() {
  cat >"$install_root/tmp/launch-check.sh" <<'LAUNCH'
set -u
QT_QPA_PLATFORM=offscreen gio launch /usr/share/applications/tarnwick.desktop /tmp/plans/week1.tkw \
  >/tmp/launch.log 2>&1 || { cat /tmp/launch.log; echo "gio launch failed"; exit 1; }
for _ in $(seq 120); do
  for p in /proc/[0-9]*; do
    args=$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null) || continue
    case "$args" in
      "tarnwick /tmp/plans/week1.tkw "*)
        sleep 2
        if kill -0 "${p#/proc/}" 2>/dev/null; then
          echo "started from the desktop entry with week1.tkw: process ${p#/proc/}"
          kill "${p#/proc/}"
          exit 0
        fi ;;
    esac
  done
  sleep 0.25
done
cat /tmp/launch.log
echo "no tarnwick process with week1.tkw after 30 s"
exit 1
LAUNCH
  in_root "$install_root" "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      shared-mime-info desktop-file-utils libglib2.0-bin >/dev/null &&
    type=\$(gio info -a standard::content-type /tmp/plans/week1.tkw | sed -n 's/.*standard::content-type: //p') &&
    echo \"week1.tkw: \$type\" && test \"\$type\" = application/x-tarnwick &&
    gio mime application/x-tarnwick | grep 'tarnwick.desktop' &&
    desktop-file-validate /usr/share/applications/tarnwick.desktop &&
    bash /tmp/launch-check.sh"
}
step "install root: desktop integration" desktop_integration

remove_package() {
  in_root "$install_root" "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnwick >/dev/null &&
    ! command -v tarnwick && ! command -v tarnwick-cli &&
    ! dpkg -s tarnwick 2>/dev/null | grep -q installed &&
    test ! -e /usr/share/applications/tarnwick.desktop && test ! -e /usr/share/doc/tarnwick &&
    gio mime application/x-tarnwick | grep 'No default applications'"
}
step "install root: apt-get purge" remove_package
