#!/bin/sh
# test.sh: installs what is missing, builds ZOLKA and runs the whole test
# suite: the normal build, then the same suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, the tests that use threads under
# ThreadSanitizer, and a bounded run of every fuzz target.  The queue
# manager's tests run on both of its stores, with a PostgreSQL server
# started for them (scripts/pg_test_server.sh).
# Set ZOLKA_QUICK=1 to run the normal build's suite only.
set -eu
cd "$(dirname "$0")/.."
JOBS="$(nproc)"

./scripts/setup.sh

# Every C++ source as clang-format writes it (scripts/check_format.sh --fix).
./scripts/check_format.sh
# Every include down the layers of scripts/layers.txt.
./scripts/check_layers.sh

# The queue manager's tests on PostgreSQL need a server: a throw-away one on
# loopback, removed again however the run ends (unless ZOLKA_TEST_PG_URL
# already names one).
if [ -z "${ZOLKA_TEST_PG_URL:-}" ]; then
  pg_dir="$(mktemp -d /tmp/zolka-pg.XXXXXX)"
  trap './scripts/pg_test_server.sh stop "$pg_dir"' EXIT
  trap 'exit 130' INT TERM
  ./scripts/pg_test_server.sh start "$pg_dir" >/dev/null
  . "$pg_dir/env"
  echo "== PostgreSQL test server: $ZOLKA_TEST_PG_URL"
fi

run_suite() {
  dir="$1"; shift
  echo "== build $dir $*"
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
  echo "== test $dir"
  ctest --test-dir "$dir" -j"$JOBS" --output-on-failure --timeout 300
}

# Release: the tests need no debugger information, and it halves the build.
# The tests and benchmarks are switched on by name: a build directory that
# scripts/demo.sh set up has them off.
run_suite build -DCMAKE_BUILD_TYPE=Release -DZOLKA_BUILD_TESTS=ON -DZOLKA_BUILD_BENCH=ON
if [ "${ZOLKA_QUICK:-0}" != 1 ]; then
  run_suite build-asan -DZOLKA_SANITIZE=address -DZOLKA_BUILD_BENCH=OFF
  echo "== build build-tsan (the tests that use threads)"
  cmake -S . -B build-tsan -DZOLKA_SANITIZE=thread -DZOLKA_BUILD_BENCH=OFF >/dev/null
  cmake --build build-tsan -j"$JOBS" --target object_tests message_tests hardening_tests \
    qmgr_tests qmgr_worker kxqm ZOLKA KXIC32
  echo "== test build-tsan"
  # The queue manager's tests on PostgreSQL run in the two stages above, and
  # kxqm's own tests drive single-threaded commands.
  ctest --test-dir build-tsan -j"$JOBS" --output-on-failure --timeout 600 -L qmgr \
    -E 'postgresql|^Pg|Kxqm'
  ctest --test-dir build-tsan -j"$JOBS" --output-on-failure --timeout 600 -L threads
  echo "== fuzz targets (bounded run)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZOLKA_BUILD_FUZZ=ON -DZOLKA_BUILD_TESTS=ON \
    -DZOLKA_BUILD_BENCH=OFF -DZOLKA_FUZZ_SECONDS=10 >/dev/null
  cmake --build build-fuzz -j"$JOBS" --target fuzz-targets
  ctest --test-dir build-fuzz -j"$JOBS" -R '^fuzz\.' --output-on-failure
fi
echo "== all tests passed"
