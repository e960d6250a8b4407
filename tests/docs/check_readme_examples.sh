#!/bin/sh
# check_readme_examples.sh README EXAMPLES_DIR: every example in EXAMPLES_DIR
# is explained in the README (its file name appears there).
set -eu
readme="$1"; examples="$2"
missing=0
for example in "$examples"/*.rexx; do
  name="$(basename "$example")"
  if ! grep -q "$name" "$readme"; then
    echo "$name is not explained in $readme"
    missing=1
  fi
done
exit "$missing"
