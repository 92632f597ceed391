#!/usr/bin/env bash
# trelvio-cli and the picture: sizes and frame rates that follow the source,
# the never-enlarge rule, and deinterlacing of interlaced sources (checked on
# the converted frames with ffmpeg's idet).
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
cli_setup picture
mkdir out

fail() { echo "FAIL: $*" >&2; exit 1; }
ff() { ffmpeg -nostdin -y -v error "$@"; }
after() { grep -A1 -x -- "$1" "$2" | tail -n1; }
# "TFF BFF Progressive" of idet's multi-frame count over a file's frames.
idet() {
    ffmpeg -nostdin -hide_banner -i "$1" -map 0:v:0 -vf idet -f null - 2>&1 \
        | sed -n 's/.*Multi frame detection: TFF: *\([0-9]*\) *BFF: *\([0-9]*\) *Progressive: *\([0-9]*\).*/\1 \2 \3/p' | tail -n1
}

make_clip small.mp4 -f lavfi -i "testsrc2=size=400x170:rate=25:duration=1" -c:v libx264 -preset ultrafast -pix_fmt yuv420p
make_clip large.mp4 -f lavfi -i "testsrc2=size=2000x1000:rate=25:duration=0.4" -c:v libx264 -preset ultrafast -pix_fmt yuv420p
# 50 progressive pictures a second woven into 25 interlaced frames, top field
# first (softened: idet takes the bare pattern's one-pixel lines for combing).
make_clip interlaced.mp4 -f lavfi -i "testsrc2=size=720x576:rate=50:duration=3,gblur=sigma=1.5" -vf interlace=scan=tff -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -flags +ildct+ilme -x264opts tff=1 -field_order tt
# The same pictures in a file that does not say how its fields are ordered.
ff -i interlaced.mp4 -c:v mpeg4 -q:v 2 unknown.avi
[[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=field_order -of csv=p=0 interlaced.mp4)" == tt ]] \
    || fail "the interlaced clip does not say top field first"

DRY=(convert --dry-run --video-dir "$WORK/out" --audio-dir "$WORK/out")

# The default profile ("new iPhone") is 1920*1080: without the rule a small
# source is enlarged to it, with --no-enlarge it keeps its size.
"$CLI" "${DRY[@]}" small.mp4 > plain.txt
[[ "$(after -s plain.txt)" == "1920*814" ]] || fail "without --no-enlarge: -s $(after -s plain.txt)"
grep -q bwdif plain.txt && fail "a progressive source was deinterlaced"
"$CLI" "${DRY[@]}" --no-enlarge small.mp4 > kept.txt
[[ "$(after -s kept.txt)" == "400*170" ]] || fail "--no-enlarge enlarged: -s $(after -s kept.txt)"
"$CLI" "${DRY[@]}" --no-enlarge large.mp4 > large.txt
[[ "$(after -s large.txt)" == "1920*960" ]] || fail "--no-enlarge on 2000x1000: -s $(after -s large.txt)"

# Size and frame rate of the source.
"$CLI" "${DRY[@]}" --resolution source --fps source interlaced.mp4 > source.txt
[[ "$(after -s source.txt)" == "720*576" ]] || fail "--resolution source: -s $(after -s source.txt)"
[[ "$(after -r source.txt)" == "25.00" ]] || fail "--fps source: -r $(after -r source.txt)"
[[ "$(after -vf source.txt)" == "bwdif=mode=send_frame" ]] || fail "auto did not deinterlace: $(after -vf source.txt)"

# An unknown field order is looked at: the look finds top field first.
"$CLI" "${DRY[@]}" --resolution source --fps source unknown.avi > unknown.txt
[[ "$(after -vf unknown.txt)" == "bwdif=mode=send_frame:parity=tff" ]] \
    || fail "the look did not find the interlaced fields: $(after -vf unknown.txt)"
"$CLI" "${DRY[@]}" --deinterlace off --resolution source unknown.avi | grep -q bwdif && fail "off still deinterlaces"
"$CLI" "${DRY[@]}" --deinterlace on small.mp4 | grep -qx 'bwdif=mode=send_frame' || fail "on does not deinterlace"

set +e
"$CLI" "${DRY[@]}" --deinterlace maybe small.mp4 > /dev/null 2> err.txt
status=$?
set -e
[[ $status -eq 2 ]] || fail "--deinterlace maybe: exit status $status"
grep -q -- "--deinterlace: expected auto, on or off, got 'maybe'" err.txt || { cat err.txt >&2; fail "no reason"; }

# The whole journey: converted with the default (automatic), the frames are
# progressive; with --deinterlace off they stay interlaced.
RUN=(convert --video-codec libx264 --resolution source --fps source --video-dir "$WORK/out" --audio-dir "$WORK/out")
"$CLI" "${RUN[@]}" interlaced.mp4 > /dev/null
read -r tff bff prog < <(idet out/interlaced.*)
echo "deinterlaced: TFF $tff BFF $bff progressive $prog"
(( prog > 0 && (tff + bff) * 10 <= prog )) || fail "deinterlaced frames still look interlaced: $tff $bff $prog"
rm -f out/*
"$CLI" "${RUN[@]}" --deinterlace off interlaced.mp4 > /dev/null
read -r tff bff prog < <(idet out/interlaced.*)
echo "left alone: TFF $tff BFF $bff progressive $prog"
(( tff + bff > prog )) || fail "--deinterlace off did not keep the fields: $tff $bff $prog"
echo "PASS"
