#!/bin/sh
# check_layers.sh: fails when a source of a layer includes a file of a layer
# it may not reach, by the rows of scripts/layers.txt.
#
#   scripts/check_layers.sh [TREE]     TREE defaults to this repository
#
# Prints one line per include that runs against the layers and exits 1 when
# there is any; exits 0 otherwise.
set -eu
tree="${1:-$(dirname "$0")/..}"
cd "$tree"
rules=scripts/layers.txt
[ -f "$rules" ] || { echo "check_layers: no $rules in $tree" >&2; exit 2; }

rows="$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$rules")"
folders="$(printf '%s\n' "$rows" | awk '{print $1}')"

# The folder of a row that holds path $1 (the longest), or nothing.
layer_of() {
  best=""
  for folder in $folders; do
    case "$1" in
      "$folder"/*) [ ${#folder} -gt ${#best} ] && best="$folder" ;;
    esac
  done
  printf '%s' "$best"
}

# The folders layer $1 may include.
allowed_for() {
  printf '%s\n' "$rows" | awk -v layer="$1" '$1 == layer { $1 = ""; print }'
}

# The file an include of $2 in file $1 names, or nothing for one outside the tree.
resolve() {
  for candidate in "$(dirname "$1")/$2" "$2" "client/$2" "qmgr/$2"; do
    if [ -f "$candidate" ]; then
      # shellcheck disable=SC2016
      printf '%s' "$candidate" | sed -e 's|^\./||' -e ':a' -e 's|[^/]*/\.\./||' -e 'ta'
      return
    fi
  done
}

failed=0
for folder in $folders; do
  [ -d "$folder" ] || continue
  for file in $(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort); do
    from="$(layer_of "$file")"
    [ "$from" = "$folder" ] || continue  # a file of a deeper row is checked there
    allowed=" $from $(allowed_for "$from" | xargs) "
    reachable="$(echo $allowed | sed 's/ /, /g'), client/"
    for include in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
      target="$(resolve "$file" "$include")"
      [ -n "$target" ] || continue
      case "$target" in client/*) continue ;; esac
      to="$(layer_of "$target")"
      if [ -z "$to" ]; then
        echo "$file includes $target, which no layer holds; $from may include $reachable"
        failed=1
        continue
      fi
      case "$allowed" in *" $to "*) continue ;; esac
      echo "$file includes $target; $from may include $reachable"
      failed=1
    done
  done
done
if [ "$failed" != 0 ]; then
  echo "check_layers: includes run against the layers of scripts/layers.txt" >&2
  exit 1
fi
