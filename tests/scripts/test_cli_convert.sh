#!/usr/bin/env bash
# trelvio-cli convert end to end: real conversions of lavfi clips with trim,
# crop and watermarks checked by ffprobe and by the pixels of a decoded
# frame, the --dry-run listing, exit statuses, awkward file names, and
# Ctrl-C leaving no partial output behind.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
cli_setup convert python3

fail() { echo "FAIL: $*" >&2; exit 1; }
ff() { ffmpeg -nostdin -y -v error "$@"; }
A="sine=frequency=440:sample_rate=44100"
# Options that make every conversion small and fast, whatever the default profile.
FAST=(--video-codec libx264 --video-bitrate 400 --fps 25 --resolution 320*240 --audio-codec aac --audio-bitrate 96 --sample-rate 44100)

# Sources.
make_clip clip.mp4 -f lavfi -i "testsrc2=size=640x360:rate=25:duration=4" -f lavfi -i "$A:duration=4" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
# Black, with a white box exactly where the crop goes.
make_clip box.mp4 -f lavfi -i "color=c=black:s=640x360:r=25:d=3" -f lavfi -i "$A:duration=3" \
   -vf "drawbox=x=40:y=20:w=320:h=180:color=white:t=fill" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
make_clip black.mp4 -f lavfi -i "color=c=black:s=320x240:r=25:d=2" -f lavfi -i "$A:duration=2" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
make_clip red.png -f lavfi -i "color=c=red:s=64x64" -frames:v 1
printf 'not media' > broken.mp4

probe() { ffprobe -v error -select_streams v:0 -show_entries "$1" -of csv=p=0 "$2"; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
# near VALUE EXPECTED TOLERANCE (awk: no interpreter to start for each check)
near() { awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { d = v - e; if (d < 0) d = -d; exit !(v != "" && d <= t) }'; }
# Decodes the middle frame to PPM and answers questions about its pixels.
pixels() {
    local video="$1"; shift
    ff -ss 0.5 -i "$video" -frames:v 1 -f image2 -vcodec ppm "$WORK/frame.ppm"
    python3 - "$WORK/frame.ppm" "$@" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, pos = [], 0
while len(fields) < 4:                      # P6 width height maxval
    while data[pos:pos + 1].isspace(): pos += 1
    end = pos
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[pos:end]); pos = end
pos += 1
w, h = int(fields[1]), int(fields[2])
px = data[pos:]
def at(x, y):
    i = (y * w + x) * 3
    return px[i], px[i + 1], px[i + 2]
def region(x0, y0, x1, y1):
    return [at(x, y) for y in range(y0, y1) for x in range(x0, x1)]
ok = True
for check in sys.argv[2:]:
    kind, coords = check.split(':')
    x0, y0, x1, y1 = map(int, coords.split(','))
    r = region(x0, y0, x1, y1)
    if kind == 'white':   good = all(min(p) > 200 for p in r)
    elif kind == 'black': good = all(max(p) < 40 for p in r)
    elif kind == 'red':   good = all(p[0] > 180 and p[1] < 80 and p[2] < 80 for p in r)
    elif kind == 'some-bright': good = any(min(p) > 180 for p in r)
    else: raise SystemExit('unknown check ' + kind)
    if not good:
        print('pixel check failed:', check, 'sample', r[len(r) // 2], file=sys.stderr); ok = False
print(w, h)
sys.exit(0 if ok else 1)
PY
}

# --- trim and crop -----------------------------------------------------------
# The crop is in source pixels and runs before the scaling: the white box,
# and only it, fills the 320x180 result.
"$CLI" convert "${FAST[@]}" --trim 1,2 --crop 40,20,320,180 --resolution 320*180 --aspect 1 \
    --video-dir out1 box.mp4 > out1.log || fail "trim+crop conversion: $(cat out1.log)"
res=(out1/box.*)
[[ -f "${res[0]}" ]] || fail "no output in out1"
[[ "$(probe stream=width,height "${res[0]}")" == "320,180" ]] || fail "size $(probe stream=width,height "${res[0]}")"
near "$(duration "${res[0]}")" 2.0 0.15 || fail "duration $(duration "${res[0]}")"
size="$(pixels "${res[0]}" white:4,4,316,176)" || fail "crop picture"
[[ "$size" == "320 180" ]] || fail "frame size $size"

# --- trim counts from the first frame ---------------------------------------
# A file whose first time stamp is 0.033 s, each picture one colour that
# names its number: --trim 0,LENGTH converts its first LENGTH seconds, and
# --trim 1,LENGTH starts with picture 30 (1 s after the first at 30/s).
make_clip late.mkv -f lavfi -i "color=c=black:size=160x120:rate=30:duration=3,format=rgb24,geq=r='mod(N*7\,256)':g='mod(N*13\,256)':b='mod(N*29\,256)'" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -output_ts_offset 0.033
near "$(ffprobe -v error -show_entries format=start_time -of csv=p=0 late.mkv)" 0.033 0.0005 || fail "late.mkv start time"
first_picture() {
    ff -i "$1" -frames:v 1 -f image2 -vcodec ppm "$WORK/first.ppm"
    python3 - "$WORK/first.ppm" <<'PY'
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
r, g, b = px[3 * (h // 2 * w + w // 2):3 * (h // 2 * w + w // 2) + 3]
best = min(range(256), key=lambda k: (r - k * 7 % 256) ** 2 + (g - k * 13 % 256) ** 2 + (b - k * 29 % 256) ** 2)
print(best)
PY
}
for case in "0 0" "1 30"; do
    read -r start picture <<<"$case"
    "$CLI" convert "${FAST[@]}" --fps 30 --resolution 160*120 --trim "$start,1.5" --video-dir "late$start" late.mkv \
        > "late$start.log" || fail "--trim $start,1.5 on a file starting at 0.033 s: $(cat "late$start.log")"
    res=("late$start"/late.*)
    near "$(duration "${res[0]}")" 1.5 0.15 || fail "--trim $start,1.5 duration $(duration "${res[0]}")"
    [[ "$(first_picture "${res[0]}")" == "$picture" ]] || fail "--trim $start,1.5 starts with picture $(first_picture "${res[0]}"), not $picture"
done
"$CLI" convert "${FAST[@]}" --trim 3.5,1.5 --video-dir late-bad late.mkv > late-bad.log 2>&1 && fail "--trim past the end accepted"
grep -q "outside the file (0 to" late-bad.log || fail "--trim past the end: $(cat late-bad.log)"

# --- text watermark ----------------------------------------------------------
"$CLI" convert "${FAST[@]}" --watermark-text "XXXX" --watermark-position 4 --watermark-opacity 1 \
    --watermark-size 40 --resolution 320*240 --video-dir out2 black.mp4 > out2.log || fail "text watermark: $(cat out2.log)"
pixels out2/black.* some-bright:160,120,310,230 black:0,0,150,110 >/dev/null || fail "text watermark pixels"
# The overlay picture is gone after the run.
[[ -z "$(find "$TMPDIR" -name 'resultWaterMark*.png')" ]] || fail "overlay picture left behind"

# --- image watermark, with a crop after it ------------------------------------
"$CLI" convert "${FAST[@]}" --watermark-image red.png --watermark-position 0 --watermark-opacity 1 \
    --resolution 320*240 --video-dir out3 black.mp4 > out3.log || fail "image watermark: $(cat out3.log)"
pixels out3/black.* red:14,14,70,70 black:100,100,310,230 >/dev/null || fail "image watermark pixels"
"$CLI" convert "${FAST[@]}" --watermark-image red.png --watermark-position 0 --watermark-opacity 1 \
    --crop 0,0,160,120 --resolution 160*120 --aspect 1 --video-dir out4 black.mp4 > out4.log \
    || fail "image watermark with crop: $(cat out4.log)"
pixels out4/black.* red:14,14,70,70 black:90,90,155,115 >/dev/null || fail "image watermark + crop pixels"
# A crop away from the frame's corner: the bottom-right text watermark sits in
# the bottom-right corner of the cropped picture, not in the part cut away.
"$CLI" convert "${FAST[@]}" --watermark-text "XX" --watermark-position 4 --watermark-opacity 1 \
    --watermark-size 24 --crop 100,60,160,120 --resolution 160*120 --aspect 1 --video-dir out4b black.mp4 \
    > out4b.log || fail "text watermark with an inner crop: $(cat out4b.log)"
res=(out4b/black.*)
[[ "$(probe stream=width,height "${res[0]}")" == "160,120" ]] || fail "inner crop size $(probe stream=width,height "${res[0]}")"
pixels "${res[0]}" some-bright:100,80,150,110 black:0,0,90,70 black:152,0,160,120 black:0,112,160,120 >/dev/null \
    || fail "text watermark + inner crop pixels"

# --- dry run -----------------------------------------------------------------
"$CLI" convert --dry-run "${FAST[@]}" --trim 0.5,2 --video-dir dry clip.mp4 box.mp4 > dry.txt || fail "dry run"
python3 - dry.txt "$WORK" <<'PY' || fail "dry-run listing: $(cat dry.txt)"
import sys, os
text = open(sys.argv[1]).read()
jobs = text.rstrip('\n').split('\n\n')
assert len(jobs) == 2, jobs
for job, name in zip(jobs, ['clip', 'box']):
    args = job.split('\n')
    assert os.path.basename(args[0]) == 'ffmpeg', args[0]
    i = args.index('-i')
    assert args[1:i] == ['-ss', '0.5000', '-t', '2.0000'], args[1:i]
    assert args[i + 1] == os.path.join(sys.argv[2], name + '.mp4'), args[i + 1]
    assert args[-2] == '-y' and args[-1].startswith(os.path.join(sys.argv[2], 'dry', name + '.')), args[-2:]
    assert args[args.index('-vcodec') + 1] == 'libx264'
PY
[[ -z "$(ls -A dry 2>/dev/null)" ]] || fail "dry run wrote files"
# Readable codec names go through the catalogue's codec map.
"$CLI" convert --dry-run --video-codec H.264 --audio-codec AAC --video-dir dry clip.mp4 > dry2.txt || fail "dry run 2"
grep -A1 -x -- "-vcodec" dry2.txt | grep -qx libx264 && grep -A1 -x -- "-acodec" dry2.txt | grep -qx aac \
    || fail "codec names: $(cat dry2.txt)"

# --- an audio file with the default audio profile --------------------------------
make_clip song.m4a -f lavfi -i "$A:duration=2" -c:a aac
"$CLI" convert --dry-run --audio-dir audio song.m4a > dry3.txt || fail "audio dry run"
grep -qx -- "-vn" dry3.txt && ! grep -qx -- "-vcodec" dry3.txt && tail -1 dry3.txt | grep -q "/audio/song\.m4a$" \
    || fail "audio arguments: $(cat dry3.txt)"
"$CLI" convert --audio-dir audio song.m4a > audio.log || fail "audio conversion: $(cat audio.log)"
[[ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 audio/song.m4a)" == "audio" ]] || fail "audio streams"
near "$(duration audio/song.m4a)" 2.0 0.15 || fail "audio duration"
# A watermark for a list that holds an audio file is ignored for that file.
"$CLI" convert --watermark-text X --audio-dir audio2 song.m4a > /dev/null 2> wm.err || fail "audio with watermark"
grep -q "no picture" wm.err && [[ -f audio2/song.m4a ]] || fail "audio with watermark: $(cat wm.err)"

# --- exit statuses -------------------------------------------------------------
set +e
"$CLI" convert --fps abc clip.mp4 > /dev/null 2> bad.err; rc=$?
set -e
[[ $rc -eq 2 ]] || fail "bad option value: status $rc"
grep -q -- "--fps" bad.err || fail "bad option message: $(cat bad.err)"
for bad in "--profile=NoSuchProfile" "--aspect 7" "--resolution 640x480" "--trim 1" "--jobs 0" "--frobnicate"; do
    set +e
    # shellcheck disable=SC2086
    "$CLI" convert $bad clip.mp4 > /dev/null 2> bad.err; rc=$?
    set -e
    [[ $rc -eq 2 ]] || fail "'$bad': status $rc"
    [[ -s bad.err ]] || fail "'$bad': no message"
done
"$CLI" convert --help | grep -q -- "--watermark-position" || fail "--help"
set +e
"$CLI" convert "${FAST[@]}" --crop 600,0,100,100 --video-dir outx clip.mp4 > /dev/null 2> crop.err; rc=$?
set -e
[[ $rc -eq 2 ]] || fail "crop outside the picture: status $rc"
[[ -z "$(ls -A outx 2>/dev/null)" ]] || fail "nothing may run after a bad option"

set +e
"$CLI" convert "${FAST[@]}" --video-codec no_such_encoder --video-dir out5 clip.mp4 > out5.log 2> out5.err; rc=$?
set -e
[[ $rc -eq 1 ]] || fail "failing job: status $rc"
grep -q "clip.mp4" out5.err && grep -q "no_such_encoder" out5.err || fail "failure report: $(cat out5.err)"
[[ -z "$(ls -A out5 2>/dev/null)" ]] || fail "failed job left $(ls out5)"

set +e
"$CLI" convert "${FAST[@]}" --video-dir out6 broken.mp4 black.mp4 > out6.log 2> out6.err; rc=$?
set -e
[[ $rc -eq 1 ]] || fail "unreadable file: status $rc"
grep -q "broken.mp4" out6.err || fail "unreadable file not named: $(cat out6.err)"
ls out6/black.* >/dev/null 2>&1 || fail "the readable file was not converted"

# --- awkward names -------------------------------------------------------------
mkdir names
cp black.mp4 "names/sp ace 'q\"uote.mp4"
cp black.mp4 "names/-dash.mp4"
cp black.mp4 "names/co:lon.mp4"
cp black.mp4 "names/[brackets],semi;.mp4"
cd names
"$CLI" convert "${FAST[@]}" --jobs 2 --video-dir ../out7 -- "sp ace 'q\"uote.mp4" -dash.mp4 co:lon.mp4 \
    "[brackets],semi;.mp4" > ../out7.log || fail "awkward names: $(cat ../out7.log)"
cd ..
for n in "sp ace 'q\"uote" "-dash" "co:lon" "[brackets],semi;"; do
    f=(out7/"$n".*)
    [[ -f "${f[0]}" ]] || fail "no output for $n: $(ls out7)"
    near "$(duration "${f[0]}")" 2.0 0.15 || fail "duration of $n"
done
# A name that is not UTF-8 cannot pass through the program's text arguments
# unchanged; it must fail cleanly and be named, not crash.
bad=$'names/bad\xff.mp4'
cp black.mp4 "$bad"
set +e
"$CLI" convert "${FAST[@]}" --video-dir out8 "$bad" > out8.log 2> out8.err; rc=$?
set -e
if [[ $rc -ne 0 ]]; then
    [[ $rc -eq 1 ]] && grep -q "bad" out8.err || fail "non-UTF-8 name: status $rc $(cat out8.err)"
fi

# --- Ctrl-C --------------------------------------------------------------------
# The ffmpeg found on PATH here is the fake one: it writes part of the output
# and then reports progress until it is ended, so the conversion is still
# running when the signal comes.
fake_ffmpeg slowbin "write 4096" "progress 5 100"
# First the program alone gets the signal, then, as from a terminal, its
# whole process group. The ffmpeg children have a group of their own, so
# either way the program stops them itself and reports them canceled (the
# fake ffmpeg, unlike the real one, ends at once on SIGINT: had it got the
# signal, its job would end failed before the program saw its own).
for target in program group; do
    out="out9-$target"
    PATH="$WORK/slowbin:$PATH" setsid "$CLI" convert "${FAST[@]}" --watermark-text "X" --video-dir "$out" \
        clip.mp4 black.mp4 > "$out.log" 2> "$out.err" &
    cli=$!
    for _ in $(seq 100); do
        grep -q "Converting" "$out.log" 2>/dev/null && break
        sleep 0.1
    done
    grep -q "Converting" "$out.log" || fail "the conversion did not start: $(cat "$out.log" "$out.err")"
    if [[ $target == program ]]; then kill -INT $cli; else kill -INT -- -$cli; fi
    rc=0; wait $cli || rc=$?
    [[ $rc -eq 130 ]] || fail "Ctrl-C ($target): status $rc $(cat "$out.err")"
    [[ -z "$(ls -A "$out")" ]] || fail "partial output left ($target): $(ls "$out")"
    grep -q "Canceled" "$out.log" || fail "no Canceled line ($target): $(cat "$out.log")"
    [[ -z "$(find "$TMPDIR" -name 'resultWaterMark*.png')" ]] || fail "overlay picture left behind ($target)"
    ! pgrep -f "$WORK/slowbin/ffmpeg" >/dev/null || fail "an ffmpeg child is left running ($target)"
done
# A source whose header promises 8.3 s, cut to half its bytes with head(1):
# the conversion finishes (status 0) with a warning saying how much came out.
make_clip whole.mkv -f lavfi -i "testsrc2=size=320x240:rate=25:duration=8.3" -f lavfi -i "$A:duration=8.3" \
   -c:v mpeg4 -q:v 5 -c:a aac -shortest
head -c $(( $(stat -c %s whole.mkv) / 2 )) whole.mkv > cut.mkv
rc=0; "$CLI" convert "${FAST[@]}" --video-dir out-cut cut.mkv > cut.log 2> cut.err || rc=$?
[[ $rc -eq 0 ]] || fail "the cut source: status $rc $(cat cut.err)"
grep -Eq '^trelvio-cli: warning: cut\.mkv: [0-9.]+ s of 8\.3 s converted: the source may be damaged$' cut.err \
    || fail "no warning for the cut source: $(cat cut.err)"
rc=0; "$CLI" convert "${FAST[@]}" --video-dir out-whole whole.mkv > whole.log 2> whole.err || rc=$?
[[ $rc -eq 0 ]] && ! grep -q warning whole.err || fail "the whole source: status $rc $(cat whole.err)"

# Without ffmpeg the failure says what to install.
mkdir -p nobin
rc=0; PATH="$WORK/nobin" "$CLI" convert "${FAST[@]}" --video-dir out-noff clip.mp4 > noff.log 2> noff.err || rc=$?
[[ $rc -eq 1 ]] || fail "without ffmpeg: status $rc"
grep -q 'converting clip.mp4 failed: ffmpeg could not be started: it is not installed (install the "ffmpeg" package)' noff.err \
    || fail "without ffmpeg: $(cat noff.err)"
echo "ok"
