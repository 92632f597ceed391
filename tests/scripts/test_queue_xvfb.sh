#!/usr/bin/env bash
# The conversion queue window of the real application, on Xvfb with a window
# manager (openbox), driven with xdotool: a full run of two clips, a second
# run of the same list (every row shows its progress again), then a long run
# in which Esc asks the stop question; "Cancel" keeps the run, a second Esc
# answered with "OK" stops it. Screenshots of each stage go to
# $TRELVIO_TEST_OUT/queue-*.png.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
app_setup queue openbox xdotool import

results="$root/out"
mkdir -p "$results"
app_settings ShowProductsStartUpKey=false "AppVideoOutputFolderKey=$results" "AppAudioOutputFolderKey=$results" \
  AppMaxConvertNumKey=2

clips="$root/clips"
mkdir -p "$clips"
make_clip "$clips/Short Pattern.mp4" -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
  -f lavfi -i sine=frequency=440:duration=3 -c:v mpeg4 -c:a aac -shortest
make_clip "$clips/Short Song.mp3" -f lavfi -i sine=frequency=523:duration=3 -c:a libmp3lame
# Four minutes, long to convert but quick to make: four seconds copied sixty
# times over.
make_clip "$clips/Long Part.mp4" -f lavfi -i testsrc2=size=640x360:rate=25:duration=4 \
  -f lavfi -i sine=frequency=330:duration=4 -c:v mpeg4 -q:v 8 -c:a aac -shortest
ffmpeg -nostdin -v error -stream_loop 59 -i "$clips/Long Part.mp4" -c copy "$clips/Long Pattern.mp4"
rm "$clips/Long Part.mp4"

start_xvfb
start_openbox "$root/openbox.log"

fail() { echo "FAIL: $*"; cat "$root/app.log"; exit 1; }
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
hidden() { ! visible "$1"; }
count_results() { find "$results" -type f -size +0 | wc -l; }
# The ffmpeg that converts into the results folder is running.
converting() { pgrep -f -- "$results/" >/dev/null; }
shot() { sleep 0.5; import -display "$display" -window root "$out/queue-$1.png"; echo "screenshot: $out/queue-$1.png"; }
main_window() { xdotool search --onlyvisible --name '^Trelvio 3$' | head -n1; }
convert_key() {
  local w; w="$(main_window)"
  activate_window "$w" || fail "the main window could not be given the focus"
  xdotool key --clearmodifiers ctrl+Return
}

"$bin/trelvio" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 150 visible '^Trelvio 3$' || fail "the main window did not appear"
(cd "$clips" && timeout 20 "$bin/trelvio" "Short Pattern.mp4" "Short Song.mp3") >"$root/second.log" 2>&1 \
  || fail "handing the clips over failed"
list="$XDG_DATA_HOME/trelvio/medialist.json"
wait_for 300 grep -q "Short Song.mp3" "$list" 2>/dev/null || fail "the clips were not loaded"
sleep 1

# 1. A full run: the queue window stays up until both are converted.
convert_key
wait_for 100 visible '^Converting$' || fail "the queue window did not appear"
shot run1
wait_for 1200 hidden '^Converting$' || fail "the first run did not end"
[ "$(count_results)" -eq 2 ] || fail "the first run made $(count_results) files, not 2"

# 2. A second run of the same list: rows with bars and buttons again.
convert_key
wait_for 100 visible '^Converting$' || fail "the second run did not start"
shot run2
wait_for 1200 hidden '^Converting$' || fail "the second run did not end"
[ "$(count_results)" -eq 4 ] || fail "the two runs made $(count_results) files, not 4"

# 3. A long run: Esc asks; Cancel keeps converting; Esc and OK stop it.
(cd "$clips" && timeout 20 "$bin/trelvio" "Long Pattern.mp4") >"$root/third.log" 2>&1 || fail "handing over the long clip failed"
wait_for 300 grep -q "Long Pattern.mp4" "$list" 2>/dev/null || fail "the long clip was not loaded"
sleep 1
convert_key
wait_for 100 visible '^Converting$' || fail "the third run did not start"
queue="$(xdotool search --onlyvisible --name '^Converting$' | head -n1)"
wait_for 200 converting || fail "the long conversion did not start"
activate_window "$queue" || fail "the queue window could not be given the focus"
xdotool key --clearmodifiers Escape
wait_for 100 visible '^Alert$' || fail "Esc did not ask the stop question"
shot esc-question
xdotool key --clearmodifiers Escape   # the question's Cancel
wait_for 50 hidden '^Alert$' || fail "the question stayed"
sleep 1
visible '^Converting$' || fail "Cancel ended the run"
shot esc-kept
activate_window "$queue" || fail "the queue window could not be given the focus"
xdotool key --clearmodifiers Escape
wait_for 100 visible '^Alert$' || fail "the second Esc did not ask"
xdotool key --clearmodifiers Return   # OK
wait_for 100 hidden '^Converting$' || fail "OK did not stop the run"
shot stopped
# The stopped long conversion leaves nothing behind once its tool has ended.
no_long_result() { ! find "$results" -name 'Long Pattern*' | grep -q .; }
wait_for 150 no_long_result || fail "the stopped conversion left a file"

quit_app 50
echo "PASS"
