#!/bin/sh
# A short libFuzzer run of one target from its seeds, the same every time:
#   smoke_run.sh TARGET RUNS CRASH_FOLDER SEEDS...
# New inputs go to a scratch corpus, removed afterwards; an input that breaks
# the target is left in CRASH_FOLDER.
set -eu
target=$1 runs=$2 crashes=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$crashes"
"$target" -runs="$runs" -seed=1 -timeout=25 -print_final_stats=1 -artifact_prefix="$crashes/" "$scratch" "$@"
