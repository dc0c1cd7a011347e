#!/usr/bin/env bash
# Recording speed, side by side with a baseline in the same run.
#   recording_speed.sh ADVERT INVITE DATA_DIR [BASE_ADVERT BASE_INVITE]
# For each program and each row, the median of RUNS runs (default 3), pinned
# to one core (CORE, default 2):
#   y4m        --record x.y4m, as a multiple of real time
#   mp4        --record x.mp4 (the program and its encoder on that one core),
#              against ffmpeg alone encoding the same frames and sound from a
#              Y4M and a WAV: the program's share on top of ffmpeg's time
#   mkv, webm  --record, as a multiple of real time
# With a second pair of programs (an earlier build), each row shows both.
# Files go to a scratch folder in TMPDIR (about 2.5 GB for the Y4M rows).
set -euo pipefail
advert=$1 invite=$2 data=$3 base_advert=${4:-} base_invite=${5:-}
runs=${RUNS:-3} core=${CORE:-2}
y4m_frames=${Y4M_FRAMES:-3000} video_frames=${VIDEO_FRAMES:-1000}
rate=$("$(dirname "$0")/../../scripts/frame-rate")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median wall seconds of running "$@" $runs times.
wall() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s.%N)
        taskset -c "$core" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
        end=$(date +%s.%N)
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
    done
    printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}
realtime() { awk -v f="$1" -v r=$rate -v s="$2" 'BEGIN { printf "%.1f", f / r / s }'; }  # frames, seconds -> times real time

args_of() {  # program -> its arguments for a run with music where it has any
    case "$(basename "$1")" in invite*) echo "/s2333" ;; *) echo "" ;; esac
}

row() {  # label program base_program
    local label=$1 program=$2 base=$3 now before=""
    now=$(measure "$program" || true)
    [ -n "$base" ] && before=$(measure "$base" || echo "n/a")
    [ -n "$now" ] || now=fails
    printf '%-34s %12s %12s\n' "$label" "${before:--}" "$now"
}

y4m_row() {
    measure() {
        local s
        # shellcheck disable=SC2046
        s=$(wall "$1" --dir "$data" --headless $(args_of "$1") --frames "$y4m_frames" --record "$work/x.y4m") || return 1
        rm -rf "$work/x.y4m"
        echo "$(realtime "$y4m_frames" "$s")x"
    }
    row "$1 --record .y4m ($y4m_frames frames)" "$2" "$3"
}

video_row() {  # ext name program base
    local ext=$1
    measure() {
        local s
        # An earlier build may not know the format (it would take the name for a folder of PNGs).
        "$1" --help | grep -q "\.$ext" || return 1
        # shellcheck disable=SC2046
        s=$(wall "$1" --dir "$data" --headless $(args_of "$1") --frames "$video_frames" --record "$work/x.$ext") || return 1
        rm -rf "$work/x.$ext"
        echo "$(realtime "$video_frames" "$s")x"
    }
    row "$2 --record .$ext ($video_frames frames)" "$3" "$4"
}

# The program's mp4 time over ffmpeg's alone on the same frames and sound.
mp4_row() {
    measure() {
        local program=$1 s alone sound=()
        # shellcheck disable=SC2046
        "$program" --dir "$data" --headless $(args_of "$program") --frames "$video_frames" \
            --record "$work/same.y4m" --wav "$work/same.wav" >/dev/null 2>&1
        [ "$(stat -c %s "$work/same.wav")" -gt 44 ] && sound=(-i "$work/same.wav" -c:a aac)
        alone=$(wall ffmpeg -v error -y -i "$work/same.y4m" "${sound[@]}" -c:v libx264 -preset medium -crf 16 \
            -pix_fmt yuv420p "$work/alone.mp4") || return 1
        # shellcheck disable=SC2046
        s=$(wall "$program" --dir "$data" --headless $(args_of "$program") --frames "$video_frames" --record "$work/x.mp4") || return 1
        rm -f "$work"/same.* "$work"/*.mp4
        awk -v s="$s" -v a="$alone" 'BEGIN { printf "%+.0f%%", 100 * (s - a) / a }'
    }
    row "$1 --record .mp4 over ffmpeg alone" "$2" "$3"
}

printf '%-34s %12s %12s\n' "" "baseline" "this build"
for name in advert invite; do
    program=$advert base=$base_advert
    [ $name = invite ] && program=$invite base=$base_invite
    y4m_row $name "$program" "$base"
    mp4_row $name "$program" "$base"
    video_row mkv $name "$program" "$base"
    video_row webm $name "$program" "$base"
done
