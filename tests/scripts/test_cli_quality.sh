#!/usr/bin/env bash
# trelvio-cli convert --quality and --target-size: a better quality makes a
# bigger file; a target size is met within 3 % with H.264 in MP4 and VP9 in
# WebM (two passes), leaving no pass log behind; bad values are refused.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
cli_setup quality
mkdir out

fail() { echo "FAIL: $*" >&2; exit 1; }
size() { stat -c %s "$1"; }

# Detail and motion: a moving test picture with grain, a Mandelbrot corner
# blended in, and noisy sound.
make_clip clip.mp4 \
    -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4,noise=alls=18:allf=t+u" \
    -f lavfi -i "mandelbrot=size=320x240:rate=25" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:duration=4:sample_rate=44100" \
    -filter_complex "[0:v][1:v]blend=all_mode=average:shortest=1,format=yuv420p[v]" -map "[v]" -map 2:a \
    -c:v libx264 -preset ultrafast -crf 12 -c:a aac -b:a 192k -t 4

H264=(--profile "MP4 H.264 Video (mp4)" --video-codec H.264 --resolution 320*240 --fps 25 --audio-codec AAC
      --audio-bitrate 96 --video-dir "$WORK/out")
VP9=(--profile "WebM VP9 Video (webm)" --resolution 320*240 --fps 25 --audio-bitrate 64 --video-dir "$WORK/out")

# Constant quality: the list has the rate factor and no key-frame interval;
# a lower factor (better picture) gives a bigger file.
"$CLI" convert --dry-run "${H264[@]}" --quality 20 clip.mp4 > list.txt
grep -qx -- '-crf' list.txt && grep -qx '20' list.txt || { cat list.txt >&2; fail "no -crf 20 in the list"; }
grep -qx -- '-g' list.txt && fail "quality mode still sets the key-frame interval"
"$CLI" convert "${H264[@]}" --quality 18 clip.mp4 > /dev/null
mv out/clip.mp4 q18.mp4
"$CLI" convert "${H264[@]}" --quality 36 clip.mp4 > /dev/null
mv out/clip.mp4 q36.mp4
(( $(size q18.mp4) > 2 * $(size q36.mp4) )) || fail "--quality 18 gave $(size q18.mp4) bytes, --quality 36 $(size q36.mp4)"

# Target size: within 3 % of the megabytes asked for (1 MB = 1,000,000 bytes).
within() { # file megabytes
    local got want
    got="$(size "$1")"
    want="$(awk -v mb="$2" 'BEGIN { printf "%d", mb * 1000000 }')"
    awk -v g="$got" -v w="$want" 'BEGIN { d = (g - w) / w; exit !(d <= 0.03 && d >= -0.03) }' \
        || fail "$1: $got bytes for a target of $want"
    echo "$1: $got bytes for a target of $want"
}
"$CLI" convert --dry-run "${H264[@]}" --target-size 0.6 clip.mp4 > list.txt
grep -qx -- '--' list.txt || { cat list.txt >&2; fail "no two passes in the list"; }
grep -qx '/dev/null' list.txt || fail "the first pass writes a file"
"$CLI" convert "${H264[@]}" --target-size 0.6 clip.mp4 > /dev/null
within out/clip.mp4 0.6
"$CLI" convert "${VP9[@]}" --target-size 0.45 clip.mp4 > /dev/null
within out/clip.webm 0.45
ffprobe -v error -show_entries stream=codec_name -of csv=p=0 out/clip.webm | tr '\n' ' ' | grep -q '^vp9 opus' \
    || fail "the WebM result is not VP9 and Opus"
leftover="$(find "$TMPDIR" -name 'pass-*')"
[[ -z "$leftover" ]] || fail "pass logs left behind: $leftover"
ls -A out | grep -q '^\.' && fail "a hidden file was left in the output folder"
rm -f out/*

# Refused before anything runs, with the reason (exit status 2).
refused() { # expected-text options...
    local want="$1"; shift
    set +e
    "$CLI" convert "$@" clip.mp4 > /dev/null 2> err.txt
    local status=$?
    set -e
    [[ $status -eq 2 ]] || fail "$*: exit status $status, expected 2"
    grep -qF -- "$want" err.txt || { cat err.txt >&2; fail "$*: no reason '$want'"; }
}
refused "--quality: libx264 takes 0 to 51 (0 is the better picture)" "${H264[@]}" --quality 60
refused "--quality and --target-size exclude each other" "${H264[@]}" --quality 20 --target-size 1
refused "--video-bitrate and --quality exclude each other" "${H264[@]}" --video-bitrate 500 --quality 20
refused "has no quality scale" "${H264[@]}" --video-codec prores_ks --quality 20
refused "the sound alone takes" "${H264[@]}" --target-size 0.01
refused "--target-size: '-1' is not a number in the accepted range" "${H264[@]}" --target-size -1
ls out | grep -q . && fail "a refused conversion wrote a file"
echo "PASS"
