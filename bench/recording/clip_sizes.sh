#!/usr/bin/env bash
# Ten-second clips of the advert (its start) and of the intro's fire pages
# (from 0:07): the size of each clip the program records, beside ffmpeg's
# own GIF route from the program's .y4m (palettegen, then paletteuse), and
# how many of that GIF's frames differ from the program's own GIF (which the
# recording test holds to the screenshots, frame for frame).
#   clip_sizes.sh ADVERT INVITE DATA_DIR
set -euo pipefail
advert=$1 invite=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames_differing() {  # a.gif b.gif: frames at 50 fps that differ
    paste -d' ' <(ffmpeg -v error -i "$1" -vf fps=50 -pix_fmt rgb24 -f framemd5 - | grep -v '^#' | awk -F, '{ print $6 }') \
        <(ffmpeg -v error -i "$2" -vf fps=50 -pix_fmt rgb24 -f framemd5 - | grep -v '^#' | awk -F, '{ print $6 }') |
        awk '$1 != $2 { n++ } END { print n + 0 }'
}

printf '%-22s %10s %10s %10s %12s %s\n' "" ".gif" ".webp" ".apng" "ffmpeg .gif" "(its frames not exact)"
for row in "advert" "invite fire"; do
    case $row in
    advert) run=("$advert" --dir "$data" --headless --frames 701) ;;
    *) run=("$invite" --dir "$data" --headless /s2333 --from 0:07 --frames 701) ;;
    esac
    sizes=()
    for ext in gif webp apng; do
        "${run[@]}" --record "$work/clip.$ext" >/dev/null
        sizes+=("$(stat -c %s "$work/clip.$ext")")
    done
    "${run[@]}" --record "$work/clip.y4m" >/dev/null
    ffmpeg -v error -y -i "$work/clip.y4m" \
        -vf "fps=50,scale=320:200:flags=neighbor,split[a][b];[a]palettegen[p];[b][p]paletteuse" "$work/ffmpeg.gif"
    printf '%-22s %10s %10s %10s %12s %s\n' "$row" "${sizes[@]}" "$(stat -c %s "$work/ffmpeg.gif")" \
        "$(frames_differing "$work/clip.gif" "$work/ffmpeg.gif")"
    rm -f "$work"/*
done
