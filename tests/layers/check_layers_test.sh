#!/usr/bin/env bash
# The layer check on a small tree of crossings: it must fail and name each
# wrong include, and only those (the allowed ones sit beside them).
#   check_layers_test.sh TABLE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
output=$("$here/check_layers.sh" "$1" "$here/crossings")
status=$?
if [[ $status == 0 ]]; then
  echo "the layer check passed a tree with crossings"
  exit 1
fi
diff -u "$here/crossings.expected" <(printf '%s\n' "$output")
