#!/usr/bin/env bash
# Records short runs of invite (with its music) and of advert to each video
# format and reads them back with ffmpeg:
#   - the programs load ffmpeg's libraries only for a video;
#   - every frame is there, and the first and last match --screenshot of the
#     same frames: exactly in .mkv, closely (PSNR) in .mp4 and .webm;
#   - the lossless .mkv's sound is --wav's samples, both from the first
#     frame's moment (a clip's too), and ends within one frame of the picture;
#   - a FIFO gets every frame, in order;
#   - a full disk and a reader that goes away end the run with one line
#     naming the path and exit code 1;
#   - SIGINT to the process group in the middle of a recording leaves a
#     complete, playable file of the frames done, and exit code 130;
#   - each format lists the programs' scenes as chapters, a clip (--from)
#     those from its start.
#   check_recordings.sh INVITE ADVERT DATA_DIR
set -euo pipefail
invite=$1 advert=$2 data=$3
rate=$("$(dirname "$0")/../../scripts/frame-rate")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

frames=150
last=$((frames - 1))

# Frame N of a video, or a screenshot doubled to the recording size, as RGB.
frame_rgb() { ffmpeg -v error -y -i "$1" -map 0:v -vf "select=eq(n\,$2)" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$3"; }
shot_rgb() { ffmpeg -v error -y -i "$1" -vf scale=640:400:flags=neighbor -f rawvideo -pix_fmt rgb24 "$2"; }
frame_count() { ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
psnr() {
    ffmpeg -v info -f rawvideo -pix_fmt rgb24 -s 640x400 -i "$1" -f rawvideo -pix_fmt rgb24 -s 640x400 -i "$2" \
        -lavfi psnr -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a == "inf" || a + 0 >= b) }'; }

record() {  # program name.ext [arguments]
    local program=$1 out=$2
    shift 2
    "$program" --dir "$data" --headless --frames $frames "$@" --record "$out" \
        --screenshot "0:${out%.*}_first.png" --screenshot "$last:${out%.*}_last.png" >/dev/null 2>"$out.err" ||
        { fail "$out: exit $? ($(cat "$out.err"))"; return 1; }
}

check_frames() {  # file min_psnr (empty: exact)
    local file=$1 min=$2 n
    n=$(frame_count "$file")
    [ "$n" = $frames ] || fail "$file: $n frames, expected $frames"
    for which in first last; do
        local index=0
        [ $which = last ] && index=$last
        frame_rgb "$file" $index "$file.$which.rgb"
        shot_rgb "${file%.*}_$which.png" "$file.$which.shot.rgb"
        if [ -z "$min" ]; then
            cmp -s "$file.$which.rgb" "$file.$which.shot.rgb" || fail "$file: $which frame differs from the screenshot"
        else
            local p
            p=$(psnr "$file.$which.rgb" "$file.$which.shot.rgb")
            above "$p" "$min" || fail "$file: $which frame PSNR $p dB against the screenshot, below $min"
        fi
    done
}

# ffmpeg's libraries come in with a video recording, not at every start.
for program in "$invite" "$advert"; do
    ! ldd "$program" | grep -q 'libav\(codec\|format\)' || fail "$program loads ffmpeg's libraries at start-up"
done

# invite with the music: .mkv exactly, sound included; its sound is --wav's
# sample for sample, for a whole run and for a clip: both start at the first
# frame's moment, with silence until the card's first block.
for clip in "" "--from 600"; do
    if [ -z "$clip" ]; then
        record "$invite" music.mkv /s2333 --wav music.wav || continue
        check_frames music.mkv ""
    else
        # shellcheck disable=SC2086
        "$invite" --dir "$data" --headless /s2333 $clip --frames $frames --record music.mkv --wav music.wav \
            >/dev/null 2>music.err || { fail "music.mkv $clip: exit $? ($(cat music.err))"; continue; }
    fi
    ffmpeg -v error -y -i music.mkv -map 0:a -f s16le music.mkv.pcm
    ffmpeg -v error -y -i music.wav -f s16le music.wav.pcm
    recorded=$(stat -c %s music.mkv.pcm)
    cmp -s music.mkv.pcm music.wav.pcm || fail "music.mkv ${clip:-whole}: the sound differs from --wav"
    # Mono 16-bit at 44.1 kHz (the card of /s2333): bytes to seconds.
    awk -v s="$recorded" -v f=$frames -v r=$rate 'BEGIN { d = s / 2 / 44100 - f / r; exit !(d < 1 / r && d > -1 / r) }' ||
        fail "music.mkv ${clip:-whole}: $recorded bytes of sound do not end within a frame of $frames frames"
    if [ -z "$clip" ]; then
        # The card's first block comes a few frames in: the WAV starts with that silence.
        lead=$({ cmp music.wav.pcm /dev/zero 2>/dev/null || true; } | sed -n 's/.* byte \([0-9]*\).*/\1/p')
        [ "${lead:-0}" -gt 8820 ] || fail "music.wav starts with ${lead:-no} silent bytes, not the time before the music"
    fi
done

# .mp4 and .webm: every frame, close to the screenshots, and a sound track
# that ends within a frame of the picture.
for ext in mp4 webm; do
    record "$invite" "music.$ext" /s2333 || continue
    check_frames "music.$ext" 30
    ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "music.$ext" >"music.$ext.audio"
    [ -s "music.$ext.audio" ] || fail "music.$ext: no sound track"
    ffmpeg -v error -y -i "music.$ext" -map 0:a -f s16le -ac 1 -ar 44100 "music.$ext.pcm"
    # The codec's last block is whole: up to 1024 samples of padding after the end.
    recorded=$(stat -c %s "music.$ext.pcm")
    awk -v s="$recorded" -v f=$frames -v r=$rate 'BEGIN { d = s / 2 / 44100 - f / r; exit !(d < 1 / r + 1024 / 44100 && d > -1 / r) }' ||
        fail "music.$ext: $recorded bytes of sound do not end within a frame of $frames frames"
done

# advert has no music: a picture alone.
if record "$advert" advert.mp4; then
    check_frames advert.mp4 30
    [ -z "$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 advert.mp4)" ] ||
        fail "advert.mp4: a sound track in a run without sound"
fi

# Through a FIFO, in order (an .mp4 in fragments): every frame arrives.
for ext in mp4 mkv webm; do
    mkfifo "piped.$ext"
    cat "piped.$ext" >"received.$ext" &
    reader=$!
    "$advert" --dir "$data" --headless --frames 50 --record "piped.$ext" >/dev/null 2>"piped.$ext.err" ||
        fail "piped.$ext: exit $? ($(cat "piped.$ext.err"))"
    wait $reader
    n=$(frame_count "received.$ext")
    [ "$n" = 50 ] || fail "piped.$ext: $n frames came through the FIFO, expected 50"
    [ -p "piped.$ext" ] || fail "piped.$ext: no longer a FIFO"
done

# Bad outputs: a full disk, a reader that goes away. One line naming the
# path, exit code 1; a symlink stays a link.
for ext in mp4 mkv webm; do
    ln -s /dev/full "full.$ext"
    code=0
    "$advert" --dir "$data" --headless --frames 50 --record "full.$ext" >/dev/null 2>"full.$ext.err" || code=$?
    [ $code = 1 ] || fail "full.$ext: exit $code on a full disk"
    grep -q "full.$ext: .*No space left on device" "full.$ext.err" || fail "full.$ext: said '$(cat "full.$ext.err")'"
    [ "$(wc -l <"full.$ext.err")" = 1 ] || fail "full.$ext: more than one line: $(cat "full.$ext.err")"
    [ -L "full.$ext" ] || fail "full.$ext: no longer a symlink"

    mkfifo "gone.$ext"
    head -c 1000 "gone.$ext" >/dev/null &
    code=0
    "$invite" --dir "$data" --headless /s2333 --frames 300 --record "gone.$ext" >/dev/null 2>"gone.$ext.err" || code=$?
    [ $code = 1 ] || fail "gone.$ext: exit $code when the reader went away"
    grep -q "gone.$ext: .*Broken pipe" "gone.$ext.err" || fail "gone.$ext: said '$(cat "gone.$ext.err")'"
    wait
done

# The scenes as chapters: their titles in order, each starting at its frame.
chapters() { ffprobe -v error -show_chapters -show_entries chapter=start_time:chapter_tags=title -of csv=p=0 "$1"; }
intro_scenes="loading logo picture background page 1 page 2 page 3 fade-out"
for ext in mkv mp4 webm; do
    "$invite" --dir "$data" --headless --frames 2400 --keys 2@10,2@20,2@30,2@40,2@50,esc@2300 --record "scenes.$ext" \
        >/dev/null 2>&1 || fail "scenes.$ext: exit $?"
    titles=$(chapters "scenes.$ext" | cut -d, -f2 | tr '\n' ' ' | sed 's/ $//')
    [ "$titles" = "menu $intro_scenes" ] || fail "scenes.$ext: chapters '$titles'"
done
# The fade begins at frame 2300 (ESC's frame, read at the next poll): 32.8 s in.
fade=$(chapters scenes.mkv | awk -F, '$2 == "fade-out" { print $1 }')
awk -v t="${fade:-0}" 'BEGIN { exit !(t > 2300 / 70.086 - 0.1 && t < 2302 / 70.086) }' || fail "scenes.mkv: the fade-out starts at ${fade}s"
"$advert" --dir "$data" --headless --from 300 --frames 500 --keys esc@700 --record clip.mkv >/dev/null 2>&1 || fail "clip.mkv: exit $?"
titles=$(chapters clip.mkv | cut -d, -f2 | tr '\n' ' ' | sed 's/ $//')
[ "$titles" = "message 2 message 3 message 4 fade" ] || fail "clip.mkv: chapters '$titles'"
[ "$(chapters clip.mkv | head -1 | cut -d, -f1)" = "0.000000" ] || fail "clip.mkv: the first chapter does not start the clip"

# SIGINT to the whole process group, as a terminal's Ctrl+C sends it. A
# script's background job starts with SIGINT ignored, which the program
# leaves so: the job gets the default back, as a terminal's job has it.
for ext in mkv mp4; do
    setsid env --default-signal=INT "$invite" --dir "$data" --headless /s2333 --record "stopped.$ext" >/dev/null 2>"stopped.$ext.err" &
    pid=$!
    sleep 1
    kill -INT -- -"$pid"
    code=0
    wait "$pid" || code=$?
    [ $code = 130 ] || fail "stopped.$ext: exit $code after SIGINT ($(cat "stopped.$ext.err"))"
    if [ -f "stopped.$ext" ]; then
        n=$(frame_count "stopped.$ext")
        [ "${n:-0}" -gt 0 ] || fail "stopped.$ext: no frames after SIGINT"
        ffmpeg -v error -xerror -i "stopped.$ext" -f null - 2>"stopped.$ext.decode" ||
            fail "stopped.$ext: does not decode: $(head -c 300 "stopped.$ext.decode")"
    else
        fail "stopped.$ext: not there after SIGINT"
    fi
done

[ $failures = 0 ] || exit 1
echo "recordings match their screenshots and sound"
