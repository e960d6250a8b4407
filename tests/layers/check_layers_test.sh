#!/bin/sh
# check_layers_test.sh: scripts/check_layers.sh on small trees of its own:
# it passes includes within a layer, down the layers and into client/, and
# fails, naming the file, on an include up the layers, into a folder that
# no row holds, and from a deeper row's folder against that row.  Then the
# repository's own rows for the store, on a tree of empty files laid out
# as the store is: the drivers over the shared SQL over the contract, and
# above the store the contract and the factory alone.
set -eu
check="$1"
work="$(mktemp -d /tmp/zolka-layers.XXXXXX)"
trap 'rm -rf "$work"' EXIT

make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts" "$work/tree/low" "$work/tree/high" "$work/tree/client" \
    "$work/tree/other" "$work/tree/high/deep"
  printf '%s\n' "# folder may include" "low" "high low" "high/deep" > "$work/tree/scripts/layers.txt"
  : > "$work/tree/client/shared.h"
  : > "$work/tree/other/loose.h"
  : > "$work/tree/high/deep/inner.h"
  printf '#include "low/b.h"\n#include "shared.h"\n#include <vector>\n' > "$work/tree/low/a.cpp"
  : > "$work/tree/low/b.h"
  printf '#include "low/b.h"\n#include "a.h"\n#include "unknown/elsewhere.h"\n' \
    > "$work/tree/high/c.cpp"
  : > "$work/tree/high/a.h"
}

expect_pass() {
  if ! out="$("$check" "$work/tree" 2>&1)"; then
    echo "FAIL: $1: the check refused a sound tree: $out"
    exit 1
  fi
}

expect_fail() {
  if out="$("$check" "$work/tree" 2>&1)"; then
    echo "FAIL: $1: the check passed"
    exit 1
  fi
  case "$out" in
    *"$2"*) ;;
    *)
      echo "FAIL: $1: the check did not name $2: $out"
      exit 1
      ;;
  esac
}

make_tree
expect_pass "includes within a layer, down the layers and into client/"

make_tree
printf '#include "high/a.h"\n' >> "$work/tree/low/a.cpp"
expect_fail "an include up the layers" "low/a.cpp includes high/a.h"

make_tree
printf '#include "other/loose.h"\n' >> "$work/tree/high/c.cpp"
expect_fail "an include of a folder without a row" "high/c.cpp includes other/loose.h"

make_tree
printf '#include "low/b.h"\n' > "$work/tree/high/deep/d.cpp"
expect_fail "a deeper row is checked by its own row" "high/deep/d.cpp includes low/b.h"

make_tree
printf '#include "deep/inner.h"\n' >> "$work/tree/high/c.cpp"
expect_fail "a deeper row is a layer of its own" "high/c.cpp includes high/deep/inner.h"

# The store's rows, as scripts/layers.txt has them.
make_store_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts" "$work/tree/client"
  cp "$(dirname "$check")/layers.txt" "$work/tree/scripts/layers.txt"
  for file in store/store.h store/open_store.h store/sql/session.h store/sqlite/db.h \
    store/pg/db.h engine/connection.h admin/admin.h; do
    mkdir -p "$work/tree/qmgr/$(dirname "$file")"
    : > "$work/tree/qmgr/$file"
  done
  printf '#include "store/store.h"\n' > "$work/tree/qmgr/store/open_store.cpp"
  printf '#include "store/store.h"\n' > "$work/tree/qmgr/store/sql/session.cpp"
  for driver in sqlite pg; do
    printf '#include "store/sql/session.h"\n#include "store/store.h"\n' \
      > "$work/tree/qmgr/store/$driver/store.cpp"
  done
  printf '#include "store/open_store.h"\n#include "store/store.h"\n' \
    > "$work/tree/qmgr/engine/connection.cpp"
  printf '#include "engine/connection.h"\n#include "store/open_store.h"\n' \
    > "$work/tree/qmgr/admin/admin.cpp"
}

make_store_tree
expect_pass "the store's layers: drivers over the shared SQL over the contract and factory"

# FROM INCLUDE: an include that runs against the store's rows.
while read -r from include; do
  make_store_tree
  printf '#include "%s"\n' "$include" >> "$work/tree/qmgr/$from"
  expect_fail "$from including $include" "qmgr/$from includes qmgr/$include"
done <<'CASES'
engine/connection.cpp store/sqlite/db.h
engine/connection.cpp store/pg/db.h
engine/connection.cpp store/sql/session.h
admin/admin.cpp store/pg/db.h
admin/admin.cpp store/sql/session.h
store/sqlite/store.cpp store/pg/db.h
store/pg/store.cpp store/sqlite/db.h
store/sql/session.cpp store/sqlite/db.h
store/open_store.cpp store/pg/db.h
store/open_store.cpp store/sql/session.h
CASES

echo "check_layers: every case as expected"
