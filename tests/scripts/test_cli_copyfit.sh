#!/usr/bin/env bash
# trelvio-cli and streams that already fit the output settings: with
# --copy-fitting (or the stored preference) a small H.264/AAC source is
# copied into an H.264/AAC profile unchanged; a larger one is encoded; the
# preference is off unless set, and --no-copy-fitting overrides it.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
cli_setup copyfit
mkdir -p "$XDG_CONFIG_HOME/trelvio" out

fail() { echo "FAIL: $*" >&2; exit 1; }
vhash() { ffmpeg -nostdin -v error -i "$1" -map 0:v -c copy -f streamhash -hash md5 -; }
# The audio packets' hashes, one line each.
apackets() { ffmpeg -nostdin -v error -i "$1" -map 0:a -c copy -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $6 }'; }
size() { ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "$1"; }
# The value after an option in a dry-run list (one argument a line).
after() { awk -v o="$1" 'prev == o { print; exit } { prev = $0 }' "$2"; }

for clip in small:640x360:2 large:1920x1080:1; do
  IFS=: read -r name frame seconds <<< "$clip"
  make_clip "$name.mp4" -f lavfi -i "testsrc2=size=$frame:rate=25:duration=$seconds" \
     -f lavfi -i "sine=frequency=440:duration=$seconds" \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -b:v 300k -c:a aac -b:a 96k -ac 2 -shortest
done

# H.264 1280*720 29.97 fps 3000 kbps, AAC 128 kbps, MP4.
OPTS=(--profile "Android Phone" --no-same-quality --video-dir "$WORK/out" --audio-dir "$WORK/out")

# Off unless asked for: the list encodes both streams.
"$CLI" convert "${OPTS[@]}" --dry-run small.mp4 > plain.txt
[[ "$(after -vcodec plain.txt)" == libx264 && "$(after -acodec plain.txt)" == aac ]] \
  || { cat plain.txt >&2; fail "without the preference the streams are encoded"; }

"$CLI" convert "${OPTS[@]}" --copy-fitting --dry-run small.mp4 > fit.txt
[[ "$(after -vcodec fit.txt)" == copy && "$(after -acodec fit.txt)" == copy ]] \
  || { cat fit.txt >&2; fail "--copy-fitting does not copy a source that fits"; }
grep -qx -- '-s' fit.txt && fail "a copied picture gets a frame size"

"$CLI" convert "${OPTS[@]}" --copy-fitting --dry-run large.mp4 > large.txt
[[ "$(after -vcodec large.txt)" == libx264 && "$(after -acodec large.txt)" == copy ]] \
  || { cat large.txt >&2; fail "a picture larger than the profile must be encoded, its sound copied"; }

# The stored preference turns it on; the option turns it off again.
printf '[General]\nAppCopyFittingStreamsKey=true\n' > "$XDG_CONFIG_HOME/trelvio/Trelvio 3.conf"
"$CLI" convert "${OPTS[@]}" --dry-run small.mp4 > stored.txt
[[ "$(after -vcodec stored.txt)" == copy ]] || { cat stored.txt >&2; fail "the stored preference is not used"; }
"$CLI" convert "${OPTS[@]}" --no-copy-fitting --dry-run small.mp4 > off.txt
cmp -s off.txt plain.txt || { diff plain.txt off.txt >&2; fail "--no-copy-fitting does not give the plain list"; }

# The real conversions: the copy keeps every packet, the large one is encoded.
"$CLI" convert "${OPTS[@]}" small.mp4 large.mp4 > /dev/null
[[ "$(vhash out/small.mp4)" == "$(vhash small.mp4)" ]] || fail "the copied video changed"
# The copied sound is the source's packets as they are (the whole-file range
# leaves out the encoder's priming packet and the one past the end).
apackets small.mp4 > src-audio.txt
apackets out/small.mp4 > out-audio.txt
[[ $(wc -l < out-audio.txt) -ge $(( $(wc -l < src-audio.txt) - 2 )) ]] || fail "copied audio packets are missing"
[[ " $(tr '\n' ' ' < src-audio.txt)" == *" $(tr '\n' ' ' < out-audio.txt)"* ]] || fail "the copied audio packets changed"
[[ "$(size out/large.mp4)" == "1280,720" ]] || fail "the large source came out as $(size out/large.mp4)"
echo "ok"
