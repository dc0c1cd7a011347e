#!/usr/bin/env bash
# Headless runs as the README shows them, ended by what a user gives them:
#   - the end of piped input is ESC for the whole run: the intro answered
#     from a pipe fades out and ends, a file of keys too; empty input (as a
#     launcher's /dev/null) gives no ESC, and a script's keys come first;
#   - a run answered from a pipe is the same frame for frame whatever its
#     writer's pace: all at once, a byte at a time, or slow to close;
#   - a scripted tap (`esc@N`) always reaches the program, at any N: while
#     it loads, in the picture scene that polls only now and then, after;
#   - --stats prints a headless run's own figures, no window's.
#   headless_runs_test.sh INVITE ADVERT DATA_DIR
set -euo pipefail
invite=$1 advert=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
frames_of() { grep -c '"frame"' "$1" || true; }

# The end of input. A run that never ends is stopped by --frames (far more
# than a fade needs) and fails.
limit=5000
echo 1 | "$invite" --dir "$data" --headless --frames $limit --trace piped.trace >/dev/null 2>&1 ||
    fail "echo 1 | invite: exit $?"
n=$(frames_of piped.trace)
[ "$n" -lt 200 ] || fail "echo 1 | invite ran $n frames: the end of input did not end it"
printf 1 >answer.txt
"$invite" --dir "$data" --headless --frames $limit --trace file.trace <answer.txt >/dev/null 2>&1 || fail "invite <file: exit $?"
n=$(frames_of file.trace)
[ "$n" -lt 200 ] || fail "invite <file ran $n frames"

# Writers of three paces, each run three times side by side: the answers of
# the menu, with and without a script's ESC to come, give one trace each
# (with a script, a key wait waits a second for piped keys, then lets the
# script answer, so that an open pipe nobody writes to cannot hold the run:
# below).
writer() {  # writer PACE TEXT
    case $1 in
    fast) printf "$2" ;;
    bytes) for ((i = 0; i < ${#2}; i++)); do sleep 0.1; printf "${2:i:1}"; done ;;
    late) printf "$2"; sleep 0.5 ;;
    esac
}
for keys in "1\n|" "2631|--keys esc@1500"; do
    text=${keys%%|*} script=${keys#*|}
    for pace in fast bytes late; do
        for run in 1 2 3; do
            # shellcheck disable=SC2086
            writer $pace "$text" | "$invite" --dir "$data" --headless --frames 3000 $script \
                --trace "pace.$pace.$run.trace" >/dev/null 2>&1 &
        done
    done
    wait
    traces=$(sha256sum pace.*.trace | cut -c1-64 | sort -u | wc -l)
    [ "$traces" = 1 ] || fail "'$text' piped at three paces gave $traces different traces"
    rm -f pace.*.trace
done

"$advert" --dir "$data" --headless --frames 400 --trace empty.trace </dev/null >/dev/null 2>&1 || fail "advert </dev/null: exit $?"
[ "$(frames_of empty.trace)" = 400 ] || fail "advert </dev/null ended before --frames: empty input is no ESC"
echo 1 | "$invite" --dir "$data" --headless --frames $limit --keys esc@700 --trace scripted.trace >/dev/null 2>&1 ||
    fail "echo 1 | invite --keys esc@700: exit $?"
n=$(frames_of scripted.trace)
[ "$n" -gt 700 ] && [ "$n" -lt 800 ] || fail "echo 1 | invite --keys esc@700 ran $n frames, not to the script's ESC and its fade"
# A launcher's pipe left open and silent (a parent's stdin, node's default
# stdio) holds no run that a script answers and ends.
mkfifo silent.fifo
sleep 120 >silent.fifo &
holder=$!
timeout 60 "$invite" --dir "$data" --headless --frames $limit --keys 1@5,esc@700 --trace silent.trace \
    <silent.fifo >/dev/null 2>&1 || fail "an open, silent pipe held a scripted run: exit $?"
kill $holder
n=$(frames_of silent.trace)
[ "$n" -gt 700 ] && [ "$n" -lt 800 ] || fail "beside an open, silent pipe the script's run ran $n frames"

# Every tap ends the intro within its fade (64 frames) and a hold, wherever it
# comes: a step of 1 through the start and the picture scene, then sparser.
lost=()
for n in $(seq 0 40) $(seq 200 340) $(seq 400 97 3000); do
    "$invite" --dir "$data" --headless /s1 --keys "esc@$n" --frames $((n + 200)) --trace tap.trace >/dev/null 2>&1 ||
        fail "esc@$n: exit $?"
    [ "$(frames_of tap.trace)" -lt $((n + 200)) ] || lost+=("$n")
done
[ ${#lost[@]} = 0 ] || fail "taps lost: esc@${lost[*]}"
for n in 0 500; do
    "$advert" --dir "$data" --headless --keys "esc@$n" --frames $((n + 200)) --trace tap.trace >/dev/null 2>&1
    [ "$(frames_of tap.trace)" -lt $((n + 200)) ] || fail "advert: esc@$n lost"
done

# --stats without a window: frames and CPU, nothing of presents or a device.
stats=$("$advert" --dir "$data" --headless --frames 50 --stats 2>&1 >/dev/null </dev/null)
[[ $stats =~ ^advert:\ frames\ shown\ 50,\ CPU\ [0-9.]+%\ of\ a\ core$ ]] || fail "headless --stats: '$stats'"

[ $failures -eq 0 ] && echo "headless runs: all good"
exit $((failures > 0))
