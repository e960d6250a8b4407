#!/bin/sh
# check_reference.sh GENERATOR REFERENCE_DIR: writes the reference pages
# afresh into a temporary directory and fails, showing the differences, when
# the committed pages in REFERENCE_DIR are not exactly those.
set -eu
generator="$1"; committed="$2"
fresh="$(mktemp -d /tmp/zolka-reference.XXXXXX)"
trap 'rm -rf "$fresh"' EXIT
"$generator" "$fresh"
if ! diff -ru "$committed" "$fresh"; then
  echo "The pages in $committed are not what the code says."
  echo "Rewrite them with: cmake --build <build directory> --target docs"
  exit 1
fi
echo "reference pages match the code"
