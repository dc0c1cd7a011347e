#!/usr/bin/env bash
# Scaled and re-timed recordings against ffmpeg alone encoding the same
# frames at that size and rate with the same settings (from a Y4M the
# program recorded with the same --record-size and --record-rate, and its
# WAV), each timed over RUNS runs pinned to CPUS: the ratio of the median
# wall times, program over ffmpeg.
#   shared_speed.sh ADVERT INVITE DATA_DIR
# RUNS runs a row (default 3), pinned to CPUS (default 2,3), FRAMES frames
# shown (default 600).
set -euo pipefail
advert=$1 invite=$2 data=$3
runs=${RUNS:-3} cpus=${CPUS:-2,3} frames=${FRAMES:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median wall time in seconds of RUNS runs of a command, pinned to CPUS.
median_wall() {
    python3 - "$runs" taskset -c "$cpus" "$@" <<'PY'
import statistics, subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
times = []
for _ in range(runs):
    start = time.monotonic()
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    times.append(time.monotonic() - start)
print(statistics.median(times))
PY
}

args_of() { case "$(basename "$1")" in invite*) echo "/s2333" ;; *) echo "" ;; esac; }

# ffmpeg's arguments for the settings the recorder uses (video_recorder.cpp).
settings() {
    case $1 in
    mp4) echo "-c:v libx264 -preset medium -crf 16 -pix_fmt yuv420p -c:a aac" ;;
    webm) echo "-c:v libvpx-vp9 -b:v 0 -crf 28 -deadline realtime -cpu-used 8 -row-mt 1 -pix_fmt yuv420p -c:a libopus -ar 48000" ;;
    esac
}

printf '%-44s %s\n' "" "program / ffmpeg alone (median of $runs)"
for program in "$advert" "$invite"; do
    for row in "mp4 1080p 60" "mp4 720p 30" "webm 1080p 60"; do
        read -r ext size rate <<<"$row"
        shape=(--record-size "$size" --record-rate "$rate")
        # shellcheck disable=SC2046
        "$program" --dir "$data" --headless $(args_of "$program") --frames "$frames" "${shape[@]}" \
            --record "$work/same.y4m" --wav "$work/same.wav" >/dev/null 2>&1
        sound=()
        [ "$(stat -c %s "$work/same.wav")" -gt 44 ] && sound=(-i "$work/same.wav")
        # shellcheck disable=SC2046
        alone=$(median_wall ffmpeg -v error -y -i "$work/same.y4m" "${sound[@]}" $(settings "$ext") "$work/alone.$ext")
        # shellcheck disable=SC2046
        own=$(median_wall "$program" --dir "$data" --headless $(args_of "$program") --frames "$frames" "${shape[@]}" \
            --record "$work/x.$ext")
        ratio=$(awk -v a="$own" -v b="$alone" 'BEGIN { printf "%.2f", a / b }')
        printf '%-44s %s\n' "$(basename "$program") .$ext at $size, $rate fps" "${ratio:-?}"
        rm -f "$work"/same.* "$work"/x.* "$work"/alone.*
    done
done
