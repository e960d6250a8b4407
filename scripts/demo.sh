#!/bin/sh
# demo.sh: installs what is missing, builds what the demo needs (the
# package, the client library and kxqm; a new build directory is set up
# without the tests and benchmarks), creates an embedded queue manager in
# a scratch directory and runs a REXX script that puts and gets messages.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DZOLKA_BUILD_TESTS=OFF -DZOLKA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build -j"$(nproc)" --target ZOLKA KXIC32 kxqm

KXQM_HOME="${KXQM_HOME:-$(mktemp -d /tmp/zolka-demo.XXXXXX)}"
export KXQM_HOME
build/bin/kxqm create DEMO.QM >/dev/null
build/bin/kxqm define DEMO.QM DEMO.QUEUE --description "demo queue" >/dev/null
echo "demo: queue manager DEMO.QM in $KXQM_HOME"
LD_LIBRARY_PATH="$PWD/build/lib" regina ./examples/put_and_get.rexx DEMO.QM DEMO.QUEUE
