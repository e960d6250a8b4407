#!/bin/sh
# setup.sh: installs the Debian packages that building and testing ZOLKA
# need, and nothing that is already there.  Safe to run again at any time.
# Run as root on Debian 12 (or with sudo available).
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config git man-db groff-base systemd
regina-rexx libregina3-dev
libsqlite3-dev sqlite3 nlohmann-json3-dev
libpq-dev postgresql
googletest libgtest-dev libgmock-dev libbenchmark-dev
clang clang-format libclang-rt-14-dev"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing$missing"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
