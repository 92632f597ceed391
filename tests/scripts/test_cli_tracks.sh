#!/usr/bin/env bash
# trelvio-cli and the tracks of a file: probe lists them, convert keeps the
# audio and subtitle tracks asked for, refuses numbers the file lacks, and
# names what the output container cannot hold.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
cli_setup tracks
mkdir out

fail() { echo "FAIL: $*" >&2; exit 1; }
ff() { ffmpeg -nostdin -y -v error "$@"; }
streams() { ffprobe -v error -show_entries stream=codec_type:stream_tags=language -of csv=p=0 "$1" | tr '\n' ' '; }

printf '1\n00:00:00,500 --> 00:00:01,500\nHello\n' > subs.srt
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=2" -f lavfi -i "sine=frequency=440:duration=2" \
   -f lavfi -i "sine=frequency=880:duration=2" -i subs.srt -map 0 -map 1 -map 2 -map 3 \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -c:s srt \
   -metadata:s:a:0 language=eng -metadata:s:a:1 language=fra -metadata:s:s:0 language=deu two.mkv

# The probe numbers the tracks of each kind from 1.
"$CLI" probe two.mkv > probe.txt
grep -q '^    2: aac, fra$' probe.txt || { cat probe.txt >&2; fail "probe does not list the second audio track"; }
grep -q '^    1: subrip, deu$' probe.txt || { cat probe.txt >&2; fail "probe does not list the subtitle track"; }
"$CLI" probe --json two.mkv | grep -q '"audioTracks":\[{' || fail "probe --json has no audioTracks"

FAST=(--profile "MKV Matroska Video (mkv)" --video-codec libx264 --video-bitrate 300 --resolution 320*240
      --fps 25 --audio-codec aac --video-dir "$WORK/out" --audio-dir "$WORK/out")

"$CLI" convert "${FAST[@]}" --audio-tracks 2 --subtitles none two.mkv > /dev/null
got="$(streams out/two.mkv)"
[[ "$got" == "video audio,fra " ]] || fail "--audio-tracks 2 --subtitles none gave: $got"
rm -f out/*

"$CLI" convert "${FAST[@]}" two.mkv > /dev/null
got="$(streams out/two.mkv)"
[[ "$got" == "video audio,eng audio,fra subtitle,deu " ]] || fail "the default keeps every track, got: $got"
rm -f out/*

set +e
"$CLI" convert "${FAST[@]}" --audio-tracks 3 two.mkv > /dev/null 2> err.txt
status=$?
set -e
[[ $status -eq 2 ]] || fail "a track the file lacks: exit status $status, expected 2"
grep -q 'two.mkv: --audio-tracks: there is no track 3; the file has 2 audio tracks' err.txt || { cat err.txt >&2; fail "no reason"; }
ls out | grep -q . && fail "a refused conversion wrote a file"

# AVI holds no subtitles: the result names what was left out.
"$CLI" convert "${FAST[@]}" --profile "AVI Xvid Video (avi)" two.mkv > /dev/null 2> err.txt
grep -q 'two.mkv: Subtitles left out: AVI files cannot hold them.' err.txt || { cat err.txt >&2; fail "no note for AVI"; }
got="$(streams out/two.avi)"
[[ "$got" == "video audio " ]] || fail "AVI: $got"
rm -f out/*

# Copying instead of encoding: the streams come through unchanged, a trim
# starts at the key frame before its start, and what needs encoding is
# refused with its reason.
make_clip keys.mp4 -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4" -f lavfi -i "sine=duration=4" \
   -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac
COPY=(--profile "MKV Matroska Video (mkv)" --video-codec copy --audio-codec copy --video-dir "$WORK/out")
"$CLI" convert "${COPY[@]}" --trim 2.5,1.5 keys.mp4 > /dev/null
got="$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 out/keys.mkv | tr '\n' ' ')"
[[ "$got" == "h264,320,240 aac " ]] || fail "copy gave: $got"
length="$(ffprobe -v error -show_entries format=duration -of csv=p=0 out/keys.mkv)"
python3 -c "import sys; sys.exit(0 if abs($length - 2.0) < 0.1 else 1)" \
    || fail "a copied trim from 2.5 s should start at the key frame at 2 s: $length s long"
rm -f out/*
refused() {
    local reason="$1"; shift
    set +e
    "$CLI" convert "$@" keys.mp4 > /dev/null 2> err.txt
    local status=$?
    set -e
    [[ $status -eq 2 ]] || fail "$* : exit status $status, expected 2"
    grep -qF "keys.mp4: $reason" err.txt || { cat err.txt >&2; fail "$* : no reason '$reason'"; }
    ls out | grep -q . && fail "$* : a refused copy wrote a file"
    return 0
}
refused "The video cannot be copied with a crop: cropping needs it encoded." "${COPY[@]}" --crop 0,0,100,100
refused "The video cannot be copied with a watermark: the watermark needs it encoded." "${COPY[@]}" --watermark-text Hi
refused "The video cannot be copied at another size (640x480, the source is 320x240)." "${COPY[@]}" --resolution 640*480
refused "The video cannot be copied at another frame rate (30, the source has 25)." "${COPY[@]}" --fps 30
refused "The video cannot be copied: WEBM files cannot hold h264 video." "${COPY[@]}" --profile "WebM VP9 Video (webm)"
echo "tracks: ok"
