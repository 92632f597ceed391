#!/usr/bin/env bash
# trelvio-cli convert --crop auto end to end: a letterboxed clip with a dark
# stretch in the middle and a pillarboxed clip lose their bars (checked with
# ffprobe and the pixels of a decoded frame), a clip without bars is not
# cropped, and a file that cannot be read is left out with its reason.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
cli_setup autocrop python3

fail() { echo "FAIL: $*" >&2; exit 1; }
ff() { ffmpeg -nostdin -y -v error "$@"; }
A="sine=frequency=440:sample_rate=44100"
FAST=(--video-codec libx264 --video-bitrate 600 --fps 25 --audio-codec aac --audio-bitrate 96 --sample-rate 44100)

# A 640x272 picture in a 640x360 frame, dark from 4 s to 7 s (black 5-6 s).
make_clip letterbox.mp4 -f lavfi -i "testsrc2=size=640x272:rate=25:duration=10" -f lavfi -i "$A:duration=10" \
   -vf "eq=brightness='-clip(1.5-abs(t-5.5)\,0\,1)':eval=frame,pad=640:360:0:44:black,format=yuv420p" \
   -c:v libx264 -preset ultrafast -g 25 -c:a aac -shortest
# A 480x360 picture in a 640x360 frame.
make_clip pillarbox.mp4 -f lavfi -i "testsrc2=size=480x360:rate=25:duration=4" -f lavfi -i "$A:duration=4" \
   -vf "pad=640:360:80:0:black,format=yuv420p" -c:v libx264 -preset ultrafast -g 25 -c:a aac -shortest
make_clip plain.mp4 -f lavfi -i "testsrc2=size=640x360:rate=25:duration=4" -f lavfi -i "$A:duration=4" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -shortest

size() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$1"; }
# Mean brightness of the outer 4 lines or columns of a decoded frame:
# "top bottom left right".
edges() {
    ff -ss 1 -i "$1" -frames:v 1 -f image2 -vcodec ppm "$WORK/frame.ppm"
    python3 - "$WORK/frame.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace(): pos += 1
    end = pos
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[pos:end]); pos = end
pos += 1
w, h = int(fields[1]), int(fields[2])
px = data[pos:]
def mean(xs, ys):
    total = n = 0
    for y in ys:
        for x in xs:
            i = (y * w + x) * 3
            total += px[i] + px[i + 1] + px[i + 2]; n += 3
    return total // n
print(mean(range(w), range(4)), mean(range(w), range(h - 4, h)),
      mean(range(4), range(h)), mean(range(w - 4, w), range(h)))
PY
}
bright_edges() {
    local t b l r
    read -r t b l r < <(edges "$1")
    for v in $t $b $l $r; do (( v > 40 )) || fail "$1 has a dark edge (top $t bottom $b left $l right $r)"; done
}

# The dry run shows the crop the bars leave.
"$CLI" convert --dry-run --crop auto "${FAST[@]}" --resolution 640*360 --video-dir out letterbox.mp4 \
    >dry.txt 2>dry.err || fail "dry run: $(cat dry.err)"
grep -qx 'crop=640:272:0:44' dry.txt || fail "no crop in the dry run: $(cat dry.txt)"
grep -q 'letterbox.mp4: black bars cropped away, keeping 640x272 at 0,44' dry.err || fail "no note: $(cat dry.err)"

# Letterbox: the output is the inner picture (640x360 asked, fitted to its shape).
"$CLI" convert --crop auto "${FAST[@]}" --resolution 640*360 --video-dir out letterbox.mp4 >/dev/null 2>lb.err \
    || fail "letterbox: $(cat lb.err)"
[[ "$(size out/letterbox.mp4)" == "640x272" ]] || fail "letterbox output is $(size out/letterbox.mp4)"
bright_edges out/letterbox.mp4

# Pillarbox.
"$CLI" convert --crop auto "${FAST[@]}" --resolution 480*360 --video-dir out pillarbox.mp4 >/dev/null 2>pb.err \
    || fail "pillarbox: $(cat pb.err)"
grep -q 'keeping 480x360 at 80,0' pb.err || fail "pillarbox note: $(cat pb.err)"
[[ "$(size out/pillarbox.mp4)" == "480x360" ]] || fail "pillarbox output is $(size out/pillarbox.mp4)"
bright_edges out/pillarbox.mp4

# No bars: nothing is cropped, and the note says so.
"$CLI" convert --dry-run --crop auto "${FAST[@]}" --resolution 640*360 --video-dir out plain.mp4 >plain.txt 2>plain.err \
    || fail "plain: $(cat plain.err)"
grep -q 'crop=' plain.txt && fail "a clip without bars was cropped: $(cat plain.txt)"
grep -q 'plain.mp4: no black bars found' plain.err || fail "plain note: $(cat plain.err)"

# Without ffmpeg (none beside the program, none on PATH) the detection
# fails: the file is left out with the reason, and the exit status is 1.
if [[ ! -e "$(dirname "$CLI")/ffmpeg" ]]; then
    mkdir -p emptybin
    set +e
    PATH="$WORK/emptybin" "$CLI" convert --crop auto "${FAST[@]}" --video-dir out pillarbox.mp4 >/dev/null 2>notool.err
    status=$?
    set -e
    [[ $status -eq 1 ]] || fail "missing ffmpeg: exit status $status ($(cat notool.err))"
    grep -q 'pillarbox.mp4: black bars could not be detected: ffmpeg was not found' notool.err \
        || fail "missing ffmpeg: $(cat notool.err)"
fi

echo "autocrop CLI: all passed"
