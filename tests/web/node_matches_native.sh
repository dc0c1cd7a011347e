#!/usr/bin/env bash
# Runs every case of node_cases.txt with the native program and with its
# node build, and compares exit code, stdout, stderr, trace, WAV and
# screenshot byte for byte, and the files' permissions.
#   node_matches_native.sh NATIVE_ADVERT NATIVE_INVITE NODE_DIR DATA_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native_advert=$1 native_invite=$2 node_dir=$3 data=$4
node=${NODE:-node}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 count=0

# run NAME-SIDE INPUT COMMAND... : the run's outputs in $work/NAME-SIDE/.
run() {
    local out=$work/$1 input=$2; shift 2
    mkdir -p "$out"
    local args=()
    for a in "$@"; do args+=("${a//@\//$out/}"); done
    set +e
    if [ "$input" = tty ]; then
        # On a terminal of its own (a pty, through script) that types nothing.
        script -qec "$(printf '%q ' "${args[@]}")" /dev/null </dev/null >"$out/stdout" 2>"$out/stderr"
    else
        printf "$input" | "${args[@]}" >"$out/stdout" 2>"$out/stderr"
    fi
    echo $? >"$out/exit"
    set -e
    # The messages name the run's folder; compare them without it.
    sed -i "s|$out|@|g" "$out/stderr"
    # Output files get the usual permissions (the umask's) in both.
    local modes
    modes=$(cd "$out" && stat -c '%n %a' -- *)
    echo "$modes" >"$out/modes"
}

while IFS='|' read -r name program input args; do
    name=$(echo $name) program=$(echo $program) input=$(echo $input)
    case "$name" in ''|'#'*) continue ;; esac
    [ "$input" = - ] && input=''
    case "$program" in advert) native=$native_advert ;; invite) native=$native_invite ;; esac
    files=(--trace @/trace.jsonl --wav @/sound.wav)
    case "$args" in *--trace*) files=() ;; esac
    [ "$name" = bad_option ] && files=()
    # shellcheck disable=SC2086
    run "$name-native" "$input" "$native" --headless --dir "$data" $args "${files[@]}"
    # shellcheck disable=SC2086
    run "$name-node" "$input" "$node" "$node_dir/$program.js" --headless --dir "$data" $args "${files[@]}"
    count=$((count + 1))
    if ! diff -r "$work/$name-native" "$work/$name-node" >"$work/$name.diff"; then
        echo "$name: the node build differs from the native one:" >&2
        head -c 2000 "$work/$name.diff" >&2
        failed=1
    fi
done <"$here/node_cases.txt"
[ "$failed" = 0 ] || exit 1
echo "$count node runs identical to the native ones"
