#!/usr/bin/env bash
# Headless runs as the README shows them, ended by what a user gives them:
#   - empty input (as a launcher's /dev/null) gives no ESC, and a script's
#     keys end a run answered from a pipe;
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

# Piped input: the end of input is ESC only at a key wait; a script's keys end the run.
limit=5000
"$advert" --dir "$data" --headless --frames 400 --trace empty.trace </dev/null >/dev/null 2>&1 || fail "advert </dev/null: exit $?"
[ "$(frames_of empty.trace)" = 400 ] || fail "advert </dev/null ended before --frames: empty input is no ESC"
echo 1 | "$invite" --dir "$data" --headless --frames $limit --keys esc@700 --trace scripted.trace >/dev/null 2>&1 ||
    fail "echo 1 | invite --keys esc@700: exit $?"
n=$(frames_of scripted.trace)
[ "$n" -gt 700 ] && [ "$n" -lt 800 ] || fail "echo 1 | invite --keys esc@700 ran $n frames, not to the script's ESC and its fade"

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
