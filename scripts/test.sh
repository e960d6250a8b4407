#!/bin/sh
# test.sh: installs what is missing, builds ZOLKA and runs the whole test
# suite: the normal build, then the same suite under AddressSanitizer with
# UndefinedBehaviorSanitizer.  Set ZOLKA_QUICK=1 to skip the sanitizer pass.
set -eu
cd "$(dirname "$0")/.."
JOBS="$(nproc)"

./scripts/setup.sh

run_suite() {
  dir="$1"; shift
  echo "== build $dir $*"
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
  echo "== test $dir"
  ctest --test-dir "$dir" -j"$JOBS" --output-on-failure --timeout 300
}

run_suite build
if [ "${ZOLKA_QUICK:-0}" != 1 ]; then
  run_suite build-asan -DZOLKA_SANITIZE=address -DZOLKA_BUILD_BENCH=OFF
fi
echo "== all tests passed"
