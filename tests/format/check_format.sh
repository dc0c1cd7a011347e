#!/usr/bin/env bash
# Every C++ file of the tree at $1 is as .clang-format lays it out: the
# tracked files of a git checkout, every .h and .cpp elsewhere. Names the
# files that are not, and fails.
set -euo pipefail
root=$1
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/install-deps test installs it)" >&2; exit 1; }
cd "$root"
if git rev-parse --show-toplevel >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
  mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cpp')
else
  mapfile -d '' files < <(find . -name '*.h' -print0 -o -name '*.cpp' -print0)
fi
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue  # deleted, not yet committed
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted (clang-format -i FILE): %s\n' "${bad[@]}" >&2
  exit 1
fi
