#!/usr/bin/env bash
# The format check fails on a file laid out otherwise, and passes it once formatted.
set -euo pipefail
check=$1 style=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp "$style" "$tree/.clang-format"
printf 'int  f( int a ){return a;}\n' > "$tree/bad.cpp"
if "$check" "$tree" 2>"$tree/said"; then echo "an unformatted file passed" >&2; exit 1; fi
grep -q 'bad.cpp' "$tree/said" || { echo "the file was not named" >&2; exit 1; }
clang-format -i "$tree/bad.cpp"
"$check" "$tree"
