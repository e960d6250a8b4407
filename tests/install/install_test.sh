#!/bin/sh
# install_test.sh BUILD_DIR: installs the build into a temporary prefix (no
# DESTDIR), checks the installed tree, runs kxqm from it with no library
# path, runs an installed example from another directory with the prefix's
# lib directory as the only library path, then uninstalls and checks that
# nothing is left.  The build directory's own install manifest is kept.
set -eu
build="$1"
work="$(mktemp -d /tmp/zolka-install.XXXXXX)"
prefix="$work/prefix"
manifest="$build/install_manifest.txt"
saved=""
if [ -f "$manifest" ]; then
  saved="$(mktemp /tmp/zolka-manifest.XXXXXX)"
  cp "$manifest" "$saved"
fi
cleanup() {
  if [ -n "$saved" ]; then mv "$saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install failed"

for file in lib/libZOLKA.so lib/libKXIC32.so lib/libKXIC32.so.3 bin/kxqm include/zolka/kxic.h \
            include/zolka/kx_constants.def share/doc/zolka/README.md \
            share/doc/zolka/reference/index.md share/doc/zolka/reference/functions/ZOLKAPUT.md \
            share/doc/zolka/examples/put_and_get.rexx; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ -e "$prefix/share/doc/zolka/generator" ] && fail "the generator's sources are installed"

dynamic() { readelf -d "$1"; }
dynamic "$prefix/lib/libKXIC32.so.3" | grep -q 'SONAME.*\[libKXIC32\.so\.3\]' ||
  fail "libKXIC32 has no SONAME libKXIC32.so.3"
dynamic "$prefix/lib/libZOLKA.so" | grep -q 'NEEDED.*\[libKXIC32\.so\.3\]' ||
  fail "libZOLKA does not ask for libKXIC32.so.3"
dynamic "$prefix/lib/libZOLKA.so" | grep -q 'R.*PATH.*\[\$ORIGIN\]' ||
  fail "libZOLKA does not look for libKXIC32 beside itself"
for object in "$prefix/lib/libZOLKA.so" "$prefix/bin/kxqm"; do
  dynamic "$object" | grep -q "$build" && fail "$object still points into the build directory"
done

# kxqm from the prefix, with no library path at all.
unset LD_LIBRARY_PATH
KXQM_HOME="$work/home"
export KXQM_HOME
"$prefix/bin/kxqm" create DEMO.QM >/dev/null || fail "the installed kxqm does not run"
"$prefix/bin/kxqm" define DEMO.QM DEMO.QUEUE >/dev/null || fail "the installed kxqm cannot define"

# An installed example, run from another directory; the package is found in
# the prefix's lib directory only.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
LD_LIBRARY_PATH="$prefix/lib" regina "$prefix/share/doc/zolka/examples/put_and_get.rexx" \
  DEMO.QM DEMO.QUEUE >"$work/example.out" 2>&1 || true
grep -q 'got: Message 3 of 3' "$work/example.out" || {
  cat "$work/example.out"
  fail "the installed example did not run"
}
cd /

cmake --build "$build" --target uninstall >"$work/uninstall.log" || fail "uninstall failed"
left="$(find "$prefix" -type f -o -type l)"
[ -z "$left" ] || fail "uninstall left: $left"
echo "install test: installed, ran and uninstalled cleanly"
