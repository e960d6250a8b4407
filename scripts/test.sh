#!/bin/sh
# test.sh: installs what is missing, builds ZOLKA and runs the whole test
# suite: the normal build, then the same suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, the tests that use threads under
# ThreadSanitizer, a bounded run of every fuzz target, and a build without
# PostgreSQL support that refuses every queue manager on a server.  The
# queue manager's tests run on both of its stores, with a PostgreSQL
# server started for them (scripts/pg_test_server.sh).
# Set ZOLKA_QUICK=1 to run the normal build's suite only.
set -eu
cd "$(dirname "$0")/.."
JOBS="$(nproc)"

./scripts/setup.sh

# Every C++ source as clang-format writes it (scripts/check_format.sh --fix).
./scripts/check_format.sh
# Every include down the layers of scripts/layers.txt.
./scripts/check_layers.sh

# What runs in the background, stopped however the run ends: the
# PostgreSQL server below and a build started ahead of its turn.
pg_dir=""
ahead_pid=""
cleanup() {
  if [ -n "$ahead_pid" ]; then kill -- "-$ahead_pid" 2>/dev/null || true; fi
  if [ -n "$pg_dir" ]; then ./scripts/pg_test_server.sh stop "$pg_dir"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The queue manager's tests on PostgreSQL need a server: a throw-away one on
# loopback (unless ZOLKA_TEST_PG_URL already names one).
if [ -z "${ZOLKA_TEST_PG_URL:-}" ]; then
  pg_dir="$(mktemp -d /tmp/zolka-pg.XXXXXX)"
  ./scripts/pg_test_server.sh start "$pg_dir" >/dev/null
  . "$pg_dir/env"
  echo "== PostgreSQL test server: $ZOLKA_TEST_PG_URL"
fi

# build DIR TARGET CMAKE-OPTIONS...: configures DIR and builds TARGET ("all"
# for everything).  A new build directory is made for Ninja when it is
# installed: it starts a target's sources while the libraries they link are
# still being built, which keeps both processors busy, and it has less to
# check before it starts; a directory made for make stays as it was.
build='dir="$1"; target="$2"; shift 2
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then set -- -G Ninja "$@"; fi
cmake -S . -B "$dir" "$@" >/dev/null && cmake --build "$dir" -j"$JOBS" --target "$target"'
export JOBS

# The tests spend much of their time waiting for processes, servers and
# each other, so the next stage's build runs meanwhile, in a process group
# of its own at the lowest priority: it takes the processors the tests
# leave idle.  build_ahead DIR TARGET OPTIONS... starts it; build_wait
# waits for it and shows what it printed.
build_ahead() {
  ahead_dir="$1"
  echo "== build $* (alongside the tests)"
  mkdir -p "$ahead_dir"
  setsid nice -n 19 sh -c "$build" build "$@" >"$ahead_dir/build-ahead.log" 2>&1 &
  ahead_pid=$!
}
build_wait() {
  # The tests are over: the build may have the processors now (raising its
  # priority again takes root, as CI has; otherwise it goes on as it was).
  renice -n 0 -g "$ahead_pid" >/dev/null 2>&1 || true
  status=0
  wait "$ahead_pid" || status=$?
  ahead_pid=""
  cat "$ahead_dir/build-ahead.log"
  if [ "$status" != 0 ]; then
    echo "== build $ahead_dir failed" >&2
    exit "$status"
  fi
}

# run_tests DIR TIMEOUT CTEST-OPTIONS...
run_tests() {
  dir="$1"; timeout="$2"; shift 2
  echo "== test $dir $*"
  ctest --test-dir "$dir" -j"$JOBS" --output-on-failure --timeout "$timeout" "$@"
}

# Release at -O2, the level of the default build (RelWithDebInfo) that users
# run: the tests need no debugger information, and it halves the build;
# CMake's -O3 would take an eighth longer to compile.  The tests and
# benchmarks are switched on by name: a build directory that
# scripts/demo.sh set up has them off.
echo "== build build (Release)"
sh -c "$build" build build all -DCMAKE_BUILD_TYPE=Release -DZOLKA_BUILD_TESTS=ON \
  -DZOLKA_BUILD_BENCH=ON -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
if [ "${ZOLKA_QUICK:-0}" = 1 ]; then
  run_tests build 300
  echo "== all tests passed"
  exit 0
fi
build_ahead build-asan all -DZOLKA_SANITIZE=address -DZOLKA_BUILD_BENCH=OFF
run_tests build 300
build_wait
# ThreadSanitizer: the tests labelled "threads" (tests/CMakeLists.txt), and
# only what they need.
build_ahead build-tsan threads_tests -DZOLKA_SANITIZE=thread -DZOLKA_BUILD_BENCH=OFF
run_tests build-asan 300
build_wait
build_ahead build-fuzz fuzz-targets -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZOLKA_BUILD_FUZZ=ON -DZOLKA_BUILD_TESTS=ON -DZOLKA_BUILD_BENCH=OFF -DZOLKA_FUZZ_SECONDS=10
run_tests build-tsan 600 -L threads
build_wait
# Without PostgreSQL support: the store, kxqm and the tests of what that
# build does instead (qmgr_without_postgresql_tests), nothing else, and
# without optimisation, which compiles fastest; that it builds at all,
# with no libpq to find, is most of what it shows.
build_ahead build-nopg qmgr_without_postgresql_tests -DZOLKA_WITH_POSTGRESQL=OFF \
  -DZOLKA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O0 -DNDEBUG"
echo "== fuzz targets (bounded run)"
run_tests build-fuzz 300 -R '^fuzz\.'
build_wait
run_tests build-nopg 120 -L without_postgresql
echo "== all tests passed"
