#!/usr/bin/env bash
# Clips of both programs (--from T --frames N) against the uninterrupted run:
# the clip's trace lines are the run's lines from T, with the same frame
# numbers and times, and its WAV is the run's WAV from a block at T on,
# after the silence from the clip's first frame to that block (less than a
# block: the card plays one every few frames).
#   clips_test.sh INVITE ADVERT DATA_DIR
set -euo pipefail
invite=$1 advert=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The line of the first frame at or after a time, in a trace.
first_line_at() { awk -F'[:,]' -v t="$2" '$4 + 0 >= t { print NR; exit }' "$1"; }

# name program from frames [arguments]: a long run, then the clip (which may
# end early with the program).
check_clip() {
    local name=$1 program=$2 from=$3 frames=$4
    shift 4
    "$program" --dir "$data" --headless --frames 6000 "$@" --trace "$name.full.trace" --wav "$name.full.wav" </dev/null >/dev/null
    "$program" --dir "$data" --headless --from "$from" --frames "$frames" "$@" --trace "$name.clip.trace" --wav "$name.clip.wav" \
        </dev/null >/dev/null || { fail "$name: exit $?"; return; }
    local first
    case $from in
        *:*) first=$(first_line_at "$name.full.trace" "$(awk -F: '{ printf "%d", ($1 * 60 + $2) * 1e6 }' <<<"$from")") ;;
        *) first=$((from + 1)) ;;
    esac
    sed -n "${first},$((first + frames - 1))p" "$name.full.trace" >"$name.expected"
    [ -s "$name.expected" ] || fail "$name: the full run never reached $from"
    cmp -s "$name.expected" "$name.clip.trace" || fail "$name: the clip's trace is not the run's from $from"
    python3 - "$name.full.wav" "$name.clip.wav" "$name" <<'PY' || fail "$name: the clip's WAV is not the run's from its start"
import sys
full, clip = (open(f, "rb").read()[44:] for f in sys.argv[1:3])
if not clip:
    sys.exit(0 if not full else 1)
lead = len(clip) - len(clip.lstrip(b"\0")) & ~1
rest = clip[lead:]
at = full.find(rest[:8192])
# Silence is 0 in 16-bit PCM; a block is at most 0.1 s at 44.1 kHz stereo.
sys.exit(0 if at >= 0 and full[at:at + len(rest)] == rest and lead < 44100 * 4 // 10 else 1)
PY
}

keys=2@10,2@20,2@30,2@40,2@50
check_clip invite-frame "$invite" 1500 300 --keys "$keys"
check_clip invite-time "$invite" 0:40.25 200 /s2222
check_clip invite-fade "$invite" 2000 150 /s2222 --keys esc@2100
check_clip advert-frame "$advert" 700 400
check_clip advert-banner "$advert" 1000 80 --keys esc@1000

# A clip that starts after the run's end is a failure said in one line, and
# every output keeps the file that was there.
for f in late.trace late.wav late.keys; do echo kept >"$f"; done
code=0
said=$("$advert" --headless --from 500 --keys esc@100 --trace late.trace --wav late.wav --save-keys late.keys \
       </dev/null 2>&1 >/dev/null) || code=$?
[ $code = 1 ] || fail "a clip after the end: exit $code"
[[ $said == "advert: --from: the program ended at frame "+([0-9])", before the clip's start" ]] ||
    fail "a clip after the end said: $said"
for f in late.trace late.wav late.keys; do [ "$(cat "$f")" = kept ] || fail "a clip after the end changed $f"; done

[ $failures -eq 0 ] && echo "clips: all good"
exit $((failures > 0))
