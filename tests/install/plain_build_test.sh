#!/usr/bin/env bash
# The README's Install build, configured with no options of ours: it builds
# the programs and what they install, and no tests or benchmarks, without a
# single compiler warning.
#   plain_build_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configure failed"; }
cmake --build "$work/build" -j 4 >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; fail "build failed"; }

if grep -n "warning" "$work/build.log" >&2; then fail "the build warns"; fi
for program in advert invite; do
    [[ -x $work/build/$program/$program ]] || fail "$program was not built"
done
# Tests and benchmarks are not even targets.
extra=$(ninja -C "$work/build" -t targets all | grep -E '(_tests|_bench)[: ]' || true)
[[ -z $extra ]] || fail "tests or benchmarks in a plain build: $(echo "$extra" | head -5)"
echo "plain build: $(grep -c '^\[' "$work/build.log") steps, no warnings"
