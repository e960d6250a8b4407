#!/bin/sh
# check_format.sh: fails when a C++ source of the repository differs from
# what clang-format makes of it under the repository's .clang-format.
# Run `scripts/check_format.sh --fix` to rewrite the files in place.
set -eu
cd "$(dirname "$0")/.."
files="$(git ls-files '*.cpp' '*.h')"
if [ "${1:-}" = "--fix" ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
  exit 0
fi
# shellcheck disable=SC2086
if ! clang-format --dry-run --Werror $files 2>/tmp/zolka-format.$$; then
  grep -E '^[^ ].*: (error|warning):' /tmp/zolka-format.$$ | cut -d: -f1 | sort -u |
    sed 's/^/not formatted: /'
  rm -f /tmp/zolka-format.$$
  echo "check_format: run scripts/check_format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/zolka-format.$$
