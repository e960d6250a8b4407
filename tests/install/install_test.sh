#!/bin/bash
# install_test.sh BUILD_DIR ADDONDIR [POSTGRESQL]: installs the build into a temporary
# prefix (no DESTDIR) and checks what a user of the installed tree meets:
# the documents with links that hold, kxqm with its --version, manual page
# and bash completion, the package run by regina from another directory
# with REGINA_ADDON_DIR and no library path, a C program built with
# pkg-config and one built with CMake's find_package; then uninstalls and
# checks that neither a file nor a directory is left.  ADDONDIR is where
# the package goes, relative to the prefix; POSTGRESQL is OFF for a build
# without PostgreSQL support (which refuses every --url, status 1).  The
# build directory's own install records are kept.
set -eu
build="$(cd "$1" && pwd)"
addondir="$2"
with_postgresql="${3:-ON}"
work="$(mktemp -d /tmp/zolka-install.XXXXXX)"
prefix="$work/prefix"
saved="$work/saved"
mkdir "$saved"
for record in install_manifest.txt install_directories.txt; do
  [ -f "$build/$record" ] && cp "$build/$record" "$saved/"
done
cleanup() {
  for record in install_manifest.txt install_directories.txt; do
    if [ -f "$saved/$record" ]; then cp "$saved/$record" "$build/"; else rm -f "$build/$record"; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test: $*"; exit 1; }

# Under AddressSanitizer the runtime is preloaded for programs that are not
# instrumented but load our libraries (regina, the C clients); the build
# tools, man and groff run without it.
preload="${LD_PRELOAD:-}"
unset LD_PRELOAD
ours() { LD_PRELOAD="$preload" "$@"; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install failed"

doc=share/doc/zolka
for file in "$addondir/libZOLKA.so" lib/libKXIC32.so lib/libKXIC32.so.3 bin/kxqm \
            include/zolka/kxic.h include/zolka/kx_constants.def lib/pkgconfig/kxic32.pc \
            lib/cmake/KXIC32/KXIC32Config.cmake lib/cmake/KXIC32/KXIC32ConfigVersion.cmake \
            share/man/man1/kxqm.1 share/bash-completion/completions/kxqm \
            "$doc/README.md" "$doc/docs/README.md" "$doc/docs/reference/index.md" \
            "$doc/docs/reference/functions/ZOLKAPUT.md" "$doc/examples/put_and_get.rexx"; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for file in "$doc/docs/testing.md" "$doc/docs/generator" "$doc/generator" "$doc/testing.md"; do
  [ -e "$prefix/$file" ] && fail "$file is for developers, yet installed"
done

# Every relative link of every installed document leads to an installed file.
find "$prefix/$doc" -name '*.md' | while read -r page; do
  grep -o '](\([^)#]*\)[^)]*)' "$page" | sed 's/^](\([^)#]*\).*/\1/' | while read -r target; do
    case "$target" in http*|mailto:*|'') continue ;; esac
    [ -e "$(dirname "$page")/$target" ] || fail "${page#"$prefix"/} links to missing $target"
  done
done

dynamic() { readelf -d "$1"; }
dynamic "$prefix/lib/libKXIC32.so.3" | grep -q 'SONAME.*\[libKXIC32\.so\.3\]' ||
  fail "libKXIC32 has no SONAME libKXIC32.so.3"
dynamic "$prefix/$addondir/libZOLKA.so" | grep -q 'NEEDED.*\[libKXIC32\.so\.3\]' ||
  fail "libZOLKA does not ask for libKXIC32.so.3"
for object in "$prefix/$addondir/libZOLKA.so" "$prefix/bin/kxqm"; do
  dynamic "$object" | grep -q "$build" && fail "$object still points into the build directory"
done

# kxqm from the prefix, with no library path at all.
unset LD_LIBRARY_PATH
KXQM_HOME="$work/home"
export KXQM_HOME
kxqm="$prefix/bin/kxqm"
"$kxqm" --version | grep -qx 'kxqm [0-9][0-9.]*' || fail "kxqm --version says: $("$kxqm" --version)"
"$kxqm" create DEMO.QM >/dev/null || fail "the installed kxqm does not run"
"$kxqm" define DEMO.QM DEMO.QUEUE >/dev/null || fail "the installed kxqm cannot define"

# Every command-line mistake ends with status 2 and one line that says what.
while read -r says args; do
  says="$(printf '%s' "$says" | tr _ ' ')"  # blanks in the expected text are written as _
  case "$args" in *--url*) [ "$with_postgresql" = ON ] || continue ;; esac
  # shellcheck disable=SC2086
  status=0; "$kxqm" $args >"$work/usage.out" 2>"$work/usage.err" || status=$?
  [ "$status" = 2 ] || fail "kxqm $args: status $status, not 2"
  grep -qF -- "$says" "$work/usage.err" || fail "kxqm $args says: $(cat "$work/usage.err")"
  [ "$(wc -l <"$work/usage.err")" = 1 ] || fail "kxqm $args: more than one line"
done <<'CASES'
unknown_command          frobnicate
did_you_mean_define      defin DEMO.QM Q
did_you_mean_--json      show DEMO.QM --jsn
needs_QUEUE              remove DEMO.QM
invalid_queue_manager    create bad!name
postgresql://            create QM9 --url mysql://db
--count_needs_a_value    get DEMO.QM DEMO.QUEUE --count
--json_takes_no_value    show DEMO.QM --json=1
no_command_given
CASES
"$kxqm" create -h | grep -q '^usage: kxqm create QM' || fail "kxqm create -h shows no help"

# The manual page: where man looks under the prefix, and free of roff warnings.
[ "$(man -M "$prefix/share/man" -w kxqm)" = "$prefix/share/man/man1/kxqm.1" ] ||
  fail "man does not find kxqm(1) under the prefix"
warnings="$(groff -man -ww -z "$prefix/share/man/man1/kxqm.1" 2>&1)"
[ -z "$warnings" ] || fail "kxqm.1 has roff warnings: $warnings"
# Every usage line of kxqm --help stands in the page as man shows it.
rendered="$(man -l "$prefix/share/man/man1/kxqm.1" 2>/dev/null | col -b | tr -s '[:space:]' ' ')"
"$kxqm" --help | grep '^  kxqm ' | while read -r usage; do
  printf '%s' "$rendered" | grep -qF -- "$usage" || fail "kxqm(1) lacks: $usage"
done

# The package, run by regina from another directory: found in the prefix
# through REGINA_ADDON_DIR alone.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
cp "$prefix/$doc/examples/put_and_get.rexx" ./script.rexx
REGINA_ADDON_DIR="$prefix/$addondir" ours regina ./script.rexx DEMO.QM DEMO.QUEUE \
  >"$work/example.out" 2>&1 || true
grep -q 'got: Message 3 of 3' "$work/example.out" || {
  cat "$work/example.out"
  fail "regina did not find the installed package through REGINA_ADDON_DIR"
}

# A C program built against the installed client library with pkg-config.
cat >"$work/client.c" <<'C'
#include <stdio.h>
#include <kxic.h>
int main(void) {
  KXHCONN h = 0;
  KXLONG cc = 0, reason = 0;
  KXCONN("DEMO.QM", &h, &cc, &reason);
  printf("connect %d %d\n", (int)cc, (int)reason);
  KXDISC(&h, &cc, &reason);
  return cc == KXCC_OK ? 0 : 1;
}
C
flags="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs kxic32)" ||
  fail "pkg-config does not know kxic32"
# shellcheck disable=SC2086
cc -Wall -Werror -o "$work/client" "$work/client.c" $flags || fail "cannot build with: $flags"
LD_LIBRARY_PATH="$prefix/lib" ours "$work/client" | grep -qx 'connect 0 0' ||
  fail "the C program built with pkg-config does not connect"

# The same program built by CMake through find_package(KXIC32).
mkdir "$work/cmake-client"
cp "$work/client.c" "$work/cmake-client/"
cat >"$work/cmake-client/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(client C)
find_package(KXIC32 3 REQUIRED)
add_executable(client client.c)
target_link_libraries(client PRIVATE KXIC32::KXIC32)
CMAKE
cmake -S "$work/cmake-client" -B "$work/cmake-client/build" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/cmake-client.log" 2>&1 || { cat "$work/cmake-client.log"; fail "find_package(KXIC32) failed"; }
cmake --build "$work/cmake-client/build" >>"$work/cmake-client.log" 2>&1 ||
  { cat "$work/cmake-client.log"; fail "the CMake client does not build"; }
ours "$work/cmake-client/build/client" | grep -qx 'connect 0 0' ||
  fail "the C program built with CMake does not connect"

# Bash completion: commands, options, option values and the names of
# queue managers and queues, from the installed script and kxqm.
complete_line() {
  PATH="$prefix/bin:$PATH" bash -c '
    . "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _kxqm; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    complete "$prefix/share/bash-completion/completions/kxqm" "$@"
}
check_completion() {
  expected="$1"; shift
  got="$(complete_line "$@")"
  [ "$got" = "$expected" ] || fail "completing '$*' gave '$got', not '$expected'"
}
check_completion "default define define-process " kxqm def
check_completion "DEMO.QM " kxqm show ""
check_completion "DEMO.QUEUE " kxqm browse DEMO.QM DEMO.Q
check_completion "--persistent --priority " kxqm put DEMO.QM DEMO.QUEUE --p
check_completion "no yes " kxqm define DEMO.QM NEW --persistent ""
check_completion "DEMO.QUEUE " kxqm alter DEMO.QM X --initiation-queue DEMO.Q
cd /

cmake --build "$build" --target uninstall >"$work/uninstall.log" || fail "uninstall failed"
[ -e "$prefix" ] && fail "uninstall left: $(find "$prefix" | head -20)"
echo "install test: installed, used and uninstalled cleanly"
