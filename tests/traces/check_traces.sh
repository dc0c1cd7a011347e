#!/usr/bin/env bash
# Runs every case of cases.txt headless and compares the SHA-256 of its trace
# and WAV, and its exit code, with expected.txt. With --update, writes
# expected.txt instead. Any change to one frame or one sample fails here.
#   check_traces.sh ADVERT INVITE DATA_DIR [--update]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
advert=$1 invite=$2 data=$3 update=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.txt
: >"$results"
while IFS='|' read -r name program input args; do
    name=$(echo $name) program=$(echo $program) input=$(echo $input)
    case "$name" in ''|'#'*) continue ;; esac
    [ "$input" = - ] && input=''
    case "$program" in advert) binary=$advert ;; invite) binary=$invite ;; esac
    set +e
    # shellcheck disable=SC2086
    printf "$input" | "$binary" --dir "$data" --headless $args \
        --trace "$work/$name.trace" --wav "$work/$name.wav" >"$work/$name.out" 2>"$work/$name.err"
    code=$?
    set -e
    trace=$(sha256sum <"$work/$name.trace" | cut -c1-16)
    wav=$(sha256sum <"$work/$name.wav" | cut -c1-16)
    out=$(sha256sum <"$work/$name.out" | cut -c1-16)
    echo "$name exit=$code trace=$trace wav=$wav stdout=$out" >>"$results"
done <"$here/cases.txt"
if [ "$update" = --update ]; then
    cp "$results" "$here/expected.txt"
    cat "$results"
    exit 0
fi
if ! diff -u "$here/expected.txt" "$results"; then
    echo "traces differ from expected.txt (lines marked + are this build's)" >&2
    exit 1
fi
echo "$(wc -l <"$results") traces identical"
