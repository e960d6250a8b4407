# setup_defaults.sh: sourced by the setup_*.sh scripts beside it.  Sets kxqm
# to the first argument, else build/bin/kxqm of this repository when it is
# built, else kxqm on the PATH; examples to the absolute path of the second
# argument, else of the examples/ directory of this repository.  With the
# build's kxqm and no library path of the caller's, regina finds the
# build's package through REGINA_ADDON_DIR.
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
if [ -n "${1:-}" ]; then
  kxqm="$1"
elif [ -x "$top/build/bin/kxqm" ]; then
  kxqm="$top/build/bin/kxqm"
  if [ -z "${LD_LIBRARY_PATH:-}" ] && [ -z "${REGINA_ADDON_DIR:-}" ]; then
    REGINA_ADDON_DIR="$top/build/lib"
    export REGINA_ADDON_DIR
  fi
else
  kxqm=kxqm
fi
examples="$(cd "${2:-$top/examples}" && pwd)"
